#include "commands/path_commands.hpp"

#include <map>

#include "shell/shell.hpp"

namespace vornex {
namespace {

using PathCommand = Reply (*)(const PathRules&, const Invocation&);

Reply resolve_directory(const PathRules& rules, const Invocation& call) {
    Args args = call.args();
    auto directory = args.required<BaseFolder>("directory");
    if (!directory) return fail(directory.error());
    auto path = args.optional<std::string>("path");
    if (!path) return fail(path.error());

    auto location = rules.location(*directory);
    if (!location) return fail(std::string(unknown_path));
    auto folder = call.shell.platform().system_folder(location->system_folder);
    if (!folder) return fail(std::string(unknown_path));
    std::string result = std::move(*folder);
    if (location->under_app_identifier) result = rules.push(result, call.shell.manifest().identifier);
    if (!location->subfolder.empty()) result = rules.push(result, location->subfolder);

    if (*path) {
        // A resource path is rebuilt so that it can never climb out of the resource folder.
        const std::string added =
            *directory == BaseFolder::Resources ? rules.rebuild_resource_path(**path) : std::move(**path);
        result = rules.push(result, added);
    }
    return ok(rules.simplify(result));
}

Reply resolve(const PathRules& rules, const Invocation& call) {
    auto paths = call.args().required<std::vector<std::string>>("paths");
    if (!paths) return fail(paths.error());
    auto current = call.shell.platform().system_folder(SystemFolder::Current);
    if (!current) return fail(current_folder_unreadable(current.error()));
    return ok(rules.resolve(*current, *paths));
}

Reply normalize(const PathRules& rules, const Invocation& call) {
    auto path = call.args().required<std::string>("path");
    if (!path) return fail(path.error());
    return ok(rules.normalize(*path));
}

Reply join(const PathRules& rules, const Invocation& call) {
    auto paths = call.args().required<std::vector<std::string>>("paths");
    if (!paths) return fail(paths.error());
    return ok(rules.join(*paths));
}

Reply from_text(std::expected<std::string, std::string> text) {
    if (!text) return fail(std::move(text.error()));
    return ok(std::move(*text));
}

Reply dirname(const PathRules& rules, const Invocation& call) {
    auto path = call.args().required<std::string>("path");
    if (!path) return fail(path.error());
    return from_text(rules.dirname(*path));
}

Reply extname(const PathRules& rules, const Invocation& call) {
    auto path = call.args().required<std::string>("path");
    if (!path) return fail(path.error());
    return from_text(rules.extname(*path));
}

Reply basename(const PathRules& rules, const Invocation& call) {
    Args args = call.args();
    auto path = args.required<std::string>("path");
    if (!path) return fail(path.error());
    auto ext = args.optional<std::string>("ext");
    if (!ext) return fail(ext.error());
    return from_text(rules.basename(*path, *ext ? std::optional<std::string_view>(**ext) : std::nullopt));
}

Reply is_absolute(const PathRules& rules, const Invocation& call) {
    auto path = call.args().required<std::string>("path");
    if (!path) return fail(path.error());
    return ok(rules.is_absolute(*path));
}

const std::map<std::string_view, PathCommand, std::less<>> path_commands = {
    {"resolve_directory", resolve_directory},
    {"resolve", resolve},
    {"normalize", normalize},
    {"join", join},
    {"dirname", dirname},
    {"extname", extname},
    {"basename", basename},
    {"is_absolute", is_absolute},
};

}  // namespace

std::string current_folder_unreadable(std::string_view os_message) {
    return "failed to read current dir: " + std::string(os_message);
}

bool PathNamespace::handle(Invocation& call) {
    if (!rules_) return false;
    auto command = path_commands.find(call.word);
    if (command == path_commands.end()) return false;
    call.respond(command->second(*rules_, call));
    return true;
}

}  // namespace vornex
