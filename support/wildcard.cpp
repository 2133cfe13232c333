#include "support/wildcard.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

namespace vornex {
namespace {

// Decodes UTF-8 leniently: a byte that does not start a valid sequence stands for itself, so
// every label and pattern has a well-defined code point sequence.
std::vector<char32_t> code_points(std::string_view text) {
    std::vector<char32_t> out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        auto b = static_cast<unsigned char>(text[i]);
        int extra = b >= 0xF0 && b < 0xF5 ? 3 : b >= 0xE0 ? 2 : b >= 0xC2 && b < 0xE0 ? 1 : 0;
        if (b < 0x80 || extra == 0 || i + static_cast<std::size_t>(extra) >= text.size()) {
            out.push_back(b);
            ++i;
            continue;
        }
        char32_t cp = b & (0x3F >> extra);
        bool valid = true;
        for (int k = 1; k <= extra; ++k) {
            auto c = static_cast<unsigned char>(text[i + k]);
            if ((c & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            cp = (cp << 6) | (c & 0x3F);
        }
        if (!valid) {
            out.push_back(b);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

// Matches one bracket expression starting at pattern[p] == '['. Answers the index after the
// closing bracket and whether `c` is in the class, or nothing when the bracket is unterminated
// (then the '[' is an ordinary character).
struct ClassMatch {
    std::size_t next;
    bool matched;
};

std::optional<ClassMatch> match_class(const std::vector<char32_t>& pattern, std::size_t p, char32_t c) {
    std::size_t i = p + 1;
    bool negate = i < pattern.size() && pattern[i] == U'!';
    if (negate) ++i;
    bool matched = false;
    bool first = true;
    while (i < pattern.size() && (first || pattern[i] != U']')) {
        first = false;
        char32_t low = pattern[i];
        if (i + 2 < pattern.size() && pattern[i + 1] == U'-' && pattern[i + 2] != U']') {
            char32_t high = pattern[i + 2];
            if (low <= c && c <= high) matched = true;
            i += 3;
        } else {
            if (low == c) matched = true;
            ++i;
        }
    }
    if (i >= pattern.size()) return std::nullopt;
    return ClassMatch{i + 1, matched != negate};
}

}  // namespace

LabelPattern::LabelPattern(std::string pattern)
    : pattern_(std::move(pattern)), literal_(std::ranges::all_of(pattern_, [](char c) {
          return static_cast<unsigned char>(c) < 0x80 && c != '*' && c != '?' && c != '[';
      })) {}

bool LabelPattern::matches(std::string_view label) const {
    if (literal_) return label == pattern_;

    const auto pattern = code_points(pattern_);
    const auto text = code_points(label);
    // Iterative matching with one backtrack point for the last `*`: linear in practice and never
    // exponential, whatever the pattern.
    std::size_t p = 0, t = 0;
    std::optional<std::size_t> star_p, star_t;
    while (t < text.size()) {
        if (p < pattern.size()) {
            char32_t pc = pattern[p];
            if (pc == U'*') {
                star_p = ++p;
                star_t = t;
                continue;
            }
            if (pc == U'?') {
                ++p;
                ++t;
                continue;
            }
            if (pc == U'[') {
                if (auto cls = match_class(pattern, p, text[t])) {
                    if (cls->matched) {
                        p = cls->next;
                        ++t;
                        continue;
                    }
                } else if (text[t] == U'[') {
                    ++p;
                    ++t;
                    continue;
                }
            } else if (pc == text[t]) {
                ++p;
                ++t;
                continue;
            }
        }
        if (!star_p) return false;
        p = *star_p;
        t = ++*star_t;
    }
    while (p < pattern.size() && pattern[p] == U'*') ++p;
    return p == pattern.size();
}

}  // namespace vornex
