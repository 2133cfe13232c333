#include "bridge/page_calls.hpp"

#include "bridge/json_text.hpp"
#include "platform/main_thread.hpp"
#include "support/format.hpp"
#include "vornex/names.hpp"

namespace vornex {

std::string run_callback_script(std::uint32_t id, std::string_view value) {
    return fmt::format("window['{}'].runCallback({}, {})", names::internals_object, id, value);
}

std::string console_error_script(std::string_view message) {
    return fmt::format("console.error({})", write_json_lossy(Json(message)));
}

WindowResult<void> hand_script(Platform& platform, std::string webview, std::string script) {
    // The closure owns both strings because it may run after this function has returned; the
    // platform is held by reference and must outlive it.
    return run_on_main(platform, [&platform, webview = std::move(webview), script = std::move(script)]() mutable {
        return platform.evaluate_script(webview, std::move(script));
    });
}

PageTarget current_page(const WindowRegistry& windows, std::string_view webview, std::string_view token) {
    auto document = windows.document(webview);
    return {std::string(webview), document ? document->id : 0, std::string(token)};
}

PageTarget page_of(const Invocation& call) {
    return {call.webview_label, call.document, call.document_token};
}

std::string in_document(std::string_view token, std::string_view script) {
    if (token.empty()) return std::string(script);
    // `window` cannot be replaced, and the page script defines its internals object and the check
    // as fixed properties before any script of the page runs. The token is checked before any part
    // of the script is evaluated, so a reply's value never reaches another document's code.
    return fmt::format("if (window['{}'].{}('{}')) {{ {} }}", names::internals_object, names::document_check, token,
                       script);
}

WindowResult<void> hand_script(Platform& platform, const WindowRegistry& windows, PageTarget target,
                               std::string script) {
    if (!target.token.empty()) script = in_document(target.token, script);
    return run_on_main(
        platform,
        [&platform, &windows, target = std::move(target), script = std::move(script)]() mutable -> WindowResult<void> {
            auto document = windows.document(target.webview);
            if (!document || document->id != target.document) return {};
            return platform.evaluate_script(target.webview, std::move(script));
        });
}

bool same_origin(const url::Url& a, const url::Url& b) {
    // Testing the host of `a` is enough, as the equality then requires one in `b` too.
    return a.host.has_value() && a.scheme == b.scheme && a.host == b.host && a.port == b.port;
}

}  // namespace vornex
