#pragma once
// The scripts the shell runs in a page to answer it, and their hand-over to the web view.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.hpp"
#include "platform/window_errors.hpp"
#include "platform/window_registry.hpp"

namespace vornex {

// Calls the page's `runCallback` with `id` and `value` (a JavaScript expression).
std::string run_callback_script(std::uint32_t id, std::string_view value);
// Calls `console.error` with `message` as a JSON string.
std::string console_error_script(std::string_view message);

inline constexpr std::string_view event_loop_closed = window_error_text(WindowError::LoopClosed);

// Evaluates `script` in `webview`: at once on the main thread, otherwise posted to it (failing
// only when the event loop has ended). Any thread.
WindowResult<void> hand_script(Platform& platform, std::string webview, std::string script);

// One document of a web view, as the shell's answers to it address it.
struct PageTarget {
    std::string webview;
    std::uint64_t document = 0;
};

// The current document of `webview` (document 0 of an unknown one, which no page shows).
PageTarget current_page(const WindowRegistry& windows, std::string_view webview);

// As above, but only while the web view still shows the target document: an answer to a page that
// has gone (reloaded, navigated away, its renderer died) is dropped, never shown to the next one.
void hand_script(Platform& platform, const WindowRegistry& windows, PageTarget target, std::string script);

// Whether two URLs have the same scheme, host and port (a URL without a host has no origin that
// matches anything).
bool same_origin(const url::Url& a, const url::Url& b);

}  // namespace vornex
