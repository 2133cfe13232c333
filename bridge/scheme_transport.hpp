#pragma once
// The scheme transport: one HTTP request to the `ipc` scheme per call, answered by one HTTP reply.
#include <expected>
#include <string>
#include <string_view>

#include "bridge/bridge_request.hpp"
#include "platform/platform.hpp"

namespace vornex {

class Router;

namespace scheme {

inline constexpr std::string_view only_post_and_options = "only POST and OPTIONS are allowed";
inline constexpr std::string_view webview_gone = "failed to acquire webview reference";
inline constexpr std::string_view preflight_refused = "origin not allowed";

// The request checks, in order; the first that fails gives the message of a 500 reply. The body is
// moved out of `request`, never copied.
std::expected<BridgeRequest, std::string> read_request(SchemeRequest& request);

// The HTTP form of a handler's result.
SchemeResponse reply(Reply result);
// A request that could not be read or served: 500, text/plain.
SchemeResponse failure(std::string_view message);
SchemeResponse preflight();
// A preflight from a page that is not the application's: 403, without the CORS headers.
SchemeResponse refused_preflight();
// "request body is larger than the limit of {} bytes"
std::string body_too_large();
SchemeResponse method_not_allowed();
// How a call with a wrong invoke key ends: as a failed connection, with nothing of the shell in it.
SchemeResponse dropped();

// The whole transport for one request from `webview`; `respond` runs exactly once, a wrong invoke
// key with `dropped()`. The key is compared before anything else of the request is read, the body
// included, so a caller without it costs no more than its headers. Preflights are answered for the application's
// own pages only. Main thread; the reply may come from any thread.
void serve(const Router& router, std::string_view webview, SchemeRequest request, SchemeResponder respond);

}  // namespace scheme
}  // namespace vornex
