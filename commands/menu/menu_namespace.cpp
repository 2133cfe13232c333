/*
 * Carries out the page's menu commands and brings activations back to it. A command reads its
 * arguments, finds the entry in the calling web view's table, queries or changes it, and after a
 * change notifies the platform. Menus is the state shared by the commands and the two listeners:
 * under lock_ it maps item ids to the page channels that receive their activations. Its entries do
 * not keep items alive, so the entry of a dead item lingers until activate meets it, a sweep
 * clears it or its web view is dropped.
 */
#include "commands/menu/menu_namespace.hpp"

#include <algorithm>
#include <initializer_list>

#include "commands/menu/default_menu.hpp"
#include "commands/menu/menu_replies.hpp"
#include "platform/main_thread.hpp"
#include "support/arg_fields.hpp"

namespace vornex {
namespace {

using menu_replies::menu_error;
using NodeResult = std::expected<std::shared_ptr<MenuNode>, std::string>;

// The kinds that each group of commands serves; resolve refuses the rest. These lists stay at
// namespace scope because an initializer_list does not own its elements, and passing one along
// copies no element.
constexpr std::initializer_list<MenuKind> menus_only = {MenuKind::Menu, MenuKind::Submenu};
constexpr std::initializer_list<MenuKind> labelled = {MenuKind::Submenu, MenuKind::Item, MenuKind::Predefined,
                                                      MenuKind::Check, MenuKind::Icon};
constexpr std::initializer_list<MenuKind> switchable = {MenuKind::Item, MenuKind::Submenu, MenuKind::Check,
                                                        MenuKind::Icon};
constexpr std::initializer_list<MenuKind> with_shortcut = {MenuKind::Item, MenuKind::Check, MenuKind::Icon};
constexpr std::initializer_list<MenuKind> with_icon = {MenuKind::Icon};

// Every command reads all of its arguments before it looks anything up, so a malformed call is an
// argument error whatever the table holds. A command that works on an entry names it first, by
// "rid" and "kind", in the members `rid` and `kind` of its argument struct.
template <class S, class... More>
constexpr auto entry_first(More... more) {
    return ArgFields{arg::required("rid", &S::rid), arg::required("kind", &S::kind), more...};
}

struct Target {
    ResourceId rid = 0;
    MenuKind kind = MenuKind::Menu;
};
constexpr auto target_args = entry_first<Target>();

// The entry, when the command serves its kind.
template <class S>
NodeResult resolve(const MenuCall& mc, const S& in, std::initializer_list<MenuKind> served) {
    // The kind is checked before the table is asked, so an unserved kind gets unexpected_kind even
    // when the rid is unknown.
    if (std::ranges::find(served, in.kind) == served.end())
        return std::unexpected(std::string(menu_replies::unexpected_kind));
    return mc.table->get<MenuNode>(in.rid, resource_kind_of(in.kind));
}

// Commands that take no further argument.
NodeResult target(MenuCall& mc, std::initializer_list<MenuKind> served) {
    auto in = target_args.read(mc.args);
    if (!in) return std::unexpected(std::move(in.error()));
    return resolve(mc, *in, served);
}

// The change must already be in the node when this is called, as the platform is given the node
// and no description of what changed.
Reply changed(MenuCall& mc, const std::shared_ptr<MenuNode>& node) {
    mc.menus.notify_changed(node);
    return ok(nullptr);
}

struct NewArgs {
    MenuKind kind = MenuKind::Menu;
    NewOptions options;
    ChannelArg handler;
};
constexpr ArgFields new_args{arg::required("kind", &NewArgs::kind), arg::defaulted("options", &NewArgs::options),
                             arg::required("handler", &NewArgs::handler)};

Reply new_object(MenuCall& mc) {
    auto in = new_args.read(mc.args);
    if (!in) return fail(std::move(in.error()));

    MenuBuilder builder(*mc.table);
    auto node = builder.build_new(in->kind, in->options);
    if (!node) return fail(node.error());
    // Registered only now that the whole object is built, so a failed build leaves no handler. The
    // object's own channel comes after those of its children and so wins if a child has the same
    // id.
    mc.menus.register_handlers(page_of(mc.call), builder.take_handlers());
    mc.menus.register_handler(page_of(mc.call), *node, in->handler);
    return menu::file_menu(*mc.table, *node);
}

Reply create_default(MenuCall& mc) {
    return menu::file_menu(*mc.table, build_default_menu(mc.menus.services().package));
}

struct GetArgs {
    ResourceId rid = 0;
    MenuKind kind = MenuKind::Menu;
    std::string id;
};
constexpr auto get_args = entry_first<GetArgs>(arg::required("id", &GetArgs::id));

Reply get(MenuCall& mc) {
    auto in = get_args.read(mc.args);
    if (!in) return fail(std::move(in.error()));
    auto menu = resolve(mc, *in, menus_only);
    if (!menu) return fail(menu.error());
    auto child = (*menu)->find_child(in->id);
    // A child that is not found is a null answer, not an error; one that is found gets filed, so
    // that the page can name it by rid from then on.
    return child ? menu::file_item(*mc.table, child) : ok(nullptr);
}

enum class Placement { End, Front, At };

struct AddArgs {
    ResourceId rid = 0;
    MenuKind kind = MenuKind::Menu;
    std::vector<MenuElement> items;
    std::uint32_t position = 0;  // Placement::At only
};
constexpr auto add_args = entry_first<AddArgs>(arg::required("items", &AddArgs::items));
// Both sets read into AddArgs, so add_items can choose between them at run time; with add_args the
// position keeps its default.
constexpr auto insert_args =
    entry_first<AddArgs>(arg::required("items", &AddArgs::items), arg::required("position", &AddArgs::position));

// Builds and adds each element in turn; what was added before a failing element stays.
Reply add_items(MenuCall& mc, Placement placement) {
    auto in = placement == Placement::At ? insert_args.read(mc.args) : add_args.read(mc.args);
    if (!in) return fail(std::move(in.error()));
    std::size_t position = in->position;
    auto menu = resolve(mc, *in, menus_only);
    if (!menu) return fail(menu.error());

    Reply reply = ok(nullptr);
    bool added_any = false;
    for (const auto& element : in->items) {
        // A new builder for each element: when build fails, the handlers it had collected go with
        // it, while those of the elements already added are registered.
        MenuBuilder builder(*mc.table);
        auto item = builder.build(element);
        if (!item) {
            reply = fail(item.error());
            break;
        }
        std::optional<std::size_t> index;
        if (placement == Placement::Front) index = 0;
        // Counts up so that the elements keep their order: position 2 with three elements inserts
        // at 2, 3 and 4. For Placement::End the index stays empty.
        if (placement == Placement::At) index = position++;
        if (auto added = (*menu)->insert(index, *item); !added) {
            reply = fail(menu_error(added.error()));
            break;
        }
        added_any = true;
        mc.menus.register_handlers(page_of(mc.call), builder.take_handlers());
    }
    // One notice covers the whole call. It is also needed when a later element failed, since the
    // earlier ones are in the menu by then.
    if (added_any) mc.menus.notify_changed(*menu);
    return reply;
}

struct RemoveArgs {
    ResourceId rid = 0;
    MenuKind kind = MenuKind::Menu;
    ExistingItemRef item;
};
constexpr auto remove_args = entry_first<RemoveArgs>(arg::required("item", &RemoveArgs::item));

Reply remove(MenuCall& mc) {
    auto in = remove_args.read(mc.args);
    if (!in) return fail(std::move(in.error()));
    auto menu = resolve(mc, *in, menus_only);
    if (!menu) return fail(menu.error());
    if (in->item.kind == MenuKind::Menu) return fail(std::string(menu_replies::unexpected_kind));
    auto item = mc.table->get<MenuNode>(in->item.rid, resource_kind_of(in->item.kind));
    if (!item) return fail(item.error());
    // An item that is not in this menu is an error, whereas remove_at answers null when it removed
    // nothing. The item's own table entry is not taken out here.
    if (!(*menu)->remove(**item)) return fail(menu_error("the item is not in this menu"));
    return changed(mc, *menu);
}

struct RemoveAtArgs {
    ResourceId rid = 0;
    MenuKind kind = MenuKind::Menu;
    std::uint32_t position = 0;
};
constexpr auto remove_at_args = entry_first<RemoveAtArgs>(arg::required("position", &RemoveAtArgs::position));

Reply remove_at(MenuCall& mc) {
    auto in = remove_at_args.read(mc.args);
    if (!in) return fail(std::move(in.error()));
    auto menu = resolve(mc, *in, menus_only);
    if (!menu) return fail(menu.error());
    auto removed = (*menu)->remove_at(in->position);
    if (!removed) return ok(nullptr);
    mc.menus.notify_changed(*menu);
    return menu::file_item(*mc.table, removed);
}

Reply items(MenuCall& mc) {
    auto menu = target(mc, menus_only);
    if (!menu) return fail(menu.error());
    const auto& children = (*menu)->children();
    // The children are filed together before the list is built, and (*rids)[i] has to belong to
    // children[i]. If filing fails, the page gets the error and no partial list.
    auto rids = mc.table->add_all(children);
    if (!rids) return fail(rids.error());
    // Each as `file_item` answers it, built in place.
    Json list = Json::array();
    // Starting from Json::array() makes a menu without children answer [] rather than null. Each
    // child adds one triple of rid, id and kind name.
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

struct SetTextArgs {
    ResourceId rid = 0;
    MenuKind kind = MenuKind::Menu;
    std::string text;
};
constexpr auto set_text_args = entry_first<SetTextArgs>(arg::required("text", &SetTextArgs::text));

Reply set_text(MenuCall& mc) {
    auto in = set_text_args.read(mc.args);
    if (!in) return fail(std::move(in.error()));
    // The label is checked before the lookup, so an overlong text is reported even when the rid is
    // unknown.
    auto shown = MenuBuilder::label(std::move(in->text));
    if (!shown) return fail(shown.error());
    auto node = resolve(mc, *in, labelled);
    if (!node) return fail(node.error());
    (*node)->set_text(std::move(*shown));
    return changed(mc, *node);
}

Reply is_enabled(MenuCall& mc) {
    auto node = target(mc, switchable);
    if (!node) return fail(node.error());
    return ok((*node)->enabled());
}

struct SetEnabledArgs {
    ResourceId rid = 0;
    MenuKind kind = MenuKind::Menu;
    bool enabled = false;
};
constexpr auto set_enabled_args = entry_first<SetEnabledArgs>(arg::required("enabled", &SetEnabledArgs::enabled));

Reply set_enabled(MenuCall& mc) {
    auto in = set_enabled_args.read(mc.args);
    if (!in) return fail(std::move(in.error()));
    auto node = resolve(mc, *in, switchable);
    if (!node) return fail(node.error());
    (*node)->set_enabled(in->enabled);
    return changed(mc, *node);
}

struct SetAcceleratorArgs {
    ResourceId rid = 0;
    MenuKind kind = MenuKind::Menu;
    std::optional<std::string> accelerator;
};
constexpr auto set_accelerator_args =
    entry_first<SetAcceleratorArgs>(arg::optional("accelerator", &SetAcceleratorArgs::accelerator));

Reply set_accelerator(MenuCall& mc) {
    auto in = set_accelerator_args.read(mc.args);
    if (!in) return fail(std::move(in.error()));
    auto node = resolve(mc, *in, with_shortcut);
    if (!node) return fail(node.error());
    // A missing accelerator yields nullopt, which takes the shortcut off the item.
    auto accelerator = MenuBuilder::accelerator(in->accelerator);
    if (!accelerator) return fail(accelerator.error());
    (*node)->set_accelerator(*accelerator);
    return changed(mc, *node);
}

struct SetIconArgs {
    ResourceId rid = 0;
    MenuKind kind = MenuKind::Menu;
    std::optional<IconArg> icon;
};
constexpr auto set_icon_args = entry_first<SetIconArgs>(arg::optional("icon", &SetIconArgs::icon));

Reply set_icon(MenuCall& mc) {
    auto in = set_icon_args.read(mc.args);
    if (!in) return fail(std::move(in.error()));
    auto node = resolve(mc, *in, with_icon);
    if (!node) return fail(node.error());
    // Without an icon this stays empty, and setting it clears the current picture. The builder
    // below is a temporary that ends with its statement; icon() returns the MenuIcon by value, so
    // nothing refers to it afterwards.
    std::optional<MenuIcon> picture;
    if (in->icon) {
        auto resolved = MenuBuilder(*mc.table).icon(*in->icon);
        if (!resolved) return fail(resolved.error());
        picture = std::move(*resolved);
    }
    (*node)->set_icon(std::move(picture));
    return changed(mc, *node);
}

// Check items and the macOS roles name their entry by "rid" alone.
struct RidArgs {
    ResourceId rid = 0;
};
constexpr ArgFields rid_args{arg::required("rid", &RidArgs::rid)};

struct SetCheckedArgs {
    ResourceId rid = 0;
    bool checked = false;
};
constexpr ArgFields set_checked_args{arg::required("rid", &SetCheckedArgs::rid),
                                     arg::required("checked", &SetCheckedArgs::checked)};

Reply is_checked(MenuCall& mc) {
    auto in = rid_args.read(mc.args);
    if (!in) return fail(std::move(in.error()));
    auto node = mc.table->get<MenuNode>(in->rid, ResourceKind::Check);
    if (!node) return fail(node.error());
    return ok((*node)->checked());
}

Reply set_checked(MenuCall& mc) {
    auto in = set_checked_args.read(mc.args);
    if (!in) return fail(std::move(in.error()));
    auto node = mc.table->get<MenuNode>(in->rid, ResourceKind::Check);
    if (!node) return fail(node.error());
    (*node)->set_checked(in->checked);
    return changed(mc, *node);
}

// The macOS application-menu roles mean nothing on this platform; only the id is checked.
Reply macos_role(MenuCall& mc) {
    auto in = rid_args.read(mc.args);
    if (!in) return fail(std::move(in.error()));
    return ok(nullptr);
}

using MenuCommand = Reply (*)(MenuCall&);

// A command that works in the calling web view's resource table.
Command menu_command(std::string_view word, const std::shared_ptr<Menus>& menus, MenuCommand run,
                     RunsOn runs_on = RunsOn::MainThread) {
    // The handler holds its own shared pointer to Menus, so the state lives as long as the command
    // does. A MenuCall is made for each call, with the table of the web view that sent it.
    auto handler = [menus, run](Invocation& call) {
        MenuCall mc{call, call.args(), menus->services().windows.webview_resources(call.webview_label), *menus};
        return run(mc);
    };
    return {word, std::move(handler), runs_on};
}

}  // namespace

CommandNamespace menu_namespace(MenuServices services) {
    // One Menus serves the commands and both listeners. They hold it by shared pointer, so it
    // stays alive after this function returns.
    auto menus = std::make_shared<Menus>(std::move(services));
    menus->services().listen_for_activations([menus](std::string_view item_id) { menus->activate(item_id); });
    // Without this, channels to a page that is gone would stay registered and activations would
    // still be sent to them.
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
    // Declared after `released`, so it is destroyed first and the lock is free by the time the
    // channels go.
    std::lock_guard guard(lock_);
    // Keyed by id alone, so registering a second item with the same id takes over the slot of the
    // first. The displaced channel moves to `released`; for a new slot that is a null pointer.
    auto& slot = handlers_[item->id()];
    released.push_back(std::exchange(slot.channel, std::move(sender)));
    slot.item = item;
    // Must follow the assignment of slot.item: an entry that refers to no item yet counts as
    // expired and would be erased. `slot` may dangle after this call.
    sweep(released);
}

void Menus::register_handlers(const PageTarget& page, std::vector<PendingHandler> pending) {
    for (auto& handler : pending) register_handler(page, handler.item, handler.channel);
}

// The caller holds lock_. Waiting until the map has more than doubled keeps the cost of scanning
// low for each registration: a sweep that leaves 100 entries puts the next one at 264, and with
// swept_size_ at 0 it comes at 64 entries.
void Menus::sweep(std::vector<std::shared_ptr<PageChannel>>& released) {
    if (handlers_.size() < 2 * swept_size_ + 64) return;
    std::erase_if(handlers_, [&](auto& entry) {
        if (!entry.second.item.expired()) return false;
        released.push_back(std::move(entry.second.channel));
        return true;
    });
    swept_size_ = handlers_.size();
}

// Channels are matched by the web view they send to; the items themselves are untouched. Reading
// channel->page() relies on each entry holding a channel, which register_handler sees to.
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
    // The closure takes the platform by reference and the node by value, so the node lives until
    // the closure is done even if its other owners let go. The result is ignored, as the node
    // already carries the change.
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
            // Moved out so that the channel is destroyed after the guard, on leaving the function.
            // Nothing is sent for an item that no longer exists.
            channel = std::move(it->second.channel);
            handlers_.erase(it);
            return;
        }
        // The copy keeps the channel alive during the send, even if another thread replaces or
        // drops the entry once the lock is free.
        channel = it->second.channel;
    }
    (void)channel->send(Json(std::string(item_id)));
}

namespace menu {

// A node filed under rid 7 with the id "open" answers [7, "open"].
Reply file_menu(ResourceTable& table, const std::shared_ptr<MenuNode>& node) {
    auto rid = table.add(node);
    if (!rid) return fail(rid.error());
    return ok(Json::array({*rid, node->id()}));
}

// The kind name is added because get and remove_at find an item by id or position, without the
// page having named its kind.
Reply file_item(ResourceTable& table, const std::shared_ptr<MenuNode>& node) {
    auto rid = table.add(node);
    if (!rid) return fail(rid.error());
    return ok(Json::array({*rid, node->id(), menu_kind_name(node->kind())}));
}

}  // namespace menu
}  // namespace vornex
