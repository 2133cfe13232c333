#pragma once
// What a command handler answers. The transports alone turn this into HTTP replies or scripts.
#include <cstdint>
#include <expected>
#include <string>
#include <variant>
#include <vector>

#include "support/json.hpp"

namespace vornex {

using Bytes = std::vector<std::uint8_t>;

// A call's body and a handler's ok value: JSON, or raw bytes that are never converted to JSON
// on the scheme transport.
using Payload = std::variant<Json, Bytes>;

// An error value is a message; the transports write it as a JSON string.
using Reply = std::expected<Payload, std::string>;

inline Reply ok(Json value) {
    return Payload{std::move(value)};
}
inline Reply ok_bytes(Bytes bytes) {
    return Payload{std::move(bytes)};
}
inline Reply fail(std::string message) {
    return std::unexpected(std::move(message));
}

}  // namespace vornex
