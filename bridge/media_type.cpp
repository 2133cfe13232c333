/*
 * Splits a media type text into two views without copying, and compares them with a wanted type.
 * Parsing stops at the first semicolon, so parameters are never checked.
 */
#include "bridge/media_type.hpp"

#include "support/http_headers.hpp"

namespace vornex {
namespace {

bool is_space(char c) {
    return c == ' ' || c == '\t';
}

// Takes a non-empty token off the front of `text`.
std::optional<std::string_view> take_token(std::string_view& text) {
    std::size_t n = 0;
    while (n < text.size() && is_token_char(text[n])) ++n;
    if (n == 0) return std::nullopt;
    auto token = text.substr(0, n);
    text.remove_prefix(n);
    return token;
}

}  // namespace

// The length test comes first: it keeps the index of the slash and both substrings inside
// `essence`.
bool MediaType::is(std::string_view essence) const {
    return essence.size() == type.size() + 1 + subtype.size() && essence[type.size()] == '/' &&
           iequals_ascii(type, essence.substr(0, type.size())) &&
           iequals_ascii(subtype, essence.substr(type.size() + 1));
}

// ` text/html ; charset=utf-8` gives `text` and `html`. `text/`, `/html` and `text/html x` give
// nothing.
std::optional<MediaType> parse_media_type(std::string_view text) {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    auto type = take_token(text);
    if (!type || text.empty() || text.front() != '/') return std::nullopt;
    text.remove_prefix(1);
    auto subtype = take_token(text);
    if (!subtype) return std::nullopt;
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    if (!text.empty() && text.front() != ';') return std::nullopt;
    return MediaType{*type, *subtype};
}

}  // namespace vornex
