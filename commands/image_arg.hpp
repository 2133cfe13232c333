#pragma once
// RGBA images as the page hands them over, and the image argument that names one.
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "bridge/reply.hpp"
#include "platform/resource_table.hpp"
#include "support/args.hpp"

namespace vornex {

// An RGBA bitmap: 4 bytes per pixel (red, green, blue, alpha), rows from the top. The byte
// count is whatever the page gave; code that draws the image checks it first (check_rgba_length).
class Image : public Resource {
public:
    Image(Bytes rgba, std::uint32_t width, std::uint32_t height)
        : rgba_(std::move(rgba)), width_(width), height_(height) {}
    ResourceKind resource_kind() const override { return ResourceKind::Image; }
    std::size_t held_bytes() const override { return rgba_.size(); }

    const Bytes& rgba() const { return rgba_; }
    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }

private:
    Bytes rgba_;
    std::uint32_t width_;
    std::uint32_t height_;
};

// Whether `byte_count` is exactly width × height × 4, so that drawing never reads past the
// buffer. The error reads "image data length 3 does not match 1x1 RGBA (expected 4 bytes)";
// callers prefix it with their layer's name.
std::expected<void, std::string> check_rgba_length(std::uint32_t width, std::uint32_t height, std::size_t byte_count);
inline std::expected<void, std::string> check_rgba_length(const Image& image) {
    return check_rgba_length(image.width(), image.height(), image.rgba().size());
}

// The reason given when a value fits none of the forms of an argument with several forms.
std::string no_variant_matched(std::string_view argument_name);

// The four forms of an image argument, tried in this order.
struct ImagePath {
    std::string path;
};
struct EncodedImageBytes {
    Bytes bytes;
};
struct RawRgba {
    Bytes rgba;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};
using ImageArg = std::variant<ImagePath, EncodedImageBytes, ResourceId, RawRgba>;

template <>
struct ArgReader<ImageArg> {
    static std::expected<ImageArg, std::string> read(const Json& value);
};

// The image an argument names. This build carries no image decoder, so a path or encoded bytes
// are refused; an id must name an image in `table`.
std::expected<std::shared_ptr<const Image>, std::string> resolve_image(const ImageArg& arg, const ResourceTable& table);

}  // namespace vornex
