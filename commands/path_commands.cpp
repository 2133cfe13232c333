#include "commands/path_commands.hpp"

#include "bridge/page_script.hpp"
#include "vornex/page_scripts.hpp"

namespace vornex {
namespace {

Reply resolve_directory(const PathServices& services, Invocation& call) {
    const PathRules& rules = services.rules;
    Args args = call.args();
    auto directory = args.required<BaseFolder>("directory");
    if (!directory) return fail(directory.error());
    auto path = args.optional<std::string>("path");
    if (!path) return fail(path.error());

    auto location = rules.location(*directory);
    if (!location) return fail(std::string(unknown_path));
    auto folder = services.platform.system_folder(location->system_folder);
    if (!folder) return fail(std::string(unknown_path));
    std::string result = std::move(*folder);
    if (location->under_app_identifier) result = rules.push(result, services.app_identifier);
    if (!location->subfolder.empty()) result = rules.push(result, location->subfolder);

    if (*path) {
        // A resource path is rebuilt so that it can never climb out of the resource folder.
        const std::string added =
            *directory == BaseFolder::Resources ? rules.rebuild_resource_path(**path) : std::move(**path);
        result = rules.push(result, added);
    }
    return ok(rules.simplify(result));
}

Reply resolve(const PathServices& services, Invocation& call) {
    const PathRules& rules = services.rules;
    auto paths = call.args().required<std::vector<std::string>>("paths");
    if (!paths) return fail(paths.error());
    auto current = services.platform.system_folder(SystemFolder::Current);
    if (!current) return fail(current_folder_unreadable(current.error()));
    return ok(rules.resolve(*current, *paths));
}

Reply normalize(const PathServices& services, Invocation& call) {
    const PathRules& rules = services.rules;
    auto path = call.args().required<std::string>("path");
    if (!path) return fail(path.error());
    return ok(rules.normalize(*path));
}

Reply join(const PathServices& services, Invocation& call) {
    const PathRules& rules = services.rules;
    auto paths = call.args().required<std::vector<std::string>>("paths");
    if (!paths) return fail(paths.error());
    return ok(rules.join(*paths));
}

Reply from_text(std::expected<std::string, std::string> text) {
    if (!text) return fail(std::move(text.error()));
    return ok(std::move(*text));
}

Reply dirname(const PathServices& services, Invocation& call) {
    const PathRules& rules = services.rules;
    auto path = call.args().required<std::string>("path");
    if (!path) return fail(path.error());
    return from_text(rules.dirname(*path));
}

Reply extname(const PathServices& services, Invocation& call) {
    const PathRules& rules = services.rules;
    auto path = call.args().required<std::string>("path");
    if (!path) return fail(path.error());
    return from_text(rules.extname(*path));
}

Reply basename(const PathServices& services, Invocation& call) {
    const PathRules& rules = services.rules;
    Args args = call.args();
    auto path = args.required<std::string>("path");
    if (!path) return fail(path.error());
    auto ext = args.optional<std::string>("ext");
    if (!ext) return fail(ext.error());
    return from_text(rules.basename(*path, *ext ? std::optional<std::string_view>(**ext) : std::nullopt));
}

Reply is_absolute(const PathServices& services, Invocation& call) {
    const PathRules& rules = services.rules;
    auto path = call.args().required<std::string>("path");
    if (!path) return fail(path.error());
    return ok(rules.is_absolute(*path));
}

}  // namespace

std::string current_folder_unreadable(std::string_view os_message) {
    return "failed to read current dir: " + std::string(os_message);
}

std::string path_page_script(PathStyle style) {
    const bool windows = style == PathStyle::Windows;
    return fill_template(page_scripts::path_separators, {{"separator", script_value(windows ? "\\" : "/")},
                                                         {"delimiter", script_value(windows ? ";" : ":")}});
}

CommandNamespace path_namespace(const PathRules* rules, Platform& platform, std::string app_identifier) {
    if (!rules) return CommandNamespace(std::vector<Command>{}, path_page_script(platform.path_style()));
    PathServices services{*rules, platform, std::move(app_identifier)};
    return CommandNamespace(
        {
            {"resolve_directory", with(services, resolve_directory)},
            {"resolve", with(services, resolve)},
            {"normalize", with(services, normalize)},
            {"join", with(services, join)},
            {"dirname", with(services, dirname)},
            {"extname", with(services, extname)},
            {"basename", with(services, basename)},
            {"is_absolute", with(services, is_absolute)},
        },
        path_page_script(platform.path_style()));
}

}  // namespace vornex
