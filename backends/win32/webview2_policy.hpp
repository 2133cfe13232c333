#pragma once
// The hosted-app policy on WebView2: the main frame's navigations, requests for new windows and the
// colour before the first paint, asked of platform/policy/hosted_policy.hpp and carried out here
// (Cancel, Handled, ShellExecuteW, DefaultBackgroundColor).
#include <windows.h>
// The shell headers use the types that windows.h declares.
#include <memory>
#include <optional>
#include <string>

#include "backends/win32/webview2_abi.hpp"
#include "platform/platform.hpp"

namespace vornex::win32 {

// Hands `url` to the system's default program (ShellExecuteW with the verb "open"); only http,
// https and mailto go.
void open_in_system_browser(const std::string& url);

class HostedPolicy {
public:
    explicit HostedPolicy(const WebviewSetup& setup);
    HostedPolicy(const HostedPolicy&) = delete;
    HostedPolicy& operator=(const HostedPolicy&) = delete;
    ~HostedPolicy();

    // Sets the first paint's colour on `controller` (where the runtime offers it) and listens to
    // `webview`'s navigations and new-window requests.
    HRESULT attach(webview2::ICoreWebView2* webview, webview2::ICoreWebView2Controller* controller, Theme theme);
    // Stops listening; before the web view is released.
    void detach();

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace vornex::win32
