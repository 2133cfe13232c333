#pragma once
// The `event` command namespace: listen, unlisten, emit, emit_to.
#include <string_view>

#include "bridge/invocation.hpp"
#include "events/listener_registry.hpp"
#include "platform/platform.hpp"
#include "platform/window_registry.hpp"

namespace vornex {

inline constexpr std::string_view event_namespace_name = "event";

struct EventServices {
    Platform& platform;
    ListenerRegistry& listeners;
    const WindowRegistry& windows;  // the web views an emission reaches
};

CommandNamespace event_namespace(EventServices services);

}  // namespace vornex
