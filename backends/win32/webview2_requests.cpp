#include "backends/win32/webview2_requests.hpp"

#include <vector>

#include "backends/win32/win32_text.hpp"
#include "support/format.hpp"
#include "support/url/url.hpp"
#include "vornex/names.hpp"

namespace vornex::win32 {
namespace {

// The hosts at which WebView2 serves the shell's schemes: <scheme>.localhost.
constexpr std::string_view ipc_host = "ipc.localhost";

SchemeResponse plain(int status, std::string_view text) {
    SchemeResponse response;
    response.status = status;
    response.headers.add("Content-Type", "text/plain");
    response.body.assign(text.begin(), text.end());
    return response;
}

}  // namespace

const std::vector<std::wstring>& webview2_request_filters() {
    static const std::vector<std::wstring> filters = [] {
        std::vector<std::wstring> all;
        for (std::string_view host : {ipc_host, names::asset_host})
            for (std::string_view scheme : {"http", "https"})
                all.push_back(widen(fmt::format("{}://{}/*", scheme, host)));
        return all;
    }();
    return filters;
}

RequestRoute route_request(const SchemeRequest& request) {
    auto url = url::parse(request.url);
    if (url && url->hostname() == names::asset_host) return RequestRoute::Asset;
    if (!url || url->hostname() != ipc_host) return RequestRoute::Shell;
    if (request.method != "POST") return RequestRoute::Shell;
    // The page script sends every call with its Origin and a body; only the runtime drops them.
    // A body still to be read is there.
    const bool has_body = !request.body.empty() || request.body_over_limit || request.read_body;
    if (!request.headers.get("Origin") || !has_body) return RequestRoute::Incomplete;
    return RequestRoute::Shell;
}

SchemeResponse asset_not_found() {
    return plain(404, "nothing is served at this address");
}

SchemeResponse incomplete_call() {
    SchemeResponse response = plain(400, "the web view delivered this call without its Origin or body");
    response.headers.add(std::string(names::response_header), std::string(resend_by_post_message));
    // Readable by the page, which then sends the call again; a runtime that refuses it as a CORS
    // failure sends the page the same way.
    response.headers.add("Access-Control-Allow-Origin", "*");
    response.headers.add("Access-Control-Expose-Headers", std::string(names::response_header));
    return response;
}

SchemeResponse unanswered_call() {
    return plain(403, "");
}

std::wstring top_document_only(std::string_view script) {
    std::wstring guarded = L"if (window.top !== window) throw new Error('not the top-level document');\n";
    guarded += widen(script);
    return guarded;
}

}  // namespace vornex::win32
