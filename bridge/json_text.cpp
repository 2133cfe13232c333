#include "bridge/json_text.hpp"

#include <algorithm>
#include <optional>

#include "support/format.hpp"
#include "support/limits.hpp"

namespace vornex {
namespace {

// Finds the first bracket that opens level `max_json_depth + 1`, or the first value past
// `limits::json_elements`, skipping strings. Answers the fault with its line and column (1-based),
// or nothing.
struct Position {
    std::size_t line = 1;
    std::size_t column = 0;
};
std::optional<std::string> too_large(std::string_view text) {
    std::size_t depth = 0;
    // Every array element and member value after the first of its container follows a comma, and
    // the first follows the bracket: commas + brackets + 1 bounds the count of values.
    std::size_t values = 1;
    bool in_string = false, escaped = false;
    Position at;
    for (char c : text) {
        if (c == '\n') {
            ++at.line;
            at.column = 0;
        } else {
            ++at.column;
        }
        if (in_string) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
            continue;
        }
        if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > max_json_depth)
                return fmt::format("recursion limit exceeded at line {}, column {}", at.line, at.column);
            ++values;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        } else if (c == ',') {
            ++values;
        } else {
            continue;
        }
        if (values > limits::json_elements)
            return fmt::format("more than {} values at line {}, column {}", limits::json_elements, at.line, at.column);
    }
    return std::nullopt;
}

}  // namespace

std::expected<Json, std::string> read_json(std::string_view text) {
    if (auto fault = too_large(text)) return std::unexpected(std::move(*fault));
    try {
        return Json::parse(text);
    } catch (const Json::exception& e) {
        return std::unexpected(std::string(e.what()));
    }
}

std::expected<std::string, std::string> write_json(const Json& value) {
    try {
        return value.dump();
    } catch (const Json::exception& e) {
        return std::unexpected(std::string(e.what()));
    }
}

std::string write_json_lossy(const Json& value) {
    return value.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
}

std::string single_quoted_body(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16 + 8);
    for (char c : text) {
        if (c == '\\' || c == '\'') out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

std::string json_parse_expression(std::string_view json_text) {
    return "JSON.parse('" + single_quoted_body(json_text) + "')";
}

bool may_name_prototype(std::string_view json_text) {
    return json_text.find("__proto__") != std::string_view::npos || json_text.find("\\u") != std::string_view::npos;
}

namespace {

bool is_container(std::string_view json_text) {
    return !json_text.empty() && (json_text.front() == '{' || json_text.front() == '[');
}

// The JSON.parse form, unless its escaped text would be too long for the script engine.
std::string parsed_unless_too_long(std::string_view json_text) {
    auto escapes =
        static_cast<std::size_t>(std::ranges::count_if(json_text, [](char c) { return c == '\\' || c == '\''; }));
    if (json_text.size() + escapes >= max_single_quoted_length) return std::string(json_text);
    return json_parse_expression(json_text);
}

}  // namespace

std::string embed_json_text(std::string_view json_text) {
    if (!is_container(json_text) || !may_name_prototype(json_text)) return std::string(json_text);
    return parsed_unless_too_long(json_text);
}

std::string embed_json(std::string_view json_text) {
    if (!is_container(json_text)) return std::string(json_text);
    if (json_text.size() <= json_parse_embedding_threshold && !may_name_prototype(json_text))
        return std::string(json_text);
    return parsed_unless_too_long(json_text);
}

}  // namespace vornex
