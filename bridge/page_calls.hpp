#pragma once
// The scripts the shell runs in a page to answer it, and their hand-over to the web view.
#include <cstdint>
#include <string>
#include <string_view>

#include "shell/platform.hpp"
#include "shell/window_errors.hpp"

namespace vornex {

// Calls the page's `runCallback` with `id` and `value` (a JavaScript expression).
std::string run_callback_script(std::uint32_t id, std::string_view value);
// Calls `console.error` with `message` as a JSON string.
std::string console_error_script(std::string_view message);

inline constexpr std::string_view event_loop_closed = window_error_text(WindowError::LoopClosed);

// Evaluates `script` in `webview`: at once on the main thread, otherwise posted to it (failing
// only when the event loop has ended). Any thread.
WindowResult<void> hand_script(Platform& platform, std::string webview, std::string script);

}  // namespace vornex
