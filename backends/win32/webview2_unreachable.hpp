#pragma once
// The unreachable page on WebView2: the web view's main-frame navigations reported to the core's
// `StartLoadWatch`, whose answers are carried out here (the page through NavigateToString, the
// timed retries through a timer of the window and Navigate to the start URL).
#include <windows.h>
// The shell headers use the types that windows.h declares.
#include <memory>

#include "backends/win32/webview2_abi.hpp"
#include "platform/platform.hpp"

namespace vornex::win32 {

class UnreachablePage {
public:
    explicit UnreachablePage(const WebviewSetup& setup);
    UnreachablePage(const UnreachablePage&) = delete;
    UnreachablePage& operator=(const UnreachablePage&) = delete;
    ~UnreachablePage();

    // Listens to `webview`'s navigations; `window` carries the retry timer.
    HRESULT attach(webview2::ICoreWebView2* webview, HWND window);
    // Stops listening and drops a planned retry; before the web view is released.
    void detach();

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace vornex::win32
