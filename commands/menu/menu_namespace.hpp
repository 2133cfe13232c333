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
#include "platform/platform.hpp"
#include "platform/resource_table.hpp"
#include "platform/window_registry.hpp"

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
    // Hands the namespace's answer to a web view's document going to whoever hears of it.
    std::function<void(DocumentGone)> listen_for_documents_gone;
};

// What the menu commands share: their services and the page channels kept under item ids.
class Menus {
public:
    explicit Menus(MenuServices services) : services_(std::move(services)) {}

    const MenuServices& services() const { return services_; }

    // Keeps `channel` (a page callback of `webview`'s current document) under the item's id, in
    // place of any earlier one, for as long as the item and the document live.
    void register_handler(const PageTarget& page, const std::shared_ptr<MenuNode>& item, ChannelArg channel);
    void register_handlers(const PageTarget& page, std::vector<PendingHandler> pending);
    // Sends the id to the channel kept under it; an id without one, or whose item has gone, is
    // ignored.
    void activate(std::string_view item_id);
    // The document of `webview` has gone: its channels go with it.
    void drop_webview(std::string_view webview);
    // Lets a backend that shows `node` redraw it; any thread.
    void notify_changed(const std::shared_ptr<MenuNode>& node) const;

private:
    struct Handler {
        std::weak_ptr<MenuNode> item;
        std::shared_ptr<PageChannel> channel;
    };
    // Forgets the handlers of items that have gone, once the table has doubled since the last
    // sweep. Lock held; the released channels are handed back to be dropped after it.
    void sweep(std::vector<std::shared_ptr<PageChannel>>& released);

    MenuServices services_;
    std::mutex lock_;
    std::map<std::string, Handler, std::less<>> handlers_;
    std::size_t swept_size_ = 0;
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

// `[rid, id]` of a menu and `[rid, id, kind]` of an item, filing the node in the table (under the
// id it already has there, if any).
Reply file_menu(ResourceTable& table, const std::shared_ptr<MenuNode>& node);
Reply file_item(ResourceTable& table, const std::shared_ptr<MenuNode>& node);

}  // namespace menu
}  // namespace vornex
