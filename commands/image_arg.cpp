/*
 * Handles an image argument in two steps: `ArgReader<ImageArg>::read` picks the first form that
 * the JSON value fits, and `resolve_image` turns that form into a shared image. Paths and encoded
 * bytes are accepted by the first step and refused by the second, so the caller hears which form
 * was found instead of a general mismatch.
 */
#include "commands/image_arg.hpp"

#include "support/format.hpp"

namespace vornex {
namespace {

constexpr std::string_view image_argument_name = "ImageArgument";
constexpr std::string_view found_file_path = "expected RGBA image data, found a file path";
constexpr std::string_view found_raw_bytes = "expected RGBA image data, found raw bytes";

// All or nothing: one element that is no byte rejects the whole array. An empty array gives empty
// bytes, which is still a match.
std::optional<Bytes> read_byte_array(const Json& value) {
    if (!value.is_array()) return std::nullopt;
    Bytes bytes;
    bytes.reserve(value.size());
    for (const auto& element : value) {
        auto byte = ArgReader<std::uint8_t>::read(element);
        if (!byte) return std::nullopt;
        bytes.push_back(*byte);
    }
    return bytes;
}

std::optional<RawRgba> read_raw_rgba(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    auto rgba = value.find("rgba");
    auto width = value.find("width");
    auto height = value.find("height");
    // Checked before the iterators are dereferenced. Other members of the object are ignored.
    if (rgba == value.end() || width == value.end() || height == value.end()) return std::nullopt;
    auto bytes = read_byte_array(*rgba);
    auto w = ArgReader<std::uint32_t>::read(*width);
    auto h = ArgReader<std::uint32_t>::read(*height);
    if (!bytes || !w || !h) return std::nullopt;
    return RawRgba{std::move(*bytes), *w, *h};
}

}  // namespace

std::string no_variant_matched(std::string_view argument_name) {
    return fmt::format("data did not match any variant of untagged enum {}", argument_name);
}

std::expected<ImageArg, std::string> ArgReader<ImageArg>::read(const Json& value) {
    // Each form that does not fit falls through to the next, so the order decides which one wins.
    if (value.is_string()) return ImagePath{value.get<std::string>()};
    if (auto bytes = read_byte_array(value)) return EncodedImageBytes{std::move(*bytes)};
    if (auto id = ArgReader<ResourceId>::read(value)) return *id;
    if (auto raw = read_raw_rgba(value)) return std::move(*raw);
    return std::unexpected(no_variant_matched(image_argument_name));
}

std::expected<std::shared_ptr<const Image>, std::string> resolve_image(const ImageArg& arg,
                                                                       const ResourceTable& table) {
    if (std::holds_alternative<ImagePath>(arg)) return std::unexpected(std::string(found_file_path));
    if (std::holds_alternative<EncodedImageBytes>(arg)) return std::unexpected(std::string(found_raw_bytes));
    if (const auto* id = std::get_if<ResourceId>(&arg)) {
        auto image = table.get<Image>(*id, ResourceKind::Image);
        if (!image) return std::unexpected(image.error());
        // Narrows the pointer to const without copying pixels; the caller becomes a co-owner of
        // the image.
        return std::shared_ptr<const Image>(std::move(*image));
    }
    // The other three forms have returned by now, so this `get` cannot throw. The new image is not
    // entered in `table` and lives as long as its holders keep it.
    const auto& raw = std::get<RawRgba>(arg);
    return std::make_shared<const Image>(raw.rgba, raw.width, raw.height);
}

}  // namespace vornex
