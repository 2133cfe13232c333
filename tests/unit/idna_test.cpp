// The pieces under the URL parser's domain to ASCII: Punycode, NFC and the generated tables. What
// whole hosts come to (mapping, validity, Bidi, ContextJ) is checked against whatwg-url over the
// corpus in tests/url.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/url/detail.hpp"
#include "support/url/idna_data.hpp"

namespace vornex::url::detail {
namespace {

std::string code_points(std::u32string_view text) {
    std::ostringstream out;
    for (char32_t c : text) out << " U+" << std::hex << std::uppercase << static_cast<std::uint32_t>(c);
    return out.str();
}

// RFC 3492 section 7.1: its sample strings, encoded and decoded.
TEST(Punycode, EncodesAndDecodesTheRfcSamples) {
    struct Case {
        std::u32string unicode;
        std::string punycode;
    };
    const std::vector<Case> cases = {
        {U"\u0644\u064A\u0647\u0645\u0627\u0628\u062A\u0643\u0644\u0645\u0648\u0634\u0639\u0631\u0628\u064A\u061F",
         "egbpdaj6bu4bxfgehfvwxn"},                                                               // (A) Arabic
        {U"\u4ED6\u4EEC\u4E3A\u4EC0\u4E48\u4E0D\u8BF4\u4E2D\u6587", "ihqwcrb4cv8a8dqg056pqjye"},  // (B) Chinese
        {U"3\u5E74B\u7D44\u91D1\u516B\u5148\u751F",
         "3B-ww4c5e180e575a65lsy2b"},      // (L) basic code points keep their case
        {U"-> $1.00 <-", "-> $1.00 <--"},  // (S) basic only: a delimiter still follows
        {U"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(punycode_encode(c.unicode), c.punycode) << c.punycode;
        EXPECT_EQ(punycode_decode(c.punycode), c.unicode) << c.punycode;
    }
}

TEST(Punycode, RefusesWhatDoesNotDecodeAndWhatWouldOverflow) {
    for (const char* input : {
             "zzzzzzzzzzzz",  // the last integer runs past the end
             "a-b!",          // not a digit
             "-abc",          // a leading delimiter delimits nothing and is no digit
             "\xC3\xBC-abc",  // a non-basic code point before the delimiter
             "99999999",      // the integer passes 2^31 - 1
             "99999a",        // decodes past U+10FFFF
         }) {
        EXPECT_EQ(punycode_decode(input), std::nullopt) << input;
    }
    EXPECT_EQ(punycode_decode("ab-"), U"ab");    // a trailing delimiter ends the basic code points
    EXPECT_EQ(punycode_decode("a"), U"\u0080");  // the smallest code point it can insert

    // The first delta is (code point - 0x80) times (basic code points + 1).
    std::u32string wide(2000, U'a');
    wide.push_back(0x10FFFD);
    EXPECT_EQ(punycode_encode(wide), std::nullopt);
    wide.erase(0, 100);
    EXPECT_TRUE(punycode_encode(wide));
}

TEST(Nfc, DecomposesReordersAndComposes) {
    struct Case {
        std::u32string input;
        std::u32string nfc;
    };
    const std::vector<Case> cases = {
        {U"abc", U"abc"},
        {U"e\u0301", U"\u00E9"},
        {U"a\u0323\u0307", U"\u1EA1\u0307"},  // the marks' order by class decides which composes
        {U"a\u0307\u0323", U"\u1EA1\u0307"},
        {U"a\u0301\u0301", U"\u00E1\u0301"},  // the second acute is blocked by the first
        {U"\u212B", U"\u00C5"},               // a singleton decomposition never composes back
        {U"\u0958", U"\u0915\u093C"},         // excluded from composition
        {U"\u0344", U"\u0308\u0301"},         // a non-starter decomposition
        {U"\u0301e", U"\u0301e"},             // a mark with no starter before it stays
        {U"\u0B47\u0B3E", U"\u0B4B"},         // two starters that compose
        {U"\u1100\u1161\u11A8", U"\uAC01"},   // Hangul L V T
        {U"\uAC00\u11A8", U"\uAC01"},         // Hangul LV T
        {U"\uAC01\u11A8", U"\uAC01\u11A8"},   // an LVT syllable takes no second T
        {U"\u1E9B\u0323", U"\u1E9B\u0323"},
        {U"\u00C5\u0301.\u0041\u030A", U"\u01FA.\u00C5"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(to_nfc(c.input), c.nfc) << code_points(c.input);
    }
}

// Binary search needs each table sorted, and the range tables must start at U+0000; an entry's
// mapping or decomposition must lie inside its text.
TEST(IdnaTables, AreSortedAndPointInsideTheirTexts) {
    const auto starts_at_zero_and_rises = [](const auto& table) {
        if (std::begin(table)->first != 0) return false;
        return std::adjacent_find(std::begin(table), std::end(table),
                                  [](const auto& a, const auto& b) { return a.first >= b.first; }) == std::end(table);
    };
    EXPECT_TRUE(starts_at_zero_and_rises(idna_tables::mapping));
    EXPECT_TRUE(starts_at_zero_and_rises(idna_tables::properties));
    for (const auto& entry : idna_tables::mapping) {
        EXPECT_LE(entry.offset + entry.length, std::size(idna_tables::mapping_text)) << code_points({&entry.first, 1});
        if (entry.status != idna_tables::Status::Mapped) {
            EXPECT_EQ(entry.length, 0) << code_points({&entry.first, 1});
        }
    }
    const auto& decompositions = idna_tables::decompositions;
    EXPECT_TRUE(std::is_sorted(std::begin(decompositions), std::end(decompositions),
                               [](const auto& a, const auto& b) { return a.code_point < b.code_point; }));
    for (const auto& entry : decompositions) {
        EXPECT_LE(entry.offset + entry.length, std::size(idna_tables::decomposition_text))
            << code_points({&entry.code_point, 1});
    }
    const auto& compositions = idna_tables::compositions;
    EXPECT_TRUE(std::is_sorted(std::begin(compositions), std::end(compositions), [](const auto& a, const auto& b) {
        return std::pair{a.first, a.second} < std::pair{b.first, b.second};
    }));
    // Spot checks that the lookups read the right columns.
    EXPECT_EQ(idna_mapping(U'A').status, idna_tables::Status::Mapped);
    EXPECT_EQ(idna_mapping(0x00DF).status, idna_tables::Status::Deviation);
    EXPECT_EQ(idna_mapping(0x10FFFF).status, idna_tables::Status::Disallowed);
    EXPECT_EQ(character_properties(0x094D).combining_class, 9);  // DEVANAGARI SIGN VIRAMA
    EXPECT_EQ(character_properties(0x0628).joining, idna_tables::Joining::D);
    EXPECT_EQ(character_properties(0x05D0).bidi, idna_tables::Bidi::R);
    EXPECT_TRUE(character_properties(0x0301).mark);
}

}  // namespace
}  // namespace vornex::url::detail
