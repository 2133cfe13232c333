#include "support/accelerator.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

namespace vornex {
namespace {

struct KeyCase {
    std::string name;
    Key key;
    std::string display;
    std::string gtk;
};

Key nth(Key first, int n) {
    return static_cast<Key>(static_cast<int>(first) + n);
}

std::vector<KeyCase> every_key_name() {
    std::vector<KeyCase> cases;
    for (int i = 0; i < 26; ++i) {
        const std::string upper(1, static_cast<char>('A' + i));
        const std::string lower(1, static_cast<char>('a' + i));
        cases.push_back({upper, nth(Key::A, i), upper, lower});
        cases.push_back({"Key" + upper, nth(Key::A, i), upper, lower});
    }
    for (int i = 0; i < 10; ++i) {
        const std::string digit = std::to_string(i);
        cases.push_back({digit, nth(Key::Digit0, i), digit, digit});
        cases.push_back({"Digit" + digit, nth(Key::Digit0, i), digit, digit});
        cases.push_back({"Num" + digit, nth(Key::Numpad0, i), "Num " + digit, "KP_" + digit});
        cases.push_back({"Numpad" + digit, nth(Key::Numpad0, i), "Num " + digit, "KP_" + digit});
    }
    for (int i = 1; i <= 24; ++i) {
        const std::string f = "F" + std::to_string(i);
        cases.push_back({f, nth(Key::F1, i - 1), f, f});
    }
    const std::vector<KeyCase> named = {
        {"`", Key::Backquote, "`", "grave"},
        {"Backquote", Key::Backquote, "`", "grave"},
        {"\\", Key::Backslash, "\\", "backslash"},
        {"Backslash", Key::Backslash, "\\", "backslash"},
        {"[", Key::BracketLeft, "[", "bracketleft"},
        {"BracketLeft", Key::BracketLeft, "[", "bracketleft"},
        {"]", Key::BracketRight, "]", "bracketright"},
        {"BracketRight", Key::BracketRight, "]", "bracketright"},
        {",", Key::Comma, ",", "comma"},
        {"Comma", Key::Comma, ",", "comma"},
        {"=", Key::Equal, "=", "equal"},
        {"Equal", Key::Equal, "=", "equal"},
        {"-", Key::Minus, "-", "minus"},
        {"Minus", Key::Minus, "-", "minus"},
        {".", Key::Period, ".", "period"},
        {"Period", Key::Period, ".", "period"},
        {"'", Key::Quote, "'", "apostrophe"},
        {"Quote", Key::Quote, "'", "apostrophe"},
        {";", Key::Semicolon, ";", "semicolon"},
        {"Semicolon", Key::Semicolon, ";", "semicolon"},
        {"/", Key::Slash, "/", "slash"},
        {"Slash", Key::Slash, "/", "slash"},
        {"Up", Key::ArrowUp, "Up", "Up"},
        {"ArrowUp", Key::ArrowUp, "Up", "Up"},
        {"Down", Key::ArrowDown, "Down", "Down"},
        {"ArrowDown", Key::ArrowDown, "Down", "Down"},
        {"Left", Key::ArrowLeft, "Left", "Left"},
        {"ArrowLeft", Key::ArrowLeft, "Left", "Left"},
        {"Right", Key::ArrowRight, "Right", "Right"},
        {"ArrowRight", Key::ArrowRight, "Right", "Right"},
        {"Tab", Key::Tab, "Tab", "Tab"},
        {"End", Key::End, "End", "End"},
        {"Home", Key::Home, "Home", "Home"},
        {"Esc", Key::Escape, "Esc", "Escape"},
        {"Escape", Key::Escape, "Esc", "Escape"},
        {"Enter", Key::Enter, "Enter", "Return"},
        {"Space", Key::Space, "Space", "space"},
        {"Delete", Key::Delete, "Del", "Delete"},
        {"Insert", Key::Insert, "Ins", "Insert"},
        {"PageUp", Key::PageUp, "PgUp", "Page_Up"},
        {"PageDown", Key::PageDown, "PgDn", "Page_Down"},
        {"Backspace", Key::Backspace, "Backspace", "BackSpace"},
        {"CapsLock", Key::CapsLock, "Caps Lock", "Caps_Lock"},
        {"NumLock", Key::NumLock, "Num Lock", "Num_Lock"},
        {"ScrollLock", Key::ScrollLock, "Scroll Lock", "Scroll_Lock"},
        {"PrintScreen", Key::PrintScreen, "PrtSc", "Print"},
        {"NumAdd", Key::NumpadAdd, "Num +", "KP_Add"},
        {"NumPlus", Key::NumpadAdd, "Num +", "KP_Add"},
        {"NumpadAdd", Key::NumpadAdd, "Num +", "KP_Add"},
        {"NumpadPlus", Key::NumpadAdd, "Num +", "KP_Add"},
        {"NumDecimal", Key::NumpadDecimal, "Num .", "KP_Decimal"},
        {"NumpadDecimal", Key::NumpadDecimal, "Num .", "KP_Decimal"},
        {"NumDivide", Key::NumpadDivide, "Num /", "KP_Divide"},
        {"NumpadDivide", Key::NumpadDivide, "Num /", "KP_Divide"},
        {"NumMultiply", Key::NumpadMultiply, "Num *", "KP_Multiply"},
        {"NumpadMultiply", Key::NumpadMultiply, "Num *", "KP_Multiply"},
        {"NumSubtract", Key::NumpadSubtract, "Num -", "KP_Subtract"},
        {"NumpadSubtract", Key::NumpadSubtract, "Num -", "KP_Subtract"},
        {"NumEnter", Key::NumpadEnter, "Num Enter", "KP_Enter"},
        {"NumpadEnter", Key::NumpadEnter, "Num Enter", "KP_Enter"},
        {"NumEqual", Key::NumpadEqual, "Num =", "KP_Equal"},
        {"NumpadEqual", Key::NumpadEqual, "Num =", "KP_Equal"},
        {"VolumeUp", Key::AudioVolumeUp, "Volume Up", "XF86AudioRaiseVolume"},
        {"AudioVolumeUp", Key::AudioVolumeUp, "Volume Up", "XF86AudioRaiseVolume"},
        {"VolumeDown", Key::AudioVolumeDown, "Volume Down", "XF86AudioLowerVolume"},
        {"AudioVolumeDown", Key::AudioVolumeDown, "Volume Down", "XF86AudioLowerVolume"},
        {"VolumeMute", Key::AudioVolumeMute, "Volume Mute", "XF86AudioMute"},
        {"AudioVolumeMute", Key::AudioVolumeMute, "Volume Mute", "XF86AudioMute"},
    };
    cases.insert(cases.end(), named.begin(), named.end());
    return cases;
}

std::string ascii_case(std::string text, int (*convert)(int)) {
    for (auto& c : text) c = static_cast<char>(convert(static_cast<unsigned char>(c)));
    return text;
}

TEST(Accelerator, EveryKeyNameAndAliasInAnyCaseAloneAndAfterModifiers) {
    for (const auto& c : every_key_name()) {
        SCOPED_TRACE(c.name);
        for (const auto& name : {c.name, ascii_case(c.name, ::tolower), ascii_case(c.name, ::toupper)}) {
            const auto alone = parse_accelerator(name);
            ASSERT_TRUE(alone.has_value()) << alone.error();
            EXPECT_EQ(*alone, (Accelerator{{}, c.key}));
        }
        EXPECT_EQ(windows_display_text({{}, c.key}), c.display);
        EXPECT_EQ(gtk_accelerator_text({{}, c.key}), c.gtk);

        const auto combined = parse_accelerator("Ctrl + " + c.name);
        ASSERT_TRUE(combined.has_value()) << combined.error();
        EXPECT_EQ(*combined, (Accelerator{Modifier::Ctrl, c.key}));
        EXPECT_EQ(windows_display_text(*combined), "Ctrl+" + c.display);
        EXPECT_EQ(gtk_accelerator_text(*combined), "<Control>" + c.gtk);
    }
}

TEST(Accelerator, TableCoversEveryKeyAndCanonicalNamesReadBack) {
    std::set<Key> covered;
    for (const auto& c : every_key_name()) covered.insert(c.key);
    EXPECT_EQ(covered.size(), key_count);

    for (std::size_t i = 0; i < key_count; ++i) {
        const auto key = static_cast<Key>(i);
        const auto parsed = parse_accelerator(key_name(key));
        ASSERT_TRUE(parsed.has_value()) << key_name(key);
        EXPECT_EQ(parsed->key, key) << key_name(key);
    }
}

TEST(Accelerator, ModifierAliases) {
    const struct {
        const char* name;
        Modifier modifier;
    } cases[] = {
        {"Alt", Modifier::Alt},
        {"Option", Modifier::Alt},
        {"Ctrl", Modifier::Ctrl},
        {"Control", Modifier::Ctrl},
        {"CmdOrCtrl", Modifier::Ctrl},
        {"CmdOrControl", Modifier::Ctrl},
        {"CommandOrCtrl", Modifier::Ctrl},
        {"CommandOrControl", Modifier::Ctrl},
        {"Cmd", Modifier::Super},
        {"Command", Modifier::Super},
        {"Super", Modifier::Super},
        {"Shift", Modifier::Shift},
    };
    for (const auto& c : cases) {
        for (const auto& name : {std::string(c.name), ascii_case(c.name, ::tolower), ascii_case(c.name, ::toupper)}) {
            const auto parsed = parse_accelerator(name + "+K");
            ASSERT_TRUE(parsed.has_value()) << name << ": " << parsed.error();
            EXPECT_EQ(*parsed, (Accelerator{c.modifier, Key::K})) << name;
        }
    }
}

TEST(Accelerator, CombinedModifiersAndTheirOrderInOutput) {
    const struct {
        const char* text;
        Accelerator expected;
        const char* display;
        const char* gtk;
    } cases[] = {
        {"CmdOrCtrl+Shift+k", {Modifier::Ctrl | Modifier::Shift, Key::K}, "Ctrl+Shift+K", "<Control><Shift>k"},
        {"Alt+F4", {Modifier::Alt, Key::F4}, "Alt+F4", "<Alt>F4"},
        {"super+alt+shift+ctrl+PageDown",
         {Modifier::Ctrl | Modifier::Shift | Modifier::Alt | Modifier::Super, Key::PageDown},
         "Ctrl+Shift+Alt+Windows+PgDn",
         "<Control><Shift><Alt><Super>Page_Down"},
        // Naming a modifier twice, or through two aliases, sets it once.
        {"Ctrl+Control+CmdOrCtrl+`", {Modifier::Ctrl, Key::Backquote}, "Ctrl+`", "<Control>grave"},
        {"Cmd+num5", {Modifier::Super, Key::Numpad5}, "Windows+Num 5", "<Super>KP_5"},
        // White space of any kind around a piece of a multi-piece text is dropped.
        {"  Shift \t+\u00a0Space ", {Modifier::Shift, Key::Space}, "Shift+Space", "<Shift>space"},
        // Upper case in the Unicode sense: dotless i and long s upper-case to I and S.
        {"\u017fhift+key\u0131", {Modifier::Shift, Key::I}, "Shift+I", "<Shift>i"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = parse_accelerator(c.text);
        ASSERT_TRUE(parsed.has_value()) << parsed.error();
        EXPECT_EQ(*parsed, c.expected);
        EXPECT_EQ(windows_display_text(*parsed), c.display);
        EXPECT_EQ(gtk_accelerator_text(*parsed), c.gtk);
    }
}

TEST(Accelerator, FailureMessages) {
    const auto invalid = [](std::string_view text) {
        return "Invalid accelerator format: \"" + std::string(text) +
               "\", an accelerator should have the modifiers first and only one main key, for "
               "example: \"Shift + Alt + K\"";
    };
    const auto empty = [](std::string_view text) {
        return "Found empty token while parsing accelerator: " + std::string(text);
    };
    const auto unknown = [](std::string_view piece) {
        return "Couldn't identify \"" + std::string(piece) + "\" as a valid key for an accelerator";
    };
    const struct {
        const char* text;
        std::string message;
    } cases[] = {
        {"K+Shift", invalid("K+Shift")},
        {"Ctrl+K+L", invalid("Ctrl+K+L")},
        {"Ctrl+Shift", invalid("Ctrl+Shift")},
        // A piece after the key is refused before it is looked up.
        {"K+Foo", invalid("K+Foo")},
        {"Ctrl++K", empty("Ctrl++K")},
        {"+", empty("+")},
        {"Ctrl+ \t+K", empty("Ctrl+ \t+K")},
        // An empty piece is reported ahead of a piece after the key.
        {"Ctrl+K+", empty("Ctrl+K+")},
        {"Ctrl+Foo", unknown("Foo")},
        {"Ctrl +  fOo bar ", unknown("fOo bar")},
        {"Ctrl+F25", unknown("F25")},
        {"F0", unknown("F0")},
        {"F01", unknown("F01")},
        {"KeyAB", unknown("KeyAB")},
        {"Digit10", unknown("Digit10")},
        {"Num10", unknown("Num10")},
        {"NumpadA", unknown("NumpadA")},
        {"Plus", unknown("Plus")},
        {"\xef\xbc\xab", unknown("\xef\xbc\xab")},  // fullwidth K
        {"\xff", unknown("\xff")},
        // One piece is taken whole: no trimming, and a modifier alone is not a key.
        {" A", unknown(" A")},
        {"A ", unknown("A ")},
        {"Shift", unknown("Shift")},
        {"", unknown("")},
    };
    for (const auto& c : cases) {
        const auto parsed = parse_accelerator(c.text);
        ASSERT_FALSE(parsed.has_value()) << c.text;
        EXPECT_EQ(parsed.error(), c.message) << c.text;
    }
}

}  // namespace
}  // namespace vornex
