#include "commands/app_commands.hpp"

#include <map>

#include "commands/bundle_marker.hpp"
#include "shell/shell.hpp"
#include "support/format.hpp"
#include "vornex/build_config.hpp"
#include "vornex/names.hpp"

namespace vornex {
namespace {

using AppCommand = Json (*)(const AppManifest&);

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

Json bundle_type(const AppManifest&) {
    auto kind = bundle_type_of(current_bundle_marker());
    return kind ? Json(std::string(*kind)) : Json(nullptr);
}

const std::map<std::string_view, AppCommand, std::less<>> app_commands = {
    {"version", version},
    {"name", name},
    {"identifier", identifier},
    {"bundle_type", bundle_type},
    {names::shell_version_word, shell_version},
};

}  // namespace

bool AppNamespace::handle(Invocation& call) {
    auto command = app_commands.find(call.word);
    if (command == app_commands.end()) return false;
    call.respond(ok(command->second(call.shell.manifest())));
    return true;
}

}  // namespace vornex
