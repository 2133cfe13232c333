#pragma once
// What WebView2 hands the host at WebResourceRequested, sorted before the core sees it, and the
// page scripts as the runtime is given them.
//
// The runtime intercepts only what a filter names, and whatever it intercepts goes to the network
// unless the host completes it with a response: so every URL the page script builds for the
// shell's hosts has a filter, and every intercepted request gets a response of ours, whether or
// not the core answers it.
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.hpp"

namespace vornex::win32 {

// The filters, one per scheme and host the page script may address (the `ipc` scheme and the asset
// host, on http and https: a window's useHttpsScheme picks one of them).
const std::vector<std::wstring>& webview2_request_filters();

enum class RequestRoute {
    Shell,       // a call for the core
    Asset,       // the asset host: nothing is served there
    Incomplete,  // a call the runtime showed without its Origin or its body
};

// Where an intercepted request goes. The runtime may show a request before the network stack
// added some of its parts (Origin, and the body of a cross-origin POST after its preflight): such
// a call cannot be judged, and its answer makes the page send it again through the post-message
// channel, whose sender the runtime reports itself.
RequestRoute route_request(const SchemeRequest& request);

// The answers the host gives by itself.
SchemeResponse asset_not_found();
// The page script sends the call again through the post-message channel.
SchemeResponse incomplete_call();
// For a call the core let go of without an answer (a wrong invoke key, a document that has gone).
SchemeResponse unanswered_call();

// A page script that runs in the top-level document only. The runtime runs document-created
// scripts in every frame, of any origin; `window.top` cannot be redefined by a page, and the
// script runs before any of the frame's own.
std::wstring top_document_only(std::string_view script);

}  // namespace vornex::win32
