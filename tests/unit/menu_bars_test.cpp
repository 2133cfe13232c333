// Which menu bar a window shows, which windows redraw when a node changes, and what activating
// an item does to the model: decided once here for every backend.
#include "platform/menu_bars.hpp"

#include <gtest/gtest.h>

namespace vornex {
namespace {

// EXPECT rather than ASSERT, since a fatal assertion can't be used in a function that returns a
// value. Children are appended in the order given and stay shared with the test's own pointers,
// which is how one submenu can sit in two bars.
std::shared_ptr<MenuNode> menu_with(std::vector<std::shared_ptr<MenuNode>> children) {
    auto menu = MenuNode::create(MenuKind::Menu);
    for (auto& child : children) EXPECT_TRUE(menu->append(std::move(child)));
    return menu;
}

TEST(MenuBars, AWindowShowsItsOwnMenuElseTheApplicationsElseNone) {
    const auto own = MenuNode::create(MenuKind::Menu);
    const auto app = MenuNode::create(MenuKind::Menu);
    const struct {
        const char* name;
        std::shared_ptr<MenuNode> own;
        std::shared_ptr<MenuNode> app;
        std::shared_ptr<MenuNode> shown;
    } cases[] = {
        {"both", own, app, own},
        {"own only", own, nullptr, own},
        {"application only", nullptr, app, app},
        {"neither", nullptr, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MenuBars bars;
        // A null menu goes through the same call as a real one and counts as having none, so the
        // window falls back to the application's.
        bars.set_window_menu("main", c.own);
        bars.set_app_menu(c.app);
        EXPECT_EQ(bars.shown("main"), c.shown);
        // This asks only whether the window lacks its own menu. In the "neither" case it is
        // therefore true although there is no application menu to show.
        EXPECT_EQ(bars.follows_app_menu("main"), c.own == nullptr);
        // Another window has no menu of its own.
        EXPECT_EQ(bars.shown("other"), c.app);
    }
}

TEST(MenuBars, ReplacingAnswersThePreviousMenuAndClearingFallsBackToTheApplications) {
    const auto first = MenuNode::create(MenuKind::Menu);
    const auto second = MenuNode::create(MenuKind::Menu);
    const auto app = MenuNode::create(MenuKind::Menu);
    MenuBars bars;
    // Each setter answers the menu it replaced, null when there was none.
    EXPECT_EQ(bars.set_app_menu(app), nullptr);
    EXPECT_EQ(bars.set_window_menu("main", first), nullptr);
    EXPECT_EQ(bars.set_window_menu("main", second), first);
    // Clearing hands back the second menu, and from then on the window shows the application's.
    EXPECT_EQ(bars.set_window_menu("main", nullptr), second);
    EXPECT_EQ(bars.shown("main"), app);
    EXPECT_EQ(bars.set_app_menu(nullptr), app);
    EXPECT_EQ(bars.shown("main"), nullptr);
}

TEST(MenuBars, AForgottenWindowReleasesItsMenu) {
    MenuBars bars;
    // A weak pointer sees whether the menu still lives without keeping it alive. Once the block
    // below ends, bars holds the only owning pointer, so expiry after forget shows that it let go.
    std::weak_ptr<MenuNode> watch;
    {
        auto own = MenuNode::create(MenuKind::Menu);
        watch = own;
        bars.set_window_menu("main", std::move(own));
    }
    bars.forget("main");
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(bars.window_menu("main"), nullptr);
}

// deep lies in shared, and shared is in both the application's bar and the one of "own", so a
// match has to be found through a submenu and in more than one tree.
TEST(MenuBars, TheWindowsToRedrawAreThoseWhoseBarHoldsTheNode) {
    auto deep = MenuNode::create(MenuKind::Item);
    auto shared = MenuNode::create(MenuKind::Submenu);
    ASSERT_TRUE(shared->append(deep));
    auto elsewhere = MenuNode::create(MenuKind::Item);
    auto app = menu_with({shared});
    auto own = menu_with({elsewhere, shared});
    auto unrelated = menu_with({MenuNode::create(MenuKind::Item)});

    MenuBars bars;
    bars.set_app_menu(app);
    bars.set_window_menu("own", own);
    bars.set_window_menu("unrelated", unrelated);
    // "follows" and "follows too" were never given a menu, so they show the application's. The
    // answers below keep the order of this list, with the windows that don't match left out.
    const std::vector<std::string> windows{"unrelated", "follows", "own", "follows too"};

    // A bar counts as holding itself: for app the answer is the two windows that follow it, while
    // "own" is absent because its own menu hides the application's.
    const struct {
        const char* name;
        std::shared_ptr<MenuNode> node;
        std::vector<std::string> redraw;
    } cases[] = {
        {"inside a submenu both bars hold", deep, {"follows", "own", "follows too"}},
        {"the submenu itself", shared, {"follows", "own", "follows too"}},
        {"only in one window's own bar", elsewhere, {"own"}},
        {"a whole bar", app, {"follows", "follows too"}},
        {"in no bar", MenuNode::create(MenuKind::Item), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bars.showing(*c.node, windows), c.redraw);
    }
}

TEST(MenuActivation, OnlyACheckItemChangesAndItFlipsEachTime) {
    auto check = MenuNode::create(MenuKind::Check);
    // The result says that the state changed, not what it became: the second activation also
    // answers true, though the item ends unchecked.
    EXPECT_TRUE(check->apply_activation());
    EXPECT_TRUE(check->checked());
    EXPECT_TRUE(check->apply_activation());
    EXPECT_FALSE(check->checked());

    const std::shared_ptr<MenuNode> unchanged[] = {
        MenuNode::create(MenuKind::Item),
        MenuNode::create(MenuKind::Icon),
        MenuNode::create(MenuKind::Submenu),
        MenuNode::create_predefined(PredefinedKind::Copy, std::nullopt),
    };
    for (const auto& node : unchanged) {
        SCOPED_TRACE(menu_kind_name(node->kind()));
        // Starting from checked makes an unwanted flip visible. The flag can be set on these kinds
        // too, but activation leaves it alone and answers false.
        node->set_checked(true);
        EXPECT_FALSE(node->apply_activation());
        EXPECT_TRUE(node->checked());
    }
}

}  // namespace
}  // namespace vornex
