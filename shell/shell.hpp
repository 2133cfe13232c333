#pragma once
// The application object: the window and web view registries, the access table, the command
// router and the main-thread hand-off. It is the platform's delegate.
#include <expected>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "access/authorisation.hpp"
#include "bridge/bridge_request.hpp"
#include "bridge/channel_data.hpp"
#include "bridge/invocation.hpp"
#include "bridge/invoke_key.hpp"
#include "bridge/page_calls.hpp"
#include "commands/resource_table.hpp"
#include "events/listener_registry.hpp"
#include "manifest/app_manifest.hpp"
#include "shell/platform.hpp"
#include "shell/worker_pool.hpp"

namespace vornex {

struct WebviewEntry {
    std::string label;
    std::string window_label;
    bool operator==(const WebviewEntry&) const = default;
};

// Prefixes a window-layer failure for the page.
inline std::string runtime_error(std::string_view message) {
    return "runtime error: " + std::string(message);
}

class Shell : public PlatformDelegate {
public:
    Shell(AppManifest manifest, Platform& platform, InvokeKey key);
    ~Shell() override;

    const AppManifest& manifest() const { return manifest_; }
    Platform& platform() { return platform_; }
    WorkerPool& workers() { return workers_; }
    AccessControl& access() { return access_; }
    const OriginClassifier& origins() const { return origins_; }
    const InvokeKey& invoke_key() const { return key_; }
    ListenerRegistry& listeners() { return listeners_; }
    ChannelDataQueue& channel_data() { return channel_data_; }

    // Command namespaces, in registration order (which is also the order of their page scripts).
    void register_namespace(std::string name, std::shared_ptr<CommandNamespace> handler);
    CommandNamespace* find_namespace(std::string_view name) const;
    const std::vector<std::pair<std::string, std::shared_ptr<CommandNamespace>>>& namespaces() const {
        return namespaces_;
    }

    // Registries of open windows and web views; any thread.
    std::vector<std::string> window_labels() const;
    std::vector<WebviewEntry> webviews() const;
    bool has_window(std::string_view label) const;
    std::optional<std::string> window_of(std::string_view webview) const;

    // Resource tables: one per web view, one per window, one for the application; any thread. A
    // web view's or window's table goes away with it. A label the shell does not know (any more)
    // gets an empty table that lives only while the caller holds it.
    std::shared_ptr<ResourceTable> webview_resources(std::string_view webview) const;
    std::shared_ptr<ResourceTable> window_resources(std::string_view window) const;
    ResourceTable& app_resources() { return app_resources_; }

    // The ordered page script of a web view of the manifest's windows (empty for an unknown label).
    std::vector<std::string> page_scripts(std::string_view webview) const;

    // Creates every window of the manifest marked for creation; the first failure stops.
    WindowResult<void> create_windows();

    // The request path shared by both transports: invoke-key check, authorisation, dispatch. The
    // caller has found the sending web view. A call with a wrong key is dropped: `reply` never runs.
    void invoke(std::string_view webview, BridgeRequest request, std::function<void(Reply)> reply);

    // Runs `task` (answering WindowResult<T>) on the main thread and waits for it; any thread.
    template <class F>
    auto on_main(F&& task) -> std::expected<typename std::invoke_result_t<F>::value_type, std::string>;

    // PlatformDelegate
    void on_scheme_request(std::string_view webview, SchemeRequest request, SchemeResponder respond) override;
    void on_post_message(std::string_view webview, std::string_view document_url, std::string message) override;
    void on_window_resized(std::string_view window, PixelSize size) override;
    void on_window_moved(std::string_view window, PixelPoint position) override;
    bool on_close_requested(std::string_view window) override;
    void on_window_destroyed(std::string_view window) override;
    void on_focus_changed(std::string_view window, bool focused) override;
    void on_scale_changed(std::string_view window, double scale_factor, PixelSize size) override;
    void on_theme_changed(std::string_view window, Theme theme) override;
    void on_window_drag(std::string_view window, const DragEvent& event) override;
    void on_webview_drag(std::string_view webview, const DragEvent& event) override;
    void on_menu_item_activated(std::string_view item_id) override;

    // The start URL of a web view: an application path resolves against the frontend location.
    url::Url start_url(const WindowSpec& spec) const;
    // The setup handed to the platform for one window's web view.
    WebviewSetup webview_setup(const WindowSpec& spec) const;

private:
    void dispatch(std::string_view webview, BridgeRequest request, std::function<void(Reply)> reply);

    AppManifest manifest_;
    Platform& platform_;
    InvokeKey key_;
    OriginClassifier origins_;
    AccessControl access_;
    std::vector<std::pair<std::string, std::shared_ptr<CommandNamespace>>> namespaces_;

    mutable std::mutex registry_lock_;
    std::vector<std::string> windows_;
    std::vector<WebviewEntry> webviews_;

    ListenerRegistry listeners_;
    ChannelDataQueue channel_data_;
    // Guarded by registry_lock_, like the registries they belong to.
    std::map<std::string, std::shared_ptr<ResourceTable>, std::less<>> webview_tables_;
    std::map<std::string, std::shared_ptr<ResourceTable>, std::less<>> window_tables_;
    ResourceTable app_resources_;

    WorkerPool workers_;  // last: its threads stop before the rest goes away
};

template <class F>
auto Shell::on_main(F&& task) -> std::expected<typename std::invoke_result_t<F>::value_type, std::string> {
    using Result = std::invoke_result_t<F>;
    using Value = typename Result::value_type;
    auto finish = [](Result result) -> std::expected<Value, std::string> {
        if (!result) return std::unexpected(runtime_error(result.error()));
        if constexpr (std::is_void_v<Value>)
            return {};
        else
            return std::move(*result);
    };
    if (platform_.is_main_thread()) return finish(task());
    // Only the posted task holds the promise: a loop that ends and drops the task unrun breaks it,
    // which wakes this thread instead of leaving it waiting for ever.
    auto promise = std::make_shared<std::promise<Result>>();
    auto future = promise->get_future();
    if (!platform_.post(
            [promise = std::move(promise), task = std::forward<F>(task)]() mutable { promise->set_value(task()); }))
        return std::unexpected(runtime_error(event_loop_closed));
    try {
        return finish(future.get());
    } catch (const std::future_error&) {
        // The loop ended and dropped the task without running it.
        return std::unexpected(runtime_error("failed to receive message from webview"));
    }
}

}  // namespace vornex
