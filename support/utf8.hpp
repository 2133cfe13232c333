#pragma once
// UTF-8 checks and repair shared by the path rules and the wire format.
#include <cstddef>
#include <string>
#include <string_view>

namespace vornex::utf8 {

bool is_valid_utf8(std::string_view text);

// Each ill-formed sequence (its maximal subpart, as Unicode recommends) becomes U+FFFD.
std::string to_text_lossy(std::string_view bytes);

// Both expect valid UTF-8.
std::size_t code_point_count(std::string_view text);
std::size_t utf16_length(std::string_view text);

}  // namespace vornex::utf8
