// The image argument reader and what it names. The input is read as JSON (the bridge's reader)
// into an image argument, which is resolved against a table holding a good image, an image with a
// short buffer and an entry of another kind; every image that resolves is checked for its length.
// The first twelve bytes, read as a width, a height and a byte count, also go to the length check,
// which must accept exactly width × height × 4 bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <variant>
#include <vector>

#include "bridge/json_text.hpp"
#include "commands/image_arg.hpp"

namespace {

using namespace vornex;

void require(bool condition) {
    if (!condition) std::abort();
}

class Other : public Resource {
public:
    ResourceKind resource_kind() const override { return ResourceKind::MenuItem; }
};

struct Fixture {
    ResourceTable table;
    std::vector<ResourceId> ids;
    Fixture() {
        ids.push_back(*table.add(std::make_shared<Image>(Bytes{1, 2, 3, 4}, 1, 1)));
        ids.push_back(*table.add(std::make_shared<Image>(Bytes{1, 2, 3}, 1, 1)));
        ids.push_back(*table.add(std::make_shared<Other>()));
    }
    // Table ids are random, so an id in the input is mapped onto one of the entries (or kept, as
    // an id the table does not hold, when it is past them).
    ResourceId map(ResourceId id) const { return id < 2 * ids.size() ? ids[id % ids.size()] : id; }
};

void check_length(const std::uint8_t* data, std::size_t size) {
    if (size < 12) return;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t count = 0;
    std::memcpy(&width, data, 4);
    std::memcpy(&height, data + 4, 4);
    std::memcpy(&count, data + 8, 4);
    // width × height fits 64 bits; a count below 2^32 can only match when four times it does too.
    const std::uint64_t pixels = std::uint64_t{width} * height;
    const bool matches = pixels <= 0xFFFFFFFFU / 4 && pixels * 4 == count;
    require(check_rgba_length(width, height, count).has_value() == matches);
    if (pixels <= SIZE_MAX / 4) require(check_rgba_length(width, height, pixels * 4).has_value());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Fixture fixture;
    check_length(data, size);

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto json = read_json(text);
    if (!json) return 0;
    auto arg = ArgReader<ImageArg>::read(*json);
    if (!arg) {
        require(arg.error() == no_variant_matched("ImageArgument"));
        return 0;
    }
    // The forms are tried in order: a string is always a path, an array of bytes encoded data.
    if (json->is_string()) require(std::holds_alternative<ImagePath>(*arg));
    if (auto* id = std::get_if<ResourceId>(&*arg)) *id = fixture.map(*id);

    auto image = resolve_image(*arg, fixture.table);
    if (!image) {
        require(!image.error().empty());
        return 0;
    }
    if (const auto* raw = std::get_if<RawRgba>(&*arg)) {
        require((*image)->rgba() == raw->rgba && (*image)->width() == raw->width && (*image)->height() == raw->height);
    }
    if (check_rgba_length(**image)) {
        const auto& rgba = (*image)->rgba();
        require(rgba.size() == std::size_t{(*image)->width()} * (*image)->height() * 4);
    }
    return 0;
}
