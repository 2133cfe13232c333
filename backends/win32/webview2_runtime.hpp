#pragma once
// Finding the installed (Evergreen) WebView2 runtime without Microsoft's loader library: the
// registry records the runtime's version folder, which holds the DLL that creates environments.
#include <windows.h>

#include <expected>
#include <string>

namespace vornex::win32 {

struct WebView2Runtime {
    std::wstring version;  // "120.0.2210.91"
    std::wstring folder;   // the version folder
    std::wstring dll;      // <folder>\EBWebView\x64\EmbeddedBrowserWebView.dll
};

// The stable channel's runtime, per-machine first, then per-user. Fails with
// HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) when none is installed (or only one older than the
// oldest version that has the interfaces the shell uses).
std::expected<WebView2Runtime, HRESULT> find_webview2_runtime();

// "Microsoft Edge WebView2 Runtime is not installed ...": the start-up failure's text.
std::string missing_runtime_message(HRESULT result);

}  // namespace vornex::win32
