#pragma once
// The scripts the shell runs in a page to answer it, and their hand-over to the web view.
#include <cstdint>
#include <string>
#include <string_view>

#include "bridge/invocation.hpp"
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
    // The token the document's page script made for itself (empty: the caller sent none).
    std::string token;
};

// The current document of `webview` (document 0 of an unknown one, which no page shows), holding
// `token`.
PageTarget current_page(const WindowRegistry& windows, std::string_view webview, std::string_view token = {});

// The document that made `call`.
PageTarget page_of(const Invocation& call);

// `script` made to run only in the document holding `token`: anywhere else it does nothing, and
// nothing of it is evaluated. The check is the page script's own, reached through a property that
// no page can replace; an empty token leaves the script as it is.
std::string in_document(std::string_view token, std::string_view script);

// As above, but only while the web view still shows the target document: an answer to a page that
// has gone (reloaded, navigated away, its renderer died) is dropped, never shown to the next one.
// The shell learns of a new document after its engine does, so the script also carries the
// target's token and the page drops it if it arrives in another document.
WindowResult<void> hand_script(Platform& platform, const WindowRegistry& windows, PageTarget target,
                               std::string script);

// Whether two URLs have the same scheme, host and port (a URL without a host has no origin that
// matches anything).
bool same_origin(const url::Url& a, const url::Url& b);

}  // namespace vornex
