#include "commands/menu/menu_namespace.hpp"

#include <algorithm>
#include <initializer_list>

#include "commands/menu/default_menu.hpp"
#include "commands/menu/menu_replies.hpp"
#include "platform/main_thread.hpp"

namespace vornex {
namespace {

using menu_replies::menu_error;
using NodeResult = std::expected<std::shared_ptr<MenuNode>, std::string>;

constexpr std::initializer_list<MenuKind> menus_only = {MenuKind::Menu, MenuKind::Submenu};
constexpr std::initializer_list<MenuKind> labelled = {MenuKind::Submenu, MenuKind::Item, MenuKind::Predefined,
                                                      MenuKind::Check, MenuKind::Icon};
constexpr std::initializer_list<MenuKind> switchable = {MenuKind::Item, MenuKind::Submenu, MenuKind::Check,
                                                        MenuKind::Icon};
constexpr std::initializer_list<MenuKind> with_shortcut = {MenuKind::Item, MenuKind::Check, MenuKind::Icon};
constexpr std::initializer_list<MenuKind> with_icon = {MenuKind::Icon};

// "rid" and "kind": the entry a command works on. Every command reads all of its arguments
// before it looks anything up, so a malformed call is an argument error whatever the table holds.
struct Target {
    ResourceId rid = 0;
    MenuKind kind = MenuKind::Menu;
};

std::expected<Target, std::string> read_target(const MenuCall& mc) {
    auto rid = mc.args.required<ResourceId>("rid");
    if (!rid) return std::unexpected(rid.error());
    auto kind = mc.args.required<MenuKind>("kind");
    if (!kind) return std::unexpected(kind.error());
    return Target{*rid, *kind};
}

// The entry, when the command serves its kind.
NodeResult resolve(const MenuCall& mc, const Target& target, std::initializer_list<MenuKind> served) {
    if (std::ranges::find(served, target.kind) == served.end())
        return std::unexpected(std::string(menu_replies::unexpected_kind));
    return mc.table->get<MenuNode>(target.rid, resource_kind_of(target.kind));
}

// Commands that take no further argument.
NodeResult target(MenuCall& mc, std::initializer_list<MenuKind> served) {
    auto ref = read_target(mc);
    if (!ref) return std::unexpected(ref.error());
    return resolve(mc, *ref, served);
}

Reply changed(MenuCall& mc, const std::shared_ptr<MenuNode>& node) {
    mc.menus.notify_changed(node);
    return ok(nullptr);
}

Reply new_object(MenuCall& mc) {
    auto kind = mc.args.required<MenuKind>("kind");
    if (!kind) return fail(kind.error());
    auto options = mc.args.optional<NewOptions>("options");
    if (!options) return fail(options.error());
    auto handler = mc.args.required<ChannelArg>("handler");
    if (!handler) return fail(handler.error());

    MenuBuilder builder(*mc.table);
    auto node = builder.build_new(*kind, options->value_or(NewOptions{}));
    if (!node) return fail(node.error());
    mc.menus.register_handlers(page_of(mc.call), builder.take_handlers());
    mc.menus.register_handler(page_of(mc.call), *node, *handler);
    return menu::file_menu(*mc.table, *node);
}

Reply create_default(MenuCall& mc) {
    return menu::file_menu(*mc.table, build_default_menu(mc.menus.services().package));
}

Reply get(MenuCall& mc) {
    auto ref = read_target(mc);
    if (!ref) return fail(ref.error());
    auto id = mc.args.required<std::string>("id");
    if (!id) return fail(id.error());
    auto menu = resolve(mc, *ref, menus_only);
    if (!menu) return fail(menu.error());
    auto child = (*menu)->find_child(*id);
    return child ? menu::file_item(*mc.table, child) : ok(nullptr);
}

enum class Placement { End, Front, At };

// Builds and adds each element in turn; what was added before a failing element stays.
Reply add_items(MenuCall& mc, Placement placement) {
    auto ref = read_target(mc);
    if (!ref) return fail(ref.error());
    auto items = mc.args.required<std::vector<MenuElement>>("items");
    if (!items) return fail(items.error());
    std::size_t position = 0;
    if (placement == Placement::At) {
        auto at = mc.args.required<std::uint32_t>("position");
        if (!at) return fail(at.error());
        position = *at;
    }
    auto menu = resolve(mc, *ref, menus_only);
    if (!menu) return fail(menu.error());

    Reply reply = ok(nullptr);
    bool added_any = false;
    for (const auto& element : *items) {
        MenuBuilder builder(*mc.table);
        auto item = builder.build(element);
        if (!item) {
            reply = fail(item.error());
            break;
        }
        std::optional<std::size_t> index;
        if (placement == Placement::Front) index = 0;
        if (placement == Placement::At) index = position++;
        if (auto added = (*menu)->insert(index, *item); !added) {
            reply = fail(menu_error(added.error()));
            break;
        }
        added_any = true;
        mc.menus.register_handlers(page_of(mc.call), builder.take_handlers());
    }
    if (added_any) mc.menus.notify_changed(*menu);
    return reply;
}

Reply remove(MenuCall& mc) {
    auto ref = read_target(mc);
    if (!ref) return fail(ref.error());
    auto item_ref = mc.args.required<ExistingItemRef>("item");
    if (!item_ref) return fail(item_ref.error());
    auto menu = resolve(mc, *ref, menus_only);
    if (!menu) return fail(menu.error());
    if (item_ref->kind == MenuKind::Menu) return fail(std::string(menu_replies::unexpected_kind));
    auto item = mc.table->get<MenuNode>(item_ref->rid, resource_kind_of(item_ref->kind));
    if (!item) return fail(item.error());
    if (!(*menu)->remove(**item)) return fail(menu_error("the item is not in this menu"));
    return changed(mc, *menu);
}

Reply remove_at(MenuCall& mc) {
    auto ref = read_target(mc);
    if (!ref) return fail(ref.error());
    auto position = mc.args.required<std::uint32_t>("position");
    if (!position) return fail(position.error());
    auto menu = resolve(mc, *ref, menus_only);
    if (!menu) return fail(menu.error());
    auto removed = (*menu)->remove_at(*position);
    if (!removed) return ok(nullptr);
    mc.menus.notify_changed(*menu);
    return menu::file_item(*mc.table, removed);
}

Reply items(MenuCall& mc) {
    auto menu = target(mc, menus_only);
    if (!menu) return fail(menu.error());
    const auto& children = (*menu)->children();
    auto rids = mc.table->add_all(children);
    if (!rids) return fail(rids.error());
    // Each as `file_item` answers it, built in place.
    Json list = Json::array();
    auto& entries = list.get_ref<Json::array_t&>();
    entries.reserve(children.size());
    for (std::size_t i = 0; i < children.size(); ++i) {
        auto& entry = entries.emplace_back(Json::array()).get_ref<Json::array_t&>();
        entry.reserve(3);
        entry.emplace_back((*rids)[i]);
        entry.emplace_back(children[i]->id());
        entry.emplace_back(menu_kind_name(children[i]->kind()));
    }
    return ok(std::move(list));
}

Reply text(MenuCall& mc) {
    auto node = target(mc, labelled);
    if (!node) return fail(node.error());
    return ok((*node)->text());
}

Reply set_text(MenuCall& mc) {
    auto ref = read_target(mc);
    if (!ref) return fail(ref.error());
    auto text = mc.args.required<std::string>("text");
    if (!text) return fail(text.error());
    auto shown = MenuBuilder::label(std::move(*text));
    if (!shown) return fail(shown.error());
    auto node = resolve(mc, *ref, labelled);
    if (!node) return fail(node.error());
    (*node)->set_text(std::move(*shown));
    return changed(mc, *node);
}

Reply is_enabled(MenuCall& mc) {
    auto node = target(mc, switchable);
    if (!node) return fail(node.error());
    return ok((*node)->enabled());
}

Reply set_enabled(MenuCall& mc) {
    auto ref = read_target(mc);
    if (!ref) return fail(ref.error());
    auto enabled = mc.args.required<bool>("enabled");
    if (!enabled) return fail(enabled.error());
    auto node = resolve(mc, *ref, switchable);
    if (!node) return fail(node.error());
    (*node)->set_enabled(*enabled);
    return changed(mc, *node);
}

Reply set_accelerator(MenuCall& mc) {
    auto ref = read_target(mc);
    if (!ref) return fail(ref.error());
    auto text = mc.args.optional<std::string>("accelerator");
    if (!text) return fail(text.error());
    auto node = resolve(mc, *ref, with_shortcut);
    if (!node) return fail(node.error());
    auto accelerator = MenuBuilder::accelerator(*text);
    if (!accelerator) return fail(accelerator.error());
    (*node)->set_accelerator(*accelerator);
    return changed(mc, *node);
}

Reply set_icon(MenuCall& mc) {
    auto ref = read_target(mc);
    if (!ref) return fail(ref.error());
    auto icon = mc.args.optional<IconArg>("icon");
    if (!icon) return fail(icon.error());
    auto node = resolve(mc, *ref, with_icon);
    if (!node) return fail(node.error());
    std::optional<MenuIcon> picture;
    if (*icon) {
        auto resolved = MenuBuilder(*mc.table).icon(**icon);
        if (!resolved) return fail(resolved.error());
        picture = std::move(*resolved);
    }
    (*node)->set_icon(std::move(picture));
    return changed(mc, *node);
}

Reply is_checked(MenuCall& mc) {
    auto rid = mc.args.required<ResourceId>("rid");
    if (!rid) return fail(rid.error());
    auto node = mc.table->get<MenuNode>(*rid, ResourceKind::Check);
    if (!node) return fail(node.error());
    return ok((*node)->checked());
}

Reply set_checked(MenuCall& mc) {
    auto rid = mc.args.required<ResourceId>("rid");
    if (!rid) return fail(rid.error());
    auto checked = mc.args.required<bool>("checked");
    if (!checked) return fail(checked.error());
    auto node = mc.table->get<MenuNode>(*rid, ResourceKind::Check);
    if (!node) return fail(node.error());
    (*node)->set_checked(*checked);
    return changed(mc, *node);
}

// The macOS application-menu roles mean nothing on this platform; only the id is checked.
Reply macos_role(MenuCall& mc) {
    auto rid = mc.args.required<ResourceId>("rid");
    if (!rid) return fail(rid.error());
    return ok(nullptr);
}

using MenuCommand = Reply (*)(MenuCall&);

// A command that works in the calling web view's resource table.
Command menu_command(std::string_view word, const std::shared_ptr<Menus>& menus, MenuCommand run,
                     RunsOn runs_on = RunsOn::MainThread) {
    auto handler = [menus, run](Invocation& call) {
        MenuCall mc{call, call.args(), menus->services().windows.webview_resources(call.webview_label), *menus};
        return run(mc);
    };
    return {word, std::move(handler), runs_on};
}

}  // namespace

CommandNamespace menu_namespace(MenuServices services) {
    auto menus = std::make_shared<Menus>(std::move(services));
    menus->services().listen_for_activations([menus](std::string_view item_id) { menus->activate(item_id); });
    menus->services().listen_for_documents_gone([menus](std::string_view webview) { menus->drop_webview(webview); });
    auto m = [&menus](std::string_view word, MenuCommand run) { return menu_command(word, menus, run); };
    return CommandNamespace({
        m("new", new_object),
        m("create_default", create_default),
        m("get", get),
        m("append", [](MenuCall& mc) { return add_items(mc, Placement::End); }),
        m("prepend", [](MenuCall& mc) { return add_items(mc, Placement::Front); }),
        m("insert", [](MenuCall& mc) { return add_items(mc, Placement::At); }),
        m("remove", remove),
        m("remove_at", remove_at),
        m("items", items),
        m("text", text),
        m("set_text", set_text),
        m("is_enabled", is_enabled),
        m("set_enabled", set_enabled),
        m("set_accelerator", set_accelerator),
        m("set_icon", set_icon),
        m("is_checked", is_checked),
        m("set_checked", set_checked),
        m("set_as_help_menu_for_nsapp", macos_role),
        m("set_as_windows_menu_for_nsapp", macos_role),
        menu_command("popup", menus, menu::popup, RunsOn::MainThreadLater),
        menu_command("set_as_window_menu", menus, menu::set_as_window_menu, RunsOn::MainThreadLater),
        menu_command("set_as_app_menu", menus, menu::set_as_app_menu, RunsOn::MainThreadLater),
    });
}

void Menus::register_handler(const PageTarget& page, const std::shared_ptr<MenuNode>& item, ChannelArg channel) {
    const auto& services = services_;
    auto sender = std::make_shared<PageChannel>(services.platform, services.windows, services.channel_data, page,
                                                channel.callback_id, PageChannel::Flavour::Indexed);
    // Channels are released outside the lock: releasing one sends its end marker.
    std::vector<std::shared_ptr<PageChannel>> released;
    std::lock_guard guard(lock_);
    auto& slot = handlers_[item->id()];
    released.push_back(std::exchange(slot.channel, std::move(sender)));
    slot.item = item;
    sweep(released);
}

void Menus::register_handlers(const PageTarget& page, std::vector<PendingHandler> pending) {
    for (auto& handler : pending) register_handler(page, handler.item, handler.channel);
}

void Menus::sweep(std::vector<std::shared_ptr<PageChannel>>& released) {
    if (handlers_.size() < 2 * swept_size_ + 64) return;
    std::erase_if(handlers_, [&](auto& entry) {
        if (!entry.second.item.expired()) return false;
        released.push_back(std::move(entry.second.channel));
        return true;
    });
    swept_size_ = handlers_.size();
}

void Menus::drop_webview(std::string_view webview) {
    std::vector<std::shared_ptr<PageChannel>> released;
    std::lock_guard guard(lock_);
    std::erase_if(handlers_, [&](auto& entry) {
        if (entry.second.channel->page().webview != webview) return false;
        released.push_back(std::move(entry.second.channel));
        return true;
    });
}

void Menus::notify_changed(const std::shared_ptr<MenuNode>& node) const {
    Platform& platform = services_.platform;
    (void)run_on_main(platform, [&platform, node]() -> WindowResult<void> {
        platform.menu_changed(node);
        return {};
    });
}

void Menus::activate(std::string_view item_id) {
    std::shared_ptr<PageChannel> channel;
    {
        std::lock_guard guard(lock_);
        auto it = handlers_.find(item_id);
        if (it == handlers_.end()) return;
        if (it->second.item.expired()) {
            channel = std::move(it->second.channel);
            handlers_.erase(it);
            return;
        }
        channel = it->second.channel;
    }
    (void)channel->send(Json(std::string(item_id)));
}

namespace menu {

Reply file_menu(ResourceTable& table, const std::shared_ptr<MenuNode>& node) {
    auto rid = table.add(node);
    if (!rid) return fail(rid.error());
    return ok(Json::array({*rid, node->id()}));
}

Reply file_item(ResourceTable& table, const std::shared_ptr<MenuNode>& node) {
    auto rid = table.add(node);
    if (!rid) return fail(rid.error());
    return ok(Json::array({*rid, node->id(), menu_kind_name(node->kind())}));
}

}  // namespace menu
}  // namespace vornex
