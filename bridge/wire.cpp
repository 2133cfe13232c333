/*
 * Turns raw request text into checked values: header text, ids, document tokens and the command
 * named by a URL. `command_of_request_url` first tries `plain_request_path`, which merely slices a
 * URL that needs no normalising, and falls back to the full parser; both ways end in
 * `percent_decode_lossy`. The functions share no mutable state.
 */
#include "bridge/wire.hpp"

#include <algorithm>

#include "bridge/bridge_request.hpp"
#include "support/format.hpp"
#include "support/url/url.hpp"
#include "support/utf8.hpp"
#include "vornex/names.hpp"

namespace vornex::wire {
namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// What encodeURIComponent leaves as it is, and '%': the URL parser keeps all of these in a path.
bool is_plain_path_char(char c) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    // '/', '?' and '#' are absent, so a URL with a deeper path, a query or a fragment goes to the
    // parser.
    return std::string_view("-_.!~*'()%").find(c) != std::string_view::npos;
}

// "." and ".." in any spelling ("%2e", ".%2E", ...): the URL parser resolves those away.
bool is_dot_segment(std::string_view segment) {
    // Counts dots in either spelling: ".%2E" gives 2 and is a dot segment, "..." gives 3 and is
    // not. An empty segment gives 0 and passes as plain.
    int dots = 0;
    while (!segment.empty()) {
        if (segment.front() == '.') {
            segment.remove_prefix(1);
        } else if (segment.size() >= 3 && segment[0] == '%' && segment[1] == '2' &&
                   (segment[2] == 'e' || segment[2] == 'E')) {
            segment.remove_prefix(3);
        } else {
            return false;
        }
        ++dots;
    }
    return dots == 1 || dots == 2;
}

}  // namespace

bool is_document_token(std::string_view text) {
    return !text.empty() && text.size() <= max_document_token && std::ranges::all_of(text, [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_';
    });
}

std::optional<std::string_view> plain_request_path(std::string_view url) {
    // The closing '/' is part of each entry, so a longer host name that starts the same way does
    // not match.
    constexpr std::string_view origins[] = {"http://ipc.localhost/", "https://ipc.localhost/", "ipc://localhost/"};
    for (auto origin : origins) {
        if (!url.starts_with(origin)) continue;
        auto path = url.substr(origin.size());
        // Nothing here means "ask the parser", not "bad URL".
        if (!std::ranges::all_of(path, is_plain_path_char) || is_dot_segment(path)) return std::nullopt;
        return path;
    }
    return std::nullopt;
}

std::optional<std::string> command_of_request_url(std::string_view url) {
    if (auto path = plain_request_path(url)) return percent_decode_lossy(*path);
    auto parsed = url::parse(url);
    if (!parsed) return std::nullopt;
    auto path = parsed->pathname();
    // The guard is needed because `substr(1)` on an empty view throws.
    return percent_decode_lossy(std::string_view(path).substr(path.empty() ? 0 : 1));
}

bool is_visible_ascii(std::string_view text) {
    // Empty text passes. Bytes from 0x80 up fail whether `char` is signed (below 0x20) or unsigned
    // (above 0x7E).
    return std::ranges::all_of(text, [](char c) { return c == '\t' || (c >= 0x20 && c <= 0x7E); });
}

std::optional<std::uint32_t> parse_u32(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Tested at every digit, so `value` is at most 4294967295 before the next multiplication
        // and cannot overflow 64 bits, however long the text is.
        if (value > 0xFFFFFFFFull) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

std::string percent_decode_lossy(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must be present: "%41" becomes 4 * 16 + 1 = 65, 'A', while a trailing "%4"
        // or a "%zz" is kept as written.
        if (text[i] == '%' && i + 2 < text.size()) {
            int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                bytes.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        bytes.push_back(text[i]);
    }
    // Checked only once everything is decoded, because one character may span several escapes, as
    // "%C3%A9" does.
    if (utf8::is_valid_utf8(bytes)) return bytes;
    return utf8::to_text_lossy(bytes);
}

}  // namespace vornex::wire

namespace vornex {

std::string invalid_document_token() {
    return fmt::format("{} document token must be 1 to {} letters, digits, '-' or '_'", names::shell_word_capitalised,
                       wire::max_document_token);
}

}  // namespace vornex
