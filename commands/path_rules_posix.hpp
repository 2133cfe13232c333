#pragma once
// POSIX path rules: `/` separates, a leading `/` is the root, there are no prefixes, and the base
// folders are the XDG base and user directories. Each command follows the same steps as its
// Windows counterpart, so the two rule sets differ only where the systems do.
#include "commands/path_rules.hpp"

namespace vornex {

const PathRules& posix_path_rules();

}  // namespace vornex
