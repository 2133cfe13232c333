// The pieces under the URL parser's domain to ASCII: Punycode, NFC and the generated tables. What
// whole hosts come to (mapping, validity, Bidi, ContextJ) is checked against whatwg-url over the
// corpus in tests/url.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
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

// The RFC's own procedures (sections 6.2 and 6.3), word for word: one scan of the label per
// distinct code point, insertion into the middle of the output. The shell's faster ones must give
// exactly their output and their failures.
namespace rfc {
constexpr std::uint32_t base = 36, tmin = 1, tmax = 26, skew = 38, damp = 700, initial_bias = 72, initial_n = 0x80;
constexpr std::uint32_t maxint = 0x7FFFFFFF;

std::uint32_t adapt(std::uint32_t delta, std::uint32_t numpoints, bool firsttime) {
    delta = firsttime ? delta / damp : delta / 2;
    delta += delta / numpoints;
    std::uint32_t k = 0;
    for (; delta > ((base - tmin) * tmax) / 2; k += base) delta /= base - tmin;
    return k + (((base - tmin + 1) * delta) / (delta + skew));
}
std::uint32_t threshold(std::uint32_t k, std::uint32_t bias) {
    return k <= bias ? tmin : k >= bias + tmax ? tmax : k - bias;
}
char digit_char(std::uint32_t d) {
    return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26));
}

std::optional<std::string> encode(std::u32string_view input) {
    std::string output;
    for (char32_t c : input) {
        if (c < initial_n) output.push_back(static_cast<char>(c));
    }
    const auto b = static_cast<std::uint32_t>(output.size());
    std::uint32_t h = b, n = initial_n, delta = 0, bias = initial_bias;
    if (b > 0) output.push_back('-');
    while (h < input.size()) {
        std::uint32_t m = maxint;
        for (char32_t c : input) {
            if (c >= n && c < m) m = c;
        }
        if ((m - n) > (maxint - delta) / (h + 1)) return std::nullopt;
        delta += (m - n) * (h + 1);
        n = m;
        for (char32_t c : input) {
            if (c < n && ++delta > maxint) return std::nullopt;
            if (c != n) continue;
            std::uint32_t q = delta;
            for (std::uint32_t k = base;; k += base) {
                const std::uint32_t t = threshold(k, bias);
                if (q < t) break;
                output.push_back(digit_char(t + (q - t) % (base - t)));
                q = (q - t) / (base - t);
            }
            output.push_back(digit_char(q));
            bias = adapt(delta, h + 1, h == b);
            delta = 0;
            ++h;
        }
        ++delta;
        ++n;
    }
    return output;
}

std::optional<std::u32string> decode(std::string_view input) {
    std::u32string output;
    const std::size_t last = input.rfind('-');
    std::size_t in = 0;
    if (last != std::string_view::npos && last > 0) {
        for (std::size_t j = 0; j < last; ++j) {
            if (static_cast<unsigned char>(input[j]) >= initial_n) return std::nullopt;
            output.push_back(static_cast<unsigned char>(input[j]));
        }
        in = last + 1;
    }
    std::uint32_t n = initial_n, i = 0, bias = initial_bias;
    while (in < input.size()) {
        const std::uint32_t oldi = i;
        std::uint32_t w = 1;
        for (std::uint32_t k = base;; k += base) {
            if (in >= input.size()) return std::nullopt;
            const char c = input[in++];
            std::uint32_t digit;
            if (c >= '0' && c <= '9')
                digit = static_cast<std::uint32_t>(c - '0') + 26;
            else if (c >= 'a' && c <= 'z')
                digit = static_cast<std::uint32_t>(c - 'a');
            else if (c >= 'A' && c <= 'Z')
                digit = static_cast<std::uint32_t>(c - 'A');
            else
                return std::nullopt;
            if (digit > (maxint - i) / w) return std::nullopt;
            i += digit * w;
            const std::uint32_t t = threshold(k, bias);
            if (digit < t) break;
            if (w > maxint / (base - t)) return std::nullopt;
            w *= base - t;
        }
        const auto count = static_cast<std::uint32_t>(output.size() + 1);
        bias = adapt(i - oldi, count, oldi == 0);
        if (i / count > maxint - n) return std::nullopt;
        n += i / count;
        i %= count;
        if (n < initial_n || n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) return std::nullopt;
        output.insert(output.begin() + i, static_cast<char32_t>(n));
        ++i;
    }
    return output;
}
}  // namespace rfc

TEST(Punycode, GivesExactlyWhatTheRfcProceduresGive) {
    std::mt19937 random(20270103);
    // Alphabets that make labels of few and of many distinct code points, repeats, basic code
    // points between them, and code points far apart (large deltas, near the overflow checks).
    const std::vector<std::vector<char32_t>> alphabets = {
        {U'a', U'-', U'0', 0xE9, 0xFC},
        {0x4E00, 0x4E01, 0x4E8C, 0x9FA5, U'x'},
        {0x10FFFD, 0x80, U'q', 0x1F600},
    };
    const auto pick = [&](std::size_t bound) {
        return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random);
    };
    const std::string digits = "abcdefghijklmnopqrstuvwxyz0123456789-A9";
    for (int round = 0; round < 3000; ++round) {
        std::u32string label;
        const std::size_t length = pick(round % 10 == 0 ? 400 : 24);
        const auto& alphabet = alphabets[pick(alphabets.size())];
        for (std::size_t k = 0; k < length; ++k) {
            label.push_back(pick(4) == 0 ? static_cast<char32_t>(0xA0 + pick(0x2F00))
                                         : alphabet[pick(alphabet.size())]);
        }
        const auto encoded = punycode_encode(label);
        ASSERT_EQ(encoded, rfc::encode(label)) << code_points(label);
        if (encoded) {
            ASSERT_EQ(punycode_decode(*encoded), label) << *encoded;
        }
        // Arbitrary digit strings: most fail, some decode to something.
        std::string text;
        for (std::size_t k = pick(12); k > 0; --k) text.push_back(digits[pick(digits.size())]);
        ASSERT_EQ(punycode_decode(text), rfc::decode(text)) << text;
    }
}

// A label of tens of thousands of distinct code points encodes and decodes in a moment (the RFC's
// procedures take seconds on it).
TEST(Punycode, LongLabelsOfManyDistinctCodePointsRoundTrip) {
    std::u32string label;
    for (char32_t c = 0x4E00; c < 0x9FA5; ++c) label.push_back(c);
    for (char32_t c = 0x20000; c < 0x2A6D0; ++c) label.push_back(c);
    const auto encoded = punycode_encode(label);
    ASSERT_TRUE(encoded);
    EXPECT_EQ(punycode_decode(*encoded), label);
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
