/*
 * Checks the application manifest built from embedded assets and three build texts: the frontend
 * location, the development URL and the version. Most tests build a manifest with no assets and
 * compare its fields with the build settings, with a default WindowSpec or with fixed rules.
 * Others pass their own texts, to see them carried through or refused with a ManifestError. The
 * version parser is also tested alone, and the default icon is compared with the PNG in the source
 * tree through a small decoder kept here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

#include <zlib.h>

#include "manifest/app_manifest.hpp"
#include "vornex/build_config.hpp"

namespace vornex {
namespace {

// Two separate builds must compare equal, so nothing that varies between calls, such as a time or
// a counter, may enter a compared field.
TEST(AppManifest, IsTheSameWhenBuiltTwice) {
    EXPECT_EQ(build_app_manifest(EmbeddedAssets{}), build_app_manifest(EmbeddedAssets{}));
}

TEST(AppManifest, TakesItsTextsFromTheBuildSettings) {
    const auto built = build_app_manifest(EmbeddedAssets{});
    EXPECT_EQ(built.version, build::app_version);
    EXPECT_EQ(built.package.version.to_string(), build::app_version);
    EXPECT_EQ(built.build.development_url->href(), build::development_url);
    EXPECT_EQ(built.build.frontend.text, build::frontend_location);

    // Other texts go through unchanged, parsed where the manifest reads them.
    const ManifestTexts texts{"https://example.test/app/", "http://localhost:9000/", "2.3.4-beta.1+7"};
    // The single embedded file is an HTML page, which is why the document count below is expected
    // to be 1.
    const auto m = build_app_manifest(EmbeddedAssets{{{"index.html", {'<', 'p', '>'}}}}, texts);
    EXPECT_EQ(m.version, "2.3.4-beta.1+7");
    EXPECT_EQ(m.package.version, (SemanticVersion{2, 3, 4, "beta.1", "7"}));
    EXPECT_EQ(m.build.development_url->href(), "http://localhost:9000/");
    EXPECT_EQ(m.build.frontend.text, "https://example.test/app/");
    ASSERT_TRUE(m.build.frontend.url.has_value());
    EXPECT_EQ(m.build.frontend.url->href(), "https://example.test/app/");
    EXPECT_EQ(m.assets.documents.size(), 1u);
    // The identity does not depend on the texts.
    EXPECT_EQ(m.identifier, built.identifier);
    EXPECT_EQ(m.product_name, built.product_name);
}

TEST(AppManifest, TheIdentifierIsOneFolderName) {
    // The application's folders are named after it (resolve_directory): it must stay one path
    // piece on every system and a reverse domain name.
    const auto m = build_app_manifest(EmbeddedAssets{});
    EXPECT_EQ(m.identifier.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789.-"), std::string::npos)
        << m.identifier;
    // Two dots mean at least three parts, as in a reverse domain name; the checks below rule out
    // an empty part at either end or in the middle.
    EXPECT_GE(std::ranges::count(m.identifier, '.'), 2) << m.identifier;
    EXPECT_FALSE(m.identifier.starts_with('.') || m.identifier.ends_with('.')) << m.identifier;
    EXPECT_EQ(m.identifier.find(".."), std::string::npos) << m.identifier;
}

TEST(AppManifest, TheMainWindowIsTheProductsAndOtherwiseTheDefaultWindow) {
    const auto m = build_app_manifest(EmbeddedAssets{});
    ASSERT_EQ(m.windows.size(), 1u);
    const WindowSpec& main = m.windows[0];
    // The page script, the menus and the page API all address the first window by this label.
    EXPECT_EQ(main.label, WindowSpec{}.label);
    EXPECT_EQ(main.title, m.product_name);
    EXPECT_TRUE(main.hidden_title);
    // Both minimums are optional and are dereferenced below, so the test must stop here if either
    // is missing.
    ASSERT_TRUE(main.min_width && main.min_height);
    EXPECT_LE(*main.min_width, main.width);
    EXPECT_LE(*main.min_height, main.height);

    // Only the size, the title and how it shows differ from a window described with nothing.
    const Json defaults = to_json(WindowSpec{});
    const Json described = to_json(main);
    // These are the JSON keys allowed to differ. A window setting changed on purpose in the
    // manifest needs its key added here, or the loop below reports it.
    const std::set<std::string> own = {"width", "height", "minWidth", "minHeight", "title", "hiddenTitle"};
    for (const auto& [key, value] : described.items()) {
        if (!own.contains(key)) {
            EXPECT_EQ(value, defaults.at(key)) << key;
        }
    }
}

// Each case spoils one text and leaves the other two valid, so the error must name that one: no
// URL at all, an IPv6 host without its closing bracket, a version with two numbers, and a number
// with a leading zero.
TEST(AppManifest, TextsThatDoNotParseStopConstruction) {
    struct Case {
        ManifestTexts texts;
        const char* names;
    } cases[] = {
        {{"not a url", "http://localhost:7006/", "1.0.0"}, "frontend location"},
        {{"https://app.vornex.com/", "http://[::1/", "1.0.0"}, "development URL"},
        {{"https://app.vornex.com/", "http://localhost:7006/", "1.0"}, "version"},
        {{"https://app.vornex.com/", "http://localhost:7006/", "01.0.0"}, "version"},
    };
    for (const auto& c : cases) {
        try {
            build_app_manifest(EmbeddedAssets{}, c.texts);
            // Reached only if the build did not throw. An exception of another type passes the
            // handler below and fails the test as well.
            ADD_FAILURE() << "accepted " << c.names;
        } catch (const ManifestError& e) {
            EXPECT_NE(std::string(e.what()).find(c.names), std::string::npos) << e.what();
        }
    }
}

// Refused forms include a leading zero in a number or in a numeric pre-release part ("01.2.3",
// "1.2.3-01"), an empty part after "-" or "+", and a number too large for 64 bits.
TEST(SemanticVersion, ParsesTheStandardForms) {
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {
        {"1.0.0", true},         {"0.0.0", true},        {"1.2.3-alpha.1", true},
        {"1.2.3+build.5", true}, {"1.2.3-rc.1+b", true}, {"1.2", false},
        {"1.2.3.4", false},      {"01.2.3", false},      {"1.2.3-", false},
        {"1.2.3-01", false},     {"1.2.3+", false},      {"", false},
        {"a.b.c", false},        {"1.2.3-a..b", false},  {"99999999999999999999.0.0", false},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_semantic_version(c.text).has_value(), c.valid) << c.text;
    EXPECT_EQ(parse_semantic_version("1.2.3-rc.1+b")->to_string(), "1.2.3-rc.1+b");
}

// The default window icon is the decoded 32-pixel image of the icon set: both come from
// scripts/make_icons.py, which writes one IDAT of unfiltered rows; this pins that the committed
// files agree byte for byte.
std::vector<unsigned char> decode_unfiltered_png(const std::vector<unsigned char>& png, std::uint32_t size) {
    // The compressed stream may be split over several IDAT chunks, so their data is joined before
    // it is inflated.
    std::vector<unsigned char> idat;
    // Chunks start after the 8-byte signature. Each has a 4-byte big-endian length, a 4-byte type,
    // the data and a 4-byte checksum, hence 12 + length per step: an IHDR with 13 data bytes at
    // offset 8 puts the next chunk at 33. The checksum is not verified.
    for (std::size_t at = 8; at + 12 <= png.size();) {
        std::uint32_t length = png[at] << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3];
        std::string type(png.begin() + at + 4, png.begin() + at + 8);
        if (type == "IDAT") idat.insert(idat.end(), png.begin() + at + 8, png.begin() + at + 8 + length);
        at += 12 + length;
    }
    // Each row is one filter byte followed by four bytes per pixel: 32 × (32 × 4 + 1) = 4128 bytes
    // for the 32-pixel icon.
    std::vector<unsigned char> raw(size * (size * 4 + 1));
    auto raw_size = static_cast<uLongf>(raw.size());
    // uncompress takes the buffer's capacity in raw_size and leaves the number of bytes written
    // there, so the second test catches a stream that ends early.
    if (uncompress(raw.data(), &raw_size, idat.data(), static_cast<uLong>(idat.size())) != Z_OK ||
        raw_size != raw.size())
        return {};
    std::vector<unsigned char> rgba;
    for (std::uint32_t row = 0; row < size; ++row) {
        const auto* line = raw.data() + row * (size * 4 + 1);
        // Filter type 0 means the row is stored as it is; any other type would need undoing, so
        // the image is given up with an empty result.
        if (line[0] != 0) return {};
        rgba.insert(rgba.end(), line + 1, line + 1 + size * 4);
    }
    return rgba;
}

TEST(AppManifest, DefaultWindowIconIsThe32PixelImage) {
    const auto m = build_app_manifest(EmbeddedAssets{});
    EXPECT_EQ(m.default_window_icon.width, 32u);
    EXPECT_EQ(m.default_window_icon.height, 32u);
    // 32 × 32 × 4 = 4096 bytes. As the size is fixed here, an empty result from the decoder cannot
    // compare equal below.
    ASSERT_EQ(m.default_window_icon.rgba.size(), 4096u);
    std::ifstream file(VORNEX_SOURCE_DIR "/resources/icons/32.png", std::ios::binary);
    std::vector<unsigned char> png{std::istreambuf_iterator<char>(file), {}};
    auto decoded = decode_unfiltered_png(png, 32);
    // The form with both end iterators also compares the lengths, so a file that is missing or
    // does not decode fails the test.
    EXPECT_TRUE(std::equal(decoded.begin(), decoded.end(), m.default_window_icon.rgba.begin(),
                           m.default_window_icon.rgba.end()));
}

}  // namespace
}  // namespace vornex
