#pragma once
// The application object: it owns the registries, the command router, the channel-data queue and
// the worker pool, creates the manifest's windows, and is the platform's delegate.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/channel_data.hpp"
#include "bridge/router.hpp"
#include "commands/menu/menu_namespace.hpp"
#include "events/listen_target.hpp"
#include "events/listener_registry.hpp"
#include "manifest/app_manifest.hpp"
#include "platform/platform.hpp"
#include "platform/window_registry.hpp"
#include "platform/worker_pool.hpp"
#include "shell/development.hpp"

namespace vornex {

class Shell : public PlatformDelegate {
public:
    Shell(AppManifest manifest, Platform& platform, InvokeKey key);
    ~Shell() override;

    const AppManifest& manifest() const { return manifest_; }
    Platform& platform() { return platform_; }
    WorkerPool& workers() { return workers_; }
    WindowRegistry& windows() { return windows_; }
    Router& router() { return router_; }
    ListenerRegistry& listeners() { return listeners_; }
    ChannelDataQueue& channel_data() { return channel_data_; }

    // Where the platform's menu item activations go; the menu namespace registers itself here.
    void listen_for_menu_activations(MenuActivation activation) { menu_activation_ = std::move(activation); }
    // Who else keeps state for a web view's document and must drop it when the document goes.
    void listen_for_documents_gone(DocumentGone gone) { documents_gone_.push_back(std::move(gone)); }

    // The dev flavour's extras: developer keys, the page's console and refused calls on the
    // terminal. Before the windows are created.
    void enable_development(DevelopmentMode mode);
    bool development() const { return development_.has_value(); }

    // The ordered page script of a web view of the manifest's windows (empty for an unknown label).
    std::vector<std::string> page_scripts(std::string_view webview) const;

    // Creates every window of the manifest marked for creation; the first failure stops.
    WindowResult<void> create_windows();

    // PlatformDelegate
    void on_scheme_request(std::string_view webview, SchemeRequest request, SchemeResponder respond) override;
    void on_post_message(std::string_view webview, std::string_view document_url, std::string message) override;
    void on_document_started(std::string_view webview, std::string_view url) override;
    void on_renderer_gone(std::string_view webview) override;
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
    void on_page_console(std::string_view webview, std::string_view document_url, std::string_view message) override;

    // The start URL of a web view: an application path resolves against the frontend location.
    url::Url start_url(const WindowSpec& spec) const;
    // The setup handed to the platform for one window's web view.
    WebviewSetup webview_setup(const WindowSpec& spec) const;

private:
    // Delivers one of the shell's own events to every open web view that passes `filter`.
    void emit(std::string_view event, const Json& payload, const EventFilter* filter = nullptr);
    void emit_window_event(std::string_view window, std::string_view suffix, const Json& payload);
    // Forgets what the web view's document was given: its listeners, parked channel data and the
    // channels that others keep for it.
    void drop_document_state(std::string_view webview);

    AppManifest manifest_;
    Platform& platform_;
    WindowRegistry windows_;
    ListenerRegistry listeners_;
    ChannelDataQueue channel_data_;
    Router router_;
    MenuActivation menu_activation_;
    std::vector<DocumentGone> documents_gone_;
    std::optional<DevelopmentMode> development_;

    WorkerPool workers_;  // last: its threads stop before the rest goes away
};

}  // namespace vornex
