/*
 * Converts keyboard shortcuts between text and a key with a set of modifiers. parse_accelerator
 * splits the text at '+', trims each piece and looks it up first as a modifier and then as a key,
 * after folding it to upper case. In the other direction, the two text builders write the
 * modifiers in one fixed order and append the key's spelling from key_table. The tables are
 * constant, so the functions share no changing state. Key lookup depends on the order of the Key
 * enumerators, both for indexing key_table and for the arithmetic in family_key.
 */
#include "support/accelerator.hpp"

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>

#include "support/format.hpp"

namespace vornex {
namespace {

// The parser's failures; each quotes the input, or the piece, it could not read.
std::string invalid_format(std::string_view text) {
    return fmt::format(
        "Invalid accelerator format: \"{}\", an accelerator should have the modifiers first and only one main key, "
        "for example: \"Shift + Alt + K\"",
        text);
}
// Takes the whole text, not the piece: an empty piece would show the reader nothing.
std::string empty_piece(std::string_view text) {
    return fmt::format("Found empty token while parsing accelerator: {}", text);
}
std::string unknown_key(std::string_view piece) {
    return fmt::format("Couldn't identify \"{}\" as a valid key for an accelerator", piece);
}

// One row per key, with a spelling for each reader. They can all differ: PageUp is "PageUp" to the
// parser, "PgUp" in a Windows menu and "Page_Up" to GDK.
struct KeyInfo {
    Key key;
    std::string_view name;     // read back by the parser
    std::string_view display;  // Windows menu text
    std::string_view gdk;      // GDK key name
};

// clang-format off
constexpr std::array<KeyInfo, key_count> key_table{{
    {Key::A, "A", "A", "a"},
    {Key::B, "B", "B", "b"},
    {Key::C, "C", "C", "c"},
    {Key::D, "D", "D", "d"},
    {Key::E, "E", "E", "e"},
    {Key::F, "F", "F", "f"},
    {Key::G, "G", "G", "g"},
    {Key::H, "H", "H", "h"},
    {Key::I, "I", "I", "i"},
    {Key::J, "J", "J", "j"},
    {Key::K, "K", "K", "k"},
    {Key::L, "L", "L", "l"},
    {Key::M, "M", "M", "m"},
    {Key::N, "N", "N", "n"},
    {Key::O, "O", "O", "o"},
    {Key::P, "P", "P", "p"},
    {Key::Q, "Q", "Q", "q"},
    {Key::R, "R", "R", "r"},
    {Key::S, "S", "S", "s"},
    {Key::T, "T", "T", "t"},
    {Key::U, "U", "U", "u"},
    {Key::V, "V", "V", "v"},
    {Key::W, "W", "W", "w"},
    {Key::X, "X", "X", "x"},
    {Key::Y, "Y", "Y", "y"},
    {Key::Z, "Z", "Z", "z"},
    {Key::Digit0, "0", "0", "0"},
    {Key::Digit1, "1", "1", "1"},
    {Key::Digit2, "2", "2", "2"},
    {Key::Digit3, "3", "3", "3"},
    {Key::Digit4, "4", "4", "4"},
    {Key::Digit5, "5", "5", "5"},
    {Key::Digit6, "6", "6", "6"},
    {Key::Digit7, "7", "7", "7"},
    {Key::Digit8, "8", "8", "8"},
    {Key::Digit9, "9", "9", "9"},
    {Key::F1, "F1", "F1", "F1"},
    {Key::F2, "F2", "F2", "F2"},
    {Key::F3, "F3", "F3", "F3"},
    {Key::F4, "F4", "F4", "F4"},
    {Key::F5, "F5", "F5", "F5"},
    {Key::F6, "F6", "F6", "F6"},
    {Key::F7, "F7", "F7", "F7"},
    {Key::F8, "F8", "F8", "F8"},
    {Key::F9, "F9", "F9", "F9"},
    {Key::F10, "F10", "F10", "F10"},
    {Key::F11, "F11", "F11", "F11"},
    {Key::F12, "F12", "F12", "F12"},
    {Key::F13, "F13", "F13", "F13"},
    {Key::F14, "F14", "F14", "F14"},
    {Key::F15, "F15", "F15", "F15"},
    {Key::F16, "F16", "F16", "F16"},
    {Key::F17, "F17", "F17", "F17"},
    {Key::F18, "F18", "F18", "F18"},
    {Key::F19, "F19", "F19", "F19"},
    {Key::F20, "F20", "F20", "F20"},
    {Key::F21, "F21", "F21", "F21"},
    {Key::F22, "F22", "F22", "F22"},
    {Key::F23, "F23", "F23", "F23"},
    {Key::F24, "F24", "F24", "F24"},
    {Key::Backquote, "`", "`", "grave"},
    {Key::Backslash, "\\", "\\", "backslash"},
    {Key::BracketLeft, "[", "[", "bracketleft"},
    {Key::BracketRight, "]", "]", "bracketright"},
    {Key::Comma, ",", ",", "comma"},
    {Key::Equal, "=", "=", "equal"},
    {Key::Minus, "-", "-", "minus"},
    {Key::Period, ".", ".", "period"},
    {Key::Quote, "'", "'", "apostrophe"},
    {Key::Semicolon, ";", ";", "semicolon"},
    {Key::Slash, "/", "/", "slash"},
    {Key::ArrowUp, "Up", "Up", "Up"},
    {Key::ArrowDown, "Down", "Down", "Down"},
    {Key::ArrowLeft, "Left", "Left", "Left"},
    {Key::ArrowRight, "Right", "Right", "Right"},
    {Key::Tab, "Tab", "Tab", "Tab"},
    {Key::End, "End", "End", "End"},
    {Key::Home, "Home", "Home", "Home"},
    {Key::Escape, "Esc", "Esc", "Escape"},
    {Key::Enter, "Enter", "Enter", "Return"},
    {Key::Space, "Space", "Space", "space"},
    {Key::Delete, "Delete", "Del", "Delete"},
    {Key::Insert, "Insert", "Ins", "Insert"},
    {Key::PageUp, "PageUp", "PgUp", "Page_Up"},
    {Key::PageDown, "PageDown", "PgDn", "Page_Down"},
    {Key::Backspace, "Backspace", "Backspace", "BackSpace"},
    {Key::CapsLock, "CapsLock", "Caps Lock", "Caps_Lock"},
    {Key::NumLock, "NumLock", "Num Lock", "Num_Lock"},
    {Key::ScrollLock, "ScrollLock", "Scroll Lock", "Scroll_Lock"},
    {Key::PrintScreen, "PrintScreen", "PrtSc", "Print"},
    {Key::Numpad0, "Num0", "Num 0", "KP_0"},
    {Key::Numpad1, "Num1", "Num 1", "KP_1"},
    {Key::Numpad2, "Num2", "Num 2", "KP_2"},
    {Key::Numpad3, "Num3", "Num 3", "KP_3"},
    {Key::Numpad4, "Num4", "Num 4", "KP_4"},
    {Key::Numpad5, "Num5", "Num 5", "KP_5"},
    {Key::Numpad6, "Num6", "Num 6", "KP_6"},
    {Key::Numpad7, "Num7", "Num 7", "KP_7"},
    {Key::Numpad8, "Num8", "Num 8", "KP_8"},
    {Key::Numpad9, "Num9", "Num 9", "KP_9"},
    {Key::NumpadAdd, "NumAdd", "Num +", "KP_Add"},
    {Key::NumpadDecimal, "NumDecimal", "Num .", "KP_Decimal"},
    {Key::NumpadDivide, "NumDivide", "Num /", "KP_Divide"},
    {Key::NumpadMultiply, "NumMultiply", "Num *", "KP_Multiply"},
    {Key::NumpadSubtract, "NumSubtract", "Num -", "KP_Subtract"},
    {Key::NumpadEnter, "NumEnter", "Num Enter", "KP_Enter"},
    {Key::NumpadEqual, "NumEqual", "Num =", "KP_Equal"},
    {Key::AudioVolumeUp, "VolumeUp", "Volume Up", "XF86AudioRaiseVolume"},
    {Key::AudioVolumeDown, "VolumeDown", "Volume Down", "XF86AudioLowerVolume"},
    {Key::AudioVolumeMute, "VolumeMute", "Volume Mute", "XF86AudioMute"},
}};
// clang-format on

constexpr bool keys_in_enum_order() {
    // Row i must hold the key whose value is i. A row that is moved or inserted out of place stops
    // the build. So does a new enumerator without a row, when key_count grows with it: the
    // unfilled last row is zero-initialised, reads as Key::A and does not match its index.
    for (std::size_t i = 0; i < key_table.size(); ++i) {
        if (key_table[i].key != static_cast<Key>(i)) return false;
    }
    return true;
}
static_assert(keys_in_enum_order(), "key_table is indexed by Key");

// Direct indexing with no range check: the key must be one of the enumerators, and the assertion
// above guarantees that the row found is its own.
const KeyInfo& key_info(Key key) {
    return key_table[static_cast<std::size_t>(key)];
}

// The name must be stored in upper case, because it is compared with text that has been through
// upper(); an entry with a small letter would never match.
struct NamedKey {
    std::string_view name;  // upper case
    Key key;
};

// Names that are not a family of "<prefix><letter or digit>" ("KEYA", "DIGIT0", "NUM0", "F12").
constexpr NamedKey named_keys[] = {
    {"`", Key::Backquote},
    {"BACKQUOTE", Key::Backquote},
    {"\\", Key::Backslash},
    {"BACKSLASH", Key::Backslash},
    {"[", Key::BracketLeft},
    {"BRACKETLEFT", Key::BracketLeft},
    {"]", Key::BracketRight},
    {"BRACKETRIGHT", Key::BracketRight},
    {",", Key::Comma},
    {"COMMA", Key::Comma},
    {"=", Key::Equal},
    {"EQUAL", Key::Equal},
    {"-", Key::Minus},
    {"MINUS", Key::Minus},
    {".", Key::Period},
    {"PERIOD", Key::Period},
    {"'", Key::Quote},
    {"QUOTE", Key::Quote},
    {";", Key::Semicolon},
    {"SEMICOLON", Key::Semicolon},
    {"/", Key::Slash},
    {"SLASH", Key::Slash},
    {"UP", Key::ArrowUp},
    {"ARROWUP", Key::ArrowUp},
    {"DOWN", Key::ArrowDown},
    {"ARROWDOWN", Key::ArrowDown},
    {"LEFT", Key::ArrowLeft},
    {"ARROWLEFT", Key::ArrowLeft},
    {"RIGHT", Key::ArrowRight},
    {"ARROWRIGHT", Key::ArrowRight},
    {"TAB", Key::Tab},
    {"END", Key::End},
    {"HOME", Key::Home},
    {"ESC", Key::Escape},
    {"ESCAPE", Key::Escape},
    {"ENTER", Key::Enter},
    {"SPACE", Key::Space},
    {"DELETE", Key::Delete},
    {"INSERT", Key::Insert},
    {"PAGEUP", Key::PageUp},
    {"PAGEDOWN", Key::PageDown},
    {"BACKSPACE", Key::Backspace},
    {"CAPSLOCK", Key::CapsLock},
    {"NUMLOCK", Key::NumLock},
    {"SCROLLLOCK", Key::ScrollLock},
    {"PRINTSCREEN", Key::PrintScreen},
    {"NUMADD", Key::NumpadAdd},
    {"NUMPLUS", Key::NumpadAdd},
    {"NUMPADADD", Key::NumpadAdd},
    {"NUMPADPLUS", Key::NumpadAdd},
    {"NUMDECIMAL", Key::NumpadDecimal},
    {"NUMPADDECIMAL", Key::NumpadDecimal},
    {"NUMDIVIDE", Key::NumpadDivide},
    {"NUMPADDIVIDE", Key::NumpadDivide},
    {"NUMMULTIPLY", Key::NumpadMultiply},
    {"NUMPADMULTIPLY", Key::NumpadMultiply},
    {"NUMSUBTRACT", Key::NumpadSubtract},
    {"NUMPADSUBTRACT", Key::NumpadSubtract},
    {"NUMENTER", Key::NumpadEnter},
    {"NUMPADENTER", Key::NumpadEnter},
    {"NUMEQUAL", Key::NumpadEqual},
    {"NUMPADEQUAL", Key::NumpadEqual},
    {"VOLUMEUP", Key::AudioVolumeUp},
    {"AUDIOVOLUMEUP", Key::AudioVolumeUp},
    {"VOLUMEDOWN", Key::AudioVolumeDown},
    {"AUDIOVOLUMEDOWN", Key::AudioVolumeDown},
    {"VOLUMEMUTE", Key::AudioVolumeMute},
    {"AUDIOVOLUMEMUTE", Key::AudioVolumeMute},
};

struct NamedModifier {
    std::string_view name;  // upper case
    Modifier modifier;
};

// Several spellings share one modifier. "CmdOrCtrl" means Ctrl, while "Cmd" alone means Super, so
// "CmdOrCtrl+K" and "Cmd+K" are different shortcuts.
constexpr NamedModifier modifier_names[] = {
    {"ALT", Modifier::Alt},
    {"OPTION", Modifier::Alt},
    {"CTRL", Modifier::Ctrl},
    {"CONTROL", Modifier::Ctrl},
    {"CMDORCTRL", Modifier::Ctrl},
    {"CMDORCONTROL", Modifier::Ctrl},
    {"COMMANDORCTRL", Modifier::Ctrl},
    {"COMMANDORCONTROL", Modifier::Ctrl},
    {"CMD", Modifier::Super},
    {"COMMAND", Modifier::Super},
    {"SUPER", Modifier::Super},
    {"SHIFT", Modifier::Shift},
};

// How each menu text writes a modifier, in the order both write them.
struct ModifierText {
    Modifier modifier;
    std::string_view windows;
    std::string_view gtk;
};

// The row order here is the output order, whatever order the text was written in: "Alt+Ctrl+K"
// comes out as "Ctrl+Alt+K" for Windows and "<Control><Alt>k" for GTK.
constexpr ModifierText modifier_texts[] = {
    {Modifier::Ctrl, "Ctrl+", "<Control>"},
    {Modifier::Shift, "Shift+", "<Shift>"},
    {Modifier::Alt, "Alt+", "<Alt>"},
    {Modifier::Super, "Windows+", "<Super>"},
};

// Unicode upper case, as far as it can matter: besides ASCII, only U+0131 (dotless i) and
// U+017F (long s) upper-case to letters that occur in a name. Other characters are kept as they
// are, so they never match.
std::string upper(std::string_view text) {
    // The output is never longer than the input, since each character maps to one of the same size
    // or shorter, so the one reservation is enough.
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= 'a' && c <= 'z') {
            out += static_cast<char>(c - 'a' + 'A');
        } else if (text.substr(i, 2) == "\xC4\xB1") {
            // The match is two bytes long: this increment skips the second byte and the loop's own
            // skips the first. Near the end of the text substr returns a single byte, which cannot
            // match.
            out += 'I';
            ++i;
        } else if (text.substr(i, 2) == "\xC5\xBF") {
            out += 'S';
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

// The UTF-8 forms of the characters with the Unicode White_Space property.
// clang-format off
constexpr std::string_view white_space[] = {
    " ", "\t", "\n", "\v", "\f", "\r",                                // U+0020, U+0009-U+000D
    "\xC2\x85", "\xC2\xA0", "\xE1\x9A\x80",                           // U+0085, U+00A0, U+1680
    "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83",   // U+2000-U+200A
    "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87",
    "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A",
    "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF",                   // U+2028, U+2029, U+202F
    "\xE2\x81\x9F", "\xE3\x80\x80",                                   // U+205F, U+3000
};
// clang-format on

std::string_view trim(std::string_view text) {
    // Passes repeat until one removes nothing, because taking off one kind of space can uncover
    // another that was already tried. For a tab, a space, "A" and a space, the first pass removes
    // the last space and then the tab, the second removes the space now in front, and the third
    // finds nothing. Text made only of white space comes back empty.
    for (bool again = true; again;) {
        again = false;
        for (const auto space : white_space) {
            if (text.starts_with(space)) {
                text.remove_prefix(space.size());
                again = true;
            }
            if (text.ends_with(space)) {
                text.remove_suffix(space.size());
                again = true;
            }
        }
    }
    return text;
}

// A plain range test is enough for bytes of multi-byte characters too: they fall outside it
// whether char is signed or not.
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Only valid while the result stays inside one contiguous run of the enum; the callers check the
// range first. offset(Key::F1, 11) is Key::F12.
Key offset(Key first, int by) {
    return static_cast<Key>(static_cast<int>(first) + by);
}

// A one-character tail after `prefix`, as a letter or digit, selects a key in a contiguous run.
std::optional<Key> family_key(std::string_view name) {
    // Gives a character only when the name is exactly one longer than the prefix. With an empty
    // prefix that means a one-character name such as "K".
    const auto tail = [&](std::string_view prefix) -> std::optional<char> {
        if (name.size() == prefix.size() + 1 && name.starts_with(prefix)) return name.back();
        return std::nullopt;
    };
    // "K" gives 'K' - 'A' = 10, and the tenth key after Key::A is Key::K.
    if (const auto c = tail(""); c && *c >= 'A' && *c <= 'Z') return offset(Key::A, *c - 'A');
    if (const auto c = tail(""); c && is_digit(*c)) return offset(Key::Digit0, *c - '0');
    if (const auto c = tail("KEY"); c && *c >= 'A' && *c <= 'Z') return offset(Key::A, *c - 'A');
    if (const auto c = tail("DIGIT"); c && is_digit(*c)) return offset(Key::Digit0, *c - '0');
    // "NUM5" is taken here. "NUMPAD5" is four characters longer than "NUM", so it fails the length
    // test and is left for the next line.
    if (const auto c = tail("NUM"); c && is_digit(*c)) return offset(Key::Numpad0, *c - '0');
    if (const auto c = tail("NUMPAD"); c && is_digit(*c)) return offset(Key::Numpad0, *c - '0');
    // F1-F24, written without leading zeros.
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F' && name[1] >= '1' && name[1] <= '9') {
        // A lone "F" never gets here, having been taken as a letter above. "F12" gives 1 * 10 + 2
        // = 12 and so offset 11 from Key::F1. "F25" gives 25 and falls through to no result, and
        // "F05" is already stopped by the test on its first digit.
        int number = name[1] - '0';
        if (name.size() == 3) {
            if (!is_digit(name[2])) return std::nullopt;
            number = number * 10 + (name[2] - '0');
        }
        if (number <= 24) return offset(Key::F1, number - 1);
    }
    return std::nullopt;
}

std::optional<Key> key_from_name(std::string_view text) {
    const std::string name = upper(text);
    // The computed families come first and the table holds the remaining names. No name is in
    // both, so the order does not change the result.
    if (const auto key = family_key(name)) return key;
    // The search compares only the name member of each row and returns the first match. The view
    // refers to the local string, which outlives the search; the key is returned by value.
    const auto* found = std::ranges::find(named_keys, std::string_view{name}, &NamedKey::name);
    if (found != std::end(named_keys)) return found->key;
    return std::nullopt;
}

std::optional<Modifier> modifier_from_name(std::string_view text) {
    const std::string name = upper(text);
    const auto* found = std::ranges::find(modifier_names, std::string_view{name}, &NamedModifier::name);
    if (found != std::end(modifier_names)) return found->modifier;
    return std::nullopt;
}

}  // namespace

std::expected<Accelerator, std::string> parse_accelerator(std::string_view text) {
    if (text.find('+') == std::string_view::npos) {
        // A lone piece is taken as it is, padding included.
        if (const auto key = key_from_name(text)) return Accelerator{{}, *key};
        // A modifier on its own ends here as well: "Ctrl" is not looked up among the modifiers and
        // is reported as an unknown key, while "Ctrl+Shift" reaches the missing-key error at the
        // end. Empty text and a padded " K" are also unknown keys.
        return std::unexpected(unknown_key(text));
    }

    Accelerator result;
    bool have_key = false;
    std::size_t start = 0;
    // The comparison includes the end of the text so that a trailing '+' yields one more, empty
    // piece. In "Ctrl+" the first piece ends at 4, start becomes 5, which equals the size, and the
    // empty piece is refused. After a real last piece start is size + 1 and the loop ends.
    while (start <= text.size()) {
        // find returns npos for the last piece; the minimum turns that into the end of the text,
        // which also keeps end + 1 from wrapping round.
        const auto end = std::min(text.find('+', start), text.size());
        const auto piece = trim(text.substr(start, end - start));
        start = end + 1;

        // Because '+' is always a separator, it cannot name a key: "Ctrl++" fails here. The
        // keypad's plus is written "NumAdd" or "NumPlus".
        if (piece.empty()) return std::unexpected(empty_piece(text));
        // Tested before the piece is looked up, so whatever follows the key is refused, be it a
        // second key ("A+B"), a late modifier ("K+Ctrl") or an unknown word. Only an empty piece
        // is reported differently, by the line above.
        if (have_key) return std::unexpected(invalid_format(text));
        if (const auto modifier = modifier_from_name(piece)) {
            // Adding a modifier twice changes nothing, so "Ctrl+Control+K" equals "Ctrl+K".
            result.mods |= *modifier;
        } else if (const auto key = key_from_name(piece)) {
            result.key = *key;
            have_key = true;
        } else {
            return std::unexpected(unknown_key(piece));
        }
    }
    // Reached with modifiers only, as in "Ctrl+Shift"; without this test the default Key::A would
    // be returned as if it had been written.
    if (!have_key) return std::unexpected(invalid_format(text));
    return result;
}

// The view points into key_table, which has static storage, so it stays valid for the whole run.
std::string_view key_name(Key key) {
    return key_info(key).name;
}

// Ctrl, Shift and Key::Delete give "Ctrl+Shift+Del". The "+" is part of each modifier's text, so a
// key without modifiers is written alone.
std::string windows_display_text(const Accelerator& accelerator) {
    std::string text;
    for (const ModifierText& modifier : modifier_texts) {
        if (accelerator.mods.has(modifier.modifier)) text += modifier.windows;
    }
    return text + std::string(key_info(accelerator.key).display);
}

// The angle brackets already separate the modifiers, so nothing is put between them and the key:
// Ctrl with Key::PageDown gives "<Control>Page_Down".
std::string gtk_accelerator_text(const Accelerator& accelerator) {
    std::string text;
    for (const ModifierText& modifier : modifier_texts) {
        if (accelerator.mods.has(modifier.modifier)) text += modifier.gtk;
    }
    return text + std::string(key_info(accelerator.key).gdk);
}

}  // namespace vornex
