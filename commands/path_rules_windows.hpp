#pragma once
// Windows path rules: the path library's Windows rule set and the known-folder table.
#include "commands/path_rules.hpp"

namespace vornex {

const PathRules& windows_path_rules();

}  // namespace vornex
