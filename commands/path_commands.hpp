#pragma once
// The `path` namespace: the application's folders and a path toolkit, under the platform's path
// rules. Its handlers answer synchronously inside the dispatch.
#include <string>

#include "bridge/invocation.hpp"
#include "commands/path_rules.hpp"
#include "platform/platform.hpp"

namespace vornex {

inline constexpr std::string_view path_namespace_name = "path";
inline constexpr std::string_view unknown_path = "unknown path";

// "failed to read current dir: <the operating system's message>"
std::string current_folder_unreadable(std::string_view os_message);

struct PathServices {
    const PathRules& rules;
    Platform& platform;          // the system's folders
    std::string app_identifier;  // the application's folder under some of them
};

// The namespace's page script: the separators of the path rules of `style`, on the page's `path`
// plugin object.
std::string path_page_script(PathStyle style);

// Without rules for the platform, no command word is known.
CommandNamespace path_namespace(const PathRules* rules, Platform& platform, std::string app_identifier);

}  // namespace vornex
