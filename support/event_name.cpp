#include "support/event_name.hpp"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <optional>

#include "support/unicode_tables.inc"

namespace vornex {
namespace {

using unicode_tables::CodePointRange;

constexpr bool ranges_sorted_and_disjoint() {
    const auto& table = unicode_tables::letter_or_digit;
    for (std::size_t i = 0; i < std::size(table); ++i) {
        if (table[i].first > table[i].last) return false;
        if (i > 0 && table[i - 1].last + 1 >= table[i].first) return false;
    }
    return true;
}
static_assert(ranges_sorted_and_disjoint(), "the binary search needs sorted, merged ranges");

bool is_letter_or_digit(char32_t c) {
    const auto& table = unicode_tables::letter_or_digit;
    // The first range whose end is at or past `c` is the only one that can hold it.
    const auto* range = std::ranges::lower_bound(table, c, {}, &CodePointRange::last);
    return range != std::end(table) && range->first <= c;
}

// Decodes one character strictly (RFC 3629): no overlong forms, no surrogates, nothing past
// U+10FFFF, no truncated sequence. Advances `at` past it.
std::optional<char32_t> decode(std::string_view text, std::size_t& at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned lead = byte(at);
    if (lead < 0x80) {
        ++at;
        return lead;
    }
    // Lead bytes 0xC0, 0xC1 and 0xE0/0xF0 with small payloads only start overlong forms; the
    // `smallest` check below turns those away along with the rest.
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || lead > 0xF4) return std::nullopt;
    constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    char32_t c = lead & (0x7FU >> length);
    if (text.size() - at < length) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned next = byte(at + i);
        if ((next & 0xC0U) != 0x80) return std::nullopt;
        c = (c << 6) | (next & 0x3FU);
    }
    if (c < smallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    at += length;
    return c;
}

}  // namespace

bool is_valid_event_name(std::string_view utf8) {
    for (std::size_t at = 0; at < utf8.size();) {
        const auto c = decode(utf8, at);
        if (!c) return false;
        if (*c == U'-' || *c == U'/' || *c == U':' || *c == U'_') continue;
        if (!is_letter_or_digit(*c)) return false;
    }
    return true;
}

}  // namespace vornex
