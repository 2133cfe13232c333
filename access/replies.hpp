/*
 * Formats error texts as fresh strings around the caller's command or namespace, so the views
 * passed in need to stay valid only for the length of the call.
 */
#pragma once
// The refusal and not-found replies of call authorisation.
#include <string>
#include <string_view>
#include "support/format.hpp"

namespace vornex::replies {

inline std::string not_allowed(std::string_view command) {
    return fmt::format("Command {} not allowed by ACL", command);
}
inline std::string namespace_not_found(std::string_view ns) {
    return fmt::format("plugin {} not found", ns);
}
inline std::string command_not_found(std::string_view word_or_command) {
    return fmt::format("Command {} not found", word_or_command);
}

}  // namespace vornex::replies
