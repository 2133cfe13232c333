/*
 * Builds the default menu as a fresh tree of nodes, filling each submenu before it is hung into
 * the menu. The result counts 18 entries: the menu itself, 4 submenus and 13 items.
 */
#include "commands/menu/default_menu.hpp"

#include <initializer_list>

#include "vornex/names.hpp"

namespace vornex {
namespace {

// With no text given, the node takes the label from default_label; a separator stays without one.
std::shared_ptr<MenuNode> predefined(PredefinedKind kind) {
    return MenuNode::create_predefined(kind, std::nullopt);
}

// Fresh nodes far below the depth limit: adding them cannot fail.
std::shared_ptr<MenuNode> submenu(std::string text, std::optional<std::string> id,
                                  std::initializer_list<std::shared_ptr<MenuNode>> items) {
    auto node = MenuNode::create(MenuKind::Submenu, std::move(id));
    node->set_text(std::move(text));
    for (const auto& item : items) (void)node->append(item);
    return node;
}

}  // namespace

std::shared_ptr<MenuNode> build_default_menu(const PackageIdentity& package) {
    using enum PredefinedKind;
    auto menu = MenuNode::create(MenuKind::Menu);
    AboutMetadata about;
    about.name = package.name;
    about.version = package.version.to_string();
    // The array behind a named list lives as long as the list, so the nodes are still there for
    // the loop below. Its elements are const, so append receives a copy of each pointer.
    const std::initializer_list<std::shared_ptr<MenuNode>> submenus = {
        submenu("File", std::nullopt, {predefined(CloseWindow), predefined(Quit)}),
        submenu("Edit", std::nullopt,
                {predefined(Undo), predefined(Redo), predefined(Separator), predefined(Cut), predefined(Copy),
                 predefined(Paste), predefined(SelectAll)}),
        submenu("Window", std::string(names::window_menu_id),
                {predefined(Minimize), predefined(Maximize), predefined(CloseWindow)}),
        submenu("Help", std::string(names::help_menu_id),
                {MenuNode::create_predefined(About, std::nullopt, std::move(about))}),
    };
    for (const auto& item : submenus) (void)menu->append(item);
    return menu;
}

}  // namespace vornex
