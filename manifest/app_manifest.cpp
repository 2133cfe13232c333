/*
 * Assembles the program's configuration from constants and the texts the build supplies. Unless
 * the caller passes other texts, build_app_manifest takes them from this_build_manifest_texts,
 * then parses the version and both URLs and throws a ManifestError for one that does not parse.
 * The version parser itself answers an empty optional, which leaves the choice of error to its
 * caller. The access table is resolved from the permission catalogue, so the catalogue is built
 * first.
 */
#include "manifest/app_manifest.hpp"

#include <charconv>
#include <iterator>
#include "support/format.hpp"

#include "vornex/build_config.hpp"

namespace vornex {
namespace {

// Kept in the executable's read-only data and only referenced by the manifest.
constexpr std::uint8_t default_icon_pixels[] = {
#include "resources/default_icon_rgba.inc"
};
// The manifest states the icon's dimensions by hand, so an icon of another size has to stop the
// build: 32 by 32 pixels at four bytes each is 4096 bytes.
static_assert(sizeof default_icon_pixels == 32 * 32 * 4);

// PackageIdentity keeps this and the description as views, so both need text that lives as long as
// the program.
constexpr std::string_view package_authors = "Vornex";
constexpr std::string_view package_description = "Vornex desktop";

// "0" passes; "01" and the empty text do not.
bool is_numeric_identifier(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return s.size() == 1 || s[0] != '0';
}

bool is_identifier_char(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// Dot-separated identifiers of [0-9A-Za-z-], none empty; numeric ones without leading zeros
// when `numeric_rule` asks for it (pre-release, not build metadata).
bool valid_identifiers(std::string_view s, bool numeric_rule) {
    if (s.empty()) return false;
    std::size_t start = 0;
    while (true) {
        auto dot = s.find('.', start);
        auto part = s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        // Catches a leading, doubled or trailing dot: for "rc." the second round starts at the end
        // of the text and gets an empty part.
        if (part.empty()) return false;
        for (char c : part)
            if (!is_identifier_char(c)) return false;
        bool all_digits = part.find_first_not_of("0123456789") == std::string_view::npos;
        // With the rule on, "rc.01" fails but "rc.01a" passes, because a part with a letter in it
        // is not numeric.
        if (numeric_rule && all_digits && !is_numeric_identifier(part)) return false;
        if (dot == std::string_view::npos) return true;
        start = dot + 1;
    }
}

url::Url parse_absolute_url(std::string_view text, std::string_view what) {
    auto parsed = url::parse(text);
    if (!parsed) throw ManifestError(fmt::format("the {} \"{}\" is not a valid URL", what, text));
    return *parsed;
}

WindowSpec main_window_spec() {
    WindowSpec spec;
    // The access table grants commands to the window with this label, so the two have to agree.
    spec.label = "main";
    spec.url = AppPath{"index.html"};
    spec.width = 1280;
    spec.height = 800;
    spec.min_width = 800;
    spec.min_height = 600;
    spec.title = "Vornex";
    spec.hidden_title = true;
    return spec;
}

}  // namespace

std::string SemanticVersion::to_string() const {
    std::string out = fmt::format("{}.{}.{}", major, minor, patch);
    if (!pre_release.empty()) out += "-" + pre_release;
    if (!build.empty()) out += "+" + build;
    return out;
}

// Cuts the text from the right, build metadata first, because that part may itself contain a dash.
// "1.2.3-rc.1+b-7" gives the build "b-7", then the pre-release "rc.1", and leaves "1.2.3" for the
// three numbers.
std::optional<SemanticVersion> parse_semantic_version(std::string_view text) {
    SemanticVersion version;
    auto plus = text.find('+');
    if (plus != std::string_view::npos) {
        version.build = std::string(text.substr(plus + 1));
        if (!valid_identifiers(version.build, false)) return std::nullopt;
        text = text.substr(0, plus);
    }
    auto dash = text.find('-');
    if (dash != std::string_view::npos) {
        version.pre_release = std::string(text.substr(dash + 1));
        if (!valid_identifiers(version.pre_release, true)) return std::nullopt;
        text = text.substr(0, dash);
    }
    std::uint64_t* fields[] = {&version.major, &version.minor, &version.patch};
    for (int i = 0; i < 3; ++i) {
        auto dot = text.find('.');
        if ((i < 2) == (dot == std::string_view::npos)) return std::nullopt;
        auto part = text.substr(0, dot);
        if (!is_numeric_identifier(part)) return std::nullopt;
        auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), *fields[i]);
        // The digits are already checked, so what this still refuses is a number too large for 64
        // bits.
        if (ec != std::errc{} || end != part.data() + part.size()) return std::nullopt;
        text = i < 2 ? text.substr(dot + 1) : std::string_view{};
    }
    return version;
}

ManifestTexts this_build_manifest_texts() {
    return {build::frontend_location, build::development_url, build::app_version};
}

AppManifest build_app_manifest(EmbeddedAssets assets, const ManifestTexts& texts) {
    AppManifest manifest;
    manifest.product_name = "Vornex";
    manifest.version = std::string(texts.version);
    manifest.identifier = "com.vornex.desktop";

    auto version = parse_semantic_version(texts.version);
    if (!version) throw ManifestError(fmt::format("the version \"{}\" is not a semantic version", texts.version));
    manifest.package = PackageIdentity{"Vornex", *version, package_authors, package_description, "vornex"};

    manifest.build.development_url = parse_absolute_url(texts.development_url, "development URL");
    manifest.build.frontend.text = std::string(texts.frontend_location);
    manifest.build.frontend.url = parse_absolute_url(texts.frontend_location, "frontend location");

    manifest.windows.push_back(main_window_spec());
    manifest.assets = std::move(assets);
    manifest.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                             "icons/icon.ico"};
    manifest.default_window_icon =
        RgbaImage{32, 32, Bytes(std::begin(default_icon_pixels), std::end(default_icon_pixels))};
    manifest.catalogue = build_permission_catalogue();
    manifest.access = resolve_access_table(manifest.catalogue);
    return manifest;
}

}  // namespace vornex
