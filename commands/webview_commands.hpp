#pragma once
// The `webview` namespace: position and size of a web view and the list of all web views. Every
// handler runs on the worker pool. `internal_toggle_devtools` is granted but not provided, so it
// stays an unknown word.
#include <string>
#include <string_view>

#include "bridge/invocation.hpp"
#include "platform/platform.hpp"
#include "platform/window_registry.hpp"

namespace vornex {

inline constexpr std::string_view webview_namespace_name = "webview";

// {"window_label": ..., "label": ...}: the one snake-case record on the wire.
Json to_json(const WebviewEntry& entry);

// The web view a call is about: the one named by its "label", or the calling web view when the
// label is absent, null or empty.
std::expected<std::string, std::string> target_webview(const WindowRegistry& windows, const Invocation& call);

struct WebviewServices {
    Platform& platform;
    const WindowRegistry& windows;
};

CommandNamespace webview_namespace(WebviewServices services);

}  // namespace vornex
