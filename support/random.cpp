/*
 * Draws four random bytes and copies them into an integer in native byte order.
 */
#include "support/random.hpp"

#include <cstring>

namespace vornex {

std::uint32_t random_u32() {
    std::uint8_t bytes[4];
    fill_random(bytes);
    std::uint32_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

}  // namespace vornex
