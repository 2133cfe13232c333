// Menus: the portable menu model shown as a window's native menu bar, or as a context menu.
// A window's bar is built whole when the window is given a menu; after that, a change to a node
// it shows updates only that node's entries, or the changed run of a menu's children, once per
// turn of the message loop. The model stays the one truth.
//
// Every activatable item gets a command id of its own and carries an `ItemLink` as its item data;
// the item owns that link and its bitmap, and `release_menu` frees both with the menu.
#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>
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

void release_items(HMENU menu, CommandTable& commands);

// Frees the link and bitmap of the item at `position`, and everything below it, and gives the ids
// back; the item itself stays.
void release_item(HMENU menu, UINT position, CommandTable& commands) {
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_ID | MIIM_DATA | MIIM_BITMAP | MIIM_SUBMENU;
    if (!GetMenuItemInfoW(menu, position, TRUE, &info)) return;
    if (info.hSubMenu) release_items(info.hSubMenu, commands);
    if (info.dwItemData) {
        delete reinterpret_cast<ItemLink*>(info.dwItemData);
        commands.erase(info.wID);
    }
    if (info.hbmpItem) DeleteObject(info.hbmpItem);  // only ever a bitmap of ours
}

// Frees the links and bitmaps of the items below `menu` and gives their ids back.
void release_items(HMENU menu, CommandTable& commands) {
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) release_item(menu, static_cast<UINT>(i), commands);
}

// The menu, its submenus and everything their items own.
void release_menu(HMENU menu, CommandTable& commands) {
    release_items(menu, commands);
    DestroyMenu(menu);
}

HMENU submenu_at(HMENU menu, UINT position) {
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_SUBMENU;
    return GetMenuItemInfoW(menu, position, TRUE, &info) ? info.hSubMenu : nullptr;
}

// What a shown bar is built of, so that a change finds the native entries of the node that
// changed: for each native menu (the bar and every submenu below it) the nodes of its entries in
// order, and for each node the native menus that list its children and those that hold it as an
// entry (once per entry). The nodes are held here, so their addresses stay theirs while shown.
struct ShownBar {
    HMENU bar = nullptr;
    std::unordered_map<HMENU, std::vector<std::shared_ptr<MenuNode>>> entries;
    std::unordered_map<const MenuNode*, std::vector<HMENU>> lists;
    std::unordered_map<const MenuNode*, std::vector<HMENU>> holders;
};
std::unordered_map<HMENU, ShownBar> shown_bars;  // by bar

void erase_one(std::unordered_map<const MenuNode*, std::vector<HMENU>>& index, const MenuNode* node, HMENU menu) {
    auto found = index.find(node);
    if (found == index.end()) return;
    auto& menus = found->second;
    if (auto it = std::ranges::find(menus, menu); it != menus.end()) menus.erase(it);
    if (menus.empty()) index.erase(found);
}

void forget_list(ShownBar& shown, HMENU menu, const MenuNode& owner);

// Drops the records of the entry at `position` of `menu` and of everything below it.
void forget_entry(ShownBar& shown, HMENU menu, std::size_t position) {
    auto& entries = shown.entries[menu];
    if (position >= entries.size()) return;
    const std::shared_ptr<MenuNode> node = entries[position];
    erase_one(shown.holders, node.get(), menu);
    if (HMENU submenu = submenu_at(menu, static_cast<UINT>(position))) forget_list(shown, submenu, *node);
}

void forget_list(ShownBar& shown, HMENU menu, const MenuNode& owner) {
    if (auto it = shown.entries.find(menu); it != shown.entries.end()) {
        for (std::size_t i = 0; i < it->second.size(); ++i) forget_entry(shown, menu, i);
        shown.entries.erase(menu);
    }
    erase_one(shown.lists, &owner, menu);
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
    // With `shown`, every entry built is recorded there.
    MenuBuilder(CommandTable& commands, UINT& next_command, std::string window, UINT dpi, ShownBar* shown = nullptr)
        : commands_(commands),
          next_command_(next_command),
          shown_(shown),
          window_(std::move(window)),
          icon_side_(static_cast<std::uint32_t>(MulDiv(16, static_cast<int>(dpi), static_cast<int>(default_dpi)))) {}

    HMENU bar(const MenuNode& menu) {
        HMENU bar = CreateMenu();
        if (!bar) return nullptr;
        if (shown_) shown_->bar = bar;
        fill(bar, menu, true);
        return bar;
    }

    HMENU popup(const MenuNode& menu) {
        HMENU popup = CreatePopupMenu();
        if (popup) fill(popup, menu, false);
        return popup;
    }

    // Brings the entries of `menu`, which lists the children of `parent`, in line with them: the
    // run between the entries that stayed at either end is taken out and built again. Answers
    // whether any entry changed.
    bool update_list(HMENU menu, const MenuNode& parent) {
        auto& old = shown_->entries[menu];
        const auto now = parent.children();
        const bool is_bar = menu == shown_->bar;
        std::size_t head = 0;
        while (head < old.size() && head < now.size() && old[head] == now[head]) ++head;
        std::size_t tail = 0;
        while (tail < old.size() - head && tail < now.size() - head &&
               old[old.size() - 1 - tail] == now[now.size() - 1 - tail])
            ++tail;
        for (std::size_t i = old.size() - tail; i-- > head;) {
            forget_entry(*shown_, menu, i);
            release_item(menu, static_cast<UINT>(i), commands_);
            DeleteMenu(menu, static_cast<UINT>(i), MF_BYPOSITION);
            old.erase(old.begin() + static_cast<std::ptrdiff_t>(i));
        }
        const bool removed = old.size() - tail > head;
        std::size_t at = head;
        for (std::size_t i = head; i < now.size() - tail; ++i)
            if (insert(menu, at, now[i], is_bar)) ++at;
        return removed || at > head;
    }

    // Shows the node's own state (label, shortcut, availability, mark, icon) in every entry of
    // `menu` that stands for it. Answers whether any entry looks different now.
    bool update_entries(HMENU menu, const MenuNode& node) {
        const auto& entries = shown_->entries[menu];
        bool changed = false;
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i].get() == &node)
                changed = update_entry(menu, static_cast<UINT>(i), node, menu == shown_->bar) || changed;
        return changed;
    }

private:
    void fill(HMENU menu, const MenuNode& parent, bool is_bar) {
        if (shown_) shown_->lists[&parent].push_back(menu);
        std::size_t at = 0;
        for (const auto& child : parent.children())
            if (insert(menu, at, child, is_bar)) ++at;
    }

    static bool is_separator(const MenuNode& node) {
        return node.kind() == MenuKind::Predefined && node.predefined() == PredefinedKind::Separator;
    }

    // The label, shortcut, availability and mark of `node`'s entry; `text` holds the label.
    static void describe(MENUITEMINFOW& info, std::wstring& text, const MenuNode& node, bool in_bar) {
        const MenuKind kind = node.kind();
        // A bar has no room for shortcuts; a submenu's entry has none.
        text = item_text(node, !in_bar && kind != MenuKind::Submenu);
        info.fMask |= MIIM_FTYPE | MIIM_STRING | MIIM_STATE;
        info.fType = MFT_STRING;
        info.dwTypeData = text.data();
        // Predefined items act on the window itself and are always available.
        const bool enabled = kind == MenuKind::Predefined || node.enabled();
        info.fState = static_cast<UINT>(enabled ? MFS_ENABLED : MFS_DISABLED) |
                      static_cast<UINT>(kind == MenuKind::Check && node.checked() ? MFS_CHECKED : MFS_UNCHECKED);
    }

    HBITMAP bitmap_of(const MenuNode& node) const {
        if (node.kind() != MenuKind::Icon) return nullptr;
        auto icon = node.icon();
        return icon ? icon_bitmap(*icon, icon_side_) : nullptr;
    }

    // A submenu's entry is told of every change to its children: one whose label and state are
    // as shown is left alone, so that the bar is not drawn again for nothing.
    bool update_entry(HMENU menu, UINT position, const MenuNode& node, bool in_bar) {
        if (is_separator(node)) return false;
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        std::wstring text;
        describe(info, text, node, in_bar);
        if (node.kind() != MenuKind::Icon) {
            std::wstring shown(text.size() + 1, L'\0');
            MENUITEMINFOW current{};
            current.cbSize = sizeof current;
            current.fMask = MIIM_STRING | MIIM_STATE;
            current.dwTypeData = shown.data();
            current.cch = static_cast<UINT>(shown.size());
            if (GetMenuItemInfoW(menu, position, TRUE, &current) && current.cch == text.size() &&
                shown.compare(0, text.size(), text) == 0 &&
                (current.fState & (MFS_DISABLED | MFS_CHECKED)) == (info.fState & (MFS_DISABLED | MFS_CHECKED)))
                return false;
        }
        HBITMAP old_bitmap = nullptr;
        HBITMAP bitmap = nullptr;
        if (node.kind() == MenuKind::Icon) {
            MENUITEMINFOW current{};
            current.cbSize = sizeof current;
            current.fMask = MIIM_BITMAP;
            if (GetMenuItemInfoW(menu, position, TRUE, &current)) old_bitmap = current.hbmpItem;
            bitmap = bitmap_of(node);
            info.fMask |= MIIM_BITMAP;
            info.hbmpItem = bitmap;
        }
        if (!SetMenuItemInfoW(menu, position, TRUE, &info)) {
            if (bitmap) DeleteObject(bitmap);
            return false;
        }
        if (old_bitmap) DeleteObject(old_bitmap);
        return true;
    }

    // Builds `node`'s entry at `position` of `menu`; false when the menu took none.
    bool insert(HMENU menu, std::size_t position, const std::shared_ptr<MenuNode>& node, bool in_bar) {
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        std::wstring text;
        HBITMAP bitmap = nullptr;
        HMENU submenu = nullptr;
        ItemLink* link = nullptr;
        if (is_separator(*node)) {
            info.fMask = MIIM_FTYPE;
            info.fType = MFT_SEPARATOR;
        } else {
            describe(info, text, *node, in_bar);
            if ((bitmap = bitmap_of(*node))) {
                info.fMask |= MIIM_BITMAP;
                info.hbmpItem = bitmap;
            }
            if (node->kind() == MenuKind::Submenu) {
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
        }
        if (InsertMenuItemW(menu, static_cast<UINT>(position), TRUE, &info)) {
            if (shown_) {
                auto& entries = shown_->entries[menu];
                entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(std::min(position, entries.size())), node);
                shown_->holders[node.get()].push_back(menu);
            }
            return true;
        }
        if (submenu) {
            if (shown_) forget_list(*shown_, submenu, *node);
            release_menu(submenu, commands_);
        }
        if (link) {
            commands_.erase(info.wID);
            delete link;
        }
        if (bitmap) DeleteObject(bitmap);
        return false;
    }

    CommandTable& commands_;
    UINT& next_command_;
    ShownBar* shown_;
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
    ShownBar shown;
    if (model)
        bar = MenuBuilder(menu_commands_, next_menu_command_, w.label, dpi_of_window(w.hwnd), &shown).bar(*model);
    if (!bar && !w.menu_bar) return;
    // The window keeps its outer size: the bar takes its height from the client area, and the
    // web view follows through WM_SIZE, as under GTK where the bar sits above the web view.
    if (!SetMenu(w.hwnd, bar)) {
        if (bar) release_menu(bar, menu_commands_);
        return;
    }
    DrawMenuBar(w.hwnd);
    if (bar) shown_bars.insert_or_assign(bar, std::move(shown));
    if (HMENU old = std::exchange(w.menu_bar, bar)) {
        shown_bars.erase(old);
        release_menu(old, menu_commands_);
    }
}

void Win32Platform::release_menu_bar(NativeWindow& w) {
    // The menu itself goes with its window.
    if (HMENU bar = std::exchange(w.menu_bar, nullptr)) {
        shown_bars.erase(bar);
        release_items(bar, menu_commands_);
    }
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
    // Gathered until the loop's next turn: a page that appends a thousand items in one go has the
    // bar updated, and drawn, once.
    if (std::ranges::find(changed_menus_, node) == changed_menus_.end()) changed_menus_.push_back(node);
    if (menu_flush_posted_) return;
    menu_flush_posted_ = post([this] { flush_menu_changes(); });
    if (!menu_flush_posted_) flush_menu_changes();  // the loop is gone: nothing else would apply it
}

void Win32Platform::flush_menu_changes() {
    menu_flush_posted_ = false;
    const auto changed = std::exchange(changed_menus_, {});
    std::vector<std::string> labels;
    for (const auto& [label, w] : windows_) labels.push_back(label);
    std::vector<std::string> touched;
    for (const auto& node : changed) {
        for (const auto& label : menu_bars_.showing(*node, labels)) {
            // Found again by label: a rebuild resizes the client area, and the report of that may
            // change the set of windows.
            NativeWindow* w = find_window(label);
            if (!w) continue;
            auto shown = shown_bars.find(w->menu_bar);
            if (shown == shown_bars.end()) {
                install_menu_bar(*w);
                continue;
            }
            ShownBar& bar = shown->second;
            MenuBuilder builder(menu_commands_, next_menu_command_, w->label, dpi_of_window(w->hwnd), &bar);
            // Copied: an update takes records out and puts new ones in. Only a change to the
            // bar's own entries needs the bar drawn again; a submenu draws itself when it opens.
            bool in_bar = false;
            if (auto lists = bar.lists.find(node.get()); lists != bar.lists.end())
                for (HMENU menu : std::vector<HMENU>(lists->second))
                    in_bar = (builder.update_list(menu, *node) && menu == bar.bar) || in_bar;
            if (auto holders = bar.holders.find(node.get()); holders != bar.holders.end()) {
                std::vector<HMENU> menus = holders->second;
                std::ranges::sort(menus);
                const auto [first, last] = std::ranges::unique(menus);
                menus.erase(first, last);
                for (HMENU menu : menus) in_bar = (builder.update_entries(menu, *node) && menu == bar.bar) || in_bar;
            }
            if (in_bar && std::ranges::find(touched, label) == touched.end()) touched.push_back(label);
        }
    }
    for (const auto& label : touched)
        if (NativeWindow* w = find_window(label)) DrawMenuBar(w->hwnd);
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
