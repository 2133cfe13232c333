// Menus on real windows: the native menus built from the model, read back through the Win32 menu
// calls, and the way back from a chosen item to the delegate.
#include <gtest/gtest.h>

#include <array>
#include <set>

#include "backends/win32/win32_dpi.hpp"
#include "platform/menu_model.hpp"
#include "platform/window_errors.hpp"
#include "tests/support/expected_matchers.hpp"
#include "win32_fixture.hpp"

namespace vornex::win32::testing {
namespace {

// Creation takes only the kind and the id, so the label is set in a second step. An ampersand in
// it marks the mnemonic, as in Win32 menu text.
std::shared_ptr<MenuNode> node(MenuKind kind, std::string id, std::string text) {
    auto made = MenuNode::create(kind, std::move(id));
    made->set_text(std::move(text));
    return made;
}

// 16 × 16: the top half translucent red, the bottom half opaque blue.
std::shared_ptr<const Image> two_tone_image() {
    // Rows run from the top, with four bytes per pixel in the order red, green, blue, alpha: 16 ×
    // 16 × 4 = 1024 bytes. The colour is not premultiplied, which the bitmap test relies on.
    Bytes rgba;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const std::array<std::uint8_t, 4> pixel =
                y < 8 ? std::array<std::uint8_t, 4>{255, 0, 0, 128} : std::array<std::uint8_t, 4>{0, 0, 255, 255};
            rgba.insert(rgba.end(), pixel.begin(), pixel.end());
        }
    return std::make_shared<Image>(std::move(rgba), 16, 16);
}

// A bar with a File submenu of every kind of entry, and an item of its own.
struct ModelMenu {
    std::shared_ptr<MenuNode> bar = MenuNode::create(MenuKind::Menu);
    std::shared_ptr<MenuNode> file = node(MenuKind::Submenu, "file", "&File");
    std::shared_ptr<MenuNode> open = node(MenuKind::Item, "open", "&Open");
    std::shared_ptr<MenuNode> wrap = node(MenuKind::Check, "wrap", "Word &Wrap");
    std::shared_ptr<MenuNode> print = node(MenuKind::Item, "print", "Print");
    std::shared_ptr<MenuNode> pinned = node(MenuKind::Icon, "pinned", "Pinned");
    // No label is given, so the text and shortcut that the tests read back, "&Copy" and "Ctrl+C",
    // come from the predefined kind.
    std::shared_ptr<MenuNode> copy = MenuNode::create_predefined(PredefinedKind::Copy, std::nullopt);
    std::shared_ptr<MenuNode> help = node(MenuKind::Item, "help", "&Help");

    ModelMenu() {
        // The portable modifier reads as Ctrl on this platform: the native label becomes "&Open",
        // a tab and "Ctrl+Shift+K".
        open->set_accelerator(parse_accelerator("CmdOrCtrl+Shift+K").value());
        wrap->set_checked(true);
        print->set_enabled(false);
        pinned->set_icon(MenuIcon{two_tone_image()});
        copy->set_enabled(false);  // predefined items stay available regardless
        help->set_accelerator(parse_accelerator("F1").value());
        // The order fixes the positions used throughout: open 0, wrap 1, print 2, separator 3,
        // pinned 4, copy 5. These are EXPECT checks because an ASSERT cannot return from a
        // constructor.
        for (const auto& child :
             {open, wrap, print, MenuNode::create_predefined(PredefinedKind::Separator, std::nullopt), pinned, copy})
            EXPECT_TRUE(file->append(child));
        EXPECT_TRUE(bar->append(file));
        EXPECT_TRUE(bar->append(help));
    }
};

// Entries without text, such as separators, give an empty string because the buffer starts zeroed.
// A label of more than 255 characters would be cut.
std::wstring text_at(HMENU menu, UINT position) {
    std::array<wchar_t, 256> buffer{};
    GetMenuStringW(menu, position, buffer.data(), static_cast<int>(buffer.size()), MF_BYPOSITION);
    return buffer.data();
}

// The size must be set before the call, and only the fields named in the mask are filled. The TRUE
// makes the number a position; otherwise it would be taken for a command id.
MENUITEMINFOW info_at(HMENU menu, UINT position) {
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_BITMAP;
    EXPECT_TRUE(GetMenuItemInfoW(menu, position, TRUE, &info)) << position;
    return info;
}

// The command of the first item, anywhere below `menu`, whose label (before any shortcut) is
// `label`; 0 when none.
UINT command_of(HMENU menu, std::wstring_view label) {
    // Searches depth first. An invalid menu has a count of -1, so the loop is skipped and the
    // answer is 0.
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        const auto position = static_cast<UINT>(i);
        const MENUITEMINFOW info = info_at(menu, position);
        const std::wstring text = text_at(menu, position);
        // An entry that opens a submenu is searched but never matched by its own label. Other
        // labels are cut at the tab, so "&Open\tCtrl+Shift+K" matches "&Open"; with no tab, find
        // gives npos and the whole text is compared.
        if (info.hSubMenu) {
            if (UINT found = command_of(info.hSubMenu, label)) return found;
        } else if (text.substr(0, text.find(L'\t')) == label) {
            return info.wID;
        }
    }
    return 0;
}

HMENU submenu_at(HMENU menu, UINT position) {
    return info_at(menu, position).hSubMenu;
}

void choose(HWND window, UINT command) {
    // A zero high word and a zero lParam are what Windows sends for a menu choice. Being sent and
    // not posted, it has been handled when the call returns, so the delegate can be checked at
    // once.
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(command, 0), 0);
}

using Win32Menus = Win32Test;

TEST_F(Win32Menus, WindowMenuMirrorsTheModel) {
    ASSERT_TRUE(create_main());
    ModelMenu model;
    // The call gives back the menu it replaces, here a successful result that holds null because
    // the window had none of its own.
    auto previous = platform.set_window_menu("main", model.bar);
    ASSERT_TRUE(previous);
    EXPECT_EQ(*previous, nullptr);

    HMENU bar = GetMenu(hwnd());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(platform.window_menu_handle("main"), bar);
    ASSERT_EQ(GetMenuItemCount(bar), 2);
    EXPECT_EQ(text_at(bar, 0), L"&File");
    EXPECT_EQ(text_at(bar, 1), L"&Help");  // no shortcut text in the bar itself
    EXPECT_NE(info_at(bar, 1).wID, 0U);

    struct Row {
        std::wstring text;
        bool separator, checked, grayed, bitmap, command;
    };
    // Copy is disabled in the model but expected ungrayed, while Print is disabled and grayed. The
    // separator is the one row without a command.
    const Row rows[] = {
        {L"&Open\tCtrl+Shift+K", false, false, false, false, true},
        {L"Word &Wrap", false, true, false, false, true},
        {L"Print", false, false, true, false, true},
        {L"", true, false, false, false, false},
        {L"Pinned", false, false, false, true, true},
        {L"&Copy\tCtrl+C", false, false, false, false, true},
    };
    HMENU file = submenu_at(bar, 0);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(GetMenuItemCount(file), static_cast<int>(std::size(rows)));
    // Starts with the command of Help from the bar, so an entry of the submenu that reused it
    // would fail as well.
    std::set<UINT> commands{info_at(bar, 1).wID};
    for (UINT i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        const MENUITEMINFOW info = info_at(file, i);
        SCOPED_TRACE(i);
        EXPECT_EQ(text_at(file, i), row.text);
        EXPECT_EQ((info.fType & MFT_SEPARATOR) != 0, row.separator);
        EXPECT_EQ((info.fState & MFS_CHECKED) != 0, row.checked);
        // MFS_GRAYED has more than one bit, so the whole mask is compared; a test for non-zero
        // would accept an entry with just one of them set.
        EXPECT_EQ((info.fState & MFS_GRAYED) == MFS_GRAYED, row.grayed);
        EXPECT_EQ(info.hbmpItem != nullptr, row.bitmap);
        EXPECT_EQ(info.wID != 0, row.command);
        if (row.command) {
            EXPECT_TRUE(commands.insert(info.wID).second) << "command ids are distinct";
        }
    }
}

TEST_F(Win32Menus, IconItemsCarryPremultipliedTopDownBgraBitmaps) {
    ASSERT_TRUE(create_main());
    ModelMenu model;
    ASSERT_TRUE(platform.set_window_menu("main", model.bar));
    // Position 4 is the "Pinned" entry, the only one in the model with an icon.
    const HBITMAP bitmap = info_at(submenu_at(GetMenu(hwnd()), 0), 4).hbmpItem;
    ASSERT_NE(bitmap, nullptr);
    DIBSECTION dib{};
    // GetObject fills the full DIBSECTION only for a bitmap made as a DIB section. For another
    // bitmap it returns a smaller size, and there would be no pixel pointer to read.
    ASSERT_EQ(GetObjectW(bitmap, sizeof dib, &dib), static_cast<int>(sizeof dib));
    // The icon is scaled with the window's DPI: 16 pixels at default_dpi, 24 at one and a half
    // times that.
    const LONG side = MulDiv(16, static_cast<int>(dpi_of_window(hwnd())), static_cast<int>(default_dpi));
    EXPECT_EQ(dib.dsBm.bmWidth, side);
    EXPECT_EQ(dib.dsBm.bmHeight, side);
    ASSERT_EQ(dib.dsBm.bmBitsPixel, 32);
    ASSERT_NE(dib.dsBm.bmBits, nullptr);
    const auto* bits = static_cast<const std::uint8_t*>(dib.dsBm.bmBits);
    const auto pixel = [&](LONG row) {
        // Reads the first pixel of a row. Rows are bmWidthBytes apart, which counts any padding.
        const std::uint8_t* p = bits + static_cast<std::size_t>(row) * dib.dsBm.bmWidthBytes;
        return std::array<int, 4>{p[0], p[1], p[2], p[3]};
    };
    // Blue comes first in memory. The source pixel (255, 0, 0, 128) has its red multiplied by its
    // alpha, 255 × 128 / 255 = 128, which gives 0, 0, 128, 128.
    EXPECT_EQ(pixel(0), (std::array<int, 4>{0, 0, 128, 128}));  // the top row first: red at half alpha
    // The last row comes from the opaque blue half, where premultiplying changes nothing. Finding
    // it here and not in row 0 shows that the bitmap is stored from the top down.
    EXPECT_EQ(pixel(side - 1), (std::array<int, 4>{255, 0, 0, 255}));
}

TEST_F(Win32Menus, ChosenItemsReachTheDelegateWithTheirModelIds) {
    ASSERT_TRUE(create_main());
    ModelMenu model;
    ASSERT_TRUE(platform.set_window_menu("main", model.bar));

    choose(hwnd(), command_of(GetMenu(hwnd()), L"&Open"));
    choose(hwnd(), command_of(GetMenu(hwnd()), L"&Help"));
    EXPECT_EQ(delegate.activated_items, (std::vector<std::string>{"open", "help"}));

    // A check item flips in the model and in the menu that shows it.
    choose(hwnd(), command_of(GetMenu(hwnd()), L"Word &Wrap"));
    EXPECT_EQ(delegate.activated_items.back(), "wrap");
    // The model starts with wrap checked, so the first choice clears it and the second sets it
    // again.
    EXPECT_FALSE(model.wrap->checked());
    // The model flips during the command, but the native menu catches up on a later turn of the
    // message loop, so the messages are pumped before it is read.
    pump_messages();
    EXPECT_EQ(info_at(submenu_at(GetMenu(hwnd()), 0), 1).fState & MFS_CHECKED, 0U);
    choose(hwnd(), command_of(GetMenu(hwnd()), L"Word &Wrap"));
    EXPECT_TRUE(model.wrap->checked());

    // A number that belongs to no entry is turned down and not reported. The count stays at four:
    // open, help, and wrap twice.
    EXPECT_FALSE(platform.on_menu_command(60000));
    EXPECT_EQ(delegate.activated_items.size(), 4U);
}

TEST_F(Win32Menus, PredefinedItemsActOnTheirWindowUnreported) {
    ASSERT_TRUE(create_main());
    // The window has to outlive its own Close item, because the Minimize check after it still
    // needs it.
    delegate.allow_close = false;
    auto bar = MenuNode::create(MenuKind::Menu);
    auto window = node(MenuKind::Submenu, "window", "&Window");
    ASSERT_TRUE(window->append(MenuNode::create_predefined(PredefinedKind::CloseWindow, std::nullopt)));
    ASSERT_TRUE(window->append(MenuNode::create_predefined(PredefinedKind::Minimize, std::nullopt)));
    ASSERT_TRUE(window->append(MenuNode::create_predefined(PredefinedKind::Fullscreen, std::nullopt)));
    ASSERT_TRUE(bar->append(window));
    ASSERT_TRUE(platform.set_window_menu("main", bar));

    // Full screen covers the monitor, and back restores the frame.
    RECT windowed{};
    // Taken before the switch, so the restored frame can be compared with the exact rectangle the
    // window had.
    GetWindowRect(hwnd(), &windowed);
    choose(hwnd(), command_of(GetMenu(hwnd()), L"Toggle Full Screen"));
    EXPECT_EQ(platform.flag("main", WindowFlag::Fullscreen), true);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(hwnd(), MONITOR_DEFAULTTONEAREST), &monitor);
    RECT full{};
    GetWindowRect(hwnd(), &full);
    // Compared with the whole monitor and not the work area, so the window must cover the taskbar
    // as well.
    EXPECT_TRUE(EqualRect(&full, &monitor.rcMonitor));
    choose(hwnd(), command_of(GetMenu(hwnd()), L"Toggle Full Screen"));
    EXPECT_EQ(platform.flag("main", WindowFlag::Fullscreen), false);
    RECT restored{};
    GetWindowRect(hwnd(), &restored);
    EXPECT_TRUE(EqualRect(&restored, &windowed));

    choose(hwnd(), command_of(GetMenu(hwnd()), L"Close"));
    // The close request is looked for only after pending messages have run, so the check holds
    // whether it is made at once or posted.
    pump_messages();
    EXPECT_EQ(delegate.close_requests, (std::vector<std::string>{"main"}));
    choose(hwnd(), command_of(GetMenu(hwnd()), L"&Minimize"));
    EXPECT_TRUE(IsIconic(hwnd()));
    // None of the items chosen above was reported: the platform carries out predefined ones
    // itself, and the delegate hears only their result, such as the close request.
    EXPECT_TRUE(delegate.activated_items.empty());
}

TEST_F(Win32Menus, MenuChangesUpdateTheShownBarInPlaceOnTheNextTurn) {
    ASSERT_TRUE(create_main());
    ModelMenu model;
    ASSERT_TRUE(platform.set_window_menu("main", model.bar));
    // The handles and commands are noted before any change. Finding the same ones later shows that
    // the menus were edited and not rebuilt.
    const HMENU bar = GetMenu(hwnd());
    const HMENU file = submenu_at(bar, 0);
    const UINT open = command_of(bar, L"&Open");
    const UINT pinned = command_of(bar, L"Pinned");
    const HBITMAP pinned_bitmap = info_at(file, 4).hbmpItem;
    ASSERT_NE(pinned_bitmap, nullptr);

    auto elsewhere = node(MenuKind::Item, "elsewhere", "Elsewhere");
    // This node is in no shown menu, so the notice must leave the bar as it is.
    platform.menu_changed(elsewhere);
    pump_messages();
    EXPECT_EQ(GetMenu(hwnd()), bar);

    // Changes gathered in one turn show after it, in the same native menus.
    model.open->set_text("&Open Recent");
    model.open->set_enabled(false);
    platform.menu_changed(model.open);
    ASSERT_TRUE(model.file->insert(0, node(MenuKind::Item, "new", "&New")));
    platform.menu_changed(model.file);
    // Nothing has been pumped yet, so the native menu still shows the old label although the model
    // has already changed twice.
    EXPECT_EQ(text_at(file, 0), L"&Open\tCtrl+Shift+K");
    pump_messages();
    ASSERT_EQ(GetMenu(hwnd()), bar);
    ASSERT_EQ(submenu_at(bar, 0), file);
    // Six entries and the new one. Inserting at 0 moves the others down by one, so Open is now at
    // 1 and Copy at 6.
    ASSERT_EQ(GetMenuItemCount(file), 7);
    EXPECT_EQ(text_at(file, 0), L"&New");
    EXPECT_EQ(text_at(file, 1), L"&Open Recent\tCtrl+Shift+K");
    EXPECT_EQ(info_at(file, 1).fState & MFS_GRAYED, static_cast<UINT>(MFS_GRAYED));
    EXPECT_EQ(info_at(file, 1).wID, open);  // the entry kept its command
    EXPECT_EQ(text_at(file, 6), L"&Copy\tCtrl+C");

    // A removed entry gives back its command and its bitmap; the entries around it stay.
    ASSERT_TRUE(model.file->remove(*model.pinned));
    platform.menu_changed(model.file);
    pump_messages();
    ASSERT_EQ(GetMenuItemCount(file), 6);
    // With "New" in front, the separator is at 4 and Pinned was at 5. Once Pinned is removed, Copy
    // moves up from 6 to 5.
    EXPECT_EQ(info_at(file, 4).fType & MFT_SEPARATOR, static_cast<UINT>(MFT_SEPARATOR));
    EXPECT_EQ(text_at(file, 5), L"&Copy\tCtrl+C");
    EXPECT_FALSE(platform.on_menu_command(pinned));
    BITMAP gone{};
    // GetObject returns 0 for a handle that is no longer a GDI object, so the bitmap was deleted
    // together with its entry.
    EXPECT_EQ(GetObjectW(pinned_bitmap, sizeof gone, &gone), 0);

    // Both an entry added by an update and one that was there from the start must still lead to
    // the right model ids.
    choose(hwnd(), command_of(GetMenu(hwnd()), L"&New"));
    choose(hwnd(), command_of(GetMenu(hwnd()), L"&Help"));
    EXPECT_EQ(delegate.activated_items, (std::vector<std::string>{"new", "help"}));

    // A change to the root itself: a new entry in the bar, with what it holds.
    auto view = node(MenuKind::Submenu, "view", "&View");
    ASSERT_TRUE(view->append(node(MenuKind::Item, "zoom", "&Zoom")));
    ASSERT_TRUE(model.bar->append(view));
    platform.menu_changed(model.bar);
    pump_messages();
    ASSERT_EQ(GetMenuItemCount(bar), 3);
    EXPECT_EQ(text_at(bar, 2), L"&View");
    choose(hwnd(), command_of(bar, L"&Zoom"));
    EXPECT_EQ(delegate.activated_items.back(), "zoom");
}

TEST_F(Win32Menus, SubmenuShownInTwoPlacesChangesInBoth) {
    ASSERT_TRUE(create_main());
    auto bar = MenuNode::create(MenuKind::Menu);
    auto recent = node(MenuKind::Submenu, "recent", "&Recent");
    auto first = node(MenuKind::Item, "first", "First");
    ASSERT_TRUE(recent->append(first));
    auto file = node(MenuKind::Submenu, "file", "&File");
    ASSERT_TRUE(file->append(recent));
    ASSERT_TRUE(bar->append(file));
    // The same node goes under File and straight into the bar. A native menu is made for each
    // place, so one change in the model has to reach two handles.
    ASSERT_TRUE(bar->append(recent));
    ASSERT_TRUE(platform.set_window_menu("main", bar));
    const HMENU shown = GetMenu(hwnd());
    const HMENU places[] = {submenu_at(submenu_at(shown, 0), 0), submenu_at(shown, 1)};

    // Three changes are gathered before one turn: a new label, an added entry, and the removal of
    // the relabelled one. Only the final state counts, so each place ends up with "Second" alone.
    first->set_text("First Again");
    platform.menu_changed(first);
    ASSERT_TRUE(recent->append(node(MenuKind::Item, "second", "Second")));
    platform.menu_changed(recent);
    ASSERT_TRUE(recent->remove(*first));
    platform.menu_changed(recent);
    pump_messages();
    for (HMENU place : places) {
        ASSERT_EQ(GetMenuItemCount(place), 1);
        EXPECT_EQ(text_at(place, 0), L"Second");
    }
    // Each place has a command of its own, and both reach the delegate.
    const UINT commands[] = {info_at(places[0], 0).wID, info_at(places[1], 0).wID};
    EXPECT_NE(commands[0], commands[1]);
    for (UINT command : commands) choose(hwnd(), command);
    EXPECT_EQ(delegate.activated_items, (std::vector<std::string>{"second", "second"}));
}

TEST_F(Win32Menus, ApplicationMenuShowsOnWindowsWithoutTheirOwn) {
    ASSERT_TRUE(create_main());
    auto app = MenuNode::create(MenuKind::Menu);
    auto app_item = node(MenuKind::Item, "app-item", "&App");
    ASSERT_TRUE(app->append(app_item));
    auto own = MenuNode::create(MenuKind::Menu);
    ASSERT_TRUE(own->append(node(MenuKind::Item, "own-item", "&Own")));

    auto previous = platform.set_app_menu(app);
    ASSERT_TRUE(previous);
    EXPECT_EQ(*previous, nullptr);
    WindowSpec second = main_window_spec();
    second.label = "second";
    // Created after the application menu was set, so new windows must pick it up as well as those
    // already open.
    ASSERT_TRUE(create_main(second));
    EXPECT_EQ(text_at(GetMenu(hwnd("main")), 0), L"&App");
    EXPECT_EQ(text_at(GetMenu(hwnd("second")), 0), L"&App");

    ASSERT_TRUE(platform.set_window_menu("second", own));
    EXPECT_EQ(text_at(GetMenu(hwnd("second")), 0), L"&Own");
    EXPECT_EQ(text_at(GetMenu(hwnd("main")), 0), L"&App");

    // Only the window that shows the application menu is updated.
    const HMENU main_before = GetMenu(hwnd("main"));
    const HMENU second_before = GetMenu(hwnd("second"));
    app_item->set_text("&Application");
    platform.menu_changed(app_item);
    pump_messages();
    EXPECT_EQ(GetMenu(hwnd("main")), main_before);
    EXPECT_EQ(text_at(GetMenu(hwnd("main")), 0), L"&Application");
    EXPECT_EQ(GetMenu(hwnd("second")), second_before);

    // Taking away the window's own menu returns it and lets the application menu show again, with
    // the label changed in the meantime and not the one it had when it was covered.
    EXPECT_EQ(platform.set_window_menu("second", nullptr), own);
    EXPECT_EQ(text_at(GetMenu(hwnd("second")), 0), L"&Application");

    // With neither menu left to show, both windows must lose their bar entirely, not keep an empty
    // one.
    EXPECT_EQ(platform.set_app_menu(nullptr), app);
    EXPECT_EQ(GetMenu(hwnd("main")), nullptr);
    EXPECT_EQ(GetMenu(hwnd("second")), nullptr);
    EXPECT_EQ(platform.window_menu_handle("main"), nullptr);
}

TEST_F(Win32Menus, BarTakesItsHeightFromTheClientArea) {
    ASSERT_TRUE(create_main());
    const auto outer = platform.size("main", Frame::Outer);
    const auto inner = platform.size("main", Frame::Inner);
    ASSERT_TRUE(outer && inner);
    ModelMenu model;

    ASSERT_TRUE(platform.set_window_menu("main", model.bar));
    pump_messages();
    // The outer size stays the same, so the room for the bar is taken from the height of the
    // client area while its width is unchanged.
    EXPECT_EQ(platform.size("main", Frame::Outer), outer);
    const auto with_bar = platform.size("main", Frame::Inner);
    ASSERT_TRUE(with_bar);
    EXPECT_EQ(with_bar->width, inner->width);
    EXPECT_LT(with_bar->height, inner->height);
    ASSERT_FALSE(delegate.resized.empty());
    // The delegate must hear the new client size under the window's label, as the content has to
    // be laid out again to fit below the bar.
    EXPECT_EQ(delegate.resized.back(), (std::pair<std::string, PixelSize>{"main", *with_bar}));

    ASSERT_TRUE(platform.set_window_menu("main", nullptr));
    pump_messages();
    EXPECT_EQ(platform.size("main", Frame::Inner), inner);
}

TEST_F(Win32Menus, UnknownWindowsAreRefused) {
    ModelMenu model;
    // No window is created in this test, so both calls have to fail on the label alone and give
    // the same error text.
    const std::string expected(window_error_text(WindowError::NoWindow));
    auto set = platform.set_window_menu("nowhere", model.bar);
    EXPECT_THAT(set, IsErrorWith(expected));
    auto popup = platform.popup_menu("nowhere", model.file, std::nullopt);
    EXPECT_THAT(popup, IsErrorWith(expected));
}

// Drives a context menu from inside its modal loop: once the menu shows, notes where and what it
// shows, then presses keys in it.
struct PopupDriver {
    // The test fills in the keys; the rest is written by the timer callback while popup_menu is
    // still running, and is read by the test once it has returned.
    std::vector<WORD> keys;
    HWND menu_window = nullptr;
    RECT shown{};
    std::wstring first_text;
    UINT first_command = 0;
    int ticks = 0;
};
// A timer callback has no argument for user data, so it finds its state here. It must be set
// before the timer starts and stay valid until popup_menu returns.
PopupDriver* driver = nullptr;

BOOL CALLBACK find_menu_window(HWND window, LPARAM found) {
    std::array<wchar_t, 16> name{};
    GetClassNameW(window, name.data(), static_cast<int>(name.size()));
    // This is the class name of the system's own menu windows. Returning TRUE goes on to the next
    // window. A menu window that is not visible yet is passed over, so the caller tries again on a
    // later tick.
    if (std::wstring_view(name.data()) != L"#32768" || !IsWindowVisible(window)) return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

// Runs on the test's thread, called by the menu's own message loop while popup_menu blocks. Each
// tick looks for the menu window and does nothing more until there is one.
void CALLBACK drive_popup(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND menu_window = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), find_menu_window, reinterpret_cast<LPARAM>(&menu_window));
    if (!menu_window) {
        // At 20 ms a tick, 200 ticks give the menu at least four seconds to appear. menu_window
        // then stays null, and the test checks for that.
        if (++driver->ticks > 200) {  // never shown: let the test fail instead of hanging
            KillTimer(nullptr, timer);
            EndMenu();
        }
        return;
    }
    // Stopped before anything else, so that a later tick cannot press the keys a second time.
    KillTimer(nullptr, timer);
    driver->menu_window = menu_window;
    GetWindowRect(menu_window, &driver->shown);
    // A menu window answers this message with the handle of the menu it shows, which allows the
    // entries to be read while it is open.
    if (auto menu = reinterpret_cast<HMENU>(SendMessageW(menu_window, MN_GETHMENU, 0, 0))) {
        driver->first_text = text_at(menu, 0);
        driver->first_command = info_at(menu, 0).wID;
    }
    // Posted and not sent: the menu's loop takes keys from the message queue, and gets to them in
    // order once this callback has returned.
    for (WORD key : driver->keys) PostMessageW(menu_window, WM_KEYDOWN, key, 0);
}

TEST_F(Win32Menus, ContextMenusOpenWhereAskedAndReportTheChoice) {
    ASSERT_TRUE(create_main());
    ModelMenu model;
    struct Case {
        const char* name;
        std::optional<PixelPoint> at;
        std::vector<WORD> keys;
        std::vector<std::string> reported;
    };
    // In the first row Down highlights the first entry and Return chooses it, so "open" is
    // reported. In the second, Escape closes the menu and nothing may be reported.
    const Case cases[] = {
        {"at a client point, first item chosen", PixelPoint{10, 20}, {VK_DOWN, VK_RETURN}, {"open"}},
        {"at the cursor, dismissed", std::nullopt, {VK_ESCAPE}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        delegate.activated_items.clear();
        POINT expected{};
        if (c.at) {
            expected = {c.at->x, c.at->y};
            // The request is in client coordinates but the menu window is measured on the screen,
            // so the expected corner is converted.
            ClientToScreen(hwnd(), &expected);
        } else {
            SetCursorPos(300, 250);
            // Wine answers the new position at once but settles on what the X server reports
            // once it has handled the warp: read it after that.
            pump_messages();
            GetCursorPos(&expected);
        }
        PopupDriver state;
        state.keys = c.keys;
        driver = &state;
        // Has to be started before popup_menu, which does not return until the menu closes. With
        // no window given, the timer belongs to this thread and its messages are dispatched by the
        // menu's loop.
        SetTimer(nullptr, 0, 20, drive_popup);
        ASSERT_TRUE(platform.popup_menu("main", model.file, c.at));
        driver = nullptr;

        ASSERT_NE(state.menu_window, nullptr) << "the menu never showed";
        // The top left corner of the menu has to be exactly the requested point, or the cursor's
        // position when no point was given.
        EXPECT_EQ(state.shown.left, expected.x);
        EXPECT_EQ(state.shown.top, expected.y);
        EXPECT_EQ(state.first_text, L"&Open\tCtrl+Shift+K");
        EXPECT_EQ(delegate.activated_items, c.reported);
        // The menu is gone, and its commands with it.
        EXPECT_FALSE(platform.on_menu_command(state.first_command));
    }
}

}  // namespace
}  // namespace vornex::win32::testing
