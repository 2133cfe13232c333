// The `window` namespace through the whole bridge, on the headless platform's three monitors:
// DISPLAY1 1920x1080 at 0,0 with a taskbar, DISPLAY2 2560x1440 at 1920,0 at 150 %, DISPLAY3
// 1280x1024 at -1280,-200.
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <thread>

#include "commands/window_commands.hpp"
#include "tests/integration/harness.hpp"
#include "tests/support/expected_matchers.hpp"

namespace vornex {
namespace {

using testing::HeadlessHarness;

// The raw strings hold JSON escapes, so the name decodes to two backslashes, a dot, a backslash
// and DISPLAY1. The taskbar shows as a work area 40 pixels shorter than the monitor, 1040 against
// 1080. Answers are compared as text, so a scale factor spelled `1` instead of `1.0` fails.
constexpr std::string_view display1 =
    R"({"name":"\\\\.\\DISPLAY1","size":{"width":1920,"height":1080},"position":{"x":0,"y":0},)"
    R"("workArea":{"position":{"x":0,"y":0},"size":{"width":1920,"height":1040}},"scaleFactor":1.0})";
// Its left edge, 1920, is the first column past DISPLAY1, and its work area equals its full size
// because it has no taskbar.
constexpr std::string_view display2 =
    R"({"name":"\\\\.\\DISPLAY2","size":{"width":2560,"height":1440},"position":{"x":1920,"y":0},)"
    R"("workArea":{"position":{"x":1920,"y":0},"size":{"width":2560,"height":1440}},"scaleFactor":1.5})";
// It lies left of DISPLAY1 and starts above it, so it covers x from -1280 up to 0 and y from -200
// up to 824, both ends exclusive.
constexpr std::string_view display3 =
    R"({"name":"\\\\.\\DISPLAY3","size":{"width":1280,"height":1024},"position":{"x":-1280,"y":-200},)"
    R"("workArea":{"position":{"x":-1280,"y":-200},"size":{"width":1280,"height":1024}},"scaleFactor":1.0})";

// The exact JSON text of a call's answer: member order and float spelling are part of the wire.
std::string answer_text(HeadlessHarness& h, const std::string& word, Json body = Json::object()) {
    // The command word is prefixed with its namespace here, and the answer is dumped back to text,
    // because comparing parsed JSON would hide a change in member order or in number spelling.
    return h.ok_json("plugin:window|" + word, std::move(body)).dump();
}

// A build with a second window, so that a label can name a window other than the caller's.
AppManifest two_window_manifest() {
    // The second window copies the first one's specification, so whatever is not overridden here
    // stays equal between the two. It is appended, which keeps `main` first in the list that
    // get_all_windows answers.
    AppManifest manifest = build_app_manifest(EmbeddedAssets{});
    WindowSpec second = manifest.windows.front();
    second.label = "second";
    second.title = "Second";
    second.width = 640;
    second.height = 480;
    manifest.windows.push_back(second);
    return manifest;
}

TEST(WindowCommands, GeometryAndTitleOfTheTargetWindow) {
    HeadlessHarness h(two_window_manifest());
    // This is a reference into the platform, so the assignments below change what later queries
    // read. The second window is left alone and keeps scale 1.0 and the light theme, which shows
    // when a label was ignored.
    SimulatedWindow& main = *h.platform().window("main");
    main.inner_position = {-1200, -150};
    // This corner lies inside DISPLAY3, since -1208 is between -1280 and 0 and -181 is between
    // -200 and 824. That is why current_monitor answers DISPLAY3 for this window while the
    // untouched second one is on DISPLAY1.
    main.outer_position = {-1208, -181};
    main.scale_factor = 1.25;
    main.theme = Theme::Dark;

    // Inner and outer values differ in every geometry row for `main`, so an answer taken from the
    // wrong one is noticed. The get_all_windows row passes a label that names no window and still
    // succeeds, unlike the words that reject such a label.
    const struct {
        std::string word;
        Json body;
        std::string answer;
    } cases[] = {
        {"scale_factor", Json::object(), "1.25"},
        {"inner_position", Json::object(), R"({"x":-1200,"y":-150})"},
        {"outer_position", Json::object(), R"({"x":-1208,"y":-181})"},
        {"inner_size", Json::object(), R"({"width":1280,"height":800})"},
        {"outer_size", Json::object(), R"({"width":1296,"height":839})"},
        {"title", Json::object(), R"("Vornex")"},
        {"theme", Json::object(), R"("dark")"},
        {"current_monitor", Json::object(), std::string(display3)},
        // The label names another window; absent, null and empty mean the caller's own.
        {"inner_size", {{"label", "second"}}, R"({"width":640,"height":480})"},
        {"title", {{"label", "second"}}, R"("Second")"},
        {"theme", {{"label", "second"}}, R"("light")"},
        {"scale_factor", {{"label", "second"}}, "1.0"},
        {"current_monitor", {{"label", "second"}}, std::string(display1)},
        {"title", {{"label", nullptr}}, R"("Vornex")"},
        {"title", {{"label", ""}}, R"("Vornex")"},
        {"title", {{"label", "main"}}, R"("Vornex")"},
        {"get_all_windows", {{"label", "nowhere"}}, R"(["main","second"])"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word + " " + c.body.dump());
        EXPECT_EQ(answer_text(h, c.word, c.body), c.answer);
    }
}

TEST(WindowCommands, EachStateWordReadsItsOwnFlag) {
    HeadlessHarness h;
    const std::pair<std::string, WindowFlag> words[] = {
        {"is_fullscreen", WindowFlag::Fullscreen},   {"is_minimized", WindowFlag::Minimized},
        {"is_maximized", WindowFlag::Maximized},     {"is_focused", WindowFlag::Focused},
        {"is_decorated", WindowFlag::Decorated},     {"is_resizable", WindowFlag::Resizable},
        {"is_maximizable", WindowFlag::Maximizable}, {"is_minimizable", WindowFlag::Minimizable},
        {"is_closable", WindowFlag::Closable},       {"is_visible", WindowFlag::Visible},
        {"is_enabled", WindowFlag::Enabled},         {"is_always_on_top", WindowFlag::AlwaysOnTop},
    };
    // The flags must be taken by reference, because a copy would leave the simulated window
    // unchanged and the queries would not see the values set below.
    auto& flags = h.platform().window("main")->flags;
    for (const auto& [word, flag] : words) {
        SCOPED_TRACE(word);
        for (bool value : {true, false}) {
            // Every listed flag, including the one under test, first gets the opposite value, and
            // the next line then corrects that one, so the order matters. For is_minimized and
            // true, Minimized is true and the other eleven are false, so a word that reads another
            // listed flag answers wrongly.
            for (const auto& other : words) flags[other.second] = !value;
            flags[flag] = value;
            EXPECT_EQ(h.ok_json("plugin:window|" + word), value);
        }
    }
}

TEST(WindowCommands, MonitorsAndCursor) {
    HeadlessHarness h;
    const std::string all =
        "[" + std::string(display1) + "," + std::string(display2) + "," + std::string(display3) + "]";
    EXPECT_EQ(answer_text(h, "primary_monitor"), display1);
    EXPECT_EQ(answer_text(h, "available_monitors"), all);
    EXPECT_EQ(answer_text(h, "current_monitor"), display1);
    EXPECT_EQ(answer_text(h, "cursor_position"), R"({"x":640.5,"y":360.25})");

    // The corner now falls within DISPLAY2, which spans x 1920 to 4480 and y 0 to 1440. The next
    // position is outside every monitor, and that answers null rather than an error.
    h.platform().window("main")->outer_position = {2500, 300};
    EXPECT_EQ(answer_text(h, "current_monitor"), display2);
    h.platform().window("main")->outer_position = {-9000, -9000};
    EXPECT_EQ(answer_text(h, "current_monitor"), "null");

    // Whole coordinates are still floating point on the wire, so -10 is written as -10.0. Unlike a
    // missing monitor, a missing cursor position is a failure and not null.
    h.platform().cursor() = PixelPointF{-10, 3};
    EXPECT_EQ(answer_text(h, "cursor_position"), R"({"x":-10.0,"y":3.0})");
    h.platform().cursor().reset();
    EXPECT_EQ(h.error("plugin:window|cursor_position"), "runtime error: failed to get cursor position");

    // This comes last because every monitor query after it sees an empty list. Words that answer
    // one monitor then give null, while the list word gives an empty array.
    h.platform().monitors().clear();
    EXPECT_EQ(answer_text(h, "primary_monitor"), "null");
    EXPECT_EQ(answer_text(h, "available_monitors"), "[]");
    EXPECT_EQ(answer_text(h, "monitor_from_point", {{"x", 0}, {"y", 0}}), "null");
}

TEST(WindowCommands, MonitorFromPointUsesHalfOpenBounds) {
    HeadlessHarness h;
    // Left and top edges belong to a monitor, right and bottom edges do not. DISPLAY2 ends at 1920
    // + 2560 = 4480, so 4479 is inside and 4480 is not; DISPLAY3 ends at -200 + 1024 = 824, so 823
    // is inside and 824 is not. The point 1919.5, 1079.9 lies in the taskbar strip and still finds
    // DISPLAY1, so the full size counts and not the work area.
    const struct {
        // Coordinates are kept as JSON so that whole and fractional numbers reach the command as
        // such; both kinds must be accepted.
        Json x, y;
        std::string_view answer;
    } cases[] = {
        {0, 0, display1},    {1919.5, 1079.9, display1}, {1920, 0, display2},     {4479, 1439, display2},
        {4480, 0, "null"},   {-1280, -200, display3},    {-0.5, 823, display3},   {-1, 824, "null"},
        {100, 1080, "null"}, {-1281, 0, "null"},         {2000.25, -0.1, "null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x.dump() + "," + c.y.dump());
        EXPECT_EQ(answer_text(h, "monitor_from_point", {{"x", c.x}, {"y", c.y}}), c.answer);
    }
}

TEST(WindowCommands, MonitorContainingTakesTheFirstMatch) {
    // A covers 0 up to 100 and B covers 50 up to 150 on both axes. The point 60, 60 is in both and
    // goes to A, which is listed first, while 120, 120 is only in B. Reordering the list would
    // change the first answer.
    std::vector<MonitorInfo> overlapping = {
        {"A", {100, 100}, {0, 0}, {{0, 0}, {100, 100}}, 1.0},
        {"B", {100, 100}, {50, 50}, {{50, 50}, {100, 100}}, 2.0},
    };
    EXPECT_EQ(monitor_containing(overlapping, 60, 60)->name, "A");
    EXPECT_EQ(monitor_containing(overlapping, 120, 120)->name, "B");
    EXPECT_FALSE(monitor_containing({}, 0, 0));
}

TEST(WindowCommands, ToggleMaximizeOnlyForResizableWindows) {
    HeadlessHarness h;
    auto& flags = h.platform().window("main")->flags;
    flags[WindowFlag::Maximizable] = false;  // plays no part

    // The command answers null whether it maximizes or restores, so the effect has to be read from
    // the flag after each call.
    EXPECT_EQ(h.ok_json("plugin:window|internal_toggle_maximize"), nullptr);
    EXPECT_TRUE(flags[WindowFlag::Maximized]);
    EXPECT_EQ(h.ok_json("plugin:window|internal_toggle_maximize", {{"label", "main"}}), nullptr);
    EXPECT_FALSE(flags[WindowFlag::Maximized]);

    // The window is not maximized at this point, so a toggle that ignored Resizable would set the
    // flag. The call still succeeds with null: a fixed-size window makes it do nothing rather than
    // fail.
    flags[WindowFlag::Resizable] = false;
    EXPECT_EQ(h.ok_json("plugin:window|internal_toggle_maximize"), nullptr);
    EXPECT_FALSE(flags[WindowFlag::Maximized]);
}

TEST(WindowCommands, LabelsThatNameNoWindowAreRefused) {
    HeadlessHarness h;
    // Labels are matched with their exact case, so `Main` is not `main`. Monitor and cursor words
    // check the label too, although their answers do not describe a window. The later rows cover
    // arguments of the wrong type or missing ones, whose messages name the argument, the command
    // and what was found.
    const struct {
        std::string word;
        Json body;
        std::string error;
    } cases[] = {
        {"inner_size", {{"label", "Main"}}, "window not found"},
        {"is_visible", {{"label", "other"}}, "window not found"},
        {"internal_toggle_maximize", {{"label", "other"}}, "window not found"},
        {"current_monitor", {{"label", "other"}}, "window not found"},
        {"primary_monitor", {{"label", "other"}}, "window not found"},
        {"available_monitors", {{"label", "other"}}, "window not found"},
        {"cursor_position", {{"label", "other"}}, "window not found"},
        {"monitor_from_point", {{"label", "other"}, {"x", 1}, {"y", 1}}, "window not found"},
        {"inner_size",
         {{"label", 5}},
         "invalid args `label` for command `inner_size`: invalid type: integer `5`, expected a "
         "string"},
        {"title",
         {{"label", Json::array({"main"})}},
         "invalid args `label` for command `title`: invalid type: sequence, expected a string"},
        {"monitor_from_point",
         {{"x", "100"}, {"y", 100}},
         R"(invalid args `x` for command `monitor_from_point`: invalid type: string "100", expected f64)"},
        {"monitor_from_point",
         {{"x", 100}},
         "invalid args `y` for command `monitor_from_point`: command monitor_from_point missing "
         "required key y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word + " " + c.body.dump());
        EXPECT_EQ(h.error("plugin:window|" + c.word, c.body), c.error);
    }
    // The toggle with an unknown label must not fall back to the caller's own window.
    EXPECT_FALSE(h.platform().window("main")->flags[WindowFlag::Maximized]);
}

TEST(WindowCommands, WindowLayerFailuresAreRuntimeErrors) {
    HeadlessHarness h;
    // From here on platform queries fail with this text until the setting is cleared, and each
    // command has to pass it on behind the `runtime error: ` prefix.
    h.platform().fail_queries("the window has gone away");
    for (std::string word : {"scale_factor", "inner_size", "is_focused", "title", "theme", "current_monitor",
                             "primary_monitor", "available_monitors", "cursor_position", "internal_toggle_maximize"}) {
        SCOPED_TRACE(word);
        EXPECT_EQ(h.error("plugin:window|" + word), "runtime error: the window has gone away");
    }
    // This word is called apart from the loop because it needs x and y; without them it would fail
    // on its arguments and never reach the platform.
    EXPECT_EQ(h.error("plugin:window|monitor_from_point", Json{{"x", 1}, {"y", 1}}),
              "runtime error: the window has gone away");
    h.platform().fail_queries(std::nullopt);
    // The failed toggle in the loop must not have changed the window before it reported its error.
    EXPECT_FALSE(h.platform().window("main")->flags[WindowFlag::Maximized]);
}

// Sends `inner_size` (a query that a worker hands to the main thread) and answers the reply's
// future: the harness hands replies to the main thread, which these tests end, so they wait for
// the reply directly.
std::future<Reply> query_inner_size(HeadlessHarness& h) {
    // A promise cannot be copied, so the callback shares ownership of it instead. That also keeps
    // it alive after this function returns, since the reply may come later and from another
    // thread.
    auto answer = std::make_shared<std::promise<Reply>>();
    auto answered = answer->get_future();
    BridgeRequest request;
    request.command = "plugin:window|inner_size";
    request.page_url = testing::app_page_url();
    request.body = Json::object();
    request.invoke_key = h.invoke_key();
    h.shell().router().invoke("main", std::move(request),
                              [answer](Reply reply) { answer->set_value(std::move(reply)); });
    return answered;
}

TEST(WindowCommands, ClosedEventLoopIsARuntimeError) {
    HeadlessHarness h;
    // The exit is requested before the loop runs, so the loop ends at once and the query below
    // meets a platform whose loop is already over.
    h.platform().exit(0);
    h.platform().run_event_loop();

    auto answered = query_inner_size(h);
    // The wait has a limit so that a lost reply fails the test instead of hanging it. After a
    // timeout, `get` would block, hence the assertion.
    ASSERT_EQ(answered.wait_for(std::chrono::seconds(3)), std::future_status::ready);
    auto reply = answered.get();
    ASSERT_FALSE(reply.has_value());
    EXPECT_THAT(reply, IsErrorWith("runtime error: the event loop has been closed"));
}

TEST(WindowCommands, QueryDroppedByTheEndingLoopIsARuntimeError) {
    HeadlessHarness h;
    // The query waits on the main thread, which ends its loop without running it: the call must
    // still be answered (a worker left waiting would also hang the shell's shutdown).
    auto answered = query_inner_size(h);
    // The pause gives the worker time to queue its query on the main thread before the loop is
    // told to end. Without it the query would probably arrive too late and repeat the case of the
    // previous test.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    h.platform().exit(0);
    h.platform().run_event_loop();
    ASSERT_EQ(answered.wait_for(std::chrono::seconds(3)), std::future_status::ready);
    auto reply = answered.get();
    ASSERT_FALSE(reply.has_value());
    // Only the prefix is compared. If the worker was slow and found the loop already closed, its
    // message carries the same prefix, so the result does not depend on the timing.
    EXPECT_TRUE(reply.error().starts_with("runtime error: ")) << reply.error();
}

}  // namespace
}  // namespace vornex
