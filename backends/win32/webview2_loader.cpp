#include "backends/win32/webview2_loader.hpp"

#include <utility>

#include "backends/win32/com.hpp"

namespace vornex::win32 {
namespace {

using webview2::ICoreWebView2EnvironmentOptions;

// The oldest runtime whose interfaces the shell uses; the runtime refuses to run pages written
// for a newer one.
constexpr const wchar_t* target_browser_version = L"86.0.616.0";

// The options the environment is created with. The runtime asks for each value and frees the
// strings it gets (CoTaskMemAlloc'd copies).
class EnvironmentOptions final
    : public ComObject<ICoreWebView2EnvironmentOptions, webview2::IID_ICoreWebView2EnvironmentOptions> {
public:
    explicit EnvironmentOptions(std::wstring browser_arguments) : arguments_(std::move(browser_arguments)) {}

    HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override {
        return copy_out(arguments_, value);
    }
    HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override {
        return copy_in(value, arguments_);
    }
    HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override { return copy_out(language_, value); }
    HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override { return copy_in(value, language_); }
    HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
        return copy_out(target_version_, value);
    }
    HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override {
        return copy_in(value, target_version_);
    }
    HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override {
        if (!allow) return E_POINTER;
        *allow = single_sign_on_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) override {
        single_sign_on_ = allow;
        return S_OK;
    }

private:
    static HRESULT copy_out(const std::wstring& text, LPWSTR* value) {
        if (!value) return E_POINTER;
        *value = co_task_copy(text);
        return *value ? S_OK : E_OUTOFMEMORY;
    }
    static HRESULT copy_in(LPCWSTR value, std::wstring& into) {
        into = value ? value : L"";
        return S_OK;
    }

    std::wstring arguments_;
    std::wstring language_;  // empty: the system's
    std::wstring target_version_ = target_browser_version;
    BOOL single_sign_on_ = FALSE;
};

}  // namespace

bool environment_creation_may_succeed_later(HRESULT result) {
    using namespace webview2;
    for (HRESULT final : {runtime_not_found, runtime_uninstalled, user_data_folder_options_differ,
                          user_data_folder_blocked, edge_browser_folder_refused, too_many_runtime_versions,
                          E_ACCESSDENIED, RPC_E_CHANGED_MODE, CO_E_NOTINITIALIZED})
        if (result == final) return false;
    return true;
}

std::string webview2_browser_arguments(const WebviewSetup& setup) {
    if (setup.browser_args) return *setup.browser_args;
    // The back-forward cache would bring a document back with the bridge state the shell dropped at
    // its unload; with it off, Back loads the page as a new document, as on Linux.
    std::string arguments = "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection,BackForwardCache";
    if (setup.autoplay) arguments += " --autoplay-policy=no-user-gesture-required";
    if (setup.proxy) {
        arguments +=
            setup.proxy->kind == ProxyServer::Kind::Socks5 ? " --proxy-server=socks5://" : " --proxy-server=http://";
        arguments += setup.proxy->host;
        arguments += ':';
        if (setup.proxy->port) arguments += std::to_string(*setup.proxy->port);
    }
    return arguments;
}

HRESULT start_environment(const WebView2Runtime& runtime, const EnvironmentInputs& inputs,
                          webview2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* created) {
    HMODULE module = LoadLibraryExW(runtime.dll.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module) return HRESULT_FROM_WIN32(GetLastError());
    auto create = reinterpret_cast<webview2::CreateWebViewEnvironmentWithOptionsInternalFn>(
        reinterpret_cast<void*>(GetProcAddress(module, webview2::create_environment_export)));
    if (!create) {
        const HRESULT missing = HRESULT_FROM_WIN32(GetLastError());
        FreeLibrary(module);
        return missing;
    }
    auto options = ComRef<ICoreWebView2EnvironmentOptions>::adopt(new EnvironmentOptions(inputs.browser_arguments));
    // An instance of the runtime already serving this data folder takes the request over, as
    // Microsoft's loader does.
    return create(true, runtime.fixed_version ? webview2::runtime_type_fixed_version : webview2::runtime_type_evergreen,
                  inputs.data_folder.empty() ? nullptr : inputs.data_folder.c_str(), options.get(), created);
}

}  // namespace vornex::win32
