#pragma once
// Windows path rules: the path library's Windows rule set. The base folders of both styles are
// one table in commands/path_rules.cpp.
#include "commands/path_rules.hpp"

namespace vornex {

const PathRules& windows_path_rules();

}  // namespace vornex
