// UTF-8 and percent-encoding, as the URL parser needs them.
#include "support/url/detail.hpp"

namespace vornex::url::detail {

// Runs a state machine over the bytes: `needed` counts the continuation bytes a lead byte asks
// for, `seen` those already taken, and `lower` and `upper` bound the next one. E2 82 AC builds
// 0x2, then 0x82, then U+20AC.
std::u32string decode_utf8(std::string_view bytes) {
    std::u32string out;
    out.reserve(bytes.size());
    char32_t code_point = 0;
    int needed = 0;
    int seen = 0;
    unsigned char lower = 0x80;
    unsigned char upper = 0xBF;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (needed == 0) {
            if (byte <= 0x7F) {
                out.push_back(byte);
            } else if (byte >= 0xC2 && byte <= 0xDF) {
                needed = 1;
                code_point = byte & 0x1Fu;
            } else if (byte >= 0xE0 && byte <= 0xEF) {
                // Overlong forms and UTF-16 surrogates are excluded through the second byte's range.
                if (byte == 0xE0) lower = 0xA0;
                if (byte == 0xED) upper = 0x9F;
                needed = 2;
                code_point = byte & 0x0Fu;
            } else if (byte >= 0xF0 && byte <= 0xF4) {
                // F0 needs a second byte of at least 90 to reach U+10000, and F4 one of at most 8F
                // to stay within U+10FFFF.
                if (byte == 0xF0) lower = 0x90;
                if (byte == 0xF4) upper = 0x8F;
                needed = 3;
                code_point = byte & 0x07u;
            } else {
                // A continuation byte with no lead before it, or a byte that starts no valid
                // sequence: C0, C1, F5 to FF.
                out.push_back(replacement_character);
            }
            continue;
        }
        if (byte < lower || byte > upper) {
            // The byte starts something new: one U+FFFD for the broken sequence, then retry it.
            code_point = 0;
            needed = seen = 0;
            lower = 0x80;
            upper = 0xBF;
            out.push_back(replacement_character);
            // Cancels the loop's increment. A lead byte came earlier, so `i` is at least 1 here,
            // and with `needed` back at 0 the retry cannot land in this branch again. E2 82 41
            // gives U+FFFD, then "A".
            --i;
            continue;
        }
        // Only the second byte of a sequence can have a narrowed range; later ones take 80 to BF.
        lower = 0x80;
        upper = 0xBF;
        code_point = (code_point << 6) | (byte & 0x3Fu);
        if (++seen == needed) {
            out.push_back(code_point);
            code_point = 0;
            needed = seen = 0;
        }
    }
    // The input ended inside a sequence: one U+FFFD stands for the whole unfinished tail.
    if (needed != 0) out.push_back(replacement_character);
    return out;
}

namespace {

// Writes the UTF-8 form of `c` into `out` and answers its length.
std::size_t utf8_bytes(char32_t c, char (&out)[4]) {
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    std::size_t length = c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    static constexpr unsigned char lead[] = {0, 0, 0xC0, 0xE0, 0xF0};
    // Fills from the back, six bits at a time, so that what remains in `c` belongs to the lead
    // byte: U+20AC gives AC, 82, then E0 | 2 = E2.
    for (std::size_t i = length - 1; i > 0; --i) {
        out[i] = static_cast<char>(0x80 | (c & 0x3F));
        c >>= 6;
    }
    out[0] = static_cast<char>(lead[length] | c);
    return length;
}

}  // namespace

void append_utf8(std::string& out, char32_t c) {
    char bytes[4];
    out.append(bytes, utf8_bytes(c, bytes));
}

std::string encode_utf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) append_utf8(out, c);
    return out;
}

namespace {

// True when `c` must be escaped. `%` is in none of the sets, so escapes already present in the
// text pass through unchanged.
bool in_set(char32_t c, EncodeSet set) {
    if (c < 0x20 || c > 0x7E) return true;  // the C0 control set is inside every set
    switch (set) {
        case EncodeSet::C0Control:
            return false;
        // Answered apart because it does not nest with the others: it holds the backtick, which
        // the query sets leave alone, and lacks `#`.
        case EncodeSet::Fragment:
            return c == U' ' || c == U'"' || c == U'<' || c == U'>' || c == U'`';
        case EncodeSet::Query:
        case EncodeSet::SpecialQuery:
        case EncodeSet::Path:
        case EncodeSet::Userinfo:
            break;
    }
    // From here each set extends the one before: query, then path, then userinfo, with the special
    // query adding only the apostrophe.
    if (c == U' ' || c == U'"' || c == U'#' || c == U'<' || c == U'>') return true;
    if (set == EncodeSet::SpecialQuery) return c == U'\'';
    if (set == EncodeSet::Query) return false;
    if (c == U'?' || c == U'^' || c == U'`' || c == U'{' || c == U'}') return true;
    if (set == EncodeSet::Path) return false;
    return c == U'/' || c == U':' || c == U';' || c == U'=' || c == U'@' || (c >= U'[' && c <= U'^') || c == U'|';
}

constexpr char hex_digits[] = "0123456789ABCDEF";

}  // namespace

void percent_encode(std::string& out, char32_t c, EncodeSet set) {
    if (!in_set(c, set)) {
        // The cast loses nothing, since only 0x20 to 0x7E can be outside a set.
        out.push_back(static_cast<char>(c));
        return;
    }
    char bytes[4];
    const std::size_t length = utf8_bytes(c, bytes);
    // Each UTF-8 byte gets its own escape, so U+00E9 becomes "%C3%A9".
    for (std::size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        out.push_back('%');
        out.push_back(hex_digits[byte >> 4]);
        out.push_back(hex_digits[byte & 0x0F]);
    }
}

void percent_encode(std::string& out, std::u32string_view text, EncodeSet set) {
    for (char32_t c : text) percent_encode(out, c, set);
}

std::string percent_decode(std::string_view input) {
    std::string out;
    out.reserve(input.size());
    for (std::size_t i = 0; i < input.size(); ++i) {
        // A `%` without two hex digits after it is kept as it stands, as in "%4" or "%zz".
        if (input[i] == '%' && i + 2 < input.size() && is_ascii_hex_digit(static_cast<unsigned char>(input[i + 1])) &&
            is_ascii_hex_digit(static_cast<unsigned char>(input[i + 2]))) {
            out.push_back(static_cast<char>(hex_value(static_cast<unsigned char>(input[i + 1])) * 16 +
                                            hex_value(static_cast<unsigned char>(input[i + 2]))));
            // Steps past both digits, so decoded output is not decoded again: "%2541" gives "%41".
            i += 2;
        } else {
            out.push_back(input[i]);
        }
    }
    return out;
}

}  // namespace vornex::url::detail
