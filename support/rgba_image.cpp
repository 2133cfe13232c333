/*
 * Compares a pixel buffer's byte count with the one its dimensions call for, answering a mismatch
 * or an unrepresentable size with error text.
 */
#include "support/rgba_image.hpp"

#include <limits>

#include "support/format.hpp"

namespace vornex {

std::expected<void, std::string> check_rgba_length(std::uint32_t width, std::uint32_t height, std::size_t byte_count) {
    const std::uint64_t pixels = std::uint64_t{width} * height;
    // Dividing the limit keeps the multiplication by 4 below from wrapping: with a 32-bit size_t,
    // 32768x32768 would otherwise expect 0 bytes.
    if (pixels > std::numeric_limits<std::size_t>::max() / 4)
        return std::unexpected(fmt::format("image size {}x{} is too large for RGBA data", width, height));
    const std::size_t expected_bytes = static_cast<std::size_t>(pixels) * 4;
    if (byte_count != expected_bytes)
        return std::unexpected(fmt::format("image data length {} does not match {}x{} RGBA (expected {} bytes)",
                                           byte_count, width, height, expected_bytes));
    return {};
}

}  // namespace vornex
