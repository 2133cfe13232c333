// Menus: the portable menu model shown as a window's native menu bar, or as a context menu.
// Native menus are rebuilt from the model whenever it changes; the model stays the one truth.
//
// Every activatable item gets a command id of its own and carries an `ItemLink` as its item data;
// the item owns that link and its bitmap, and `release_menu` frees both with the menu.
#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "backends/win32/win32_dpi.hpp"
#include "backends/win32/win32_image.hpp"
#include "backends/win32/win32_platform.hpp"
#include "backends/win32/win32_text.hpp"
#include "platform/menu_model.hpp"
#include "platform/window_errors.hpp"

namespace vornex::win32 {
namespace {

using CommandTable = std::map<UINT, std::string>;

// What an activatable item stands for.
struct ItemLink {
    std::weak_ptr<MenuNode> node;
    std::string window;
};

// Context menus whose modal loop is running, innermost last. The chosen command is reported
// after the loop ends, while the menu still exists.
std::vector<HMENU> tracked_popups;

// WM_COMMAND carries a menu's id in 16 bits, and TrackPopupMenuEx answers 0 for "nothing chosen".
constexpr UINT last_command = 0xFFFF;

// The next id that no item shown now holds; 0 when all are taken.
UINT allocate_command(CommandTable& commands, UINT& next, const std::string& item_id) {
    for (UINT tries = 0; tries < last_command; ++tries) {
        const UINT id = next;
        next = next >= last_command ? 1 : next + 1;
        if (id != 0 && commands.try_emplace(id, item_id).second) return id;
    }
    return 0;
}

// Frees the links and bitmaps of the items below `menu` and gives their ids back.
void release_items(HMENU menu, CommandTable& commands) {
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_ID | MIIM_DATA | MIIM_BITMAP | MIIM_SUBMENU;
        if (!GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info)) continue;
        if (info.hSubMenu) release_items(info.hSubMenu, commands);
        if (info.dwItemData) {
            delete reinterpret_cast<ItemLink*>(info.dwItemData);
            commands.erase(info.wID);
        }
        if (info.hbmpItem) DeleteObject(info.hbmpItem);  // only ever a bitmap of ours
    }
}

// The menu, its submenus and everything their items own.
void release_menu(HMENU menu, CommandTable& commands) {
    release_items(menu, commands);
    DestroyMenu(menu);
}

const ItemLink* link_of(HMENU menu, UINT command) {
    if (!menu) return nullptr;
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_DATA;
    // By command, the lookup descends into submenus.
    if (!GetMenuItemInfoW(menu, command, FALSE, &info)) return nullptr;
    return reinterpret_cast<const ItemLink*>(info.dwItemData);
}

// The predefined editing items: the key each shows, and presses.
struct EditingKey {
    PredefinedKind kind;
    Key key;
    WORD virtual_key;
};
constexpr std::array<EditingKey, 6> editing_keys{{
    {PredefinedKind::Copy, Key::C, 'C'},
    {PredefinedKind::Cut, Key::X, 'X'},
    {PredefinedKind::Paste, Key::V, 'V'},
    {PredefinedKind::SelectAll, Key::A, 'A'},
    {PredefinedKind::Undo, Key::Z, 'Z'},
    {PredefinedKind::Redo, Key::Y, 'Y'},
}};

const EditingKey* editing_key(std::optional<PredefinedKind> kind) {
    auto it = std::ranges::find(editing_keys, kind, &EditingKey::kind);
    return it != editing_keys.end() ? &*it : nullptr;
}

// The label ('&' already marks the access key, as Windows reads it), then the shortcut after a
// tab, which the menu draws right-aligned.
std::wstring item_text(const MenuNode& node, bool with_shortcut) {
    std::string text = node.text();
    std::optional<Accelerator> shortcut = node.accelerator();
    if (!shortcut)
        if (const EditingKey* editing = editing_key(node.predefined()))
            shortcut = Accelerator{Modifier::Ctrl, editing->key};
    if (with_shortcut && shortcut) {
        // Appended piecewise: GCC 12 at -O3 reports a false -Wrestrict on "\t" + text.
        text += '\t';
        text += windows_display_text(*shortcut);
    }
    return widen(text);
}

// Named system icons, as the nearest stock icon of the shell.
constexpr std::array<std::pair<std::string_view, SHSTOCKICONID>, 16> native_icons{{
    {"Folder", SIID_FOLDER},
    {"Info", SIID_INFO},
    {"Caution", SIID_WARNING},
    {"TrashEmpty", SIID_RECYCLER},
    {"TrashFull", SIID_RECYCLERFULL},
    {"Network", SIID_MYNETWORK},
    {"Computer", SIID_DESKTOPPC},
    {"Share", SIID_SHARE},
    {"LockLocked", SIID_LOCK},
    {"User", SIID_USERS},
    {"UserGroup", SIID_USERS},
    {"Everyone", SIID_WORLD},
    {"StopProgress", SIID_ERROR},
    {"StopProgressFreestanding", SIID_ERROR},
    {"Remove", SIID_DELETE},
    {"PreferencesGeneral", SIID_SETTINGS},
}};

// A side × side copy with straight alpha. Each output pixel averages the source area it covers,
// weighted by alpha so that transparent pixels lend no colour to their neighbours.
Bytes resample(const Image& image, std::uint32_t side) {
    const std::uint32_t width = image.width();
    const std::uint32_t height = image.height();
    const std::uint8_t* source = image.rgba().data();
    const double step_x = static_cast<double>(width) / side;
    const double step_y = static_cast<double>(height) / side;
    Bytes out(std::size_t{side} * side * 4);
    for (std::uint32_t oy = 0; oy < side; ++oy) {
        const double y0 = oy * step_y;
        const double y1 = y0 + step_y;
        for (std::uint32_t ox = 0; ox < side; ++ox) {
            const double x0 = ox * step_x;
            const double x1 = x0 + step_x;
            std::array<double, 4> sum{};  // colour × alpha, then alpha
            double area = 0;
            for (auto sy = static_cast<std::uint32_t>(y0); sy < height && sy < y1; ++sy) {
                const double cover_y = std::min<double>(y1, sy + 1) - std::max<double>(y0, sy);
                for (auto sx = static_cast<std::uint32_t>(x0); sx < width && sx < x1; ++sx) {
                    const double weight = cover_y * (std::min<double>(x1, sx + 1) - std::max<double>(x0, sx));
                    const std::uint8_t* pixel = source + (std::size_t{sy} * width + sx) * 4;
                    const double alpha = pixel[3] * weight;
                    for (int c = 0; c < 3; ++c) sum[c] += pixel[c] * alpha;
                    sum[3] += alpha;
                    area += weight;
                }
            }
            std::uint8_t* pixel = &out[(std::size_t{oy} * side + ox) * 4];
            if (sum[3] <= 0 || area <= 0) continue;
            for (int c = 0; c < 3; ++c)
                pixel[c] = static_cast<std::uint8_t>(std::clamp(std::lround(sum[c] / sum[3]), 0L, 255L));
            pixel[3] = static_cast<std::uint8_t>(std::clamp(std::lround(sum[3] / area), 0L, 255L));
        }
    }
    return out;
}

HBITMAP image_bitmap(const Image& image, std::uint32_t side) {
    if (!check_rgba_length(image) || image.width() == 0 || image.height() == 0) return nullptr;
    if (image.width() == side && image.height() == side) return bitmap_from_rgba(image.pixels(), true);
    return bitmap_from_rgba({.width = side, .height = side, .rgba = resample(image, side)}, true);
}

HBITMAP stock_icon_bitmap(SHSTOCKICONID id, std::uint32_t side) {
    SHSTOCKICONINFO stock{};
    stock.cbSize = sizeof stock;
    if (FAILED(SHGetStockIconInfo(id, SHGSI_ICON | SHGSI_SMALLICON, &stock)) || !stock.hIcon) return nullptr;
    // Drawn over transparent black, an icon with alpha leaves premultiplied pixels, as a menu
    // wants them.
    HBITMAP bitmap =
        bitmap_from_rgba({.width = side, .height = side, .rgba = Bytes(std::size_t{side} * side * 4, 0)}, true);
    if (HDC dc = bitmap ? CreateCompatibleDC(nullptr) : nullptr) {
        HGDIOBJ previous = SelectObject(dc, bitmap);
        DrawIconEx(dc, 0, 0, stock.hIcon, static_cast<int>(side), static_cast<int>(side), 0, nullptr, DI_NORMAL);
        SelectObject(dc, previous);
        DeleteDC(dc);
    }
    DestroyIcon(stock.hIcon);
    return bitmap;
}

HBITMAP icon_bitmap(const MenuIcon& icon, std::uint32_t side) {
    if (const auto* named = std::get_if<NativeIcon>(&icon)) {
        for (const auto& [name, stock] : native_icons)
            if (name == named->name) return stock_icon_bitmap(stock, side);
        return nullptr;
    }
    const auto& image = std::get<std::shared_ptr<const Image>>(icon);
    return image ? image_bitmap(*image, side) : nullptr;
}

class MenuBuilder {
public:
    MenuBuilder(CommandTable& commands, UINT& next_command, std::string window, UINT dpi)
        : commands_(commands),
          next_command_(next_command),
          window_(std::move(window)),
          icon_side_(static_cast<std::uint32_t>(MulDiv(16, static_cast<int>(dpi), static_cast<int>(default_dpi)))) {}

    HMENU bar(const MenuNode& menu) {
        HMENU bar = CreateMenu();
        if (bar) fill(bar, menu, true);
        return bar;
    }

    HMENU popup(const MenuNode& menu) {
        HMENU popup = CreatePopupMenu();
        if (popup) fill(popup, menu, false);
        return popup;
    }

private:
    void fill(HMENU menu, const MenuNode& parent, bool is_bar) {
        for (const auto& child : parent.children()) append(menu, child, is_bar);
    }

    void append(HMENU menu, const std::shared_ptr<MenuNode>& node, bool in_bar) {
        const auto position = static_cast<UINT>(std::max(0, GetMenuItemCount(menu)));
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        if (node->kind() == MenuKind::Predefined && node->predefined() == PredefinedKind::Separator) {
            info.fMask = MIIM_FTYPE;
            info.fType = MFT_SEPARATOR;
            InsertMenuItemW(menu, position, TRUE, &info);
            return;
        }
        const MenuKind kind = node->kind();
        // A bar has no room for shortcuts; a submenu's entry has none.
        std::wstring text = item_text(*node, !in_bar && kind != MenuKind::Submenu);
        info.fMask = MIIM_FTYPE | MIIM_STRING | MIIM_STATE;
        info.fType = MFT_STRING;
        info.dwTypeData = text.data();
        // Predefined items act on the window itself and are always available.
        const bool enabled = kind == MenuKind::Predefined || node->enabled();
        info.fState = static_cast<UINT>(enabled ? MFS_ENABLED : MFS_DISABLED) |
                      static_cast<UINT>(kind == MenuKind::Check && node->checked() ? MFS_CHECKED : MFS_UNCHECKED);

        HBITMAP bitmap = nullptr;
        if (kind == MenuKind::Icon)
            if (auto icon = node->icon()) bitmap = icon_bitmap(*icon, icon_side_);
        if (bitmap) {
            info.fMask |= MIIM_BITMAP;
            info.hbmpItem = bitmap;
        }
        HMENU submenu = nullptr;
        ItemLink* link = nullptr;
        if (kind == MenuKind::Submenu) {
            submenu = CreatePopupMenu();
            if (submenu) {
                fill(submenu, *node, false);
                info.fMask |= MIIM_SUBMENU;
                info.hSubMenu = submenu;
            }
        } else if (const UINT command = allocate_command(commands_, next_command_, node->id())) {
            link = new ItemLink{node, window_};
            info.fMask |= MIIM_ID | MIIM_DATA;
            info.wID = command;
            info.dwItemData = reinterpret_cast<ULONG_PTR>(link);
        }
        if (InsertMenuItemW(menu, position, TRUE, &info)) return;
        if (submenu) release_menu(submenu, commands_);
        if (link) {
            commands_.erase(info.wID);
            delete link;
        }
        if (bitmap) DeleteObject(bitmap);
    }

    CommandTable& commands_;
    UINT& next_command_;
    std::string window_;
    std::uint32_t icon_side_;
};

// --- predefined items --------------------------------------------------------------------------

// The web view runs in a process of its own and takes no editing calls from here: the item
// presses the shortcut it shows, which reaches whatever has the keyboard focus.
void press_with_ctrl(WORD key) {
    std::array<INPUT, 4> inputs{};
    for (auto& input : inputs) input.type = INPUT_KEYBOARD;
    inputs[0].ki.wVk = VK_CONTROL;
    inputs[1].ki.wVk = key;
    inputs[2].ki.wVk = key;
    inputs[2].ki.dwFlags = KEYEVENTF_KEYUP;
    inputs[3].ki.wVk = VK_CONTROL;
    inputs[3].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

// How a window looked before it went full screen, to come back to.
struct Windowed {
    LONG_PTR style = 0;
    WINDOWPLACEMENT placement{};
};
std::map<HWND, Windowed> windowed_states;

void toggle_fullscreen(NativeWindow& w) {
    std::erase_if(windowed_states, [](const auto& entry) { return !IsWindow(entry.first); });
    const HWND hwnd = w.hwnd;
    constexpr UINT frame_changed = SWP_NOOWNERZORDER | SWP_FRAMECHANGED | SWP_NOACTIVATE;
    if (w.fullscreen) {
        w.fullscreen = false;
        auto saved = windowed_states.find(hwnd);
        if (saved == windowed_states.end()) {
            SetWindowLongPtrW(hwnd, GWL_STYLE, GetWindowLongPtrW(hwnd, GWL_STYLE) | WS_OVERLAPPEDWINDOW);
            SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, frame_changed | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
            return;
        }
        SetWindowLongPtrW(hwnd, GWL_STYLE, saved->second.style);
        SetWindowPlacement(hwnd, &saved->second.placement);
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, frame_changed | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
        windowed_states.erase(saved);
        return;
    }
    Windowed saved;
    saved.style = GetWindowLongPtrW(hwnd, GWL_STYLE);
    saved.placement.length = sizeof saved.placement;
    GetWindowPlacement(hwnd, &saved.placement);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &monitor);
    SetWindowLongPtrW(hwnd, GWL_STYLE, saved.style & ~static_cast<LONG_PTR>(WS_OVERLAPPEDWINDOW));
    const RECT& area = monitor.rcMonitor;
    SetWindowPos(hwnd, HWND_TOP, area.left, area.top, area.right - area.left, area.bottom - area.top, frame_changed);
    windowed_states.insert_or_assign(hwnd, saved);
    w.fullscreen = true;
}

void show_about(HWND owner, const AboutMetadata& about) {
    std::string body;
    auto paragraph = [&](const std::string& text) {
        if (text.empty()) return;
        if (!body.empty()) body += "\n\n";
        body += text;
    };
    std::string heading = about.name.value_or("");
    if (about.version) heading += (heading.empty() ? "" : " ") + *about.version;
    paragraph(heading);
    if (about.comments) paragraph(*about.comments);
    if (about.copyright) paragraph(*about.copyright);
    if (about.authors && !about.authors->empty()) {
        std::string authors;
        for (const auto& author : *about.authors) authors += (authors.empty() ? "" : ", ") + author;
        paragraph(authors);
    }
    if (about.license) paragraph(*about.license);
    if (about.website) paragraph(*about.website);
    const std::string title = about.name ? "About " + *about.name : "About";
    MessageBoxW(owner, widen(body).c_str(), widen(title).c_str(), MB_OK | MB_ICONINFORMATION);
}

void run_predefined(Win32Platform& platform, NativeWindow& w, const MenuNode& node) {
    const HWND hwnd = w.hwnd;
    if (const EditingKey* editing = editing_key(node.predefined())) return press_with_ctrl(editing->virtual_key);
    switch (*node.predefined()) {
        case PredefinedKind::Minimize:
            ShowWindow(hwnd, SW_MINIMIZE);
            return;
        case PredefinedKind::Maximize:
            ShowWindow(hwnd, IsZoomed(hwnd) ? SW_RESTORE : SW_MAXIMIZE);
            return;
        case PredefinedKind::Fullscreen:
            return toggle_fullscreen(w);
        case PredefinedKind::Hide:
            ShowWindow(hwnd, SW_HIDE);
            return;
        case PredefinedKind::CloseWindow:
            // Through the window's own close request, which the page may refuse.
            PostMessageW(hwnd, WM_CLOSE, 0, 0);
            return;
        case PredefinedKind::Quit:
            return platform.exit(0);
        case PredefinedKind::About:
            return show_about(hwnd, node.about().value_or(AboutMetadata{}));
        default:
            return;
    }
}

}  // namespace

void Win32Platform::install_menu_bar(NativeWindow& w) {
    const std::shared_ptr<MenuNode>& model = menu_bars_.shown(w.label);
    HMENU bar = nullptr;
    if (model) bar = MenuBuilder(menu_commands_, next_menu_command_, w.label, dpi_of_window(w.hwnd)).bar(*model);
    if (!bar && !w.menu_bar) return;
    // The window keeps its outer size: the bar takes its height from the client area, and the
    // web view follows through WM_SIZE, as under GTK where the bar sits above the web view.
    if (!SetMenu(w.hwnd, bar)) {
        if (bar) release_menu(bar, menu_commands_);
        return;
    }
    DrawMenuBar(w.hwnd);
    if (HMENU old = std::exchange(w.menu_bar, bar)) release_menu(old, menu_commands_);
}

void Win32Platform::release_menu_bar(NativeWindow& w) {
    // The menu itself goes with its window.
    if (HMENU bar = std::exchange(w.menu_bar, nullptr)) release_items(bar, menu_commands_);
}

WindowResult<std::shared_ptr<MenuNode>> Win32Platform::set_window_menu(std::string_view label,
                                                                       std::shared_ptr<MenuNode> menu) {
    NativeWindow* w = find_window(label);
    if (!w) return window_error(WindowError::NoWindow);
    auto previous = menu_bars_.set_window_menu(label, std::move(menu));
    install_menu_bar(*w);
    return previous;
}

WindowResult<std::shared_ptr<MenuNode>> Win32Platform::set_app_menu(std::shared_ptr<MenuNode> menu) {
    auto previous = menu_bars_.set_app_menu(std::move(menu));
    for (auto& [label, w] : windows_)
        if (menu_bars_.follows_app_menu(label)) install_menu_bar(*w);
    return previous;
}

WindowResult<void> Win32Platform::popup_menu(std::string_view label, std::shared_ptr<MenuNode> menu,
                                             std::optional<PixelPoint> at) {
    NativeWindow* w = find_window(label);
    if (!w) return window_error(WindowError::NoWindow);
    if (!menu) return {};
    const HWND owner = w->hwnd;
    HMENU popup = MenuBuilder(menu_commands_, next_menu_command_, w->label, dpi_of_window(owner)).popup(*menu);
    if (!popup) return std::unexpected(os_error_message(GetLastError()));
    POINT point{};
    if (at) {
        point = {at->x, at->y};
        ClientToScreen(owner, &point);
    } else {
        GetCursorPos(&point);
    }
    // Unless its owner is the foreground window, the menu stays open when the user clicks
    // elsewhere; the message after it makes the next menu open properly.
    SetForegroundWindow(owner);
    tracked_popups.push_back(popup);
    const BOOL chosen = TrackPopupMenuEx(popup, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, point.x,
                                         point.y, owner, nullptr);
    PostMessageW(owner, WM_NULL, 0, 0);
    if (chosen > 0) on_menu_command(static_cast<UINT>(chosen));
    std::erase(tracked_popups, popup);
    release_menu(popup, menu_commands_);
    return {};
}

void Win32Platform::menu_changed(const std::shared_ptr<MenuNode>& node) {
    if (!node) return;
    std::vector<std::string> labels;
    for (const auto& [label, w] : windows_) labels.push_back(label);
    const std::vector<std::string> stale = menu_bars_.showing(*node, labels);
    // Found again by label: a rebuild resizes the client area, and the report of that may
    // change the set of windows.
    for (const auto& label : stale)
        if (NativeWindow* w = find_window(label)) install_menu_bar(*w);
}

bool Win32Platform::on_menu_command(UINT command) {
    auto entry = menu_commands_.find(command);
    if (entry == menu_commands_.end()) return false;
    const std::string item_id = entry->second;
    const ItemLink* link = nullptr;
    for (auto popup = tracked_popups.rbegin(); !link && popup != tracked_popups.rend(); ++popup)
        link = link_of(*popup, command);
    for (auto it = windows_.begin(); !link && it != windows_.end(); ++it) link = link_of(it->second->menu_bar, command);
    // Copied out: what follows may rebuild the menu that holds the link.
    std::shared_ptr<MenuNode> node = link ? link->node.lock() : nullptr;
    if (!node) return true;
    const std::string window = link->window;
    if (node->kind() == MenuKind::Predefined) {
        if (NativeWindow* w = find_window(window)) run_predefined(*this, *w, *node);
        return true;
    }
    // A Windows menu leaves the mark to the program: a flipped check item is drawn again.
    if (node->apply_activation()) menu_changed(node);
    delegate().on_menu_item_activated(item_id);
    return true;
}

HMENU Win32Platform::window_menu_handle(std::string_view label) {
    NativeWindow* w = find_window(label);
    return w ? w->menu_bar : nullptr;
}

}  // namespace vornex::win32
