// The installer-kind marker and what `bundle_type` makes of it.
#include <gtest/gtest.h>

#include "commands/bundle_marker.hpp"
#include "vornex/names.hpp"

namespace vornex {
namespace {

// The code is appended as it stands, with no length or letter check, so the tests can build
// markers that break the format.
std::string marker_with(std::string_view code) {
    return std::string(names::bundle_marker_prefix) + std::string(code);
}

// XOR with 0x20 changes one bit of the prefix's third character from the end. The length and the
// valid code NSS stay intact, so only a comparison of the prefix itself can refuse this marker.
std::string marker_with_damaged_prefix() {
    std::string marker = marker_with("NSS");
    char& letter = marker[names::bundle_marker_prefix.size() - 3];
    letter = static_cast<char>(letter ^ 0x20);
    return marker;
}

// A code counts only in capitals and at exactly three characters: "nss", "NS" and "NSSS" each give
// no kind.
TEST(BundleMarker, WholeMarkerNamesTheInstallerKind) {
    const struct {
        std::string marker;
        std::optional<std::string_view> kind;
    } cases[] = {
        {marker_with("DEB"), "deb"},
        {marker_with("RPM"), "rpm"},
        {marker_with("APP"), "appimage"},
        {marker_with("MSI"), "msi"},
        {marker_with("NSS"), "nsis"},
        {marker_with("nss"), std::nullopt},
        {marker_with("XYZ"), std::nullopt},
        {marker_with("NS"), std::nullopt},
        {marker_with("NSSS"), std::nullopt},
        {marker_with(""), std::nullopt},
        {marker_with_damaged_prefix(), std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.marker);
        EXPECT_EQ(bundle_type_of(c.marker), c.kind);
    }
}

TEST(BundleMarker, ThisBuildCarriesTheNsisCode) {
    EXPECT_EQ(current_bundle_marker(), marker_with("NSS"));
}

}  // namespace
}  // namespace vornex
