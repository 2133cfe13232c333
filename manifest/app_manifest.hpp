#pragma once
// The program's complete configuration, compiled in. Built once on the start-up thread and only
// read afterwards.
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "manifest/permissions.hpp"
#include "manifest/window_spec.hpp"
#include "support/rgba_image.hpp"
#include "support/url/url.hpp"

namespace vornex {

struct SemanticVersion {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::string pre_release;
    std::string build;
    std::string to_string() const;  // major.minor.patch, with -pre and +build when present
    bool operator==(const SemanticVersion&) const = default;
};

// Parses a Semantic Versioning 2.0.0 text; nothing when it does not conform.
std::optional<SemanticVersion> parse_semantic_version(std::string_view text);

struct PackageIdentity {
    std::string name;
    SemanticVersion version;
    std::string_view authors;
    std::string_view description;
    std::string package_name;
    bool operator==(const PackageIdentity&) const = default;
};

// Where the page comes from: an absolute URL, or (when it is not a URL) a folder of embedded
// assets served on the asset origin.
struct FrontendLocation {
    std::optional<url::Url> url;
    std::string text;
    bool operator==(const FrontendLocation&) const = default;
};

struct BuildSection {
    std::optional<url::Url> development_url;
    FrontendLocation frontend;
    bool operator==(const BuildSection&) const = default;
};

enum class PagePattern { Brownfield };

struct SecuritySection {
    bool freeze_prototype = false;
    PagePattern pattern = PagePattern::Brownfield;
    bool operator==(const SecuritySection&) const = default;
};

// The documents a build may embed. This program embeds none.
struct EmbeddedAssets {
    std::map<std::string, std::vector<std::uint8_t>> documents;
    bool operator==(const EmbeddedAssets&) const = default;
};

struct AppManifest {
    std::optional<std::string> product_name;
    std::optional<std::string> version;
    std::string identifier;
    PackageIdentity package;
    BuildSection build;
    std::vector<WindowSpec> windows;
    SecuritySection security;
    EmbeddedAssets assets;
    bool global_page_api = false;
    std::vector<std::string> bundle_icons;
    bool bundle_private_webview_runtime = false;
    std::map<std::string, Json> plugin_config;
    RgbaImage default_window_icon;
    PermissionCatalogue catalogue;
    AccessTable access;

    bool operator==(const AppManifest&) const = default;
};

// The texts that construction parses; a build fills them from its settings, tests may not.
struct ManifestTexts {
    std::string_view frontend_location;
    std::string_view development_url;
    std::string_view version;
};
ManifestTexts this_build_manifest_texts();

// Thrown when a compiled-in text does not parse. Construction has no error path of its own: the
// start-up routine treats this as the construction failing.
struct ManifestError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

AppManifest build_app_manifest(EmbeddedAssets assets, const ManifestTexts& texts = this_build_manifest_texts());

}  // namespace vornex
