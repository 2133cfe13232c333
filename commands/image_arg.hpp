#pragma once
// The image argument: the forms in which a call names an image.
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "bridge/reply.hpp"
#include "platform/image.hpp"
#include "platform/resource_table.hpp"
#include "support/args.hpp"

namespace vornex {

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
