#pragma once
// The one pixel type: an RGBA bitmap as the page, the manifest and the backends trade it.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>

#include "support/payload.hpp"

namespace vornex {

// 4 bytes per pixel (red, green, blue, alpha), rows from the top. The byte count is whatever the
// source gave; code that draws the image checks it first (check_rgba_length).
struct RgbaImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    Bytes rgba;
    bool operator==(const RgbaImage&) const = default;
};

// Whether `byte_count` is exactly width × height × 4, so that drawing never reads past the
// buffer. The error reads "image data length 3 does not match 1x1 RGBA (expected 4 bytes)";
// callers prefix it with their layer's name.
std::expected<void, std::string> check_rgba_length(std::uint32_t width, std::uint32_t height, std::size_t byte_count);
inline std::expected<void, std::string> check_rgba_length(const RgbaImage& image) {
    return check_rgba_length(image.width, image.height, image.rgba.size());
}

}  // namespace vornex
