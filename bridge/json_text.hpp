#pragma once
// JSON as it crosses the bridge: reading call bodies and messages, writing replies, and putting
// JSON into scripts that the shell evaluates in a page.
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "support/json.hpp"

namespace vornex {

// Objects and arrays nested deeper than this are refused: the writer and the value's copies
// recurse once per level, and no page input may exhaust the stack.
inline constexpr std::size_t max_json_depth = 128;

// The parsed value, or the reader's message naming the fault with its line and column.
std::expected<Json, std::string> read_json(std::string_view text);

// The JSON text of a value, or why it cannot be written (a string that is not UTF-8).
std::expected<std::string, std::string> write_json(const Json& value);
// Never fails: ill-formed UTF-8 in strings becomes U+FFFD.
std::string write_json_lossy(const Json& value);

// `text` as the inside of a single-quoted JavaScript string: a backslash before every backslash
// and every single quote.
std::string single_quoted_body(std::string_view text);

// `JSON.parse('<text>')`: how a template value of the page script is written.
std::string json_parse_expression(std::string_view json_text);

// Objects and arrays longer than this go into a reply script through JSON.parse.
inline constexpr std::size_t json_parse_embedding_threshold = 10'240;
// An escaped form this long (2^30 - 2) would break the script engine's string limit.
inline constexpr std::size_t max_single_quoted_length = (std::size_t{1} << 30) - 2;

// Whether an object of `json_text` may have a member named `__proto__`: in a JavaScript object
// literal that name sets the object's prototype instead of making a member. Every spelling of it
// has either the name itself or a `\u` escape in it; this answers true for any text with either.
bool may_name_prototype(std::string_view json_text);

// A JSON value inside a script where it stands for itself: its text, or the JSON.parse form when
// the text may name `__proto__`.
std::string embed_json_text(std::string_view json_text);

// A JSON value inside a reply script: as `embed_json_text`, and the JSON.parse form for a long
// object or array too.
std::string embed_json(std::string_view json_text);

}  // namespace vornex
