#include "backends/win32/webview2_loader.hpp"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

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

namespace {

// The environment of one data folder: on its way (waiting holds who asked) or made.
struct FolderEnvironment {
    std::wstring folder;  // as compared: lower case, without a trailing separator
    std::wstring browser_arguments;
    ComRef<webview2::ICoreWebView2Environment> environment;
    std::vector<EnvironmentReady> waiting;
    int users = 0;
};

// The main thread's record; never destroyed, so that nothing is released after COM has gone.
std::vector<std::shared_ptr<FolderEnvironment>>& folder_environments() {
    static auto* all = new std::vector<std::shared_ptr<FolderEnvironment>>();
    return *all;
}

// Data folders are paths of the file system, which compares them without regard to case.
std::wstring folder_key(std::wstring_view folder) {
    std::wstring key(folder);
    while (!key.empty() && (key.back() == L'\\' || key.back() == L'/')) key.pop_back();
    std::ranges::replace(key, L'/', L'\\');
    if (!key.empty()) CharLowerBuffW(key.data(), static_cast<DWORD>(key.size()));
    return key;
}

void drop(const std::shared_ptr<FolderEnvironment>& entry) {
    std::erase(folder_environments(), entry);
}

// The creation's completion, on this thread: everyone who waited gets the outcome.
void folder_created(const std::weak_ptr<FolderEnvironment>& weak, HRESULT result,
                    webview2::ICoreWebView2Environment* made) {
    auto entry = weak.lock();
    if (!entry) return;
    auto waiting = std::exchange(entry->waiting, {});
    if (FAILED(result) || !made) {
        // A failed folder is asked anew by the next request, a retry included.
        drop(entry);
        for (auto& ready : waiting) ready(FAILED(result) ? result : E_POINTER, nullptr, true);
        return;
    }
    entry->environment = ComRef<webview2::ICoreWebView2Environment>::share(made);
    entry->users += static_cast<int>(waiting.size());
    for (auto& ready : waiting) ready(S_OK, made, true);
}

}  // namespace

HRESULT share_environment(const WebView2Runtime& runtime, const EnvironmentInputs& inputs, EnvironmentReady ready) {
    const std::wstring key = folder_key(inputs.data_folder);
    auto& all = folder_environments();
    auto found = std::ranges::find(all, key, &FolderEnvironment::folder);
    if (found != all.end()) {
        auto entry = *found;
        const bool same = entry->browser_arguments == inputs.browser_arguments;
        if (!entry->environment) {
            entry->waiting.push_back([ready = std::move(ready), same](HRESULT result,
                                                                      webview2::ICoreWebView2Environment* made,
                                                                      bool) { ready(result, made, same); });
            return S_OK;
        }
        ++entry->users;
        ready(S_OK, entry->environment.get(), same);
        return S_OK;
    }
    auto entry = std::make_shared<FolderEnvironment>();
    entry->folder = key;
    entry->browser_arguments = inputs.browser_arguments;
    entry->waiting.push_back(std::move(ready));
    all.push_back(entry);
    std::weak_ptr<FolderEnvironment> weak = entry;
    auto created = make_handler<webview2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                                webview2::IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
        [weak](HRESULT result, webview2::ICoreWebView2Environment* made) -> HRESULT {
            folder_created(weak, result, made);
            return S_OK;
        });
    const HRESULT started = start_environment(runtime, inputs, created.get());
    if (FAILED(started)) drop(entry);
    return started;
}

void leave_environment(webview2::ICoreWebView2Environment* environment) {
    if (!environment) return;
    auto& all = folder_environments();
    auto found = std::ranges::find_if(all, [&](const auto& entry) { return entry->environment.get() == environment; });
    if (found == all.end()) return;
    auto entry = *found;
    if (--entry->users <= 0 && entry->waiting.empty()) drop(entry);
}

void forget_environment(webview2::ICoreWebView2Environment* environment) {
    if (!environment) return;
    std::erase_if(folder_environments(), [&](const auto& entry) { return entry->environment.get() == environment; });
}

}  // namespace vornex::win32
