#pragma once
// The `path` namespace: the application's folders and a path toolkit, under the platform's path
// rules. Its handlers answer synchronously inside the dispatch.
#include <string>

#include "bridge/invocation.hpp"
#include "commands/path_rules.hpp"

namespace vornex {

inline constexpr std::string_view unknown_path = "unknown path";

// "failed to read current dir: <the operating system's message>"
std::string current_folder_unreadable(std::string_view os_message);

class PathNamespace final : public CommandNamespace {
public:
    // Without rules for the platform, no command word is known.
    explicit PathNamespace(const PathRules* rules) : rules_(rules) {}
    bool handle(Invocation& call) override;

private:
    const PathRules* rules_;
};

}  // namespace vornex
