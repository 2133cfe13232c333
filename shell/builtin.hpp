#pragma once

namespace vornex {

class Shell;

// Registers the shell's built-in command namespaces. The order is also the order in which their
// page scripts run: `path`, `event` and `window` come first.
void register_builtin_namespaces(Shell& shell);

}  // namespace vornex
