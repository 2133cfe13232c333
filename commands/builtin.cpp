#include "commands/builtin.hpp"

#include "shell/shell.hpp"

namespace vornex {

void register_builtin_namespaces(Shell& shell) {
    (void)shell;
}

}  // namespace vornex
