#pragma once
// An image the page has filed in a resource table, or handed over inline for one call.
#include <cstddef>
#include <cstdint>

#include "platform/resource_table.hpp"
#include "support/rgba_image.hpp"

namespace vornex {

class Image : public Resource {
public:
    Image(Bytes rgba, std::uint32_t width, std::uint32_t height)
        : pixels_{.width = width, .height = height, .rgba = std::move(rgba)} {}
    ResourceKind resource_kind() const override { return ResourceKind::Image; }
    std::size_t held_bytes() const override { return pixels_.rgba.size(); }

    const RgbaImage& pixels() const { return pixels_; }
    const Bytes& rgba() const { return pixels_.rgba; }
    std::uint32_t width() const { return pixels_.width; }
    std::uint32_t height() const { return pixels_.height; }

private:
    RgbaImage pixels_;
};

inline std::expected<void, std::string> check_rgba_length(const Image& image) {
    return check_rgba_length(image.pixels());
}

}  // namespace vornex
