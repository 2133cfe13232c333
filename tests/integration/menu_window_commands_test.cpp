// Menus meeting windows: menu bars, the application menu, context menus, and item activations
// reaching the page's channels.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "platform/main_thread.hpp"
#include "platform/menu_model.hpp"
#include "support/format.hpp"
#include "support/limits.hpp"
#include "tests/integration/harness.hpp"
#include "tests/support/expected_matchers.hpp"
#include "vornex/names.hpp"

namespace vornex {
namespace {

// Drives the menu commands through a headless harness and checks two sides of each: the reply the
// page gets and what the platform then holds, such as the window's menu, the application menu, the
// popups and the evaluated scripts. Creating a menu or item answers an array, with the resource id
// at index 0 for later "rid" arguments and the menu id at index 1. An activation becomes visible
// as a script, so the tests activate, pump the platform and then read the scripts. Reading takes
// the scripts away, which is why the tests read once after setup and discard the result.
class MenuWindows : public ::testing::Test {
protected:
    Json create(std::string kind, Json options = nullptr, std::string handler = "__CHANNEL__:1") {
        return h.ok_json("plugin:menu|new", {{"kind", kind}, {"options", options}, {"handler", handler}});
    }
    Json ok(const std::string& word, Json body) { return h.ok_json("plugin:menu|" + word, std::move(body)); }
    // Works on resource ids of the "main" webview. The result is the shared node itself, so
    // comparing it with a platform pointer proves identity and not just an equal id. A failed
    // lookup throws from value() and fails the test.
    std::shared_ptr<MenuNode> node(const Json& ref, ResourceKind kind) {
        return h.shell().windows().webview_resources("main")->get<MenuNode>(ref[0].get<ResourceId>(), kind).value();
    }
    // The scripts that reached the page since the last look.
    std::vector<std::string> page_scripts() {
        std::vector<std::string> scripts;
        for (auto& evaluated : h.platform().take_evaluated()) scripts.push_back(std::move(evaluated.script));
        return scripts;
    }
    // Builds the exact script text to compare with; doubled braces are fmt's escape for literal
    // ones. The item id goes in unescaped, so ids used here must hold no quotes or backslashes.
    static std::string delivery(std::uint32_t callback, std::string_view item_id, std::uint32_t index = 0) {
        return fmt::format("window['{}'].runCallback({}, {{ message: \"{}\", index: {} }})", names::internals_object,
                           callback, item_id, index);
    }

    testing::HeadlessHarness h;
};

TEST_F(MenuWindows, WindowMenuAnswersTheMenuItReplaced) {
    Json first = create("Menu");
    Json second = create("Menu");
    EXPECT_EQ(ok("set_as_window_menu", {{"rid", first[0]}}), nullptr);
    EXPECT_EQ(h.platform().window("main")->menu, node(first, ResourceKind::Menu));

    Json replaced = ok("set_as_window_menu", {{"rid", second[0]}, {"window", "main"}});
    ASSERT_EQ(replaced.size(), 2u);
    EXPECT_EQ(replaced[1], first[1]);
    EXPECT_NE(replaced[0], first[0]) << "the replaced menu comes back under a fresh rid";
    EXPECT_EQ(node(replaced, ResourceKind::Menu), node(first, ResourceKind::Menu));
    EXPECT_EQ(h.platform().window("main")->menu, node(second, ResourceKind::Menu));

    // Closing the page's handle leaves the installed menu alone.
    h.ok_json("plugin:resources|close", {{"rid", second[0]}});
    EXPECT_EQ(h.platform().window("main")->menu->id(), second[1]);
}

// What one menu shows is bounded in label bytes as well as entries, every place of a shared submenu
// counted, so building it never stalls the main thread for long; nothing is shown when refused.
TEST_F(MenuWindows, AMenuWithTooManyLabelBytesIsNeitherShownNorInstalled) {
    const std::string label(limits::menu_text_bytes, 'x');
    const std::size_t fitting = limits::menu_label_bytes_shown / limits::menu_text_bytes;
    Json items = Json::array();
    for (std::size_t i = 0; i < fitting / 2; ++i) items.push_back({{"text", label}});
    Json half = create("Submenu", {{"text", ""}, {"items", items}});
    Json menu = create("Menu");
    ok("append", {{"rid", menu[0]}, {"kind", "Menu"}, {"items", {{half[0], "Submenu"}, {half[0], "Submenu"}}}});
    EXPECT_EQ(ok("popup", {{"rid", menu[0]}, {"kind", "Menu"}}), nullptr);
    EXPECT_EQ(h.platform().popups().size(), 1u);

    ok("append", {{"rid", half[0]}, {"kind", "Submenu"}, {"items", {{{"text", "y"}}}}});
    const std::string refused =
        fmt::format("menu error: a menu can show at most {} bytes of labels, every place of a shared submenu counted",
                    limits::menu_label_bytes_shown);
    EXPECT_EQ(h.error("plugin:menu|popup", Json{{"rid", menu[0]}, {"kind", "Menu"}}), refused);
    EXPECT_EQ(h.error("plugin:menu|set_as_window_menu", Json{{"rid", menu[0]}}), refused);
    EXPECT_EQ(h.error("plugin:menu|set_as_app_menu", Json{{"rid", menu[0]}}), refused);
    EXPECT_EQ(h.platform().popups().size(), 1u);
    EXPECT_EQ(h.platform().window("main")->menu, nullptr);
    EXPECT_EQ(ok("popup", {{"rid", half[0]}, {"kind", "Submenu"}}), nullptr) << "half of it still fits";
}

TEST_F(MenuWindows, AnUnknownWindowMakesTheCallANoOp) {
    Json menu = create("Menu");
    EXPECT_EQ(ok("set_as_window_menu", {{"rid", menu[0]}, {"window", "nope"}}), nullptr);
    EXPECT_EQ(ok("set_as_window_menu", {{"rid", 1}, {"window", "nope"}}), nullptr);
    EXPECT_EQ(ok("popup", {{"rid", menu[0]}, {"kind", "Menu"}, {"window", "nope"}}), nullptr);
    // A null reply also follows a successful first installation, so the platform's state is what
    // proves that nothing happened.
    EXPECT_EQ(h.platform().window("main")->menu, nullptr);
    EXPECT_TRUE(h.platform().popups().empty());
}

TEST_F(MenuWindows, AppMenuAnswersThePreviousOne) {
    Json first = create("Menu");
    Json second = create("Menu");
    EXPECT_EQ(ok("set_as_app_menu", {{"rid", first[0]}}), nullptr);
    EXPECT_EQ(ok("set_as_app_menu", {{"rid", second[0]}})[1], first[1]);
    EXPECT_EQ(h.platform().app_menu(), node(second, ResourceKind::Menu));
    // The submenu's resource id is live, but it is filed under another kind. The lookup matches on
    // kind as well, and the refusal reads as for an invalid id.
    Json submenu = create("Submenu");
    EXPECT_EQ(h.error("plugin:menu|set_as_app_menu", Json{{"rid", submenu[0]}}),
              fmt::format("The resource id {} is invalid.", submenu[0].get<ResourceId>()));
}

TEST_F(MenuWindows, PopupShowsAtTheGivenPositionInPhysicalPixels) {
    Json submenu = create("Submenu");
    // A scale other than 1 makes the two units distinguishable. Logical 10 becomes 15, and 20.5
    // becomes 30.75, which rounds to 31 where truncation would give 30. Physical values pass
    // through unscaled, negatives included, and a null position stays unset.
    h.platform().window("main")->scale_factor = 1.5;
    const std::pair<Json, std::optional<PixelPoint>> cases[] = {
        {nullptr, std::nullopt},
        {{{"Physical", {{"x", 10}, {"y", -20}}}}, PixelPoint{10, -20}},
        {{{"Logical", {{"x", 10}, {"y", 20.5}}}}, PixelPoint{15, 31}},
    };
    for (const auto& [at, expected] : cases) {
        EXPECT_EQ(ok("popup", {{"rid", submenu[0]}, {"kind", "Submenu"}, {"at", at}}), nullptr);
        // Guards the back() calls below, which are undefined on an empty list.
        ASSERT_FALSE(h.platform().popups().empty());
        EXPECT_EQ(h.platform().popups().back().at, expected) << at;
        EXPECT_EQ(h.platform().popups().back().window, "main");
    }
    // Physical coordinates must be whole numbers. The fractional x makes the whole position fail,
    // so the error describes the map and not the field.
    EXPECT_EQ(h.error("plugin:menu|popup",
                      Json{{"rid", submenu[0]}, {"kind", "Submenu"}, {"at", {{"Physical", {{"x", 1.5}, {"y", 0}}}}}}),
              "invalid args `at` for command `popup`: invalid type: map, expected a Physical or "
              "Logical position");
}

TEST_F(MenuWindows, WindowLayerFailuresComeBackAsRuntimeErrors) {
    Json menu = create("Menu");
    // One call covers both commands below; the menu is created before it.
    h.platform().fail_queries("the window is gone");
    EXPECT_EQ(h.error("plugin:menu|set_as_window_menu", Json{{"rid", menu[0]}}), "runtime error: the window is gone");
    EXPECT_EQ(h.error("plugin:menu|popup", Json{{"rid", menu[0]}, {"kind", "Menu"}}),
              "runtime error: the window is gone");
}

// The menu bar and context menu commands run on the main thread, posted from the dispatch and
// answered from there: never inside the dispatch, never held up by busy workers, and answered
// even when the loop ends first.
TEST_F(MenuWindows, MenuBarAndPopupCallsArePostedToTheMainThreadAndAnsweredFromThere) {
    Json menu = create("Menu");
    auto send = [&](const std::string& word, Json body) {
        auto reply = std::make_shared<std::optional<Reply>>();
        BridgeRequest request;
        request.command = "plugin:menu|" + word;
        request.page_url = testing::app_page_url();
        request.body = std::move(body);
        request.invoke_key = h.invoke_key();
        h.shell().router().invoke("main", std::move(request), [this, reply](Reply r) {
            EXPECT_TRUE(h.platform().is_main_thread());
            *reply = std::move(r);
        });
        return reply;
    };
    // Every worker busy and the queue full: a call that needed a worker would be refused.
    // Shared with the blocked tasks, which may still be waking when this test ends.
    struct Gate {
        std::mutex lock;
        std::condition_variable released;
        bool open = false;
    };
    auto gate = std::make_shared<Gate>();
    while (h.shell().workers().submit([gate] {
        std::unique_lock guard(gate->lock);
        gate->released.wait(guard, [&] { return gate->open; });
    })) {
    }
    const struct {
        const char* word;
        Json body;
    } calls[] = {
        {"set_as_window_menu", {{"rid", menu[0]}}},
        {"set_as_app_menu", {{"rid", menu[0]}}},
        {"popup", {{"rid", menu[0]}, {"kind", "Menu"}}},
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(c.word);
        auto reply = send(c.word, c.body);
        EXPECT_FALSE(reply->has_value()) << "answered inside the dispatch";
        h.platform().pump();
        ASSERT_TRUE(reply->has_value());
        EXPECT_TRUE(reply->value().has_value()) << reply->value().error();
    }
    {
        std::lock_guard guard(gate->lock);
        gate->open = true;
    }
    gate->released.notify_all();

    // The loop ends with the call still queued, then the next call finds it gone.
    auto dropped = send("set_as_app_menu", {{"rid", menu[0]}});
    h.platform().exit(0);
    h.platform().run_event_loop();
    ASSERT_TRUE(dropped->has_value());
    EXPECT_THAT(**dropped, IsErrorWith(runtime_error(dropped_by_loop)));
    auto late = send("set_as_app_menu", {{"rid", menu[0]}});
    ASSERT_TRUE(late->has_value());
    EXPECT_THAT(**late, IsErrorWith("runtime error: the event loop has been closed"));
}

TEST_F(MenuWindows, ActivatingAnItemSendsItsIdToItsChannel) {
    // No id is given, so the one assigned is read from the reply. This item is never put in a
    // menu: its open resource id alone keeps its handler working.
    Json item = create("MenuItem", {{"text", "A"}}, "__CHANNEL__:77");
    Json menu = create("Menu");
    // These items are described inline and get no resource ids of their own here. "c" sits inside
    // a submenu, which shows that handlers are registered at depth too.
    ok("append", {{"rid", menu[0]},
                  {"kind", "Menu"},
                  {"items",
                   {{{"text", "B"}, {"id", "b"}, {"handler", "__CHANNEL__:78"}},
                    {{"text", "S"}, {"items", {{{"text", "C"}, {"id", "c"}, {"handler", "__CHANNEL__:79"}}}}}}}});
    page_scripts();

    const std::string item_id = item[1].get<std::string>();
    h.platform().activate_menu_item(item_id);
    h.platform().activate_menu_item("b");
    h.platform().activate_menu_item("c");
    // The second activation on channel 77 is expected with index 1, while 78 and 79 each start at
    // 0: the index counts messages per channel.
    h.platform().activate_menu_item(item_id);
    // An id without a handler must add no script, so five activations give four deliveries, in the
    // order they were made.
    h.platform().activate_menu_item("nobody");
    h.platform().pump();
    EXPECT_EQ(page_scripts(), (std::vector<std::string>{delivery(77, item_id), delivery(78, "b"), delivery(79, "c"),
                                                        delivery(77, item_id, 1)}));
}

// A handler lives as long as its item and its document: once nothing holds the item any more (its id
// closed, no menu holding it) its id reaches nobody, and a new document drops the old one's handlers.
TEST_F(MenuWindows, HandlersLiveAsLongAsTheirItemAndTheirDocument) {
    Json gone = create("MenuItem", {{"text", "G"}, {"id", "gone"}}, "__CHANNEL__:77");
    Json kept = create("MenuItem", {{"text", "K"}, {"id", "kept"}}, "__CHANNEL__:78");
    Json menu = create("Menu");
    // An existing item is passed as a pair of resource id and kind, unlike an inline description.
    // From here the menu holds "kept" as well.
    ok("append", {{"rid", menu[0]}, {"kind", "Menu"}, {"items", {{kept[0], "MenuItem"}}}});
    // The window now holds the menu, which in turn holds "kept" after its own id is closed below.
    ok("set_as_window_menu", {{"rid", menu[0]}, {"kind", "Menu"}});
    h.ok_json("plugin:resources|close", {{"rid", gone[0]}});
    h.ok_json("plugin:resources|close", {{"rid", kept[0]}});
    page_scripts();

    h.platform().activate_menu_item("gone");
    h.platform().activate_menu_item("kept");
    h.platform().pump();
    // Channel 77 sent no message before it ended, so the end carries index 0.
    const auto end_of_77 =
        fmt::format("window['{}'].runCallback(77, {{ end: true, index: 0 }})", names::internals_object);
    EXPECT_EQ(page_scripts(), (std::vector<std::string>{end_of_77, delivery(78, "kept")}))
        << "the closed item's channel ends; the item that a menu still shows keeps working";

    // Starts a new document in the same window. The menu is still installed, yet activating "kept"
    // must now reach nobody.
    h.platform().delegate().on_document_started("main", "https://app.vornex.com/again");
    h.platform().activate_menu_item("kept");
    h.platform().pump();
    EXPECT_TRUE(page_scripts().empty());
}

TEST_F(MenuWindows, AnElementThatFailsRegistersNoHandler) {
    Json menu = create("Menu");
    // The first child is valid and comes before the one with the bad accelerator. Handlers must
    // therefore not be registered while the elements are still being read, or "inner" would stay
    // reachable after the failure.
    h.error("plugin:menu|append", Json{{"rid", menu[0]},
                                       {"kind", "Menu"},
                                       {"items",
                                        {{{"text", "S"},
                                          {"items",
                                           {{{"text", "ok"}, {"id", "inner"}, {"handler", "__CHANNEL__:5"}},
                                            {{"text", "bad"}, {"accelerator", "Ctrl+Foo"}}}}}}}});
    page_scripts();
    h.platform().activate_menu_item("inner");
    h.platform().pump();
    // No script at all may appear, neither a message nor an end for channel 5.
    EXPECT_TRUE(page_scripts().empty());
}

}  // namespace
}  // namespace vornex
