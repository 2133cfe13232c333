#pragma once
// The `menu` command namespace, and the channels that hear about item activations.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "bridge/channel.hpp"
#include "bridge/invocation.hpp"
#include "commands/menu/menu_builder.hpp"
#include "commands/resource_table.hpp"

namespace vornex {

inline constexpr std::string_view menu_namespace_name = "menu";

class MenuNamespace : public CommandNamespace {
public:
    bool handle(Invocation& call) override;

    // Keeps `channel` (a page callback of `webview`) under the item id, in place of any earlier
    // one.
    void register_handler(Shell& shell, std::string_view webview, const std::string& item_id, ChannelArg channel);
    void register_handlers(Shell& shell, std::string_view webview, std::vector<PendingHandler> pending);
    // Sends the id to the channel kept under it; an id without one is ignored.
    void activate(std::string_view item_id);

private:
    std::mutex lock_;
    std::map<std::string, std::shared_ptr<PageChannel>, std::less<>> handlers_;
};

// Everything a menu command works with.
struct MenuCall {
    Invocation& call;
    Args args;
    std::shared_ptr<ResourceTable> table;
    MenuNamespace& menus;
};

namespace menu {

// The platform reports that the user chose the item with this id.
void activate(Shell& shell, std::string_view item_id);

// The commands that change windows run on the worker pool: `popup`, `set_as_window_menu`,
// `set_as_app_menu`. False when `call.word` is none of them.
bool handle_window_command(MenuCall& call);

// `[rid, id]` of a menu and `[rid, id, kind]` of an item, filing the node under a new id.
Json file_menu(ResourceTable& table, const std::shared_ptr<MenuNode>& node);
Json file_item(ResourceTable& table, const std::shared_ptr<MenuNode>& node);

// Lets a backend that shows `node` redraw it; any thread.
void notify_changed(Shell& shell, const std::shared_ptr<MenuNode>& node);

}  // namespace menu
}  // namespace vornex
