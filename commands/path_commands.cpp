#include "commands/path_commands.hpp"

#include "bridge/page_script.hpp"
#include "support/arg_fields.hpp"
#include "vornex/page_scripts.hpp"

namespace vornex {
namespace {

struct ResolveDirectoryArgs {
    BaseFolder directory = BaseFolder::Resources;
    std::optional<std::string> path;
};
constexpr ArgFields resolve_directory_args{arg::required("directory", &ResolveDirectoryArgs::directory),
                                           arg::optional("path", &ResolveDirectoryArgs::path)};

struct PathArgs {
    std::string path;
};
constexpr ArgFields path_args{arg::required("path", &PathArgs::path)};

struct PathsArgs {
    std::vector<std::string> paths;
};
constexpr ArgFields paths_args{arg::required("paths", &PathsArgs::paths)};

struct BasenameArgs {
    std::string path;
    std::optional<std::string> ext;
};
constexpr ArgFields basename_args{arg::required("path", &BasenameArgs::path), arg::optional("ext", &BasenameArgs::ext)};

Reply resolve_directory(const PathServices& services, Invocation& call) {
    const PathRules& rules = services.rules;
    auto in = resolve_directory_args.read(call.args());
    if (!in) return fail(std::move(in.error()));

    auto location = rules.location(in->directory);
    if (!location) return fail(std::string(unknown_path));
    auto folder = services.platform.system_folder(location->system_folder);
    if (!folder) return fail(std::string(unknown_path));
    std::string result = std::move(*folder);
    if (location->under_app_identifier) result = rules.push(result, services.app_identifier);
    if (!location->subfolder.empty()) result = rules.push(result, location->subfolder);

    if (in->path) {
        // A resource path is rebuilt so that it can never climb out of the resource folder.
        const std::string added =
            in->directory == BaseFolder::Resources ? rules.rebuild_resource_path(*in->path) : std::move(*in->path);
        result = rules.push(result, added);
    }
    return ok(rules.simplify(result));
}

Reply resolve(const PathServices& services, Invocation& call) {
    const PathRules& rules = services.rules;
    auto in = paths_args.read(call.args());
    if (!in) return fail(std::move(in.error()));
    auto current = services.platform.system_folder(SystemFolder::Current);
    if (!current) return fail(current_folder_unreadable(current.error()));
    return ok(rules.resolve(*current, in->paths));
}

Reply normalize(const PathServices& services, Invocation& call) {
    const PathRules& rules = services.rules;
    auto in = path_args.read(call.args());
    if (!in) return fail(std::move(in.error()));
    return ok(rules.normalize(in->path));
}

Reply join(const PathServices& services, Invocation& call) {
    const PathRules& rules = services.rules;
    auto in = paths_args.read(call.args());
    if (!in) return fail(std::move(in.error()));
    return ok(rules.join(in->paths));
}

// Shared by the handlers whose rule can refuse a path, such as extname on a name without a dot;
// the refusal text becomes the failing reply.
Reply from_text(std::expected<std::string, std::string> text) {
    if (!text) return fail(std::move(text.error()));
    return ok(std::move(*text));
}

Reply dirname(const PathServices& services, Invocation& call) {
    const PathRules& rules = services.rules;
    auto in = path_args.read(call.args());
    if (!in) return fail(std::move(in.error()));
    return from_text(rules.dirname(in->path));
}

Reply extname(const PathServices& services, Invocation& call) {
    const PathRules& rules = services.rules;
    auto in = path_args.read(call.args());
    if (!in) return fail(std::move(in.error()));
    return from_text(rules.extname(in->path));
}

Reply basename(const PathServices& services, Invocation& call) {
    const PathRules& rules = services.rules;
    auto in = basename_args.read(call.args());
    if (!in) return fail(std::move(in.error()));
    return from_text(rules.basename(in->path, in->ext ? std::optional<std::string_view>(*in->ext) : std::nullopt));
}

Reply is_absolute(const PathServices& services, Invocation& call) {
    const PathRules& rules = services.rules;
    auto in = path_args.read(call.args());
    if (!in) return fail(std::move(in.error()));
    return ok(rules.is_absolute(in->path));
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
