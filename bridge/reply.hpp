#pragma once
// What a command handler answers. The transports alone turn this into HTTP replies or scripts.
#include <expected>
#include <string>

#include "support/payload.hpp"

namespace vornex {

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
