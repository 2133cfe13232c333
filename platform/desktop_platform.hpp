#pragma once
// The desktop platform that this build links: each desktop backend (backends/gtk, backends/win32)
// defines this function, and the build links exactly one of them into the program.
#include <memory>

#include "platform/platform.hpp"

namespace vornex {

std::unique_ptr<Platform> make_platform();

}  // namespace vornex
