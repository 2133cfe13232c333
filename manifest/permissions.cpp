/*
 * Turns a fixed list of command namespaces into a permission catalogue, and the catalogue into the
 * table of allowed calls. Each command word gets an allow and a deny permission, but only words in
 * a namespace's default set become members of that set. resolve_access_table starts at the "core"
 * entry, follows its members to the namespace default sets, and writes one key for each command
 * those sets allow. A command is therefore granted only if its word is in a default set and that
 * set is named in root_set_members. The to_json functions write both structures out for reading.
 */
#include "manifest/permissions.hpp"

#include <algorithm>
#include <stdexcept>

#include "vornex/names.hpp"

namespace vornex {
namespace {

// One row of the built-in list. Moving a word from `others` to `default_set` makes it a member of
// the default set, and so grants it if the root set names the namespace.
struct NamespaceData {
    std::string_view manifest_key;
    std::vector<std::string_view> default_set;  // command words, in declared order
    std::vector<std::string_view> others;       // commands with permissions outside the default set
};

// The namespaces known at build time. Each command has exactly an allow/deny pair; a default set
// lists allow permissions.
std::vector<NamespaceData> namespaces() {
    // A new namespace here gets catalogue entries but no grants until root_set_members names its
    // default set. "log" is such a case: its permissions exist, yet the access table has no key
    // for it.
    return {
        {"core:app",
         {"version", "name", names::shell_version_word, "identifier", "bundle_type", "register_listener",
          "remove_listener"},
         {"app_hide", "app_show", "default_window_icon", "fetch_data_store_identifiers", "remove_data_store",
          "set_app_theme", "set_dock_visibility"}},
        {"core:event", {"listen", "unlisten", "emit", "emit_to"}, {}},
        {"core:image", {"new", "from_bytes", "from_path", "rgba", "size"}, {}},
        {"core:menu",
         {"new",
          "append",
          "prepend",
          "insert",
          "remove",
          "remove_at",
          "items",
          "get",
          "popup",
          "create_default",
          "set_as_app_menu",
          "set_as_window_menu",
          "text",
          "set_text",
          "is_enabled",
          "set_enabled",
          "set_accelerator",
          "set_as_windows_menu_for_nsapp",
          "set_as_help_menu_for_nsapp",
          "is_checked",
          "set_checked",
          "set_icon"},
         {}},
        {"core:path",
         {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename", "is_absolute"},
         {}},
        {"core:resources", {"close"}, {}},
        {"core:tray",
         {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title", "set_visible",
          "set_temp_dir_path", "set_icon_as_template", "set_show_menu_on_left_click"},
         {}},
        {"core:webview",
         {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"},
         {"clear_all_browsing_data", "create_webview", "create_webview_window", "print", "reparent",
          "set_webview_auto_resize", "set_webview_background_color", "set_webview_focus", "set_webview_position",
          "set_webview_size", "set_webview_zoom", "webview_close", "webview_hide", "webview_show"}},
        {"core:window",
         {"get_all_windows",    "scale_factor",
          "inner_position",     "outer_position",
          "inner_size",         "outer_size",
          "is_fullscreen",      "is_minimized",
          "is_maximized",       "is_focused",
          "is_decorated",       "is_resizable",
          "is_maximizable",     "is_minimizable",
          "is_closable",        "is_visible",
          "is_enabled",         "title",
          "current_monitor",    "primary_monitor",
          "monitor_from_point", "available_monitors",
          "cursor_position",    "theme",
          "is_always_on_top",   "internal_toggle_maximize"},
         {"center",
          "close",
          "create",
          "destroy",
          "hide",
          "maximize",
          "minimize",
          "request_user_attention",
          "set_always_on_bottom",
          "set_always_on_top",
          "set_background_color",
          "set_badge_count",
          "set_badge_label",
          "set_closable",
          "set_content_protected",
          "set_cursor_grab",
          "set_cursor_icon",
          "set_cursor_position",
          "set_cursor_visible",
          "set_decorations",
          "set_effects",
          "set_enabled",
          "set_focus",
          "set_focusable",
          "set_fullscreen",
          "set_icon",
          "set_ignore_cursor_events",
          "set_max_size",
          "set_maximizable",
          "set_min_size",
          "set_minimizable",
          "set_overlay_icon",
          "set_position",
          "set_progress_bar",
          "set_resizable",
          "set_shadow",
          "set_simple_fullscreen",
          "set_size",
          "set_size_constraints",
          "set_skip_taskbar",
          "set_theme",
          "set_title",
          "set_title_bar_style",
          "set_visible_on_all_workspaces",
          "show",
          "start_dragging",
          "start_resize_dragging",
          "toggle_maximize",
          "unmaximize",
          "unminimize"}},
        {"log", {"log"}, {}},
    };
}

// The root set bundles the core namespaces' default sets, in this order.
constexpr std::string_view root_set_members[] = {
    "core:path:default",  "core:event:default",     "core:window:default", "core:webview:default", "core:app:default",
    "core:image:default", "core:resources:default", "core:menu:default",   "core:tray:default",
};

// The identifier has hyphens while the stored command keeps its underscores: "inner_size" gives
// "allow-inner-size" and "deny-inner-size", both holding "inner_size". emplace leaves an existing
// entry alone, so a word listed twice still has one pair.
void add_command(NamespacePermissions& ns, std::string_view word) {
    auto allow = permission_identifier("allow-", word);
    auto deny = permission_identifier("deny-", word);
    ns.permissions.emplace(allow, PermissionEntry{allow, {std::string(word)}, {}, std::nullopt});
    ns.permissions.emplace(deny, PermissionEntry{deny, {}, {std::string(word)}, std::nullopt});
}

// "core:window" becomes "window", the form used in access keys; a key without the prefix, such as
// "log", is returned unchanged. The result views the argument's characters, so it must not outlive
// them.
std::string_view namespace_of(std::string_view manifest_key) {
    constexpr std::string_view core = "core:";
    return manifest_key.starts_with(core) ? manifest_key.substr(core.size()) : manifest_key;
}

Json to_json(const PermissionGroup& group) {
    return Json{{"identifier", group.identifier}, {"description", group.description}, {"members", group.members}};
}

}  // namespace

// Only the command word is rewritten. The prefix is copied as it is and has to bring its own
// hyphen, as "allow-" does.
std::string permission_identifier(std::string_view prefix, std::string_view command_word) {
    std::string id(prefix);
    for (char c : command_word) id.push_back(c == '_' ? '-' : c);
    return id;
}

PermissionCatalogue build_permission_catalogue() {
    PermissionCatalogue catalogue;
    NamespacePermissions root;
    // The root entry has members but no permissions of its own. Its members are qualified names of
    // other entries' sets, so they cannot be looked up in its own permission map.
    for (auto member : root_set_members) root.default_set.members.emplace_back(member);
    catalogue.emplace("core", std::move(root));

    for (const auto& data : namespaces()) {
        NamespacePermissions ns;
        for (auto word : data.default_set) {
            add_command(ns, word);
            // Must be spelt exactly as add_command spells its key, since resolve_access_table
            // looks the member up with at(). Both use permission_identifier for that reason.
            ns.default_set.members.push_back(permission_identifier("allow-", word));
        }
        // These words get their permissions but are not added to the members, so "close" in
        // "core:window" is in the catalogue and not in the access table.
        for (auto word : data.others) add_command(ns, word);
        catalogue.emplace(std::string(data.manifest_key), std::move(ns));
    }
    return catalogue;
}

// Expects a catalogue that is complete: the "core" entry, each namespace the root names and each
// member's permission are fetched with at(), which throws std::out_of_range when one is absent.
// Only `allowed` is filled; `denied` stays empty and `app_manifest` stays false.
AccessTable resolve_access_table(const PermissionCatalogue& catalogue) {
    AccessTable table;
    const auto& root = catalogue.at("core");
    for (const auto& qualified : root.default_set.members) {
        // "core:path:default" → namespace entry "core:path", set "default".
        auto colon = qualified.rfind(':');
        // The last colon is the one to cut at, because the namespace key has a colon too; the
        // first would leave "core", the root itself. The set name after it is not read, and the
        // default set is used whatever it says.
        std::string manifest_key = qualified.substr(0, colon);
        const auto& ns = catalogue.at(manifest_key);
        for (const auto& member : ns.default_set.members) {
            const auto& entry = ns.permissions.at(member);
            // A deny permission has an empty allowed list, so as a member of a set it would add no
            // key.
            for (const auto& word : entry.commands_allowed) {
                // "core:window" with "inner_size" gives "plugin:window|inner_size". The word comes
                // from the entry's command list, with underscores, and not from the hyphenated
                // identifier.
                std::string key = "plugin:" + std::string(namespace_of(manifest_key)) + "|" + word;
                // A default GrantContext is local, with `remote` false. The label goes in the
                // window list and the webview list stays empty.
                CommandGrant grant{GrantContext{}, {LabelPattern("main")}, {}, std::nullopt};
                // Assigned, not appended, so a command reached twice still ends with a single
                // grant.
                table.allowed[key] = {std::move(grant)};
            }
        }
    }
    return table;
}

Json to_json(const PermissionCatalogue& catalogue) {
    Json out = Json::object();
    for (const auto& [key, ns] : catalogue) {
        Json permissions = Json::object();
        for (const auto& [id, entry] : ns.permissions) {
            // The identifier is left out because it is already the key, and the description is not
            // written at all.
            permissions[id] =
                Json{{"commands_allowed", entry.commands_allowed}, {"commands_denied", entry.commands_denied}};
        }
        Json sets = Json::object();
        // build_permission_catalogue adds no named sets, so for its result this stays an empty
        // object.
        for (const auto& [id, group] : ns.sets) sets[id] = to_json(group);
        out[key] = Json{{"default", to_json(ns.default_set)}, {"permissions", permissions}, {"sets", sets}};
    }
    return out;
}

Json to_json(const AccessTable& table) {
    // Shared by the allowed and denied maps, so both come out in the same shape. A key with no
    // grants would still appear, with an empty array.
    auto grants = [](const GrantMap& map) {
        Json out = Json::object();
        for (const auto& [key, list] : map) {
            Json entries = Json::array();
            for (const auto& grant : list) {
                Json windows = Json::array();
                for (const auto& p : grant.windows) windows.push_back(p.text());
                Json webviews = Json::array();
                for (const auto& p : grant.webviews) webviews.push_back(p.text());
                // The two kinds differ in shape: a local grant is the plain string "local", a
                // remote one an object holding its URL pattern. A reader has to check which it
                // got.
                Json context = grant.context.remote ? Json{{"remote", grant.context.url_pattern}} : Json("local");
                entries.push_back(Json{{"context", context},
                                       {"windows", windows},
                                       {"webviews", webviews},
                                       {"scope_id", grant.scope_id ? Json(*grant.scope_id) : Json(nullptr)}});
            }
            out[key] = entries;
        }
        return out;
    };
    return Json{
        {"allowed", grants(table.allowed)}, {"denied", grants(table.denied)}, {"app_manifest", table.app_manifest}};
}

}  // namespace vornex
