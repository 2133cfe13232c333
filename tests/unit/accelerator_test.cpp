/*
 * Parses accelerator texts such as `Ctrl+Shift+K` into a set of modifiers and one key, and checks
 * the Windows menu text and the GTK text made from the result. Helpers list every key and all
 * sixteen modifier sets, and the sweeps run over those lists, so they depend on the Key values
 * being numbered from zero without gaps. Tables then fix what a sweep cannot derive: aliases,
 * renamed keys, the order of modifiers in the output and the exact failure messages. Each parse
 * result is checked for a value before it is dereferenced.
 */
#include "support/accelerator.hpp"
#include "tests/support/expected_matchers.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vornex {
namespace {

// Works only inside a run of consecutive enumerators, as the tests assume for the letters, the
// digits and F1 to F24. For example, `nth(Key::F1, 3)` is F4.
Key nth(Key first, int n) {
    return static_cast<Key>(static_cast<int>(first) + n);
}

// Casts each number below key_count to a Key, so a key added within that count joins the sweeps by
// itself, while a gap in the numbering would produce a value that names no key.
std::vector<Key> every_key() {
    std::vector<Key> keys;
    for (std::size_t i = 0; i < key_count; ++i) keys.push_back(static_cast<Key>(i));
    return keys;
}

// The cast to unsigned char is required, because passing a negative char to tolower or toupper is
// undefined behaviour.
std::string ascii_case(std::string text, int (*convert)(int)) {
    for (auto& c : text) c = static_cast<char>(convert(static_cast<unsigned char>(c)));
    return text;
}

// Every set of modifiers, in the words a menu author writes them.
std::vector<std::pair<Modifiers, std::string>> every_modifier_set() {
    // The position in this table is the bit number in the loop below: Alt is bit 0, Ctrl bit 1,
    // Shift bit 2 and Super bit 3.
    const std::pair<Modifier, std::string_view> words[] = {
        {Modifier::Alt, "Alt"}, {Modifier::Ctrl, "Ctrl"}, {Modifier::Shift, "Shift"}, {Modifier::Super, "Super"}};
    std::vector<std::pair<Modifiers, std::string>> sets;
    // Each number from 0 to 15 stands for one subset. For 6, bits 1 and 2 are set, which gives
    // Ctrl and Shift with the text `Ctrl + Shift + `. The trailing plus lets a caller append a key
    // name directly, and 0 gives no modifiers and no text.
    for (unsigned bits = 0; bits < 16; ++bits) {
        Modifiers mods;
        std::string text;
        for (unsigned i = 0; i < 4; ++i) {
            if ((bits & (1U << i)) == 0) continue;
            mods |= words[i].first;
            text += std::string(words[i].second) + " + ";
        }
        sets.emplace_back(mods, text);
    }
    return sets;
}

TEST(Accelerator, EveryKeyNameReadsBackInAnyCaseAloneAndAfterEveryModifierSet) {
    for (const Key key : every_key()) {
        const std::string name(key_name(key));
        SCOPED_TRACE(name);
        for (const auto& spelled : {name, ascii_case(name, ::tolower), ascii_case(name, ::toupper)}) {
            const auto alone = parse_accelerator(spelled);
            // The streamed `error()` is evaluated only when the assertion fails, which is exactly
            // when the result holds an error.
            ASSERT_TRUE(alone.has_value()) << alone.error();
            EXPECT_EQ(*alone, (Accelerator{{}, key}));
        }
        for (const auto& [mods, prefix] : every_modifier_set()) {
            // The prefixes have spaces around each plus, so this pass also relies on the parser
            // trimming the pieces of a longer text.
            const auto combined = parse_accelerator(prefix + name);
            ASSERT_TRUE(combined.has_value()) << prefix << combined.error();
            EXPECT_EQ(*combined, (Accelerator{mods, key})) << prefix;
        }
    }
}

TEST(Accelerator, AliasesNameTheSameKeyAsTheCanonicalName) {
    std::vector<std::pair<std::string, std::string>> aliases;
    // The regular families are generated: KeyA stands for A, Digit7 for 7 and Numpad7 for Num7.
    // Irregular names are listed in the table below, with the alias first and the canonical name
    // second.
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        aliases.emplace_back(std::string("Key") + letter, std::string(1, letter));
    for (char digit = '0'; digit <= '9'; ++digit) {
        aliases.emplace_back(std::string("Digit") + digit, std::string(1, digit));
        aliases.emplace_back(std::string("Numpad") + digit, std::string("Num") + digit);
    }
    const std::pair<std::string, std::string> words[] = {
        {"Backquote", "`"},
        {"Backslash", "\\"},
        {"BracketLeft", "["},
        {"BracketRight", "]"},
        {"Comma", ","},
        {"Equal", "="},
        {"Minus", "-"},
        {"Period", "."},
        {"Quote", "'"},
        {"Semicolon", ";"},
        {"Slash", "/"},
        {"ArrowUp", "Up"},
        {"ArrowDown", "Down"},
        {"ArrowLeft", "Left"},
        {"ArrowRight", "Right"},
        {"Escape", "Esc"},
        {"NumPlus", "NumAdd"},
        {"NumpadAdd", "NumAdd"},
        {"NumpadPlus", "NumAdd"},
        {"NumpadDecimal", "NumDecimal"},
        {"NumpadDivide", "NumDivide"},
        {"NumpadMultiply", "NumMultiply"},
        {"NumpadSubtract", "NumSubtract"},
        {"NumpadEnter", "NumEnter"},
        {"NumpadEqual", "NumEqual"},
        {"AudioVolumeUp", "VolumeUp"},
        {"AudioVolumeDown", "VolumeDown"},
        {"AudioVolumeMute", "VolumeMute"},
    };
    aliases.insert(aliases.end(), std::begin(words), std::end(words));
    for (const auto& [alias, canonical] : aliases) {
        // Both spellings are parsed behind the same modifier, so any difference between the two
        // results comes from the key name.
        const auto by_alias = parse_accelerator("Shift+" + alias);
        const auto by_name = parse_accelerator("Shift+" + canonical);
        ASSERT_TRUE(by_alias.has_value()) << alias << ": " << by_alias.error();
        ASSERT_TRUE(by_name.has_value()) << canonical << ": " << by_name.error();
        EXPECT_EQ(*by_alias, *by_name) << alias;
        // Equal results alone would not show which spelling is canonical. This also requires
        // key_name to return the second column, so `ArrowUp` must come back as `Up`.
        EXPECT_EQ(key_name(by_alias->key), canonical) << alias;
    }
}

TEST(Accelerator, MenuTextsTellEveryKeyApart) {
    // Each set collects the texts seen so far. Inserting a text that is already there returns
    // false in `second`, which is how two keys with the same text are caught.
    std::set<std::string> display_texts;
    std::set<std::string> gtk_texts;
    for (const Key key : every_key()) {
        const std::string display = windows_display_text({{}, key});
        const std::string gtk = gtk_accelerator_text({{}, key});
        EXPECT_FALSE(display.empty()) << key_name(key);
        EXPECT_FALSE(gtk.empty()) << key_name(key);
        EXPECT_TRUE(display_texts.insert(display).second) << display << " shown for two keys";
        EXPECT_TRUE(gtk_texts.insert(gtk).second) << gtk << " bound for two keys";
        // GTK's parser would read a '<' as the start of a modifier and a space as the end.
        EXPECT_EQ(gtk.find_first_of("<> +"), std::string::npos) << gtk;
    }
    // Letters, digits and F-keys stand for themselves in a Windows menu.
    for (int i = 0; i < 26; ++i) EXPECT_EQ(windows_display_text({{}, nth(Key::A, i)}), key_name(nth(Key::A, i)));
    // The loops rely on the digits and the F-keys being numbered consecutively, like the letters
    // above.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(windows_display_text({{}, nth(Key::Digit0, i)}), key_name(nth(Key::Digit0, i)));
    }
    for (int i = 0; i < 24; ++i) EXPECT_EQ(windows_display_text({{}, nth(Key::F1, i)}), key_name(nth(Key::F1, i)));
}

// Keys whose menu texts differ from their names: a sample of each kind of rewriting.
TEST(Accelerator, MenuTextsOfRenamedKeys) {
    // The two outputs rename keys independently. Enter keeps its name on Windows but is Return for
    // GTK, while Delete is shortened to Del on Windows and keeps its name for GTK. A letter stays
    // upper case in the Windows text and becomes lower case for GTK.
    const struct {
        Key key;
        const char* display;
        const char* gtk;
    } cases[] = {
        {Key::K, "K", "k"},
        {Key::Backquote, "`", "grave"},
        {Key::Quote, "'", "apostrophe"},
        {Key::Enter, "Enter", "Return"},
        {Key::Delete, "Del", "Delete"},
        {Key::PageDown, "PgDn", "Page_Down"},
        {Key::Backspace, "Backspace", "BackSpace"},
        {Key::CapsLock, "Caps Lock", "Caps_Lock"},
        {Key::PrintScreen, "PrtSc", "Print"},
        {Key::Numpad7, "Num 7", "KP_7"},
        {Key::NumpadMultiply, "Num *", "KP_Multiply"},
        {Key::AudioVolumeDown, "Volume Down", "XF86AudioLowerVolume"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(windows_display_text({{}, c.key}), c.display) << key_name(c.key);
        EXPECT_EQ(gtk_accelerator_text({{}, c.key}), c.gtk) << key_name(c.key);
    }
}

TEST(Accelerator, ModifierAliases) {
    // Names that offer a choice, such as CmdOrCtrl, mean Ctrl here with no platform condition,
    // while Cmd and Command alone mean Super. Changing either group would alter which keys
    // existing menu texts bind.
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
            // Only the modifier's spelling varies; the key stays an upper-case K, so a failure
            // points at the modifier lookup.
            const auto parsed = parse_accelerator(name + "+K");
            ASSERT_TRUE(parsed.has_value()) << name << ": " << parsed.error();
            EXPECT_EQ(*parsed, (Accelerator{c.modifier, Key::K})) << name;
        }
    }
}

TEST(Accelerator, CombinedModifiersAndTheirOrderInOutput) {
    // Output order is fixed as Ctrl, Shift, Alt, Super, whatever order the text used:
    // `super+alt+shift+ctrl+PageDown` is shown as `Ctrl+Shift+Alt+Windows+PgDn`. Both outputs are
    // made from the parsed value, so repeated modifiers and the author's spacing cannot reappear
    // in them.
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
    // This message and the next one quote the whole text as it was given, while the unknown-key
    // message names only the piece that failed.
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
    // The rows also fix which failure wins when several apply. `Ctrl+K+` has an empty last piece
    // after its key and is reported as an empty token, and `K+Foo` is a format error although Foo
    // is unknown. In `Ctrl +  fOo bar ` the outer spaces are dropped, but the inner space and the
    // letter case survive in the message. F0, F01 and F25 fail because key names are matched
    // whole, not as F plus a number.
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
        EXPECT_THAT(parsed, IsErrorWith(c.message)) << c.text;
    }
}

}  // namespace
}  // namespace vornex
