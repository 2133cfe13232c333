// Menus: the portable menu model shown as a GtkMenuBar above the web view, or as a context menu.
// The model stays the one truth. A menu bar keeps, for each menu shell it shows (the bar and each
// submenu's menu), the model node and the item widget of each child in order; a change updates
// only the widgets of the nodes it touched, once per turn of the loop, so that building a large
// menu item by item costs the same whether it is shown or only held.
#include <algorithm>
#include <array>
#include <deque>
#include <set>
#include <utility>

#include "backends/gtk/gtk_platform.hpp"
#include "backends/gtk/gtk_ref.hpp"
#include "platform/menu_model.hpp"
#include "platform/window_errors.hpp"

namespace vornex::gtk {

// One menu shell a bar shows: the node whose children it shows, and the widget of each child in
// order. `alive` turns false when GTK destroys the shell (with the item above it, or the bar).
struct ShownShell {
    std::weak_ptr<MenuNode> node;
    GtkWidget* shell = nullptr;
    std::vector<std::pair<const MenuNode*, GtkWidget*>> items;
    std::shared_ptr<bool> alive;
};

struct ShownMenus {
    // A deque: building a submenu tracks its shell while another shell is being updated, and
    // that one must stay where it is.
    std::deque<ShownShell> shells;

    void track(const std::shared_ptr<MenuNode>& node, GtkWidget* shell,
               std::vector<std::pair<const MenuNode*, GtkWidget*>> items) {
        auto alive = std::make_shared<bool>(true);
        g_signal_connect_data(
            shell, "destroy",
            G_CALLBACK(+[](GtkWidget*, gpointer p) { **static_cast<std::shared_ptr<bool>*>(p) = false; }),
            new std::shared_ptr<bool>(alive),
            [](gpointer p, GClosure*) { delete static_cast<std::shared_ptr<bool>*>(p); }, GConnectFlags{});
        shells.push_back({node, shell, std::move(items), std::move(alive)});
    }
    void forget_destroyed() {
        std::erase_if(shells, [](const ShownShell& s) { return !*s.alive; });
    }
};

namespace {

constexpr std::string_view no_window = window_error_text(WindowError::NoWindow);
constexpr std::string_view not_realized = "the window is not shown yet";

// What an activated widget stands for. Owned by the widget's signal connection.
struct ItemLink {
    GtkPlatform* platform;
    std::string window;
    std::weak_ptr<MenuNode> node;
};

// Windows labels mark the access key with '&' ("&&" is a literal one); GTK mnemonics use '_'.
std::string mnemonic_label(std::string_view text) {
    std::string label;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) {
            label += text[i + 1] == '&' ? "&" : "_";
            if (text[i + 1] == '&') ++i;
        } else if (text[i] == '_') {
            label += "__";
        } else {
            label += text[i];
        }
    }
    return label;
}

// Named system icons, as the nearest freedesktop icon.
constexpr std::array<std::pair<std::string_view, const char*>, 20> native_icons{{
    {"Add", "list-add"},
    {"Remove", "list-remove"},
    {"Folder", "folder"},
    {"Home", "go-home"},
    {"GoLeft", "go-previous"},
    {"GoRight", "go-next"},
    {"Info", "dialog-information"},
    {"Caution", "dialog-warning"},
    {"Refresh", "view-refresh"},
    {"RefreshFreestanding", "view-refresh"},
    {"StopProgress", "process-stop"},
    {"StopProgressFreestanding", "process-stop"},
    {"TrashEmpty", "user-trash"},
    {"TrashFull", "user-trash-full"},
    {"User", "avatar-default"},
    {"Network", "network-workgroup"},
    {"Computer", "computer"},
    {"Bluetooth", "bluetooth"},
    {"Share", "emblem-shared"},
    {"LockLocked", "changes-prevent"},
}};

GdkPixbuf* pixbuf_of(const Image& image, int side) {
    if (!check_rgba_length(image) || image.width() == 0 || image.height() == 0) return nullptr;
    const GBytesRef bytes(g_bytes_new(image.rgba().data(), image.rgba().size()));
    const GRef<GdkPixbuf> full(
        gdk_pixbuf_new_from_bytes(bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width()),
                                  static_cast<int>(image.height()), static_cast<int>(image.width() * 4)));
    return gdk_pixbuf_scale_simple(full.get(), side, side, GDK_INTERP_BILINEAR);
}

GtkWidget* icon_widget(const MenuIcon& icon) {
    if (const auto* named = std::get_if<NativeIcon>(&icon)) {
        for (const auto& [name, freedesktop] : native_icons)
            if (name == named->name) return gtk_image_new_from_icon_name(freedesktop, GTK_ICON_SIZE_MENU);
        return nullptr;
    }
    const auto& image = std::get<std::shared_ptr<const Image>>(icon);
    const GRef<GdkPixbuf> pixbuf(image ? pixbuf_of(*image, 16) : nullptr);
    if (!pixbuf) return nullptr;
    return gtk_image_new_from_pixbuf(pixbuf.get());
}

// The key a predefined editing item shows; the web view handles the key itself.
std::optional<std::pair<guint, GdkModifierType>> predefined_shortcut(PredefinedKind kind) {
    switch (kind) {
        case PredefinedKind::Copy:
            return std::pair{guint{GDK_KEY_c}, GDK_CONTROL_MASK};
        case PredefinedKind::Cut:
            return std::pair{guint{GDK_KEY_x}, GDK_CONTROL_MASK};
        case PredefinedKind::Paste:
            return std::pair{guint{GDK_KEY_v}, GDK_CONTROL_MASK};
        case PredefinedKind::SelectAll:
            return std::pair{guint{GDK_KEY_a}, GDK_CONTROL_MASK};
        case PredefinedKind::Undo:
            return std::pair{guint{GDK_KEY_z}, GDK_CONTROL_MASK};
        case PredefinedKind::Redo:
            return std::pair{guint{GDK_KEY_y}, GDK_CONTROL_MASK};
        default:
            return std::nullopt;
    }
}

void show_about(GtkWindow* parent, const AboutMetadata& about) {
    GtkAboutDialog* dialog = GTK_ABOUT_DIALOG(gtk_about_dialog_new());
    gtk_window_set_transient_for(GTK_WINDOW(dialog), parent);
    if (about.name) gtk_about_dialog_set_program_name(dialog, about.name->c_str());
    if (about.version) gtk_about_dialog_set_version(dialog, about.version->c_str());
    if (about.comments) gtk_about_dialog_set_comments(dialog, about.comments->c_str());
    if (about.copyright) gtk_about_dialog_set_copyright(dialog, about.copyright->c_str());
    if (about.license) gtk_about_dialog_set_license(dialog, about.license->c_str());
    if (about.website) gtk_about_dialog_set_website(dialog, about.website->c_str());
    if (about.website_label) gtk_about_dialog_set_website_label(dialog, about.website_label->c_str());
    if (about.authors) {
        std::vector<const char*> authors;
        for (const auto& a : *about.authors) authors.push_back(a.c_str());
        authors.push_back(nullptr);
        gtk_about_dialog_set_authors(dialog, authors.data());
    }
    if (const GRef<GdkPixbuf> logo(about.icon ? pixbuf_of(*about.icon, 64) : nullptr); logo)
        gtk_about_dialog_set_logo(dialog, logo.get());
    g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    gtk_widget_show(GTK_WIDGET(dialog));
}

void run_predefined(NativeWindow& w, const MenuNode& node) {
    auto editing = [&](const char* command) { webkit_web_view_execute_editing_command(w.webview, command); };
    const GdkWindowState state = gtk_widget_get_window(GTK_WIDGET(w.window))
                                     ? gdk_window_get_state(gtk_widget_get_window(GTK_WIDGET(w.window)))
                                     : GdkWindowState{};
    switch (*node.predefined()) {
        case PredefinedKind::Copy:
            return editing(WEBKIT_EDITING_COMMAND_COPY);
        case PredefinedKind::Cut:
            return editing(WEBKIT_EDITING_COMMAND_CUT);
        case PredefinedKind::Paste:
            return editing(WEBKIT_EDITING_COMMAND_PASTE);
        case PredefinedKind::SelectAll:
            return editing(WEBKIT_EDITING_COMMAND_SELECT_ALL);
        case PredefinedKind::Undo:
            return editing(WEBKIT_EDITING_COMMAND_UNDO);
        case PredefinedKind::Redo:
            return editing(WEBKIT_EDITING_COMMAND_REDO);
        case PredefinedKind::Minimize:
            return gtk_window_iconify(w.window);
        case PredefinedKind::Maximize:
            return state & GDK_WINDOW_STATE_MAXIMIZED ? gtk_window_unmaximize(w.window) : gtk_window_maximize(w.window);
        case PredefinedKind::Fullscreen:
            return state & GDK_WINDOW_STATE_FULLSCREEN ? gtk_window_unfullscreen(w.window)
                                                       : gtk_window_fullscreen(w.window);
        case PredefinedKind::Hide:
            return gtk_widget_hide(GTK_WIDGET(w.window));
        case PredefinedKind::CloseWindow:
            return gtk_window_close(w.window);
        case PredefinedKind::Quit:
            return w.platform->exit(0);
        case PredefinedKind::About:
            return show_about(w.window, node.about().value_or(AboutMetadata{}));
        case PredefinedKind::Separator:
        case PredefinedKind::HideOthers:
        case PredefinedKind::ShowAll:
        case PredefinedKind::Services:
            return;
    }
}

void on_item_activate(GtkMenuItem* item, gpointer data) {
    auto& link = *static_cast<ItemLink*>(data);
    auto node = link.node.lock();
    NativeWindow* w = link.platform->find_window(link.window);
    if (!node) return;
    if (node->kind() == MenuKind::Predefined) {
        if (w) run_predefined(*w, *node);
        return;
    }
    // The toggle has already flipped itself; the model flips alongside.
    if (node->apply_activation() &&
        node->checked() != static_cast<bool>(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item))))
        link.platform->menu_changed(node);
    link.platform->delegate().on_menu_item_activated(node->id());
}

// The page asks for a context menu from a worker, not from a toolkit event; GTK still wants the
// event that opened a menu, to know which pointer it grabs.
GdkEvent* pointer_trigger(GdkWindow* window) {
    GdkEvent* event = gdk_event_new(GDK_BUTTON_PRESS);
    event->button.window = GDK_WINDOW(g_object_ref(window));
    event->button.time = GDK_CURRENT_TIME;
    event->button.button = GDK_BUTTON_SECONDARY;
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(window));
    if (GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr) gdk_event_set_device(event, pointer);
    return event;
}

void destroy_when_idle(GtkMenuShell* shell, gpointer) {
    g_idle_add(
        [](gpointer p) -> gboolean {
            gtk_widget_destroy(GTK_WIDGET(p));
            return G_SOURCE_REMOVE;
        },
        shell);
}

struct Builder {
    GtkPlatform& platform;
    std::string window;
    GtkAccelGroup* accel_group;   // null for context menus: shortcuts are only shown there
    ShownMenus* shown = nullptr;  // where a bar keeps its shells; null for context menus

    GtkWidget* menu_of(const std::shared_ptr<MenuNode>& parent) {
        GtkWidget* menu = gtk_menu_new();
        if (accel_group) gtk_menu_set_accel_group(GTK_MENU(menu), accel_group);
        fill(parent, menu);
        return menu;
    }

    // Appends the items of `parent`'s children to `shell`, and keeps the shell where bars do.
    void fill(const std::shared_ptr<MenuNode>& parent, GtkWidget* shell) {
        std::vector<std::pair<const MenuNode*, GtkWidget*>> items;
        for (const auto& child : parent->children()) {
            GtkWidget* item = item_of(child);
            gtk_menu_shell_append(GTK_MENU_SHELL(shell), item);
            items.emplace_back(child.get(), item);
        }
        if (shown) shown->track(parent, shell, std::move(items));
    }

    GtkWidget* item_of(const std::shared_ptr<MenuNode>& node) {
        if (node->kind() == MenuKind::Predefined && node->predefined() == PredefinedKind::Separator)
            return gtk_separator_menu_item_new();
        GtkWidget* item = node->kind() == MenuKind::Check ? gtk_check_menu_item_new() : gtk_menu_item_new();
        GtkWidget* label = gtk_accel_label_new("");
        gtk_label_set_text_with_mnemonic(GTK_LABEL(label), mnemonic_label(node->text()).c_str());
        gtk_label_set_xalign(GTK_LABEL(label), 0.0F);
        gtk_accel_label_set_accel_widget(GTK_ACCEL_LABEL(label), item);
        std::optional<MenuIcon> icon = node->kind() == MenuKind::Icon ? node->icon() : std::nullopt;
        GtkWidget* image = icon ? icon_widget(*icon) : nullptr;
        if (image) {
            GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
            gtk_container_add(GTK_CONTAINER(row), image);
            gtk_box_pack_end(GTK_BOX(row), label, TRUE, TRUE, 0);
            gtk_container_add(GTK_CONTAINER(item), row);
        } else {
            gtk_container_add(GTK_CONTAINER(item), label);
        }
        gtk_widget_set_sensitive(item, node->kind() == MenuKind::Predefined || node->enabled());
        if (node->kind() == MenuKind::Check) gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), node->checked());
        if (node->kind() == MenuKind::Submenu) {
            // A submenu's item is updated in place, so that its menu stays: the label is kept.
            g_object_set_data(G_OBJECT(item), "vornex-label", label);
            gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), menu_of(node));
            return item;
        }
        add_shortcut(*node, item, label);
        g_signal_connect_data(
            item, "activate", G_CALLBACK(on_item_activate), new ItemLink{&platform, window, node},
            [](gpointer p, GClosure*) { delete static_cast<ItemLink*>(p); }, GConnectFlags{});
        return item;
    }

    void add_shortcut(const MenuNode& node, GtkWidget* item, GtkWidget* label) {
        guint key = 0;
        GdkModifierType mods{};
        if (auto accelerator = node.accelerator()) {
            gtk_accelerator_parse(gtk_accelerator_text(*accelerator).c_str(), &key, &mods);
        } else if (auto shortcut = node.predefined() ? predefined_shortcut(*node.predefined()) : std::nullopt) {
            gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), shortcut->first, shortcut->second);
            return;
        }
        if (key == 0) return;
        if (accel_group)
            gtk_widget_add_accelerator(item, "activate", accel_group, key, mods, GTK_ACCEL_VISIBLE);
        else
            gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), key, mods);
    }
};

}  // namespace

void GtkPlatform::install_menu_bar(NativeWindow& w) {
    if (w.menu_bar) gtk_widget_destroy(w.menu_bar);
    w.menu_bar = nullptr;
    if (w.accel_group) {
        gtk_window_remove_accel_group(w.window, w.accel_group);
        g_object_unref(w.accel_group);
        w.accel_group = nullptr;
    }
    w.shown_menus = nullptr;
    const std::shared_ptr<MenuNode>& menu = menu_bars_.shown(w.label);
    if (!menu) return;
    w.accel_group = gtk_accel_group_new();
    gtk_window_add_accel_group(w.window, w.accel_group);
    w.shown_menus = std::make_shared<ShownMenus>();
    Builder builder{*this, w.label, w.accel_group, w.shown_menus.get()};
    w.menu_bar = gtk_menu_bar_new();
    builder.fill(menu, w.menu_bar);
    gtk_box_pack_start(w.layout, w.menu_bar, FALSE, FALSE, 0);
    gtk_widget_show_all(w.menu_bar);
}

namespace {

// `shell`'s items in line with its node's children: the common start and end stay, the widgets
// between are replaced by those of the children now there.
void sync_children(Builder& builder, ShownShell& shown, const MenuNode& node) {
    const auto children = node.children();
    auto& items = shown.items;
    std::size_t start = 0;
    while (start < items.size() && start < children.size() && items[start].first == children[start].get()) ++start;
    std::size_t end = 0;
    while (end < items.size() - start && end < children.size() - start &&
           items[items.size() - 1 - end].first == children[children.size() - 1 - end].get())
        ++end;
    for (std::size_t i = start; i < items.size() - end; ++i) gtk_widget_destroy(items[i].second);
    std::vector<std::pair<const MenuNode*, GtkWidget*>> added;
    for (std::size_t i = start; i < children.size() - end; ++i) {
        GtkWidget* item = builder.item_of(children[i]);
        gtk_menu_shell_insert(GTK_MENU_SHELL(shown.shell), item, static_cast<gint>(i));
        gtk_widget_show_all(item);
        added.emplace_back(children[i].get(), item);
    }
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(start), items.end() - static_cast<std::ptrdiff_t>(end));
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(start), added.begin(), added.end());
}

// The item at `index` of `shown` after its node changed: a submenu's label and state in place (its
// menu follows its own changes), any other item built afresh where it was.
void refresh_item(Builder& builder, ShownShell& shown, std::size_t index, const std::shared_ptr<MenuNode>& node) {
    GtkWidget* old = shown.items[index].second;
    if (node->kind() == MenuKind::Submenu) {
        if (auto* label = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(old), "vornex-label")))
            gtk_label_set_text_with_mnemonic(GTK_LABEL(label), mnemonic_label(node->text()).c_str());
        gtk_widget_set_sensitive(old, node->enabled());
        return;
    }
    gtk_widget_destroy(old);
    GtkWidget* item = builder.item_of(node);
    gtk_menu_shell_insert(GTK_MENU_SHELL(shown.shell), item, static_cast<gint>(index));
    gtk_widget_show_all(item);
    shown.items[index].second = item;
}

}  // namespace

void GtkPlatform::update_menu_bars() {
    std::vector<std::shared_ptr<MenuNode>> changed;
    std::set<const MenuNode*> seen;
    for (const auto& weak : std::exchange(changed_menus_, {}))
        if (auto node = weak.lock(); node && seen.insert(node.get()).second) changed.push_back(std::move(node));
    for (auto& [label, w] : windows_) {
        if (!w->menu_bar || !w->shown_menus) continue;
        auto& shown = *w->shown_menus;
        Builder builder{*this, w->label, w->accel_group, &shown};
        for (const auto& node : changed) {
            // Shells tracked while this node's changes are applied are up to date already.
            const std::size_t tracked = shown.shells.size();
            for (std::size_t s = 0; s < tracked; ++s) {
                if (!*shown.shells[s].alive) continue;
                if (shown.shells[s].node.lock() == node) sync_children(builder, shown.shells[s], *node);
                for (std::size_t i = 0; i < shown.shells[s].items.size(); ++i)
                    if (*shown.shells[s].alive && shown.shells[s].items[i].first == node.get())
                        refresh_item(builder, shown.shells[s], i, node);
            }
            shown.forget_destroyed();
        }
    }
}

WindowResult<std::shared_ptr<MenuNode>> GtkPlatform::set_window_menu(std::string_view label,
                                                                     std::shared_ptr<MenuNode> menu) {
    NativeWindow* w = find_window(label);
    if (!w) return std::unexpected(std::string(no_window));
    auto previous = menu_bars_.set_window_menu(label, std::move(menu));
    install_menu_bar(*w);
    return previous;
}

WindowResult<std::shared_ptr<MenuNode>> GtkPlatform::set_app_menu(std::shared_ptr<MenuNode> menu) {
    auto previous = menu_bars_.set_app_menu(std::move(menu));
    for (auto& [label, w] : windows_)
        if (menu_bars_.follows_app_menu(label)) install_menu_bar(*w);
    return previous;
}

WindowResult<void> GtkPlatform::popup_menu(std::string_view label, std::shared_ptr<MenuNode> menu,
                                           std::optional<PixelPoint> at) {
    NativeWindow* w = find_window(label);
    if (!w) return std::unexpected(std::string(no_window));
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w->window));
    if (!gdk) return std::unexpected(std::string(not_realized));
    Builder builder{*this, w->label, nullptr};
    GtkWidget* popup = builder.menu_of(menu);
    // The model stays alive as long as the menu shows it.
    g_object_set_data_full(G_OBJECT(popup), "vornex-menu", new std::shared_ptr<MenuNode>(std::move(menu)),
                           [](gpointer p) { delete static_cast<std::shared_ptr<MenuNode>*>(p); });
    gtk_menu_attach_to_widget(GTK_MENU(popup), GTK_WIDGET(w->window), nullptr);
    // The menu goes once it closes; an activated item has run by the time the idle comes.
    g_signal_connect(popup, "deactivate", G_CALLBACK(destroy_when_idle), nullptr);
    gtk_widget_show_all(popup);
    GdkEvent* trigger = pointer_trigger(gdk);
    if (at) {
        const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(w->window));
        GdkRectangle rect{at->x / scale, at->y / scale, 1, 1};
        gtk_menu_popup_at_rect(GTK_MENU(popup), gdk, &rect, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, trigger);
    } else {
        gtk_menu_popup_at_pointer(GTK_MENU(popup), trigger);
    }
    gdk_event_free(trigger);
    return {};
}

void GtkPlatform::menu_changed(const std::shared_ptr<MenuNode>& node) {
    // Changes come in bursts (a page building a menu); one update per turn of the loop.
    changed_menus_.push_back(node);
    if (update_scheduled_) return;
    update_scheduled_ = true;
    post([this] {
        update_scheduled_ = false;
        update_menu_bars();
    });
}

}  // namespace vornex::gtk
