// Events: the event commands, the filters, delivery to listening pages, and the built-in events.
#include <gtest/gtest.h>

#include "events/emit.hpp"
#include "events/listen_target.hpp"
#include "support/limits.hpp"
#include "tests/integration/bridge_test_support.hpp"
#include "tests/support/expected_matchers.hpp"

namespace vornex::testing {
namespace {

using Kind = ListenTarget::Kind;

// Any and App name no window or web view, so the label defaults to empty; the other kinds need
// one.
ListenTarget target(Kind kind, std::string label = "") {
    return {kind, std::move(label)};
}

std::string event_name(std::string_view suffix) {
    return builtin_event::name(suffix);
}

// Splits what the page is sent into two kinds. listen() throws away the script that records the
// listener, so deliveries() afterwards holds just what an event caused, and tests can compare it
// with an exact list of scripts.
class EventsHarness : public BridgeHarness {
public:
    // Registers a listener from `webview` and answers its id.
    std::uint32_t listen(std::string_view event, const ListenTarget& t, std::uint32_t handler = 77) {
        auto reply = call("plugin:event|listen", Json{{"event", event}, {"target", t.to_json()}, {"handler", handler}});
        EXPECT_TRUE(reply && reply->has_value());
        // Drops the record script that the listen call evaluated. Left in place, it would come out
        // of the next deliveries() call and break the exact comparisons.
        platform().take_evaluated();
        // EXPECT_TRUE does not stop the test, so the reply is checked again before it is unpacked.
        // A failed registration answers 0.
        return reply && reply->has_value() ? std::get<Json>(**reply).get<std::uint32_t>() : 0;
    }
    // The delivery scripts evaluated since the last look.
    std::vector<std::string> deliveries() {
        // Pumping comes first, so scripts evaluated during the pump land in this batch and not in
        // the next one.
        platform().pump();
        std::vector<std::string> out;
        // Keeps the text and drops the web view's name, which is enough while one page listens.
        // The test with two windows collects both itself.
        for (auto& s : platform().take_evaluated()) out.push_back(std::move(s.script));
        return out;
    }
};

// Checks each filter against every listener in `all`, so the table proves refusals as well as
// passes: 7 filters times 9 listeners, 63 checks.
TEST(EventFilter, PassesListenersByTargetKindAndLabel) {
    struct Case {
        std::string name;
        EventFilter filter;
        std::vector<ListenTarget> passing;
    };
    // The entries labelled `other` are there to be refused: they match by kind but not by label,
    // and no case lists them as passing.
    const std::vector<ListenTarget> all = {
        target(Kind::Any),
        target(Kind::App),
        target(Kind::AnyLabel, "main"),
        target(Kind::Window, "main"),
        target(Kind::Webview, "main"),
        target(Kind::WebviewWindow, "main"),
        target(Kind::AnyLabel, "other"),
        target(Kind::Window, "other"),
        target(Kind::WebviewWindow, "other"),
    };
    // An aim at a labelled kind passes that kind and AnyLabel with the same label, and Any. Window
    // does not pass WebviewWindow, although both say `main`. The last two filters differ from
    // plain aims: a window event passes Window and WebviewWindow but not AnyLabel, and a web view
    // event does the same with Webview.
    const std::vector<Case> cases = {
        {"AnyLabel main",
         EventFilter::aimed_at(target(Kind::AnyLabel, "main")),
         {target(Kind::Any), target(Kind::AnyLabel, "main"), target(Kind::Window, "main"),
          target(Kind::Webview, "main"), target(Kind::WebviewWindow, "main")}},
        {"Window main",
         EventFilter::aimed_at(target(Kind::Window, "main")),
         {target(Kind::Any), target(Kind::AnyLabel, "main"), target(Kind::Window, "main")}},
        {"Webview main",
         EventFilter::aimed_at(target(Kind::Webview, "main")),
         {target(Kind::Any), target(Kind::AnyLabel, "main"), target(Kind::Webview, "main")}},
        {"WebviewWindow main",
         EventFilter::aimed_at(target(Kind::WebviewWindow, "main")),
         {target(Kind::Any), target(Kind::AnyLabel, "main"), target(Kind::WebviewWindow, "main")}},
        {"App", EventFilter::aimed_at(target(Kind::App)), {target(Kind::Any), target(Kind::App)}},
        {"window event of main",
         EventFilter::window_event("main"),
         {target(Kind::Any), target(Kind::Window, "main"), target(Kind::WebviewWindow, "main")}},
        {"web view event of main",
         EventFilter::webview_event("main"),
         {target(Kind::Any), target(Kind::Webview, "main"), target(Kind::WebviewWindow, "main")}},
    };
    for (const auto& c : cases)
        for (const auto& listener : all) {
            // A listener that the case does not list must be refused, so a new entry in `all` also
            // has to be added to each case whose filter passes it.
            bool expected = std::ranges::find(c.passing, listener) != c.passing.end();
            EXPECT_EQ(c.filter.passes(listener), expected) << c.name << " / " << listener.to_json();
        }
}

TEST(ListenTargetReader, DescribesEveryMalformedTarget) {
    struct Case {
        Json value;
        std::string reason;
    };
    // The reasons are compared word for word, because they become the tail of the error a page
    // receives, as the `target` case of the next test shows. A missing `kind` is reported even
    // when a label is present, and a bare string is refused even if it spells a valid kind.
    const std::vector<Case> cases = {
        {Json{{"kind", "Room"}},
         "unknown variant `Room`, expected one of `Any`, `AnyLabel`, `App`, `Window`, `Webview`, "
         "`WebviewWindow`"},
        {Json{{"label", "main"}}, "missing field `kind`"},
        {Json{{"kind", "Window"}}, "missing field `label`"},
        {Json{{"kind", "Window"}, {"label", 1}}, "invalid type: integer `1`, expected a string"},
        {Json{{"kind", 1}}, "invalid type: integer `1`, expected a variant name"},
        {Json("Any"), "invalid type: string \"Any\", expected an event target object"},
    };
    for (const auto& c : cases) {
        auto read = ArgReader<ListenTarget>::read(c.value);
        EXPECT_THAT(read, IsErrorWith(c.reason)) << c.value;
    }
    // App takes no label, so a label of the wrong type is ignored rather than refused: `3` is
    // never read, and the result equals an App target with an empty label.
    EXPECT_EQ(ArgReader<ListenTarget>::read(Json{{"kind", "App"}, {"label", 3}}), target(Kind::App));
}

// Runs the argument checks through the whole call path, where each reason gains the prefix naming
// the argument and the command.
TEST(EventCommands, ValidateEventNamesAndArguments) {
    EventsHarness h;
    const std::string bad_name = "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";
    const Json any = target(Kind::Any).to_json();
    struct Case {
        std::string command;
        Json body;
        std::optional<std::string> error;
    };
    // No error means the call must succeed. The empty name is accepted, and so is a letter outside
    // ASCII, here two UTF-8 bytes. The length limit is inclusive and counted in bytes: a name of
    // exactly event_name_bytes passes and one byte more fails. Removing an id that was never given
    // out is a success, but an id sent as a string is not converted.
    const std::vector<Case> cases = {
        {"listen", {{"event", ""}, {"target", any}, {"handler", 1}}, std::nullopt},
        {"listen", {{"event", "caf\xC3\xA9/2:x_y-z"}, {"target", any}, {"handler", 1}}, std::nullopt},
        {"listen",
         {{"event", "a b"}, {"target", any}, {"handler", 1}},
         "invalid args `event` for command `listen`: " + bad_name},
        {"listen",
         {{"event", std::string(limits::event_name_bytes, 'e')}, {"target", any}, {"handler", 1}},
         std::nullopt},
        {"emit",
         {{"event", std::string(limits::event_name_bytes + 1, 'e')}},
         "invalid args `event` for command `emit`: " + event_name_too_long(limits::event_name_bytes + 1)},
        {"listen",
         {{"event", "a"}, {"target", {{"kind", "Nope"}}}, {"handler", 1}},
         "invalid args `target` for command `listen`: unknown variant `Nope`, expected one of "
         "`Any`, `AnyLabel`, "
         "`App`, `Window`, `Webview`, `WebviewWindow`"},
        {"listen",
         {{"event", "a"}, {"target", any}, {"handler", -1}},
         "invalid args `handler` for command `listen`: invalid value: integer `-1`, expected u32"},
        {"listen",
         {{"event", "a"}, {"target", any}},
         "invalid args `handler` for command `listen`: command listen missing required key "
         "handler"},
        {"unlisten", {{"event", "a"}, {"eventId", 123456}}, std::nullopt},
        {"unlisten",
         {{"event", "a"}, {"eventId", "1"}},
         "invalid args `eventId` for command `unlisten`: invalid type: string \"1\", expected u32"},
        {"emit", {{"event", "a!"}}, "invalid args `event` for command `emit`: " + bad_name},
        {"emit_to",
         {{"event", "a"}},
         "invalid args `target` for command `emit_to`: command emit_to missing required key "
         "target"},
    };
    // One harness serves all cases, so listeners from accepted calls stay registered. That does
    // not matter here, since only the replies are looked at.
    for (const auto& c : cases) {
        auto reply = h.call("plugin:event|" + c.command, c.body);
        ASSERT_TRUE(reply) << c.body;
        if (c.error) {
            // An ASSERT, because the next line reads the error, which exists only when the reply
            // holds no value.
            ASSERT_FALSE(reply->has_value()) << c.body;
            EXPECT_THAT(*reply, IsErrorWith(*c.error));
        } else {
            EXPECT_TRUE(reply->has_value()) << c.body << (reply->has_value() ? "" : reply->error());
        }
    }
}

TEST(EventCommands, ListenRecordsInThePageFirstAndEmitReachesEveryListener) {
    EventsHarness h;
    // Calls the command directly instead of using h.listen(), which would discard the very script
    // examined below.
    auto reply =
        h.call("plugin:event|listen", Json{{"event", "ping"}, {"target", target(Kind::Any).to_json()}, {"handler", 5}});
    ASSERT_TRUE(reply && reply->has_value());
    auto first = std::get<Json>(**reply).get<std::uint32_t>();
    auto scripts = h.platform().take_evaluated();
    ASSERT_EQ(scripts.size(), 1u);
    // The record script must carry the same id that the reply returned, since later deliveries
    // name listeners by that id.
    EXPECT_EQ(scripts[0].script, listen_script("ping", target(Kind::Any), 5, first));

    auto second = h.listen("ping", target(Kind::Window, "main"), 6);
    EXPECT_NE(first, second);

    // This only asserts that some reply came back. The comparison of scripts on the next line is
    // what proves the event went out.
    ASSERT_TRUE(h.call("plugin:event|emit", Json{{"event", "ping"}}));
    // Both listeners live in one page, so they share a single script that lists their ids in the
    // order they registered. An emit without a payload delivers `null`.
    EXPECT_EQ(h.deliveries(), std::vector{delivery_script("ping", "null", {first, second})});

    ASSERT_TRUE(h.call("plugin:event|emit", Json{{"event", "ping"}, {"payload", {{"n", 1}}}}));
    EXPECT_EQ(h.deliveries(), std::vector{delivery_script("ping", R"({"n":1})", {first, second})});

    ASSERT_TRUE(h.call("plugin:event|unlisten", Json{{"event", "ping"}, {"eventId", first}}));
    ASSERT_TRUE(h.call("plugin:event|emit", Json{{"event", "ping"}}));
    // The batch covers everything since the previous look, including the unlisten call, so this
    // also shows that unlisten evaluates no script of its own.
    EXPECT_EQ(h.deliveries(), std::vector{delivery_script("ping", "null", {second})});

    // No listener of the event: no script at all.
    ASSERT_TRUE(h.call("plugin:event|emit", Json{{"event", "pong"}}));
    EXPECT_TRUE(h.deliveries().empty());
}

// Two windows, each with its own web view, both granted the event commands.
AppManifest manifest_with_side_window() {
    // Starts from the real manifest, so the second window differs from the first only in its
    // label.
    auto manifest = build_app_manifest(EmbeddedAssets{});
    WindowSpec side = manifest.windows[0];
    side.label = "side";
    manifest.windows.push_back(side);
    // Copying a window does not extend the grants, which list windows by label. Without this loop
    // the side page's event calls would be refused. Only keys under `plugin:event|` are widened.
    for (auto& [key, grants] : manifest.access.allowed)
        if (key.starts_with("plugin:event|"))
            for (auto& grant : grants) grant.windows.emplace_back("side");
    return manifest;
}

TEST(EventCommands, APageUnlistensOnlyItsOwnListeners) {
    HeadlessHarness h(manifest_with_side_window());
    // Unlike EventsHarness::listen, this leaves the record script in the queue; `reached` clears
    // it before it emits.
    auto listen_from = [&](const std::string& webview) {
        auto reply = h.call("plugin:event|listen",
                            Json{{"event", "ping"}, {"target", target(Kind::Any).to_json()}, {"handler", 1}}, webview);
        EXPECT_TRUE(reply && reply->has_value());
        return reply && reply->has_value() ? std::get<Json>(**reply).get<std::uint32_t>() : 0;
    };
    // Expects success even when the id belongs to another page: the caller is not told that
    // nothing was removed, so the test has to look at later deliveries to see the effect.
    auto unlisten_from = [&](const std::string& webview, std::uint32_t id) {
        auto reply = h.call("plugin:event|unlisten", Json{{"event", "ping"}, {"eventId", id}}, webview);
        EXPECT_TRUE(reply && reply->has_value());
    };
    // Which web views an emission reaches, and with which listener ids.
    auto reached = [&] {
        // Clears scripts left by earlier listen calls, so the result holds just what this emission
        // caused.
        h.platform().take_evaluated();
        EXPECT_TRUE(h.call("plugin:event|emit", Json{{"event", "ping"}}));
        h.platform().pump();
        std::vector<std::pair<std::string, std::string>> out;
        for (auto& s : h.platform().take_evaluated()) out.emplace_back(s.webview, s.script);
        return out;
    };
    const auto main_id = listen_from("main");
    const auto side_id = listen_from("side");
    // Each web view gets its own script naming only its own listener, with main before side.
    const auto both = std::vector<std::pair<std::string, std::string>>{
        {"main", delivery_script("ping", "null", {main_id})}, {"side", delivery_script("ping", "null", {side_id})}};
    // Establishes that both pages are reached before any unlisten; otherwise the unchanged result
    // below would prove nothing.
    ASSERT_EQ(reached(), both);

    // The side page names the main page's listener (ids are sequential, so easily guessed).
    unlisten_from("side", main_id);
    EXPECT_EQ(reached(), both);
    // Confirms in the registry itself that main's listener is still there, not just that a
    // delivery happened to go out.
    EXPECT_EQ(h.shell().listeners().count("main"), 1u);

    unlisten_from("main", main_id);
    // The same id, sent this time by the page that owns it, does remove the listener, and the side
    // page's listener is left alone.
    EXPECT_EQ(reached(),
              (std::vector<std::pair<std::string, std::string>>{{"side", delivery_script("ping", "null", {side_id})}}));
}

// Follows the filter rules through the real command, with three listeners of one event in the same
// page.
TEST(EventCommands, EmitToReachesOnlyTheListenersItsTargetPasses) {
    EventsHarness h;
    auto window_listener = h.listen("e", target(Kind::Window, "main"));
    auto app_listener = h.listen("e", target(Kind::App));
    auto any_listener = h.listen("e", target(Kind::Any));
    struct Case {
        ListenTarget aimed;
        std::vector<std::uint32_t> reached;
    };
    // Kinds count as well as labels: aiming at Webview or WebviewWindow `main` skips the Window
    // `main` listener and leaves only Any. Aiming at Any reaches all three, the App listener
    // included.
    const std::vector<Case> cases = {
        {target(Kind::Window, "main"), {window_listener, any_listener}},
        {target(Kind::AnyLabel, "main"), {window_listener, any_listener}},
        {target(Kind::Webview, "main"), {any_listener}},
        {target(Kind::WebviewWindow, "main"), {any_listener}},
        {target(Kind::App), {app_listener, any_listener}},
        {target(Kind::Any), {window_listener, app_listener, any_listener}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(
            h.call("plugin:event|emit_to", Json{{"target", c.aimed.to_json()}, {"event", "e"}, {"payload", 1}}));
        // Expects exactly one script per emission, with the ids in registration order, so the
        // lists in the table must keep that order too.
        EXPECT_EQ(h.deliveries(), std::vector{delivery_script("e", "1", c.reached)}) << c.aimed.to_json();
    }
}

// Hearing the close request and blocking it are separate matters. An Any listener is sent the
// event, yet the window closes; only Window or WebviewWindow with this window's label holds it
// open.
TEST(BuiltinEvents, CloseRequestIsVetoedOnlyByAListenerAimedAtTheWindow) {
    struct Case {
        ListenTarget listener;
        bool closes;
    };
    const std::vector<Case> cases = {
        {target(Kind::Any), true},
        {target(Kind::AnyLabel, "main"), true},
        {target(Kind::Window, "other"), true},
        {target(Kind::Webview, "main"), true},
        {target(Kind::Window, "main"), false},
        {target(Kind::WebviewWindow, "main"), false},
    };
    const auto close_requested = event_name(builtin_event::close_requested);
    for (const auto& c : cases) {
        // Built afresh for each case, because a close that goes through removes the window and
        // ends the run.
        EventsHarness h;
        auto id = h.listen(close_requested, c.listener);
        EXPECT_EQ(h.platform().request_close("main"), c.closes) << c.listener.to_json();
        // The window must be gone exactly when the close was allowed.
        EXPECT_EQ(h.shell().windows().has_window("main"), !c.closes);
        auto scripts = h.deliveries();
        // Taken from the filter rather than from `closes`, since the two differ for Any: it passes
        // the filter, so a delivery is expected, although the window goes.
        bool delivered = EventFilter::window_event("main").passes(c.listener);
        // Guards the front() below: when a delivery is due, the batch must not be empty.
        ASSERT_FALSE(scripts.empty() && delivered) << c.listener.to_json();
        if (delivered) {
            EXPECT_EQ(scripts.front(), delivery_script(close_requested, "null", {id}));
        }
        // Closing the only window ends the program with code 0; a vetoed close leaves no exit code
        // at all.
        EXPECT_EQ(h.platform().exit_code(), c.closes ? std::optional<int>(0) : std::nullopt);
    }
}

TEST(BuiltinEvents, WindowReportsBecomeEventsWithTheirPayloads) {
    EventsHarness h;
    auto& delegate = h.platform().delegate();
    struct Case {
        std::string_view suffix;
        std::function<void()> raise;
        std::string payload;
    };
    // Each report is wrapped in a function, so it can be raised after the case's listener is
    // registered. Payloads are compared as exact JSON text, key order included.
    const std::vector<Case> cases = {
        {builtin_event::resize,
         [&] {
             delegate.on_window_resized("main", {800, 600});
         },
         R"({"width":800,"height":600})"},
        {builtin_event::move,
         [&] {
             delegate.on_window_moved("main", {-5, 7});
         },
         R"({"x":-5,"y":7})"},
        {builtin_event::focus, [&] { delegate.on_focus_changed("main", true); }, "null"},
        {builtin_event::blur, [&] { delegate.on_focus_changed("main", false); }, "null"},
        {builtin_event::scale_change,
         [&] {
             // The factor and the new size travel together in one payload, with the size nested in
             // its own object.
             delegate.on_scale_changed("main", 1.5, {1920, 1200});
         },
         R"({"scaleFactor":1.5,"size":{"width":1920,"height":1200}})"},
        {builtin_event::theme_changed, [&] { delegate.on_theme_changed("main", Theme::Dark); }, R"("dark")"},
        {builtin_event::theme_changed, [&] { delegate.on_theme_changed("main", Theme::Light); }, R"("light")"},
        {builtin_event::drag_enter,
         [&] {
             // Drag positions are fractional, so a whole 2 is written as `2.0`, whereas window
             // sizes and positions are written as integers.
             delegate.on_window_drag("main", {DragKind::Enter, {"C:\\a.txt"}, {1.5, 2}});
         },
         R"({"paths":["C:\\a.txt"],"position":{"x":1.5,"y":2.0}})"},
        {builtin_event::drag_over,
         [&] {
             // A drag that moves over the window reports its position only; `paths` is absent, not
             // an empty list.
             delegate.on_window_drag("main", {DragKind::Over, {}, {3, 4}});
         },
         R"({"position":{"x":3.0,"y":4.0}})"},
        {builtin_event::drag_drop,
         [&] {
             delegate.on_window_drag("main", {DragKind::Drop, {"b"}, {0, 0}});
         },
         R"({"paths":["b"],"position":{"x":0.0,"y":0.0}})"},
        {builtin_event::drag_leave,
         [&] {
             // Leaving sends `null`, without even a position.
             delegate.on_window_drag("main", {DragKind::Leave, {}, {}});
         },
         "null"},
    };
    for (const auto& c : cases) {
        auto name = event_name(c.suffix);
        // A WebviewWindow listener passes the filter for window events and also hears drags, so
        // one kind serves the whole table.
        auto id = h.listen(name, target(Kind::WebviewWindow, "main"));
        c.raise();
        EXPECT_EQ(h.deliveries(), std::vector{delivery_script(name, c.payload, {id})}) << name;
        // theme_changed appears twice in the table. If the Dark case's listener stayed, the Light
        // event would go out with two ids and not match the single id expected.
        ASSERT_TRUE(h.call("plugin:event|unlisten", Json{{"event", name}, {"eventId", id}}));
    }
}

TEST(BuiltinEvents, WhoHearsWindowEventsAndDragsFromEitherSource) {
    EventsHarness h;
    const auto resize = event_name(builtin_event::resize);
    const auto drop = event_name(builtin_event::drag_drop);
    struct Case {
        ListenTarget listener;
        bool hears_resize, hears_window_drag, hears_webview_drag;
    };
    // Window drags reach a wider audience than resizes: AnyLabel and Webview `main` hear the drag
    // but not the resize. The same drop reported by the web view loses AnyLabel and Window. App
    // and the `other` window hear none of the three.
    const std::vector<Case> cases = {
        {target(Kind::Any), true, true, true},
        {target(Kind::AnyLabel, "main"), false, true, false},
        {target(Kind::Window, "main"), true, true, false},
        {target(Kind::Webview, "main"), false, true, true},
        {target(Kind::WebviewWindow, "main"), true, true, true},
        {target(Kind::App), false, false, false},
        {target(Kind::Window, "other"), false, false, false},
    };
    auto& delegate = h.platform().delegate();
    for (const auto& c : cases) {
        auto resize_id = h.listen(resize, c.listener);
        auto drop_id = h.listen(drop, c.listener);
        // Raises one report and tells whether the first script names both the event and this
        // listener.
        auto heard = [&](std::function<void()> raise, const std::string& event, std::uint32_t id) {
            raise();
            auto scripts = h.deliveries();
            // The bracket on each side makes the id match only when it stands alone in the list:
            // looking for `[1])` finds neither 11 nor a list of several ids. The empty check must
            // come first, as a listener that hears nothing leaves no script to index.
            return !scripts.empty() && scripts[0].find(fmt::format("[{}])", id)) != std::string::npos &&
                   scripts[0].find("'" + event + "'") != std::string::npos;
        };
        const DragEvent dropped{DragKind::Drop, {"p"}, {1, 1}};
        EXPECT_EQ(heard(
                      [&] {
                          delegate.on_window_resized("main", {1, 1});
                      },
                      resize, resize_id),
                  c.hears_resize)
            << c.listener.to_json();
        EXPECT_EQ(heard([&] { delegate.on_window_drag("main", dropped); }, drop, drop_id), c.hears_window_drag)
            << c.listener.to_json();
        // Same event name, same listener and same data as the line above; only the reporting
        // source differs, and that alone narrows who hears it.
        EXPECT_EQ(heard([&] { delegate.on_webview_drag("main", dropped); }, drop, drop_id), c.hears_webview_drag)
            << c.listener.to_json();
        // Both listeners go before the next case, or its events would list several ids and `heard`
        // would no longer find its own id alone in the brackets.
        ASSERT_TRUE(h.call("plugin:event|unlisten", Json{{"event", resize}, {"eventId", resize_id}}));
        ASSERT_TRUE(h.call("plugin:event|unlisten", Json{{"event", drop}, {"eventId", drop_id}}));
    }
}

TEST(BuiltinEvents, DestroyedFindsNoListenerOfTheGonePage) {
    EventsHarness h;
    const auto destroyed = event_name(builtin_event::destroyed);
    h.listen(destroyed, target(Kind::Window, "main"));
    // Nothing listens for the close request here, so the close goes through and the page that
    // registered for `destroyed` disappears with its window.
    ASSERT_TRUE(h.platform().request_close("main"));
    // The only page was the one that went: nobody is left to hear it.
    EXPECT_TRUE(h.deliveries().empty());
    EXPECT_EQ(h.platform().exit_code(), 0);
}

}  // namespace
}  // namespace vornex::testing
