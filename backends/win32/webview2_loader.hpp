#pragma once
// Creating a WebView2 environment without Microsoft's loader library: the runtime's own DLL,
// found through the registry (webview2_runtime.hpp), creates it when handed an options object of
// ours.
#include <windows.h>

#include <string>

#include "backends/win32/webview2_abi.hpp"
#include "backends/win32/webview2_runtime.hpp"
#include "platform/platform.hpp"

namespace vornex::win32 {

// What the environment is created with.
struct EnvironmentInputs {
    std::wstring data_folder;        // empty: the runtime's own default
    std::wstring browser_arguments;  // the browser process's command-line options
};

// The browser process's options for a web view: the window's own text verbatim when it gives one;
// otherwise the features the shell turns off, the autoplay policy when media may start on its own,
// and the proxy.
std::string webview2_browser_arguments(const WebviewSetup& setup);

// Whether a failed environment creation is worth trying again: not when the runtime said what is
// wrong (no runtime, a data folder in use with other options, refused or blocked, a full disk).
bool environment_creation_may_succeed_later(HRESULT result);

// Loads the runtime's DLL (it stays loaded: its objects live as long as the process) and starts
// creating an environment. On success `created` is called later, on this thread, from its message
// loop; on failure it is never called.
HRESULT start_environment(const WebView2Runtime& runtime, const EnvironmentInputs& inputs,
                          webview2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* created);

}  // namespace vornex::win32
