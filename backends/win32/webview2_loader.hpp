#pragma once
// Creating a WebView2 environment without Microsoft's loader library: the runtime's own DLL,
// found through the registry (webview2_runtime.hpp), creates it when handed an options object of
// ours.
#include <windows.h>

#include <functional>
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

// ---- One environment per data folder ----
// The runtime refuses a second environment on a data folder with other options while the first
// lives (ERROR_INVALID_STATE), and its browser process serves every web view of the folder anyway:
// every web view of the process on one folder uses the same environment, made with the options of
// the first that asked.

// Called on this thread with the folder's environment, or with the failure that ended its
// creation; `same_options` is false for a web view whose own options the environment was not made
// with.
using EnvironmentReady =
    std::function<void(HRESULT result, webview2::ICoreWebView2Environment* environment, bool same_options)>;

// The environment of `inputs.data_folder`: at once when the process has it, once it is made when
// it is on its way, else made now. On a failure returned here `ready` is never called. Each web
// view that got an environment gives it back with leave_environment when it lets go of it.
HRESULT share_environment(const WebView2Runtime& runtime, const EnvironmentInputs& inputs, EnvironmentReady ready);

// A web view no longer uses `environment`; the last one to leave lets the process's hold go.
void leave_environment(webview2::ICoreWebView2Environment* environment);

// The browser process of `environment` ended and the environment with it: the next web view on its
// folder gets a new one, while those still holding the old one let go of it.
void forget_environment(webview2::ICoreWebView2Environment* environment);

}  // namespace vornex::win32
