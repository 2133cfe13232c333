// The program's web views: WebView2, loaded from the installed runtime.
#include "shell/win32/webview2_runtime.hpp"
#include "shell/win32/win32_platform.hpp"
#include "shell/win32/win32_text.hpp"
#include "support/format.hpp"

namespace vornex::win32 {

WebviewFactory webview2_factory() {
    return [](const WebviewSetup&, PlatformDelegate&) -> WindowResult<std::unique_ptr<WebviewHost>> {
        auto runtime = find_webview2_runtime();
        if (!runtime) return std::unexpected(missing_runtime_message(runtime.error()));
        // The environment, controller and bridge over WebView2 are the next layer of this
        // backend; until it lands, a found runtime cannot be driven either.
        return std::unexpected(fmt::format("the WebView2 runtime {} was found, but this build cannot host it yet",
                                           narrow(runtime->version)));
    };
}

}  // namespace vornex::win32
