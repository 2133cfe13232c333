#pragma once
// The `resources` command namespace: the page releases an object it was handed.
#include <string_view>

#include "bridge/invocation.hpp"
#include "platform/window_registry.hpp"

namespace vornex {

inline constexpr std::string_view resources_namespace_name = "resources";

CommandNamespace resources_namespace(WindowRegistry& windows);

}  // namespace vornex
