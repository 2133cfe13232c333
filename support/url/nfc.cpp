// Unicode Normalization Form C (UAX #15), as UTS 46 processing needs it: canonical decomposition,
// canonical ordering, then canonical composition (the Unicode Standard, section 3.11).
#include <algorithm>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "support/url/detail.hpp"
#include "support/url/idna_data.hpp"

namespace vornex::url::detail {
namespace {

// Hangul syllables decompose and compose by arithmetic (the Unicode Standard, section 3.12).
constexpr char32_t hangul_s_base = 0xAC00;
constexpr char32_t hangul_l_base = 0x1100;
constexpr char32_t hangul_v_base = 0x1161;
constexpr char32_t hangul_t_base = 0x11A7;
constexpr char32_t hangul_l_count = 19;
constexpr char32_t hangul_v_count = 21;
constexpr char32_t hangul_t_count = 28;
constexpr char32_t hangul_n_count = hangul_v_count * hangul_t_count;
constexpr char32_t hangul_s_count = hangul_l_count * hangul_n_count;

// Below U+0300 every code point is a starter that nothing composes onto except combining marks,
// which all lie above it, and none is excluded from composition: such text is already NFC.
constexpr char32_t first_combining_mark = 0x0300;

std::uint8_t combining_class(char32_t c) {
    return character_properties(c).combining_class;
}

bool in_block(char32_t c, char32_t block_base, char32_t count) {
    return c >= block_base && c - block_base < count;
}

void append_decomposition(std::u32string& out, char32_t c) {
    if (in_block(c, hangul_s_base, hangul_s_count)) {
        const char32_t index = c - hangul_s_base;
        out.push_back(hangul_l_base + index / hangul_n_count);
        out.push_back(hangul_v_base + (index % hangul_n_count) / hangul_t_count);
        if (index % hangul_t_count != 0) out.push_back(hangul_t_base + index % hangul_t_count);
        return;
    }
    const auto& table = idna_tables::decompositions;
    const auto* found = std::ranges::lower_bound(table, c, {}, &idna_tables::Decomposition::code_point);
    if (found == std::end(table) || found->code_point != c) {
        out.push_back(c);
        return;
    }
    out.append(&idna_tables::decomposition_text[found->offset], found->length);
}

std::optional<char32_t> primary_composite(char32_t first, char32_t second) {
    // Hangul: a leading consonant and a vowel make an LV syllable; an LV syllable and a trailing
    // consonant (U+11A7 itself is none) make an LVT one.
    if (in_block(first, hangul_l_base, hangul_l_count) && in_block(second, hangul_v_base, hangul_v_count)) {
        return hangul_s_base + ((first - hangul_l_base) * hangul_v_count + (second - hangul_v_base)) * hangul_t_count;
    }
    const bool is_lv = in_block(first, hangul_s_base, hangul_s_count) && (first - hangul_s_base) % hangul_t_count == 0;
    if (is_lv && in_block(second, hangul_t_base + 1, hangul_t_count - 1)) return first + (second - hangul_t_base);
    const auto& table = idna_tables::compositions;
    const auto* found = std::lower_bound(std::begin(table), std::end(table), std::pair{first, second},
                                         [](const idna_tables::Composition& entry, std::pair<char32_t, char32_t> pair) {
                                             return std::pair{entry.first, entry.second} < pair;
                                         });
    if (found == std::end(table) || found->first != first || found->second != second) return std::nullopt;
    return found->composite;
}

}  // namespace

std::u32string to_nfc(std::u32string_view text) {
    if (std::ranges::all_of(text, [](char32_t c) { return c < first_combining_mark; })) return std::u32string(text);

    // Canonical decomposition, with the combining class of each code point beside it.
    std::u32string decomposed;
    for (char32_t c : text) append_decomposition(decomposed, c);
    std::vector<std::uint8_t> classes(decomposed.size());
    std::ranges::transform(decomposed, classes.begin(), combining_class);

    // Canonical ordering: each run of non-starters, stably by combining class.
    for (std::size_t start = 0; start < decomposed.size();) {
        if (classes[start] == 0) {
            ++start;
            continue;
        }
        std::size_t end = start;
        while (end < decomposed.size() && classes[end] != 0) ++end;
        std::vector<std::pair<std::uint8_t, char32_t>> run;
        for (std::size_t i = start; i < end; ++i) run.emplace_back(classes[i], decomposed[i]);
        std::ranges::stable_sort(run, {}, &std::pair<std::uint8_t, char32_t>::first);
        for (std::size_t i = start; i < end; ++i) std::tie(classes[i], decomposed[i]) = run[i - start];
        start = end;
    }

    // Canonical composition: each code point joins the last starter before it unless a code point
    // kept in between blocks it by having the same or a higher combining class (a starter in
    // between would be the last starter itself).
    std::u32string composed;
    std::optional<std::size_t> starter;
    std::optional<std::uint8_t> last_class;  // of the last code point kept after the starter
    for (std::size_t i = 0; i < decomposed.size(); ++i) {
        const char32_t c = decomposed[i];
        const std::uint8_t c_class = classes[i];
        const bool blocked = last_class && *last_class >= c_class;
        if (starter && !blocked) {
            if (const auto composite = primary_composite(composed[*starter], c)) {
                composed[*starter] = *composite;
                continue;
            }
        }
        if (c_class == 0) {
            starter = composed.size();
            last_class.reset();
        } else {
            last_class = c_class;
        }
        composed.push_back(c);
    }
    return composed;
}

}  // namespace vornex::url::detail
