#include "commands/bundle_marker.hpp"

#include <algorithm>
#include <array>

namespace vornex {

struct BundleMarkerBytes {
    char bytes[bundle_marker_size + 1];  // NUL-terminated
};
extern const BundleMarkerBytes bundle_marker;

namespace {

// The packaging step refuses an executable in which the prefix occurs more than once, so the
// prefix must not appear as text anywhere else in the program, debugging data included: the
// marker is assembled at compile time in a plain byte array, the copy the reader compares
// against is stored scrambled, and the prefix itself is only ever used in constant expressions.
constexpr std::size_t prefix_size = names::bundle_marker_prefix.size();
constexpr char scramble_key = 0x5a;

constexpr BundleMarkerBytes release_marker() {
    BundleMarkerBytes marker{};
    std::ranges::copy(names::bundle_marker_prefix, marker.bytes);
    std::ranges::copy(std::string_view("NSS"), marker.bytes + prefix_size);
    return marker;
}

constexpr std::array<char, prefix_size> scrambled_prefix() {
    std::array<char, prefix_size> out{};
    for (std::size_t i = 0; i < prefix_size; ++i)
        out[i] = static_cast<char>(names::bundle_marker_prefix[i] ^ scramble_key);
    return out;
}

constexpr std::array<char, prefix_size> expected_prefix_scrambled = scrambled_prefix();

bool has_marker_prefix(std::string_view marker) {
    for (std::size_t i = 0; i < prefix_size; ++i)
        if (marker[i] != static_cast<char>(expected_prefix_scrambled[i] ^ scramble_key)) return false;
    return true;
}

struct InstallerKind {
    std::string_view code;
    std::string_view bundle_type;
};
constexpr InstallerKind installer_kinds[] = {
    {"DEB", "deb"}, {"RPM", "rpm"}, {"APP", "appimage"}, {"MSI", "msi"}, {"NSS", "nsis"},
};

}  // namespace

// External linkage keeps the compiler from also writing the value into the debugging data.
constinit const BundleMarkerBytes bundle_marker = release_marker();

std::optional<std::string_view> bundle_type_of(std::string_view marker) {
    if (marker.size() != bundle_marker_size || !has_marker_prefix(marker)) return std::nullopt;
    const std::string_view code = marker.substr(prefix_size);
    for (const auto& kind : installer_kinds)
        if (kind.code == code) return kind.bundle_type;
    return std::nullopt;
}

std::string current_bundle_marker() {
    // Volatile reads: the bytes change in the file after compilation, so the compiler must not
    // answer from the initialiser it knows.
    const volatile char* bytes = bundle_marker.bytes;
    std::string marker;
    for (std::size_t i = 0; i < sizeof bundle_marker.bytes && bytes[i] != '\0'; ++i) marker += bytes[i];
    return marker;
}

}  // namespace vornex
