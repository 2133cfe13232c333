// The menu model's own rules: ids from the shared counter, predefined labels, and the guards
// that keep the menu graph finite and shallow whatever the page asks for.
#include "platform/menu_model.hpp"

#include <gtest/gtest.h>

#include "support/format.hpp"
#include "support/limits.hpp"
#include "tests/support/expected_matchers.hpp"

namespace vornex {
namespace {

std::shared_ptr<MenuNode> submenu() {
    return MenuNode::create(MenuKind::Submenu);
}

TEST(MenuModel, EveryNodeDrawsFromTheCounterEvenWithItsOwnId) {
    auto first = MenuNode::create(MenuKind::Item);
    auto named = MenuNode::create(MenuKind::Item, "save");
    auto separator = MenuNode::create_predefined(PredefinedKind::Separator, std::nullopt);
    auto last = MenuNode::create(MenuKind::Check);
    EXPECT_EQ(named->id(), "save");
    EXPECT_EQ(std::stoull(last->id()), std::stoull(first->id()) + 3);
    EXPECT_GE(std::stoull(first->id()), 1000u);
    EXPECT_EQ(std::stoull(separator->id()), std::stoull(first->id()) + 2);
}

TEST(MenuModel, PredefinedItemsTakeTheirWindowsLabels) {
    const std::pair<PredefinedKind, std::string_view> labels[] = {
        {PredefinedKind::Copy, "&Copy"},
        {PredefinedKind::Cut, "Cu&t"},
        {PredefinedKind::Paste, "&Paste"},
        {PredefinedKind::SelectAll, "Select &All"},
        {PredefinedKind::Undo, "Undo"},
        {PredefinedKind::Redo, "Redo"},
        {PredefinedKind::Minimize, "&Minimize"},
        {PredefinedKind::Maximize, "Ma&ximize"},
        {PredefinedKind::Fullscreen, "Toggle Full Screen"},
        {PredefinedKind::Hide, "&Hide"},
        {PredefinedKind::HideOthers, "Hide Others"},
        {PredefinedKind::ShowAll, "Show All"},
        {PredefinedKind::CloseWindow, "Close"},
        {PredefinedKind::Quit, "&Exit"},
        {PredefinedKind::About, "&About"},
        {PredefinedKind::Services, "Services"},
        {PredefinedKind::Separator, ""},
    };
    for (const auto& [kind, label] : labels) {
        EXPECT_EQ(MenuNode::create_predefined(kind, std::nullopt)->text(), label) << predefined_name(kind);
        EXPECT_EQ(predefined_from_name(predefined_name(kind)), kind);
    }
    EXPECT_EQ(MenuNode::create_predefined(PredefinedKind::Copy, "Duplicate")->text(), "Duplicate");
    EXPECT_TRUE(MenuNode::create_predefined(PredefinedKind::About, std::nullopt)->about().has_value());
}

TEST(MenuModel, RefusesCyclesMenusAsItemsAndPositionsPastTheEnd) {
    auto outer = submenu();
    auto inner = submenu();
    ASSERT_TRUE(outer->append(inner));

    EXPECT_THAT(outer->append(outer), IsErrorWith("a submenu cannot be placed inside itself"));
    EXPECT_THAT(inner->append(outer), IsErrorWith("a submenu cannot be placed inside itself"));
    EXPECT_THAT(inner->append(MenuNode::create(MenuKind::Menu)),
                IsErrorWith("a menu cannot be an item of another menu"));
    EXPECT_THAT(outer->insert(2, MenuNode::create(MenuKind::Item)),
                IsErrorWith("position 2 is past the end of the menu, which has 1 items"));
    EXPECT_EQ(outer->child_count(), 1u);

    // Once taken out, the former child may hold its former parent.
    ASSERT_TRUE(outer->remove(*inner));
    EXPECT_TRUE(inner->append(outer));
}

TEST(MenuModel, NestingDepthIsBoundedHoweverTheChainIsBuilt) {
    const std::string too_deep = fmt::format("submenus cannot nest more than {} levels deep", max_menu_depth);

    // Bottom-up: each new level wraps the chain built so far.
    auto chain = submenu();
    for (std::size_t level = 1; level < max_menu_depth; ++level) {
        auto parent = submenu();
        ASSERT_TRUE(parent->append(chain)) << level;
        chain = parent;
    }
    auto menu = MenuNode::create(MenuKind::Menu);
    EXPECT_TRUE(menu->append(chain));
    auto wrapper = submenu();
    ASSERT_TRUE(wrapper->append(chain));
    EXPECT_THAT(MenuNode::create(MenuKind::Menu)->append(wrapper), IsErrorWith(too_deep));

    // Top-down: each new level goes under the deepest one; the limit sees the ancestors.
    auto root = MenuNode::create(MenuKind::Menu);
    std::vector<std::shared_ptr<MenuNode>> path{root};
    while (true) {
        auto next = submenu();
        auto added = path.back()->append(next);
        if (!added) {
            EXPECT_THAT(added, IsErrorWith(too_deep));
            break;
        }
        path.push_back(next);
    }
    EXPECT_EQ(path.size() - 1, max_menu_depth);
    // One level above the deepest, a leaf still fits but a submenu holding an item does not.
    auto& above_deepest = path[path.size() - 2];
    EXPECT_TRUE(above_deepest->append(MenuNode::create(MenuKind::Item)));
    auto holder = submenu();
    ASSERT_TRUE(holder->append(MenuNode::create(MenuKind::Item)));
    EXPECT_THAT(above_deepest->append(holder), IsErrorWith(too_deep));
}

// A submenu placed twice is shown twice: a chain of levels that each hold the one below twice
// would show 2^n entries from n + 1 nodes. Every place counts, and the insert that would pass the
// limit is refused, whichever node it is made on.
TEST(MenuModel, TheEntriesAMenuShowsAreBoundedEveryPlaceCounted) {
    auto level = submenu();
    std::size_t levels = 0;
    std::string refused;
    while (refused.empty()) {
        auto parent = submenu();
        ASSERT_TRUE(parent->append(level));
        if (auto twice = parent->append(level); !twice) {
            refused = twice.error();
            break;
        }
        level = parent;
        ++levels;
        EXPECT_EQ(level->entry_count(), (std::size_t{2} << levels) - 1);
    }
    EXPECT_EQ(refused, fmt::format("a menu can show at most {} entries, every place of a shared submenu counted",
                                   limits::menu_entries));
    EXPECT_LE(level->entry_count(), limits::menu_entries);
    std::size_t most_levels = 0;
    while ((std::size_t{2} << (most_levels + 1)) - 1 <= limits::menu_entries) ++most_levels;
    EXPECT_EQ(levels, most_levels);

    // An item added deep inside is shown at every place of what holds it, in every tree above.
    auto menu = MenuNode::create(MenuKind::Menu);
    ASSERT_TRUE(menu->append(level));
    EXPECT_EQ(menu->entry_count(), level->entry_count() + 1);
    auto deepest = level;
    while (deepest->child_count()) deepest = deepest->children().front();
    // Each item there shows 2^levels times: items go in until the next would pass the limit.
    std::expected<void, std::string> added;
    while ((added = deepest->append(MenuNode::create(MenuKind::Item))))
        EXPECT_LE(menu->entry_count(), limits::menu_entries);
    EXPECT_THAT(added, IsErrorWith(refused));
    EXPECT_GT(menu->entry_count() + (std::size_t{1} << levels), limits::menu_entries);
    while (deepest->child_count()) ASSERT_TRUE(deepest->remove_at(0));
    ASSERT_TRUE(level->append(MenuNode::create(MenuKind::Item)));
    EXPECT_EQ(menu->entry_count(), level->entry_count() + 1);

    // Taking a place out gives its entries back, above as well.
    const auto before = menu->entry_count();
    auto taken = level->remove_at(0);
    ASSERT_TRUE(taken);
    EXPECT_EQ(menu->entry_count(), before - taken->entry_count());
    EXPECT_EQ(menu->entry_count(), level->entry_count() + 1);
}

}  // namespace
}  // namespace vornex
