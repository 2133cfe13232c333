// The `image`, `resources` and `tray` namespaces through the whole bridge.
#include <gtest/gtest.h>

#include "commands/image_arg.hpp"
#include "platform/menu_model.hpp"
#include "support/format.hpp"
#include "tests/integration/harness.hpp"

namespace vornex {
namespace {

using testing::HeadlessHarness;

// Four bytes for one pixel, so the data length agrees with the size. The tests that only need some
// valid image handle start from this body.
Json red_pixel() {
    return Json{{"rgba", {255, 0, 0, 255}}, {"width", 1}, {"height", 1}};
}
// The text the bridge gives for a rid that was closed and also for a live rid of another kind, so
// a caller cannot tell the two cases apart.
std::string invalid_id(const Json& rid) {
    return fmt::format("The resource id {} is invalid.", rid.get<ResourceId>());
}

TEST(ImageCommands, NewImageReportsItsSizeAndBytes) {
    HeadlessHarness h;
    Json rid = h.ok_json("plugin:image|new", red_pixel());
    ASSERT_TRUE(rid.is_number_unsigned());
    EXPECT_EQ(h.ok_json("plugin:image|size", {{"rid", rid}}), (Json{{"width", 1}, {"height", 1}}));
    EXPECT_EQ(h.ok_json("plugin:image|rgba", {{"rid", rid}}), Json::array({255, 0, 0, 255}));

    // `new` keeps what it is given: three bytes for one pixel.
    Json short_rid = h.ok_json("plugin:image|new", {{"rgba", {1, 2, 3}}, {"width", 1}, {"height", 1}});
    // The size is the width and height that were sent, not one worked out from the data: 1x1 RGBA
    // needs 4 bytes, yet 3 are kept and read back. The length is checked later, when a menu takes
    // the image as an icon.
    EXPECT_EQ(h.ok_json("plugin:image|size", {{"rid", short_rid}}), (Json{{"width", 1}, {"height", 1}}));
    EXPECT_EQ(h.ok_json("plugin:image|rgba", {{"rid", short_rid}}), Json::array({1, 2, 3}));
}

TEST(ImageCommands, BadArgumentsAndDecoderCommandsAreRefused) {
    HeadlessHarness h;
    // Each body has one fault, and the message names the argument that carries it. 256 is one past
    // what a u8 holds, -1 is below the range of a u32, and the last body leaves `height` out.
    const std::pair<std::string, Json> cases[] = {
        {"invalid args `rgba` for command `new`: invalid value: integer `256`, expected u8",
         {{"rgba", {1, 256}}, {"width", 1}, {"height", 1}}},
        {"invalid args `width` for command `new`: invalid value: integer `-1`, expected u32",
         {{"rgba", Json::array()}, {"width", -1}, {"height", 1}}},
        {"invalid args `height` for command `new`: command new missing required key height",
         {{"rgba", Json::array()}, {"width", 1}}},
    };
    for (const auto& [error, body] : cases) EXPECT_EQ(h.error("plugin:image|new", body), error);
    EXPECT_EQ(h.error("plugin:image|size", Json{{"rid", 1.5}}),
              "invalid args `rid` for command `size`: invalid type: floating point `1.5`, expected u32");

    // The body carries both `bytes` and `path`, so the same body serves both words and the refusal
    // cannot come from a missing argument.
    for (std::string word : {"from_bytes", "from_path"}) {
        EXPECT_EQ(h.error("plugin:image|" + word, Json{{"bytes", {1, 2}}, {"path", "a.png"}}),
                  "`" + word +
                      "` is only supported when the ICO or PNG image decoders are built in, "
                      "which this build does not carry");
    }
}

TEST(ResourceCommands, CloseReleasesTheHandleOnce) {
    HeadlessHarness h;
    Json rid = h.ok_json("plugin:image|new", red_pixel());
    // `ok_json` also returns null when a call fails, but it fails the test first, so null here is
    // the real answer of `close`.
    EXPECT_EQ(h.ok_json("plugin:resources|close", {{"rid", rid}}), nullptr);
    EXPECT_EQ(h.error("plugin:image|size", Json{{"rid", rid}}), invalid_id(rid));
    EXPECT_EQ(h.error("plugin:resources|close", Json{{"rid", rid}}), invalid_id(rid));
    // A negative rid is refused while the arguments are read, so it gets the u32 message and not
    // the invalid id one.
    EXPECT_EQ(h.error("plugin:resources|close", Json{{"rid", -1}}),
              "invalid args `rid` for command `close`: invalid value: integer `-1`, expected u32");
}

TEST(ResourceCommands, LookupsAskForTheKindTheCommandServes) {
    HeadlessHarness h;
    // A new menu answers an array with the rid first, while a new image answers the bare rid;
    // hence `menu[0]` but plain `image` below.
    Json menu = h.ok_json("plugin:menu|new", {{"kind", "Menu"}, {"handler", "__CHANNEL__:1"}});
    EXPECT_EQ(h.error("plugin:image|size", Json{{"rid", menu[0]}}), invalid_id(menu[0]));
    Json image = h.ok_json("plugin:image|new", red_pixel());
    EXPECT_EQ(h.error("plugin:menu|items", Json{{"rid", image}, {"kind", "Menu"}}), invalid_id(image));
}

TEST(ResourceCommands, CloseSearchesTheWebviewThenTheWindowThenTheApplication) {
    HeadlessHarness h;
    // Only ownership matters here, so the image is empty. After `reset` the two tables hold the
    // last strong references, and `watch` expires once both have let go.
    auto image = std::make_shared<Image>(Bytes{}, 0, 0);
    std::weak_ptr<Image> watch = image;
    const ResourceId in_window = *h.shell().windows().window_resources("main")->add(image);
    const ResourceId in_app = *h.shell().windows().app_resources().add(image);
    image.reset();

    // The first close drops the window's reference alone; the application's entry still keeps the
    // image alive until the second close.
    EXPECT_EQ(h.ok_json("plugin:resources|close", {{"rid", in_window}}), nullptr);
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(h.ok_json("plugin:resources|close", {{"rid", in_app}}), nullptr);
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(h.shell().windows().window_resources("main")->size(), 0u);
}

TEST(ResourceCommands, TablesGoAwayWithTheirWindow) {
    HeadlessHarness h;
    auto image = std::make_shared<Image>(Bytes{}, 0, 0);
    std::weak_ptr<Image> watch = image;
    (void)h.shell().windows().webview_resources("main")->add(image);
    (void)h.shell().windows().window_resources("main")->add(image);
    // One image sits in both the webview's and the window's table. If either table outlived the
    // window, its reference would keep `watch` from expiring.
    image.reset();
    ASSERT_TRUE(h.platform().request_close("main"));
    EXPECT_TRUE(watch.expired());
}

TEST(TrayCommands, GrantedButWithoutAHandler) {
    HeadlessHarness h;
    // The message names the plugin and not the word, so one text and one body do for all four
    // calls.
    for (std::string word : {"new", "set_tooltip", "set_icon", "set_visible"})
        EXPECT_EQ(h.error("plugin:tray|" + word, Json{{"tooltip", "x"}}), "plugin tray not found");
}

}  // namespace
}  // namespace vornex
