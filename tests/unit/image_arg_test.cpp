// The image argument's four forms and the length check that guards every drawn image.
#include "commands/image_arg.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "support/format.hpp"
#include "tests/support/expected_matchers.hpp"

namespace vornex {
namespace {

// One message covers every value that fits none of the forms, so a failed read never tells which
// form came closest or which byte was out of range.
constexpr std::string_view no_image_variant = "data did not match any variant of untagged enum ImageArgument";

TEST(ImageArgument, FormsAreTriedInOrder) {
    struct Case {
        Json value;
        // The JSON type picks the form: 0 is a string, 1 an array of bytes, 2 an integer resource
        // id, 3 an object with rgba, width and height.
        std::optional<std::size_t> form;  // index into ImageArg; none: no form fits
    };
    // The refused values sit just past the accepted ones. 4294967295 is the last id that fits 32
    // bits and 4294967296 is one too many; a single 256 or -1 makes a whole byte array unfit. An
    // unknown member such as "extra" is ignored, but a missing height is not.
    const std::vector<Case> cases = {
        {"icons/app.png", 0},
        {"", 0},
        {Json::array({137, 80, 78, 71}), 1},
        {Json::array(), 1},
        {7, 2},
        {0, 2},
        {4294967295u, 2},
        {Json{{"rgba", {1, 2, 3, 4}}, {"width", 1}, {"height", 1}, {"extra", true}}, 3},
        {Json::array({1, 256}), std::nullopt},
        {Json::array({1, -1}), std::nullopt},
        {-1, std::nullopt},
        {4294967296u, std::nullopt},
        {1.5, std::nullopt},
        {true, std::nullopt},
        {nullptr, std::nullopt},
        {Json{{"rgba", {1, 2, 3, 4}}, {"width", 1}}, std::nullopt},
        {Json{{"rgba", {1, 2, 3, 400}}, {"width", 1}, {"height", 1}}, std::nullopt},
        {Json{{"rgba", "abcd"}, {"width", 1}, {"height", 1}}, std::nullopt},
    };
    for (const auto& c : cases) {
        auto read = ArgReader<ImageArg>::read(c.value);
        if (c.form) {
            ASSERT_TRUE(read) << c.value;
            EXPECT_EQ(read->index(), *c.form) << c.value;
        } else {
            EXPECT_THAT(read, IsErrorWith(no_image_variant)) << c.value;
        }
    }
}

TEST(ImageArgument, OnlyRgbaDataAndKnownImagesResolve) {
    ResourceTable table;
    auto image = std::make_shared<Image>(Bytes{1, 2, 3, 4}, 1, 1);
    // The table holds just this one image, so image_id + 1 below is an id that names nothing.
    const ResourceId image_id = *table.add(image);

    EXPECT_THAT(resolve_image(ImagePath{"a.png"}, table), IsErrorWith("expected RGBA image data, found a file path"));
    EXPECT_THAT(resolve_image(EncodedImageBytes{{137, 80}}, table),
                IsErrorWith("expected RGBA image data, found raw bytes"));
    EXPECT_THAT(resolve_image(ImageArg{ResourceId{image_id + 1}}, table),
                IsErrorWith(fmt::format("The resource id {} is invalid.", image_id + 1)));
    // Comparing pointers shows that an id resolves to the very image in the table, not to an equal
    // copy.
    EXPECT_EQ(resolve_image(ImageArg{image_id}, table).value().get(), image.get());

    // Three bytes are one short of a 1x1 image, yet they resolve unchanged: resolve_image leaves
    // the length to check_rgba_length, tested below.
    auto raw = resolve_image(RawRgba{{9, 9, 9}, 1, 1}, table);
    ASSERT_TRUE(raw);
    EXPECT_EQ((*raw)->rgba(), (Bytes{9, 9, 9}));
}

TEST(ImageArgument, LengthMustBeWidthTimesHeightTimesFour) {
    struct Case {
        std::uint32_t width, height;
        std::size_t bytes;
        std::optional<std::string> error;
    };
    // The last case has its own message because no expected count can be given: 4294967295 squared
    // still fits 64 bits, but times four it does not. A zero side is a valid size that expects
    // zero bytes, so 0x5 with 4 bytes is refused.
    const std::vector<Case> cases = {
        {1, 1, 4, std::nullopt},
        {0, 0, 0, std::nullopt},
        {3, 2, 24, std::nullopt},
        {1, 1, 3, "image data length 3 does not match 1x1 RGBA (expected 4 bytes)"},
        {1, 1, 5, "image data length 5 does not match 1x1 RGBA (expected 4 bytes)"},
        {0, 5, 4, "image data length 4 does not match 0x5 RGBA (expected 0 bytes)"},
        // 65536 × 65536 × 4 wraps to 0 in 32 bits: the check must not.
        {65536, 65536, 0, "image data length 0 does not match 65536x65536 RGBA (expected 17179869184 bytes)"},
        {4294967295u, 4294967295u, 4, "image size 4294967295x4294967295 is too large for RGBA data"},
    };
    for (const auto& c : cases) {
        auto checked = check_rgba_length(c.width, c.height, c.bytes);
        if (c.error) {
            EXPECT_THAT(checked, IsErrorWith(*c.error)) << c.width << "x" << c.height;
        } else {
            EXPECT_TRUE(checked) << checked.error();
        }
    }
}

}  // namespace
}  // namespace vornex
