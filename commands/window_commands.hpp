#pragma once
// The `window` namespace: geometry and state of a window, the monitors and the cursor, and the
// maximize toggle of the drag regions. Every handler runs on the worker pool and asks the main
// thread through `call_on_main`.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/invocation.hpp"
#include "platform/geometry.hpp"
#include "platform/platform.hpp"
#include "platform/window_registry.hpp"

namespace vornex {

inline constexpr std::string_view window_namespace_name = "window";

// The window a call is about: the one named by its "label", or the caller's own window when the
// label is absent, null or empty.
std::expected<std::string, std::string> target_window(const WindowRegistry& windows, const Invocation& call);

// The monitor whose bounds hold the point of the virtual screen.
std::optional<MonitorInfo> monitor_containing(const std::vector<MonitorInfo>& monitors, double x, double y);

struct WindowServices {
    Platform& platform;
    const WindowRegistry& windows;
};

CommandNamespace window_namespace(WindowServices services);

}  // namespace vornex
