#pragma once
// The `menu` command namespace, and the channels that hear about item activations.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/channel.hpp"
#include "bridge/invocation.hpp"
#include "commands/menu/menu_builder.hpp"
#include "manifest/app_manifest.hpp"
#include "shell/platform.hpp"
#include "shell/resource_table.hpp"
#include "shell/window_registry.hpp"

namespace vornex {

inline constexpr std::string_view menu_namespace_name = "menu";

// The platform reports that the user chose the item with this id.
using MenuActivation = std::function<void(std::string_view item_id)>;

struct MenuServices {
    Platform& platform;
    const WindowRegistry& windows;
    ChannelDataQueue& channel_data;  // for the channels of the item handlers
    const PackageIdentity& package;  // named by the default menu
    // Hands the namespace's answer to item activations to whoever hears of them.
    std::function<void(MenuActivation)> listen_for_activations;
};

// What the menu commands share: their services and the page channels kept under item ids.
class Menus {
public:
    explicit Menus(MenuServices services) : services_(std::move(services)) {}

    const MenuServices& services() const { return services_; }

    // Keeps `channel` (a page callback of `webview`) under the item id, in place of any earlier
    // one.
    void register_handler(std::string_view webview, const std::string& item_id, ChannelArg channel);
    void register_handlers(std::string_view webview, std::vector<PendingHandler> pending);
    // Sends the id to the channel kept under it; an id without one is ignored.
    void activate(std::string_view item_id);
    // Lets a backend that shows `node` redraw it; any thread.
    void notify_changed(const std::shared_ptr<MenuNode>& node) const;

private:
    MenuServices services_;
    std::mutex lock_;
    std::map<std::string, std::shared_ptr<PageChannel>, std::less<>> handlers_;
};

// Everything a menu command works with.
struct MenuCall {
    Invocation& call;
    Args args;
    std::shared_ptr<ResourceTable> table;  // the calling web view's
    Menus& menus;
};

CommandNamespace menu_namespace(MenuServices services);

namespace menu {

// The commands that change a window or the application; they run on the worker pool.
Reply popup(MenuCall& call);
Reply set_as_window_menu(MenuCall& call);
Reply set_as_app_menu(MenuCall& call);

// `[rid, id]` of a menu and `[rid, id, kind]` of an item, filing the node under a new id.
Json file_menu(ResourceTable& table, const std::shared_ptr<MenuNode>& node);
Json file_item(ResourceTable& table, const std::shared_ptr<MenuNode>& node);

}  // namespace menu
}  // namespace vornex
