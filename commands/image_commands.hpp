#pragma once
// The `image` command namespace: RGBA images in the calling web view's resource table.
#include <string_view>

#include "bridge/invocation.hpp"
#include "platform/window_registry.hpp"

namespace vornex {

inline constexpr std::string_view image_namespace_name = "image";

CommandNamespace image_namespace(const WindowRegistry& windows);

}  // namespace vornex
