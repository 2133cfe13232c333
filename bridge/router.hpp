#pragma once
// The request path shared by both transports: the invoke-key check, authorisation, and dispatch
// to the command the call names, where the command's table says it runs.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "access/authorisation.hpp"
#include "bridge/bridge_request.hpp"
#include "bridge/invocation.hpp"
#include "bridge/invoke_key.hpp"
#include "platform/platform.hpp"
#include "platform/window_registry.hpp"
#include "platform/worker_pool.hpp"
#include "support/diagnostics.hpp"

namespace vornex {

// A call that the allow-list refused, as the developer's terminal tells of it.
struct RefusedCall {
    std::string command;
    std::string page_url;  // the sending document, as the transport reported it
    std::string webview;
    std::string window;  // empty when the web view belongs to no window
    RefusalReason reason;
};
// Runs on the thread that delivered the call; it must not call back into the router.
using RefusalObserver = std::function<void(const RefusedCall&)>;

class Router {
public:
    // `asset_origins`: where the web views serve the shell's assets (see OriginClassifier).
    Router(InvokeKey key, std::optional<url::Url> app_base, std::vector<url::Url> asset_origins, AccessTable access,
           const WindowRegistry& windows, WorkerPool& workers, Platform& platform);

    // Command namespaces, in registration order (which is also the order of their page scripts).
    void add(std::string_view name, CommandNamespace commands);
    const CommandNamespace* find(std::string_view name) const;
    const std::vector<std::pair<std::string, std::unique_ptr<const CommandNamespace>>>& namespaces() const {
        return namespaces_;
    }

    // Who hears of refused calls (nobody unless set). Set before the first call arrives.
    void observe_refusals(RefusalObserver observer) { refusals_ = std::move(observer); }

    // Whether `key` is the invoke key; a wrong one is noted in the shell's log (throttled).
    bool admits_key(std::string_view key) const;

    // One call from the page. The caller has found the sending web view. A call with a wrong key
    // is dropped: `reply` never runs.
    void invoke(std::string_view webview, BridgeRequest request, std::function<void(Reply)> reply) const;
    // A call whose key the transport has already admitted, from `webview` as `caller` found it.
    void invoke_admitted(std::string_view webview, const WindowRegistry::Caller& caller, BridgeRequest request,
                         Responder reply) const;

    // Whether a page at `page` counts as the application's own (an asset page, the application's
    // origin or a scheme it registered).
    bool is_app_page(const url::Url& page) const { return origins_.classify(page).local; }

    // The registry the transports check the sending web view against.
    const WindowRegistry& windows() const { return windows_; }
    const InvokeKey& invoke_key() const { return key_; }

private:
    InvokeKey key_;
    OriginClassifier origins_;
    AccessControl access_;
    const WindowRegistry& windows_;
    WorkerPool& workers_;
    Platform& platform_;
    mutable ThrottledDiagnostic wrong_key_;
    RefusalObserver refusals_;
    std::vector<std::pair<std::string, std::unique_ptr<const CommandNamespace>>> namespaces_;
};

}  // namespace vornex
