#pragma once
// The access-control data built with the manifest: the catalogue of every command namespace's
// permissions, and the resolved allow-list that decides every call.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/json.hpp"
#include "support/wildcard.hpp"

namespace vornex {

struct PermissionEntry {
    std::string identifier;
    std::vector<std::string> commands_allowed;
    std::vector<std::string> commands_denied;
    std::optional<std::string> description;
    bool operator==(const PermissionEntry&) const = default;
};

struct PermissionGroup {
    std::string identifier = "default";
    std::string description;
    std::vector<std::string> members;  // unprefixed inside a namespace, qualified in the root set
    bool operator==(const PermissionGroup&) const = default;
};

struct NamespacePermissions {
    PermissionGroup default_set;
    std::map<std::string, PermissionEntry, std::less<>> permissions;
    std::map<std::string, PermissionGroup, std::less<>> sets;  // named sets other than the default
    bool operator==(const NamespacePermissions&) const = default;
};

// Manifest key ("core:window", "log", "core") → that namespace's permissions.
using PermissionCatalogue = std::map<std::string, NamespacePermissions, std::less<>>;

// Where a grant applies. Remote grants would carry a URL pattern; this build has none, and a
// remote grant matches no page (there is no URL pattern matcher to honour it with).
struct GrantContext {
    bool remote = false;
    std::string url_pattern;
    bool operator==(const GrantContext&) const = default;
};

struct CommandGrant {
    GrantContext context;
    std::vector<LabelPattern> windows;
    std::vector<LabelPattern> webviews;
    std::optional<std::uint64_t> scope_id;
    bool operator==(const CommandGrant&) const = default;
};

using GrantMap = std::map<std::string, std::vector<CommandGrant>, std::less<>>;

struct AccessTable {
    GrantMap allowed;
    GrantMap denied;
    bool app_manifest = false;  // whether the application declares commands outside `plugin:`
    bool operator==(const AccessTable&) const = default;
};

// "allow-inner-size" for "inner_size".
std::string permission_identifier(std::string_view prefix, std::string_view command_word);

PermissionCatalogue build_permission_catalogue();
// Expands the root set through the namespace default sets: every allowed command becomes a key
// with one grant for local pages in the window `main`.
AccessTable resolve_access_table(const PermissionCatalogue& catalogue);

Json to_json(const PermissionCatalogue& catalogue);
Json to_json(const AccessTable& table);

}  // namespace vornex
