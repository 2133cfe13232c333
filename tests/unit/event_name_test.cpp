#include "support/event_name.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/unicode_tables.inc"

namespace vornex {
namespace {

std::string utf8(char32_t c) {
    std::string out;
    const auto add = [&](unsigned bits) { out += static_cast<char>(bits); };
    if (c < 0x80) {
        add(c);
    } else if (c < 0x800) {
        add(0xC0 | (c >> 6));
        add(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        add(0xE0 | (c >> 12));
        add(0x80 | ((c >> 6) & 0x3F));
        add(0x80 | (c & 0x3F));
    } else {
        add(0xF0 | (c >> 18));
        add(0x80 | ((c >> 12) & 0x3F));
        add(0x80 | ((c >> 6) & 0x3F));
        add(0x80 | (c & 0x3F));
    }
    return out;
}

TEST(EventName, LettersDigitsAndSeparators) {
    const struct {
        const char* name;
        bool valid;
    } cases[] = {
        {"", true},
        {"a-b/c:d_e", true},
        {"vornex://resize", true},
        {"caf\u00e9/\u00fcber", true},
        {"\u0663", true},        // ARABIC-INDIC DIGIT THREE, Nd
        {"\u216b", true},        // ROMAN NUMERAL TWELVE, Nl
        {"\u00bd", true},        // VULGAR FRACTION ONE HALF, No
        {"\u65e5\u672c", true},  // CJK ideographs, from a First/Last block of the data
        {"\U0001D400", true},    // MATHEMATICAL BOLD CAPITAL A, four bytes
        {"\u0345", true},        // COMBINING GREEK YPOGEGRAMMENI: Alphabetic, yet a mark
        {"a b", false},
        {"a.b", false},
        {"a\tb", false},
        {"tab\u00a0", false},
        {"\U0001F600", false},  // emoji
        {"a\u0301", false},     // combining acute accent: a mark but not Alphabetic
        {"a\\b", false},
        {"a+b", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_valid_event_name(c.name), c.valid) << c.name;
    }
    // The length is the view's, whatever lies on either side of it.
    EXPECT_FALSE(is_valid_event_name(std::string_view("a\0b", 3)));
    EXPECT_FALSE(is_valid_event_name(std::string_view("\xC3\xA9", 1)));
}

TEST(EventName, RejectsMalformedUtf8) {
    const char* cases[] = {
        "\x80",                  // continuation byte without a lead
        "a\xC3",                 // truncated two-byte form
        "\xE6\x97",              // truncated three-byte form
        "\xF0\x9D\x90",          // truncated four-byte form
        "\xC3\x28",              // lead byte followed by a non-continuation
        "\xC1\x81",              // overlong 'A'
        "\xE0\x81\x81",          // overlong 'A'
        "\xF0\x80\x81\x81",      // overlong 'A'
        "\xE0\x9F\xBF",          // overlong U+07FF
        "\xF0\x8F\xBF\xBF",      // overlong U+FFFF
        "\xED\xA0\x80",          // surrogate U+D800
        "\xED\xBF\xBF",          // surrogate U+DFFF
        "\xF4\x90\x80\x80",      // U+110000
        "\xF5\x80\x80\x80",      // lead byte past U+10FFFF
        "\xF8\x88\x80\x80\x80",  // five-byte form
        "\xFF",
    };
    for (const auto* c : cases) {
        EXPECT_FALSE(is_valid_event_name(c)) << testing::PrintToString(std::string(c));
    }
    // The shortest forms next to the rejected ones still decode.
    EXPECT_TRUE(is_valid_event_name("\xC2\xAA"));          // U+00AA, smallest two-byte letter
    EXPECT_TRUE(is_valid_event_name("\xE0\xA4\x85"));      // U+0905 DEVANAGARI LETTER A
    EXPECT_TRUE(is_valid_event_name("\xF0\x90\x8C\xB0"));  // U+10330 GOTHIC LETTER AHSA
}

// Every range edge of the table, and the code point just outside it, decide as the table says:
// catches off-by-one faults in the search and the decoder at every boundary.
TEST(EventName, AgreesWithTheTableAtEveryRangeEdge) {
    const auto expect = [](char32_t c, bool valid) {
        EXPECT_EQ(is_valid_event_name(utf8(c)), valid) << "U+" << std::hex << static_cast<std::uint32_t>(c);
    };
    // Outside neighbours that are separators, surrogates or past U+10FFFF say nothing.
    const auto plain_outsider = [](char32_t c) {
        return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF) && c != '-' && c != '/' && c != ':' && c != '_';
    };
    for (const auto& range : unicode_tables::letter_or_digit) {
        expect(range.first, true);
        expect(range.last, true);
        if (range.first > 0 && plain_outsider(range.first - 1)) expect(range.first - 1, false);
        if (plain_outsider(range.last + 1)) expect(range.last + 1, false);
    }
}

}  // namespace
}  // namespace vornex
