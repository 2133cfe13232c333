#pragma once
// Argument reading for command handlers. Every "invalid args" message is produced here:
//
//     auto path = args.required<std::string>("path");  // the value, or that text
//
// A command reads all of its arguments at once through `ArgFields` (support/arg_fields.hpp), which
// stands on these. Members of the call's JSON body are read by exact key. A type that can be read
// from JSON specialises `ArgReader<T>` with `static std::expected<T, std::string> read(const Json&)`,
// whose error is the reason text; `Args` wraps it with the key and the command word.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/json.hpp"
#include "support/payload.hpp"

namespace vornex {

// The JSON reader's own description of a value, as used in "invalid type" reasons.
std::string describe_json(const Json& value);
// "invalid type: <description>, expected <expectation>"
std::string invalid_type(const Json& value, std::string_view expectation);
// "invalid value: <description>, expected <expectation>"
std::string invalid_value(const Json& value, std::string_view expectation);

template <class T>
struct ArgReader;

class Args {
public:
    Args(std::string_view command_word, const Payload& body) : command_(command_word), body_(body) {}

    std::string_view command() const { return command_; }
    const Payload& body() const { return body_; }

    // The member under `key`: nothing when the body is JSON without it; an error for a raw body.
    std::expected<const Json*, std::string> member(std::string_view key) const;

    template <class T>
    std::expected<T, std::string> required(std::string_view key) const {
        auto found = member(key);
        if (!found) return std::unexpected(found.error());
        if (*found == nullptr) return std::unexpected(wrap(key, missing_reason(key)));
        return convert<T>(key, **found);
    }

    // Absent and `null` both count as "not given".
    template <class T>
    std::expected<std::optional<T>, std::string> optional(std::string_view key) const {
        auto found = member(key);
        if (!found) return std::unexpected(found.error());
        if (*found == nullptr || (*found)->is_null()) return std::optional<T>{};
        auto value = convert<T>(key, **found);
        if (!value) return std::unexpected(value.error());
        return std::optional<T>{std::move(*value)};
    }

    // Reads a value that is not a direct member (a nested element) with the same wrapping.
    template <class T>
    std::expected<T, std::string> convert(std::string_view key, const Json& value) const {
        auto read = ArgReader<T>::read(value);
        if (!read) return std::unexpected(wrap(key, read.error()));
        return read;
    }

    // "invalid args `key` for command `word`: reason"
    std::string wrap(std::string_view key, std::string_view reason) const;

private:
    std::string missing_reason(std::string_view key) const;

    std::string_view command_;
    const Payload& body_;
};

template <>
struct ArgReader<Json> {
    static std::expected<Json, std::string> read(const Json& value) { return value; }
};
template <>
struct ArgReader<bool> {
    static std::expected<bool, std::string> read(const Json& value);
};
template <>
struct ArgReader<std::string> {
    static std::expected<std::string, std::string> read(const Json& value);
};
template <>
struct ArgReader<std::uint32_t> {
    static std::expected<std::uint32_t, std::string> read(const Json& value);
};
template <>
struct ArgReader<std::int32_t> {
    static std::expected<std::int32_t, std::string> read(const Json& value);
};
template <>
struct ArgReader<std::uint8_t> {
    static std::expected<std::uint8_t, std::string> read(const Json& value);
};
template <>
struct ArgReader<double> {
    static std::expected<double, std::string> read(const Json& value);
};
template <class T>
struct ArgReader<std::optional<T>> {
    static std::expected<std::optional<T>, std::string> read(const Json& value) {
        if (value.is_null()) return std::optional<T>{};
        auto inner = ArgReader<T>::read(value);
        if (!inner) return std::unexpected(inner.error());
        return std::optional<T>{std::move(*inner)};
    }
};
template <class T>
struct ArgReader<std::vector<T>> {
    static std::expected<std::vector<T>, std::string> read(const Json& value) {
        if (!value.is_array()) return std::unexpected(invalid_type(value, "a sequence"));
        std::vector<T> out;
        out.reserve(value.size());
        for (const auto& element : value) {
            auto item = ArgReader<T>::read(element);
            if (!item) return std::unexpected(item.error());
            out.push_back(std::move(*item));
        }
        return out;
    }
};

}  // namespace vornex
