/*
 * Reads the arguments of a command from JSON into C++ values, or answers with a text that says
 * what was wrong. Args::member finds the raw value under a key, and the ArgReader specialisations
 * check its type and convert it. The readers return only the bare reason, built on describe_json;
 * Args::wrap is what adds the key and the command name.
 */
#include "support/args.hpp"

#include <cmath>
#include <limits>
#include "support/format.hpp"

namespace vornex {

std::string describe_json(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return fmt::format("boolean `{}`", value.get<bool>());
        case Json::value_t::number_integer:
            return fmt::format("integer `{}`", value.get<std::int64_t>());
        case Json::value_t::number_unsigned:
            return fmt::format("integer `{}`", value.get<std::uint64_t>());
        case Json::value_t::number_float:
            // dump() keeps the JSON spelling, so 1.0 is shown as 1.0 and stays distinct from an
            // integer.
            return fmt::format("floating point `{}`", value.dump());
        case Json::value_t::string:
            // dump() supplies the quotes and escapes itself, which is why the format has none.
            return fmt::format("string {}", value.dump());
        case Json::value_t::array:
            return "sequence";
        case Json::value_t::object:
            return "map";
        case Json::value_t::binary:
            return "byte array";
        case Json::value_t::discarded:
            break;
    }
    return "unknown value";
}

// For a value of the wrong kind; invalid_value is for the right kind out of range. Read as u8, "x"
// gives: invalid type: string "x", expected u8. The number 300 gives: invalid value: integer
// `300`, expected u8.
std::string invalid_type(const Json& value, std::string_view expectation) {
    return fmt::format("invalid type: {}, expected {}", describe_json(value), expectation);
}

std::string invalid_value(const Json& value, std::string_view expectation) {
    return fmt::format("invalid value: {}, expected {}", describe_json(value), expectation);
}

// Has three outcomes: a pointer to the value, null when the key is absent or the body is not an
// object, and an error for a bytes body. A member that is present but holds JSON null gives a
// non-null pointer. The pointer refers into body_, so it must not outlive this object.
std::expected<const Json*, std::string> Args::member(std::string_view key) const {
    if (const auto* json = std::get_if<Json>(&body_)) {
        if (!json->is_object()) return nullptr;
        auto it = json->find(key);
        return it == json->end() ? nullptr : &*it;
    }
    return std::unexpected(wrap(
        key,
        fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload", command_, key)));
}

std::string Args::wrap(std::string_view key, std::string_view reason) const {
    return fmt::format("invalid args `{}` for command `{}`: {}", key, command_, reason);
}

std::string Args::missing_reason(std::string_view key) const {
    return fmt::format("command {} missing required key {}", command_, key);
}

std::expected<bool, std::string> ArgReader<bool>::read(const Json& value) {
    if (!value.is_boolean()) return std::unexpected(invalid_type(value, "a boolean"));
    return value.get<bool>();
}

std::expected<std::string, std::string> ArgReader<std::string>::read(const Json& value) {
    if (!value.is_string()) return std::unexpected(invalid_type(value, "a string"));
    return value.get<std::string>();
}

namespace {

// The unsigned case comes first because is_number_integer is also true for unsigned values, and
// reading a very large one as int64 would turn it negative. For u8, 300 fails against 255 in the
// first branch and -1 fails against 0 in the second. A float such as 1.0 is an invalid type. The
// limits of T must fit in int64, or the casts in the second branch would change them.
template <class T>
std::expected<T, std::string> read_integer(const Json& value, std::string_view name) {
    if (value.is_number_unsigned()) {
        auto n = value.get<std::uint64_t>();
        if (n > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
            return std::unexpected(invalid_value(value, name));
        return static_cast<T>(n);
    }
    if (value.is_number_integer()) {
        auto n = value.get<std::int64_t>();
        if (n < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
            n > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
            return std::unexpected(invalid_value(value, name));
        return static_cast<T>(n);
    }
    return std::unexpected(invalid_type(value, name));
}

}  // namespace

std::expected<std::uint32_t, std::string> ArgReader<std::uint32_t>::read(const Json& value) {
    return read_integer<std::uint32_t>(value, "u32");
}

std::expected<std::int32_t, std::string> ArgReader<std::int32_t>::read(const Json& value) {
    return read_integer<std::int32_t>(value, "i32");
}

std::expected<std::uint8_t, std::string> ArgReader<std::uint8_t>::read(const Json& value) {
    return read_integer<std::uint8_t>(value, "u8");
}

std::expected<double, std::string> ArgReader<double>::read(const Json& value) {
    // Integers are accepted too and converted; beyond 2^53 the result may be rounded.
    if (!value.is_number()) return std::unexpected(invalid_type(value, "f64"));
    return value.get<double>();
}

}  // namespace vornex
