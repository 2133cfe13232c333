/*
 * Keeps each window's own menu and the shared application menu, and works out which of them a
 * window shows. Setting a menu hands the old one back to the caller, while forgetting a window
 * just drops the reference. No null stays in the map after a call, so an entry means that the
 * window has its own menu. Finding the windows that show a node combines that choice with a walk
 * down the menu tree.
 */
#include "platform/menu_bars.hpp"

#include <optional>
#include <unordered_set>
#include <utility>

namespace vornex {
namespace {

bool holds(const MenuNode& root, const MenuNode& node, std::unordered_set<const MenuNode*>& seen) {
    if (&root == &node) return true;
    // A submenu placed twice is walked once.
    if (!seen.insert(&root).second) return false;
    for (const auto& child : root.children())
        if (holds(*child, node, seen)) return true;
    return false;
}

// Lookups return a reference, so the null answer has to be an object that outlives the call.
const std::shared_ptr<MenuNode> no_menu;

}  // namespace

bool menu_holds(const MenuNode& root, const MenuNode& node) {
    std::unordered_set<const MenuNode*> seen;
    return holds(root, node, seen);
}

std::shared_ptr<MenuNode> MenuBars::set_window_menu(std::string_view window, std::shared_ptr<MenuNode> menu) {
    auto it = window_menus_.find(window);
    if (it == window_menus_.end()) {
        if (menu) window_menus_.emplace(std::string(window), std::move(menu));
        return nullptr;
    }
    auto previous = std::exchange(it->second, std::move(menu));
    // Erasing the emptied entry is what makes the window fall back to the application's menu.
    if (!it->second) window_menus_.erase(it);
    return previous;
}

std::shared_ptr<MenuNode> MenuBars::set_app_menu(std::shared_ptr<MenuNode> menu) {
    return std::exchange(app_menu_, std::move(menu));
}

void MenuBars::forget(std::string_view window) {
    if (auto it = window_menus_.find(window); it != window_menus_.end()) window_menus_.erase(it);
}

const std::shared_ptr<MenuNode>& MenuBars::window_menu(std::string_view window) const {
    auto it = window_menus_.find(window);
    return it == window_menus_.end() ? no_menu : it->second;
}

const std::shared_ptr<MenuNode>& MenuBars::shown(std::string_view window) const {
    const auto& own = window_menu(window);
    return own ? own : app_menu_;
}

std::vector<std::string> MenuBars::showing(const MenuNode& node, const std::vector<std::string>& windows) const {
    std::vector<std::string> found;
    // Stays empty until a window without its own menu needs the answer.
    std::optional<bool> app_shows;  // the application's menu is walked once for all who show it
    for (const auto& window : windows) {
        bool shows = false;
        if (const auto& own = window_menu(window)) {
            shows = menu_holds(*own, node);
        } else if (app_menu_) {
            if (!app_shows) app_shows = menu_holds(*app_menu_, node);
            shows = *app_shows;
        }
        if (shows) found.push_back(window);
    }
    return found;
}

}  // namespace vornex
