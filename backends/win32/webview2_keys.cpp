/*
 * Turns Win32 virtual-key codes into the core's Accelerator values, then answers two separate
 * questions about such a value: which menu command shows it, and whether the browser keeps it for
 * itself. The key code and the modifiers come in apart, the latter typically from held_modifiers,
 * and accelerator_of joins them. Nothing is stored between calls, so each answer depends on the
 * arguments, the live menu and the thread's keyboard state.
 */
#include "backends/win32/webview2_keys.hpp"

#include <string>

#include "platform/developer_keys.hpp"

namespace vornex::win32 {
namespace {

struct KeyOfCode {
    UINT code;
    Key key;
};

// Virtual-key codes that are not a letter, digit, F-key or keypad digit.
constexpr KeyOfCode other_keys[] = {
    {VK_OEM_3, Key::Backquote},
    {VK_OEM_5, Key::Backslash},
    {VK_OEM_4, Key::BracketLeft},
    {VK_OEM_6, Key::BracketRight},
    {VK_OEM_COMMA, Key::Comma},
    {VK_OEM_PLUS, Key::Equal},
    {VK_OEM_MINUS, Key::Minus},
    {VK_OEM_PERIOD, Key::Period},
    {VK_OEM_7, Key::Quote},
    {VK_OEM_1, Key::Semicolon},
    {VK_OEM_2, Key::Slash},
    {VK_UP, Key::ArrowUp},
    {VK_DOWN, Key::ArrowDown},
    {VK_LEFT, Key::ArrowLeft},
    {VK_RIGHT, Key::ArrowRight},
    {VK_TAB, Key::Tab},
    {VK_END, Key::End},
    {VK_HOME, Key::Home},
    {VK_ESCAPE, Key::Escape},
    {VK_RETURN, Key::Enter},
    {VK_SPACE, Key::Space},
    {VK_DELETE, Key::Delete},
    {VK_INSERT, Key::Insert},
    {VK_PRIOR, Key::PageUp},
    {VK_NEXT, Key::PageDown},
    {VK_BACK, Key::Backspace},
    {VK_ADD, Key::NumpadAdd},
    {VK_DECIMAL, Key::NumpadDecimal},
    {VK_DIVIDE, Key::NumpadDivide},
    {VK_MULTIPLY, Key::NumpadMultiply},
    {VK_SUBTRACT, Key::NumpadSubtract},
};

// Relies on the enumerators of each run (A to Z, Digit0 to Digit9, F1 to F24, Numpad0 to Numpad9)
// being consecutive and in order. The caller checks the range first; nothing here stops a result
// past the end of a run.
Key offset(Key first, UINT by) {
    return static_cast<Key>(static_cast<unsigned>(first) + by);
}

bool is_zoom_key(Key key) {
    return key == Key::Equal || key == Key::Minus || key == Key::Digit0 || key == Key::NumpadAdd ||
           key == Key::NumpadSubtract || key == Key::Numpad0;
}

// The dev flavour's keys, in the core's terms: reload and inspect are the browser's own F5, Ctrl+R,
// F12 and Ctrl+Shift+I.
bool is_developer_key(const Accelerator& accelerator) {
    // The chord names its key by text: a lower-case letter or F with its number, so Key::R gives
    // "r" and Key::F12 gives "F12". Other keys cannot be developer keys and leave early.
    std::string name;
    const auto index = static_cast<unsigned>(accelerator.key);
    if (accelerator.key >= Key::A && accelerator.key <= Key::Z)
        name = std::string(1, static_cast<char>('a' + (index - static_cast<unsigned>(Key::A))));
    else if (accelerator.key >= Key::F1 && accelerator.key <= Key::F24)
        name = "F" + std::to_string(index - static_cast<unsigned>(Key::F1) + 1);
    else
        return false;
    // Super is not carried into the chord, so holding it does not change the outcome.
    const KeyChord chord{name, accelerator.mods.has(Modifier::Ctrl), accelerator.mods.has(Modifier::Shift),
                         accelerator.mods.has(Modifier::Alt)};
    return developer_key_action(chord) != DeveloperKeyAction::None;
}

}  // namespace

// Letters and digits have virtual-key codes equal to their upper-case ASCII codes, so 'R' is 17
// past 'A' and becomes Key::A + 17. A modifier pressed alone matches no range or table row and
// gives nullopt.
std::optional<Accelerator> accelerator_of(UINT virtual_key, Modifiers modifiers) {
    if (virtual_key >= 'A' && virtual_key <= 'Z') return Accelerator{modifiers, offset(Key::A, virtual_key - 'A')};
    if (virtual_key >= '0' && virtual_key <= '9') return Accelerator{modifiers, offset(Key::Digit0, virtual_key - '0')};
    if (virtual_key >= VK_F1 && virtual_key <= VK_F24)
        return Accelerator{modifiers, offset(Key::F1, virtual_key - VK_F1)};
    if (virtual_key >= VK_NUMPAD0 && virtual_key <= VK_NUMPAD9)
        return Accelerator{modifiers, offset(Key::Numpad0, virtual_key - VK_NUMPAD0)};
    for (const auto& [code, key] : other_keys)
        if (code == virtual_key) return Accelerator{modifiers, key};
    return std::nullopt;
}

Modifiers held_modifiers() {
    Modifiers held;
    // The high bit means held; the low bit is the toggle state and must be masked out. GetKeyState
    // follows the messages this thread has taken from its queue, not the hardware at this instant.
    auto down = [](int key) { return (GetKeyState(key) & 0x8000) != 0; };
    if (down(VK_CONTROL)) held |= Modifier::Ctrl;
    if (down(VK_SHIFT)) held |= Modifier::Shift;
    if (down(VK_MENU)) held |= Modifier::Alt;
    if (down(VK_LWIN) || down(VK_RWIN)) held |= Modifier::Super;
    return held;
}

std::optional<UINT> menu_command_for(HMENU menu, const Accelerator& accelerator) {
    const std::wstring wanted = [&] {
        const std::string text = windows_display_text(accelerator);
        return std::wstring(text.begin(), text.end());  // ASCII only
    }();
    // A failed count is -1, which skips the loop and yields nullopt.
    for (int i = 0, count = GetMenuItemCount(menu); i < count; ++i) {
        wchar_t label[512] = {};
        // Filled afresh for each item because GetMenuItemInfoW overwrites cch with the length of
        // the text it found.
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_ID | MIIM_SUBMENU | MIIM_STRING | MIIM_STATE | MIIM_FTYPE;
        info.dwTypeData = label;
        info.cch = static_cast<UINT>(std::size(label) - 1);
        if (!GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info)) continue;
        // Comes before the submenu check, so a disabled submenu hides everything below it.
        if (info.fState & MFS_DISABLED) continue;
        if (info.hSubMenu) {
            // Depth first: the first match in menu order wins, and an unsuccessful submenu does
            // not end the search.
            if (auto found = menu_command_for(info.hSubMenu, accelerator)) return found;
            continue;
        }
        if (info.fType & MFT_SEPARATOR) continue;
        const std::wstring_view text(label);
        const auto tab = text.rfind(L'\t');
        // The comparison is exact, including case and modifier order: "Reload\tCtrl+R" matches
        // only when the wanted text is "Ctrl+R".
        if (tab != std::wstring_view::npos && text.substr(tab + 1) == wanted) return info.wID;
    }
    return std::nullopt;
}

bool browser_key_kept(const Accelerator& accelerator, const WebviewSetup& setup) {
    const Modifiers ctrl_shift = Modifier::Ctrl | Modifier::Shift;
    // Ctrl need only be among the modifiers, so Ctrl+Shift+Equal, which types a plus on many
    // layouts, still zooms. The DevTools keys below need their exact modifiers instead.
    if (setup.zoom_hotkeys && is_zoom_key(accelerator.key) && accelerator.mods.has(Modifier::Ctrl)) return true;
    if (setup.developer_keys && is_developer_key(accelerator)) return true;
    if (setup.devtools)
        return (accelerator.key == Key::F12 && accelerator.mods.empty()) ||
               (accelerator.key == Key::I && accelerator.mods == ctrl_shift);
    return false;
}

}  // namespace vornex::win32
