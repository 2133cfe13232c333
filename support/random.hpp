#pragma once
// Bytes from the operating system's cryptographic random source.
#include <cstdint>
#include <span>

namespace vornex {

// Fills `out` completely; ends the process if the system source fails, as continuing with
// predictable keys or ids would be unsafe.
void fill_random(std::span<std::uint8_t> out);
std::uint32_t random_u32();

}  // namespace vornex
