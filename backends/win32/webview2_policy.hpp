#pragma once
// The hosted-app policy on WebView2: the main frame's navigations, requests for new windows, the
// colour before the first paint, downloads, permission requests, a page that stops answering, the
// context menu and the way back to the app, asked of platform/policy/hosted_policy.hpp and carried
// out here (Cancel, Handled, ShellExecuteW, DefaultBackgroundColor, ResultFilePath, the permission
// state, MessageBoxW, the menu's items, Navigate).
#include <windows.h>
// The shell headers use the types that windows.h declares.
#include <memory>
#include <optional>
#include <string>

#include "backends/win32/webview2_abi.hpp"
#include "backends/win32/win32_platform.hpp"
#include "platform/platform.hpp"
#include "support/accelerator.hpp"

namespace vornex::win32 {

// Hands `url` to the system's default program (ShellExecuteW with the verb "open"); only http,
// https and mailto go.
void open_in_system_browser(const std::string& url);

class HostedPolicy {
public:
    // `window` owns the questions put to the user; `platform` names the Downloads folder.
    HostedPolicy(const WebviewSetup& setup, Win32Platform& platform, HWND window);
    HostedPolicy(const HostedPolicy&) = delete;
    HostedPolicy& operator=(const HostedPolicy&) = delete;
    ~HostedPolicy();

    // Sets the first paint's colour on `controller` (where the runtime offers it) and listens to
    // `webview`'s navigations, new-window requests, downloads, permission requests and failures.
    HRESULT attach(webview2::ICoreWebView2* webview, webview2::ICoreWebView2Controller* controller, Theme theme);
    // Stops listening; before the web view is released.
    void detach();
    // A close request of the user: true when it closes the window without asking the page (the
    // page does not answer, or left an earlier request unanswered too long).
    bool closes_without_asking();
    // A key pressed in the web view: true when it took the main frame back to the start URL
    // (Alt+Home away from the app), and so is the host's, not the page's.
    bool takes_key(const Accelerator& accelerator, bool repeated);

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace vornex::win32
