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
    // Starts at 0 because the scan advances it before judging a character, so the first one is
    // column 1.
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
            // The character after a backslash is passed over unseen, so the quote in `\"` does not
            // end the string.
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
            // For `[1,2]` the count is 1 + 1 bracket + 1 comma = 3: the array and its two numbers.
            // An empty `[]` counts 2, one too many, which is harmless for an upper bound.
            ++values;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // An unmatched closing bracket leaves the depth at 0 instead of wrapping it; the
            // parser reports that fault later.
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

// Most bodies are one flat object of short plain members, `{"label":"main","id":3}`, and a
// post-message call is one with a few such objects inside it (its options and payload), which the
// general parser takes thousands of instructions to read. This reads exactly that shape, no
// whitespace, keys and strings of printable ASCII without escapes, integers of at most 18 digits,
// true, false, null and objects of the same shape nested at most `flat_object_max_depth` deep, each
// key once per object, into the value the general parser makes of it (a non-negative integer
// unsigned, a negative one signed). Anything else is nothing, and goes to the general parser,
// which decides its value or its error. Only short texts are tried: the check for a repeated key
// is linear in the members read.
constexpr std::size_t flat_object_max_bytes = 512;
constexpr std::size_t flat_object_max_depth = 3;

class FlatObjectReader {
public:
    explicit FlatObjectReader(std::string_view text) : text_(text) {}

    std::optional<Json> read() {
        if (text_.size() > flat_object_max_bytes) return std::nullopt;
        auto object = read_object(1);
        if (!object || !at_end()) return std::nullopt;
        return object;
    }

private:
    bool at_end() const { return at_ == text_.size(); }
    bool take(char c) {
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    bool take_word(std::string_view word) {
        if (!text_.substr(at_).starts_with(word)) return false;
        at_ += word.size();
        return true;
    }
    static bool is_digit(char c) { return c >= '0' && c <= '9'; }

    std::optional<Json> read_object(std::size_t depth) {
        if (!take('{')) return std::nullopt;
        Json object = Json::object();
        if (take('}')) return object;
        do {
            auto key = plain_string();
            if (!key || !take(':') || object.contains(*key)) return std::nullopt;
            auto value = member(depth);
            if (!value) return std::nullopt;
            object.emplace(std::string(*key), std::move(*value));
        } while (take(','));
        if (!take('}')) return std::nullopt;
        return object;
    }

    std::optional<Json> member(std::size_t depth) {
        if (at_ < text_.size() && text_[at_] == '{')
            return depth < flat_object_max_depth ? read_object(depth + 1) : std::nullopt;
        return scalar();
    }

    std::optional<std::string_view> plain_string() {
        if (!take('"')) return std::nullopt;
        const std::size_t start = at_;
        for (; at_ < text_.size(); ++at_) {
            const char c = text_[at_];
            if (c == '"') return text_.substr(start, at_++ - start);
            if (c < 0x20 || c > 0x7E || c == '\\') return std::nullopt;
        }
        return std::nullopt;
    }

    std::optional<Json> scalar() {
        if (at_ == text_.size()) return std::nullopt;
        const char c = text_[at_];
        if (c == '"') {
            auto text = plain_string();
            return text ? std::optional<Json>(std::string(*text)) : std::nullopt;
        }
        if (take_word("true")) return Json(true);
        if (take_word("false")) return Json(false);
        if (take_word("null")) return Json(nullptr);
        const bool negative = take('-');
        const std::size_t start = at_;
        while (at_ < text_.size() && is_digit(text_[at_])) ++at_;
        const std::size_t digits = at_ - start;
        // No leading zeros, no "-0", and what follows must end the number.
        if (digits == 0 || digits > 18 || (text_[start] == '0' && (digits > 1 || negative))) return std::nullopt;
        if (at_ < text_.size() && text_[at_] != ',' && text_[at_] != '}') return std::nullopt;
        std::uint64_t value = 0;
        for (std::size_t i = start; i < at_; ++i) value = value * 10 + static_cast<std::uint64_t>(text_[i] - '0');
        if (negative) return Json(-static_cast<std::int64_t>(value));
        return Json(value);
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

}  // namespace

std::expected<Json, std::string> read_json(std::string_view text) {
    if (auto flat = FlatObjectReader(text).read()) return std::move(*flat);
    if (auto fault = too_large(text)) return std::unexpected(std::move(*fault));
    try {
        return Json::parse(text);
    } catch (const Json::exception& e) {
        return std::unexpected(std::string(e.what()));
    }
}

std::expected<std::string, std::string> write_json(const Json& value) {
    // Most commands that change something answer null: its text without the serializer.
    if (value.is_null()) return std::string("null");
    try {
        return value.dump();
    } catch (const Json::exception& e) {
        return std::unexpected(std::string(e.what()));
    }
}

std::string write_json_lossy(const Json& value) {
    return value.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
}

// Turns `it's` into `it\'s`. Line breaks pass through unchanged, so the text must hold none;
// compact JSON output has them escaped already.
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
