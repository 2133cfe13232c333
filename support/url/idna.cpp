// Domain to ASCII. ASCII labels are handled here exactly; labels with other code points go
// through libidn2's UTS 46 (non-transitional) processing. libidn2 adds IDNA2008's stricter
// rules on top of UTS 46, which the URL Standard does not want: it refuses symbols and emoji
// (U+2603, U+1F4A9) and labels that start or end with "-" or have "--" in positions 3-4. Those
// refusals are undone below by having libidn2 process the label with a stand-in in place of
// each such code point and putting the originals back into the result.
#include "support/url/detail.hpp"

#include <idn2.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "support/unicode_tables.inc"

namespace vornex::url::detail {
namespace {

constexpr std::uint32_t base = 36;
constexpr std::uint32_t tmin = 1;
constexpr std::uint32_t tmax = 26;
constexpr std::uint32_t skew = 38;
constexpr std::uint32_t damp = 700;
constexpr std::uint32_t initial_bias = 72;
constexpr std::uint32_t initial_n = 0x80;
constexpr std::uint32_t max_int = 0x7FFFFFFF;

std::uint32_t adapt(std::uint32_t delta, std::uint32_t num_points, bool first_time) {
    delta = first_time ? delta / damp : delta / 2;
    delta += delta / num_points;
    std::uint32_t k = 0;
    while (delta > ((base - tmin) * tmax) / 2) {
        delta /= base - tmin;
        k += base;
    }
    return k + (((base - tmin + 1) * delta) / (delta + skew));
}

std::uint32_t threshold(std::uint32_t k, std::uint32_t bias) {
    if (k <= bias) return tmin;
    if (k >= bias + tmax) return tmax;
    return k - bias;
}

char encode_digit(std::uint32_t d) {
    return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26));
}

std::optional<std::uint32_t> decode_digit(char c) {
    if (c >= '0' && c <= '9') return static_cast<std::uint32_t>(c - '0') + 26;
    if (c >= 'a' && c <= 'z') return static_cast<std::uint32_t>(c - 'a');
    if (c >= 'A' && c <= 'Z') return static_cast<std::uint32_t>(c - 'A');
    return std::nullopt;
}

bool is_ascii(std::u32string_view text) {
    for (char32_t c : text) {
        if (c >= 0x80) return false;
    }
    return true;
}

bool is_forbidden_domain_code_point(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7F) return true;  // C0 controls and space
    switch (c) {
        case '#':
        case '%':
        case '/':
        case ':':
        case '<':
        case '>':
        case '?':
        case '@':
        case '[':
        case '\\':
        case ']':
        case '^':
        case '|':
            return true;
        default:
            return false;
    }
}

struct Idn2Free {
    void operator()(char* p) const { idn2_free(p); }
};

// libidn2 on one label, non-transitional. An ASCII label that libidn2 produced by mapping is
// returned as it is.
std::optional<std::string> idn2_label(std::u32string_view label, int* error = nullptr) {
    char* raw = nullptr;
    const int rc = idn2_to_ascii_8z(encode_utf8(label).c_str(), &raw, IDN2_NONTRANSITIONAL | IDN2_NO_ALABEL_ROUNDTRIP);
    std::unique_ptr<char, Idn2Free> out(raw);
    if (error) *error = rc;
    if (rc != IDN2_OK) return std::nullopt;
    return std::string(out.get());
}

// The blocks of symbols and emoji, to which UTS 46 gives "valid" status where IDNA2008, and so
// libidn2, disallows them. The enclosed alphanumerics (U+2460-U+24FF) are left out: those that
// libidn2 refuses ("⒈") are disallowed by UTS 46 as well. Unassigned code points are disallowed
// by both; the generated table holds the assigned ones of those blocks.
bool is_valid_symbol(char32_t c) {
    const auto& table = unicode_tables::assigned_symbol;
    const auto* range = std::ranges::lower_bound(table, c, {}, &unicode_tables::CodePointRange::last);
    return range != std::end(table) && range->first <= c;
}

std::optional<std::string> unicode_label_to_ascii(std::u32string_view label) {
    // libidn2 takes a NUL-terminated string; a NUL is a forbidden domain code point anyway.
    if (label.find(U'\0') != std::u32string_view::npos) return std::nullopt;
    int error = 0;
    if (auto ascii = idn2_label(label, &error)) return ascii;
    if (error != IDN2_DISALLOWED && error != IDN2_HYPHEN_STARTEND && error != IDN2_2HYPHEN) return std::nullopt;

    // A CJK ideograph is valid, unmapped, and never composes with a neighbour under NFC, so it
    // keeps its place through libidn2's processing. Any one the label does not hold will do.
    constexpr char32_t first_ideograph = 0x4E00;
    std::vector<bool> taken(label.size() + 1);
    for (char32_t c : label) {
        if (c >= first_ideograph && c - first_ideograph < taken.size()) taken[c - first_ideograph] = true;
    }
    char32_t stand_in = first_ideograph;
    while (taken[stand_in - first_ideograph]) ++stand_in;
    std::u32string substituted;
    std::u32string originals;
    for (char32_t c : label) {
        if (c == U'-' || (is_valid_symbol(c) && !idn2_label(std::u32string_view(&c, 1)))) {
            substituted.push_back(stand_in);
            originals.push_back(c);
        } else {
            substituted.push_back(c);
        }
    }
    if (originals.empty()) return std::nullopt;
    const auto processed = idn2_label(substituted);
    if (!processed || processed->find('.') != std::string::npos || !processed->starts_with("xn--")) {
        return std::nullopt;
    }
    auto unicode = punycode_decode(std::string_view(*processed).substr(4));
    if (!unicode) return std::nullopt;
    std::size_t next = 0;
    for (char32_t& c : *unicode) {
        if (c != stand_in) continue;
        if (next == originals.size()) return std::nullopt;
        c = originals[next++];
    }
    if (next != originals.size()) return std::nullopt;
    if (is_ascii(*unicode)) return encode_utf8(*unicode);
    auto encoded = punycode_encode(*unicode);
    // The limit libidn2 holds every other label to; without it this label would not read back.
    if (!encoded || encoded->size() + 4 > 63) return std::nullopt;
    return "xn--" + *encoded;
}

// An A-label must decode, and what it decodes to must come back unchanged from processing:
// "xn--" followed by the Punycode of an upper-case or disallowed code point is refused.
bool is_valid_a_label(std::string_view label) {
    // Code points encoded after the last "-" decode to a non-ASCII label, which only comes back
    // unchanged if libidn2 can encode it, and libidn2 stops at 63 characters. Refusing longer
    // ones here also spares a multi-megabyte label the quadratic cost of decoding.
    const std::size_t delimiter = label.rfind('-');
    const bool encodes_code_points = delimiter <= 4 || delimiter + 1 < label.size();
    if (encodes_code_points && label.size() > 63) return false;
    const auto decoded = punycode_decode(label.substr(4));
    if (!decoded || decoded->empty()) return false;
    if (is_ascii(*decoded)) return true;
    const auto again = unicode_label_to_ascii(*decoded);
    return again && *again == label;
}

}  // namespace

std::optional<std::string> punycode_encode(std::u32string_view input) {
    std::string output;
    for (char32_t c : input) {
        if (c < 0x80) output.push_back(static_cast<char>(c));
    }
    const auto b = static_cast<std::uint32_t>(output.size());
    std::uint32_t h = b;
    if (b > 0) output.push_back('-');
    std::uint32_t n = initial_n;
    std::uint32_t delta = 0;
    std::uint32_t bias = initial_bias;
    while (h < input.size()) {
        std::uint32_t m = max_int;
        for (char32_t c : input) {
            if (c >= n && c < m) m = c;
        }
        if ((m - n) > (max_int - delta) / (h + 1)) return std::nullopt;
        delta += (m - n) * (h + 1);
        n = m;
        for (char32_t c : input) {
            if (c < n && ++delta > max_int) return std::nullopt;
            if (c != n) continue;
            std::uint32_t q = delta;
            for (std::uint32_t k = base;; k += base) {
                const std::uint32_t t = threshold(k, bias);
                if (q < t) break;
                output.push_back(encode_digit(t + (q - t) % (base - t)));
                q = (q - t) / (base - t);
            }
            output.push_back(encode_digit(q));
            bias = adapt(delta, h + 1, h == b);
            delta = 0;
            ++h;
        }
        ++delta;
        ++n;
    }
    return output;
}

std::optional<std::u32string> punycode_decode(std::string_view input) {
    std::u32string output;
    const std::size_t delimiter = input.rfind('-');
    std::size_t in = 0;
    if (delimiter != std::string_view::npos && delimiter > 0) {
        for (std::size_t j = 0; j < delimiter; ++j) {
            const auto c = static_cast<unsigned char>(input[j]);
            if (c >= 0x80) return std::nullopt;
            output.push_back(c);
        }
        in = delimiter + 1;
    }
    std::uint32_t n = initial_n;
    std::uint32_t i = 0;
    std::uint32_t bias = initial_bias;
    while (in < input.size()) {
        const std::uint32_t old_i = i;
        std::uint32_t w = 1;
        for (std::uint32_t k = base;; k += base) {
            if (in >= input.size()) return std::nullopt;
            const auto digit = decode_digit(input[in++]);
            if (!digit) return std::nullopt;
            if (*digit > (max_int - i) / w) return std::nullopt;
            i += *digit * w;
            const std::uint32_t t = threshold(k, bias);
            if (*digit < t) break;
            if (w > max_int / (base - t)) return std::nullopt;
            w *= base - t;
        }
        const auto count = static_cast<std::uint32_t>(output.size() + 1);
        bias = adapt(i - old_i, count, old_i == 0);
        if (i / count > max_int - n) return std::nullopt;
        n += i / count;
        i %= count;
        if (n < 0x80 || n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) return std::nullopt;
        output.insert(output.begin() + i, static_cast<char32_t>(n));
        ++i;
    }
    return output;
}

std::optional<std::string> domain_to_ascii(std::u32string_view domain) {
    std::u32string text(domain);
    for (char32_t& c : text) {
        // The full stops UTS 46 maps to U+002E; splitting on them up front lets each label be
        // handled on its own.
        if (c == 0x3002 || c == 0xFF0E || c == 0xFF61) c = U'.';
    }
    std::string result;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = text.find(U'.', start);
        const std::u32string_view label =
            std::u32string_view(text).substr(start, dot == std::u32string::npos ? std::u32string::npos : dot - start);
        if (is_ascii(label)) {
            for (char32_t c : label) result.push_back(static_cast<char>(ascii_lower(c)));
        } else {
            const auto ascii = unicode_label_to_ascii(label);
            if (!ascii) return std::nullopt;
            result += *ascii;
        }
        if (dot == std::u32string::npos) break;
        result.push_back('.');
        start = dot + 1;
    }
    if (result.empty()) return std::nullopt;
    // A-labels are checked after mapping, so that "ｘｎ－－ａ" gets no further than "xn--a".
    for (std::size_t label_start = 0; label_start <= result.size();) {
        const std::size_t dot = std::min(result.find('.', label_start), result.size());
        const std::string_view label = std::string_view(result).substr(label_start, dot - label_start);
        if (label.starts_with("xn--") && !is_valid_a_label(label)) return std::nullopt;
        label_start = dot + 1;
    }
    for (char c : result) {
        if (is_forbidden_domain_code_point(c)) return std::nullopt;
    }
    return result;
}

}  // namespace vornex::url::detail
