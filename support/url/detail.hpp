#pragma once
// Pieces shared by the URL parser's translation units; not part of the public API.
#include "support/url/url.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vornex::url::detail {

inline constexpr char32_t replacement_character = U'\uFFFD';

inline bool is_ascii_digit(char32_t c) {
    return c >= U'0' && c <= U'9';
}
inline bool is_ascii_alpha(char32_t c) {
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}
inline bool is_ascii_alphanumeric(char32_t c) {
    return is_ascii_digit(c) || is_ascii_alpha(c);
}
inline bool is_ascii_hex_digit(char32_t c) {
    return is_ascii_digit(c) || (c >= U'a' && c <= U'f') || (c >= U'A' && c <= U'F');
}
inline char32_t ascii_lower(char32_t c) {
    return (c >= U'A' && c <= U'Z') ? c + 0x20 : c;
}
inline unsigned hex_value(char32_t c) {
    if (is_ascii_digit(c)) return static_cast<unsigned>(c - U'0');
    return static_cast<unsigned>(ascii_lower(c) - U'a') + 10;
}

// Invalid sequences become U+FFFD, one per maximal ill-formed subpart, as a browser's decoder
// does; the parser never sees bytes that are not code points.
std::u32string decode_utf8(std::string_view bytes);
void append_utf8(std::string& out, char32_t c);
std::string encode_utf8(std::u32string_view text);

enum class EncodeSet { C0Control, Fragment, Query, SpecialQuery, Path, Userinfo };

// UTF-8 percent-encodes `c` with `set` onto `out`.
void percent_encode(std::string& out, char32_t c, EncodeSet set);
void percent_encode(std::string& out, std::u32string_view text, EncodeSet set);
std::string percent_decode(std::string_view input);

// `input` is the host text as the URL held it (UTF-8, possibly percent-encoded).
std::optional<Host> parse_host(std::u32string_view input, bool is_opaque);

// The URL Standard's domain to ASCII, not strict: UTS 46 ToASCII with the options it sets
// (CheckHyphens, UseSTD3ASCIIRules and VerifyDnsLength off), then the empty-result and
// forbidden-domain-code-point checks.
std::optional<std::string> domain_to_ascii(std::u32string_view domain);

// Unicode Normalization Form C.
std::u32string to_nfc(std::u32string_view text);

// RFC 3492 Bootstring with the Punycode parameters, on one label without its "xn--".
std::optional<std::string> punycode_encode(std::u32string_view label);
std::optional<std::u32string> punycode_decode(std::string_view label);

std::string serialize_path(const Url& url);

}  // namespace vornex::url::detail
