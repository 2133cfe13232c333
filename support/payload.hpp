#pragma once
// A call's body and a handler's ok value: JSON, or raw bytes that are never converted to JSON
// on the scheme transport.
#include <cstdint>
#include <variant>
#include <vector>

#include "support/json.hpp"

namespace vornex {

using Bytes = std::vector<std::uint8_t>;
using Payload = std::variant<Json, Bytes>;

}  // namespace vornex
