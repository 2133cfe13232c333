#pragma once
// Z85, the ZeroMQ base-85 encoding (RFC 32): every 4 bytes, read as a big-endian 32-bit number,
// become 5 characters, most significant first.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vornex::z85 {

// Nothing when the length is not a multiple of 4.
std::optional<std::string> encode(std::span<const std::uint8_t> bytes);
// Nothing when the length is not a multiple of 5 or a character is outside the alphabet.
std::optional<std::vector<std::uint8_t>> decode(std::string_view text);

}  // namespace vornex::z85
