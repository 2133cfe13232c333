#pragma once
// Which menu bar each window shows. A window shows its own menu when it has one and the
// application's menu otherwise; a backend asks here and draws the answer.
//
// Main thread only, like the backend that owns it.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/menu_model.hpp"

namespace vornex {

class MenuBars {
public:
    // Gives `window` a menu of its own (null: none, so that it shows the application's menu);
    // answers the one it replaces, or null.
    std::shared_ptr<MenuNode> set_window_menu(std::string_view window, std::shared_ptr<MenuNode> menu);
    // Answers the previous application menu, or null.
    std::shared_ptr<MenuNode> set_app_menu(std::shared_ptr<MenuNode> menu);
    // The window is gone; its own menu is released.
    void forget(std::string_view window);

    // The window's own menu, or null.
    const std::shared_ptr<MenuNode>& window_menu(std::string_view window) const;
    const std::shared_ptr<MenuNode>& app_menu() const { return app_menu_; }
    // What `window` shows: its own menu, else the application's; null for no bar.
    const std::shared_ptr<MenuNode>& shown(std::string_view window) const;
    // Whether a new application menu changes what `window` shows.
    bool follows_app_menu(std::string_view window) const { return !window_menu(window); }

    // Those of `windows` whose bar shows `node` (the bar itself or anything inside it), in the
    // order given: the ones to redraw when `node` changed.
    std::vector<std::string> showing(const MenuNode& node, const std::vector<std::string>& windows) const;

private:
    std::shared_ptr<MenuNode> app_menu_;
    std::map<std::string, std::shared_ptr<MenuNode>, std::less<>> window_menus_;
};

// Whether `node` is `root` or sits anywhere below it.
bool menu_holds(const MenuNode& root, const MenuNode& node);

}  // namespace vornex
