#pragma once
// Small readers shared by the transports: header value checks, decimal ids, and the command path.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vornex::wire {

// Tab or 0x20..0x7E only: what a header value must hold to be read as text.
bool is_visible_ascii(std::string_view text);

// A document token as the page script writes it: 1 to 64 ASCII letters, digits, '-' or '_'.
inline constexpr std::size_t max_document_token = 64;
bool is_document_token(std::string_view text);

// An optional '+' and one or more decimal digits, at most 4294967295.
std::optional<std::uint32_t> parse_u32(std::string_view text);

// The path of a scheme-transport URL in its usual form ("http://ipc.localhost/" or, on WebKitGTK,
// "ipc://localhost/" followed by an encodeURIComponent-encoded command) without its leading '/',
// exactly as the URL parser would report it. Nothing for any other form: that needs the parser.
std::optional<std::string_view> plain_request_path(std::string_view url);

// The command a scheme request names: the URL's path without its leading '/', percent-decoded
// as `percent_decode_lossy` does. Nothing when the URL does not parse.
std::optional<std::string> command_of_request_url(std::string_view url);

// Percent-decodes `text`; each ill-formed UTF-8 sequence of the result (its maximal subpart)
// becomes U+FFFD.
std::string percent_decode_lossy(std::string_view text);

}  // namespace vornex::wire
