#pragma once
// Base64 in the standard alphabet with `=` padding (RFC 4648, section 4): every 3 bytes become 4
// characters, and a last group of 1 or 2 bytes is padded to 4.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vornex::base64 {

std::string encode(std::span<const std::uint8_t> bytes);
// Reads up to the first `=`, so the padding may be left out; bits that do not fill a last byte
// are dropped. Nothing when a character before that is outside the alphabet.
std::optional<std::vector<std::uint8_t>> decode(std::string_view text);

}  // namespace vornex::base64
