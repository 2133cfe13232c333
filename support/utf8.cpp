/*
 * Checks, repairs and measures UTF-8. Validation and repair both step through the text with one
 * shared sequence reader, which always takes at least one byte, so their loops end on any input.
 * The two counting functions skip that reader and only look at the top bits of each byte, so their
 * results mean something only for text that is already valid.
 */
#include "support/utf8.hpp"

namespace vornex::utf8 {
namespace {

struct Sequence {
    std::size_t length = 1;  // bytes taken: the whole sequence, or the ill-formed subpart
    bool well_formed = false;
    bool astral = false;  // above U+FFFF, so two UTF-16 code units
};

bool is_continuation(unsigned char byte, unsigned char low = 0x80, unsigned char high = 0xBF) {
    return byte >= low && byte <= high;
}

// Reads one sequence at `at`. The allowed range of the second byte rules out overlong forms,
// surrogates and values above U+10FFFF.
Sequence read_sequence(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) return {1, true, false};
    std::size_t trailing = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        trailing = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        trailing = 2;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        trailing = 3;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return {1, false, false};
    }
    // On failure the length leaves out the byte that did not fit, so the caller reads that byte
    // again as a possible lead. For E2 82 41 this gives an ill-formed length of 2, and repair
    // yields one U+FFFD followed by `A`.
    std::size_t length = 1;
    for (std::size_t i = 0; i < trailing; ++i) {
        if (at + length >= text.size()) return {length, false, false};
        const auto byte = static_cast<unsigned char>(text[at + length]);
        // Only the second byte has a narrowed range; later ones take the full 80 to BF.
        if (i == 0 ? !is_continuation(byte, low, high) : !is_continuation(byte)) {
            return {length, false, false};
        }
        ++length;
    }
    return {length, true, trailing == 3};
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const Sequence sequence = read_sequence(text, at);
        if (!sequence.well_formed) return false;
        at += sequence.length;
    }
    return true;
}

std::string to_text_lossy(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        const Sequence sequence = read_sequence(bytes, at);
        if (sequence.well_formed) {
            text.append(bytes.substr(at, sequence.length));
        } else {
            text.append("\xEF\xBF\xBD");
        }
        at += sequence.length;
    }
    return text;
}

std::size_t code_point_count(std::string_view text) {
    std::size_t count = 0;
    for (const char byte : text) {
        if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80) ++count;
    }
    return count;
}

std::size_t utf16_length(std::string_view text) {
    std::size_t units = 0;
    for (const char byte : text) {
        const auto value = static_cast<unsigned char>(byte);
        // Four-byte sequences, whose lead is F0 or above, need a surrogate pair.
        if ((value & 0xC0) != 0x80) units += value >= 0xF0 ? 2 : 1;
    }
    return units;
}

}  // namespace vornex::utf8
