/*
 * Answers questions about the application from a table that pairs each command word with a plain
 * function over the manifest. `app_namespace` wraps each entry in a handler that calls its
 * function and returns the value as a successful reply.
 */
#include "commands/app_commands.hpp"

#include "commands/bundle_marker.hpp"
#include "support/format.hpp"
#include "vornex/build_config.hpp"
#include "vornex/names.hpp"

namespace vornex {
namespace {

Json version(const AppManifest& manifest) {
    const SemanticVersion& v = manifest.package.version;
    return fmt::format("{}.{}.{}", v.major, v.minor, v.patch);
}

Json name(const AppManifest& manifest) {
    return manifest.package.name;
}
Json identifier(const AppManifest& manifest) {
    return manifest.identifier;
}
Json shell_version(const AppManifest&) {
    return std::string(build::shell_version);
}

// Gives JSON null, not an error, when the marker names no known installer kind.
Json bundle_type(const AppManifest&) {
    auto kind = bundle_type_of(current_bundle_marker());
    return kind ? Json(std::string(*kind)) : Json(nullptr);
}

constexpr std::pair<std::string_view, Json (*)(const AppManifest&)> app_answers[] = {
    {"version", version},
    {"name", name},
    {"identifier", identifier},
    {"bundle_type", bundle_type},
    {names::shell_version_word, shell_version},
};

}  // namespace

// Every answer is the manifest's or the build's; any arguments are ignored.
CommandNamespace app_namespace(const AppManifest& manifest) {
    std::vector<Command> commands;
    // Handlers keep a reference to the manifest, so it must outlive the namespace; `read` is
    // copied.
    for (auto [word, read] : app_answers)
        commands.push_back({word, [&manifest, read](Invocation&) { return ok(read(manifest)); }});
    return CommandNamespace(std::move(commands));
}

}  // namespace vornex
