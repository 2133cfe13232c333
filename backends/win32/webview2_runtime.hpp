#pragma once
// Finding the installed (Evergreen) WebView2 runtime without Microsoft's loader library: the
// registry records the runtime's version folder, which holds the DLL that creates environments.
#include <windows.h>

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vornex::win32 {

struct WebView2Runtime {
    std::wstring version;        // "120.0.2210.91"
    std::wstring folder;         // the version folder
    std::wstring dll;            // <folder>\EBWebView\x64\EmbeddedBrowserWebView.dll
    bool fixed_version = false;  // a folder chosen by a setting, not one the updater keeps
};

// A setting of WebView2 that the user or an administrator may give this program, as the runtime's
// own loader reads it: the environment variable WEBVIEW2_<NAME> ("BrowserExecutableFolder" is
// WEBVIEW2_BROWSER_EXECUTABLE_FOLDER), else the policy value named after the program's file name,
// then "*" (never for "UserDataFolder"), under Software\Policies\Microsoft\Edge\WebView2\<Name>,
// per machine first. Empty values do not count.
std::optional<std::wstring> webview2_override(std::wstring_view name);

// The channels searched, by number (0 stable, 1 beta, 2 dev, 3 canary, 4 internal): all, from the
// most stable; only the listed ones with a release-channel setting ("0,2"); from the least stable
// with a channel-search kind of "1".
std::vector<int> webview2_channel_order(std::optional<std::wstring_view> search_kind,
                                        std::optional<std::wstring_view> release_channels);

// The runtime: the fixed-version folder that a setting names, else the first channel in the
// search order with a runtime, per-machine first, then per-user. Fails with
// HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) when none is installed (or only one older than the
// oldest version that has the interfaces the shell uses).
std::expected<WebView2Runtime, HRESULT> find_webview2_runtime();

// "Microsoft Edge WebView2 Runtime is not installed ...": the start-up failure's text.
std::string missing_runtime_message(HRESULT result);

}  // namespace vornex::win32
