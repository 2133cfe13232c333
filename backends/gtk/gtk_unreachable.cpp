// The unreachable page on WebKitGTK: the engine's failed main-frame loads, its certificate
// refusals and GLib's network monitor reported to the core's `StartLoadWatch`, whose answers are
// carried out here (the page through `webkit_web_view_load_html`, retries through the start URL).
// A refused certificate stays refused: no exception is ever made for it.
#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "backends/gtk/gtk_platform.hpp"
#include "platform/offline/start_load_watch.hpp"

namespace vornex::gtk {
namespace {

using Clock = StartLoadWatch::Clock;

// Lives as data of its web view, and goes with it.
struct StartLoad {
    StartLoad(WebKitWebView* v, const WebviewSetup& setup) : view(v), watch(setup.start_url, setup.app_name) {}
    StartLoad(const StartLoad&) = delete;
    StartLoad& operator=(const StartLoad&) = delete;
    ~StartLoad() { stop(); }

    void stop() {
        if (timer) g_source_remove(timer);
        timer = 0;
        if (network_handler) g_signal_handler_disconnect(g_network_monitor_get_default(), network_handler);
        network_handler = 0;
    }

    WebKitWebView* view;
    StartLoadWatch watch;
    bool failed = false;  // the main frame's current load failed
    guint timer = 0;      // the planned retry
    guint page_source = 0;
    std::string page;  // waiting to be shown
    gulong network_handler = 0;
};

constexpr const char* data_key = "vornex-start-load";

LoadError load_error(const GError* error) {
    if (!error) return LoadError::Other;
    if (error->domain == G_RESOLVER_ERROR) return LoadError::HostNotFound;
    if (error->domain == G_TLS_ERROR) return LoadError::InsecureConnection;
    if (error->domain == WEBKIT_POLICY_ERROR || error->domain == WEBKIT_PLUGIN_ERROR ||
        error->domain == WEBKIT_DOWNLOAD_ERROR)
        return LoadError::Interrupted;
    if (error->domain == WEBKIT_NETWORK_ERROR)
        return error->code == WEBKIT_NETWORK_ERROR_CANCELLED ? LoadError::Interrupted : LoadError::Other;
    if (error->domain == G_IO_ERROR) {
        switch (error->code) {
            case G_IO_ERROR_HOST_NOT_FOUND:
                return LoadError::HostNotFound;
            case G_IO_ERROR_NETWORK_UNREACHABLE:
                return LoadError::NoNetwork;
            case G_IO_ERROR_CONNECTION_REFUSED:
            case G_IO_ERROR_HOST_UNREACHABLE:
                return LoadError::Refused;
            case G_IO_ERROR_TIMED_OUT:
                return LoadError::TimedOut;
            // WebKit reports a load it stopped itself as WEBKIT_NETWORK_ERROR_CANCELLED; a
            // connection that the network layer gave up on (G_IO_ERROR_CANCELLED) gets WebKit's
            // error page, so it gets ours.
            case G_IO_ERROR_CANCELLED:
            case G_IO_ERROR_CONNECTION_CLOSED:
            case G_IO_ERROR_PARTIAL_INPUT:
                return LoadError::ConnectionLost;
            default:
                return LoadError::Other;
        }
    }
    return LoadError::Other;
}

// GLib's certificate flags in words, for the page's technical detail.
std::string certificate_problem(GTlsCertificateFlags errors) {
    static constexpr std::pair<GTlsCertificateFlags, const char*> texts[] = {
        {G_TLS_CERTIFICATE_UNKNOWN_CA, "not signed by a known authority"},
        {G_TLS_CERTIFICATE_BAD_IDENTITY, "issued for another site"},
        {G_TLS_CERTIFICATE_NOT_ACTIVATED, "not valid yet"},
        {G_TLS_CERTIFICATE_EXPIRED, "expired"},
        {G_TLS_CERTIFICATE_REVOKED, "revoked"},
        {G_TLS_CERTIFICATE_INSECURE, "insecure"},
        {G_TLS_CERTIFICATE_GENERIC_ERROR, "unusable"},
    };
    std::string text;
    for (const auto& [flag, words] : texts) {
        if (!(errors & flag)) continue;
        text += text.empty() ? "The server's certificate was refused: " : ", ";
        text += words;
    }
    return text.empty() ? "The server's certificate was refused" : text;
}

gboolean on_retry_due(gpointer data);

// (Re)plans the one retry timer from the watch.
void plan_retry(StartLoad& load) {
    if (load.timer) g_source_remove(load.timer);
    load.timer = 0;
    auto due = load.watch.retry_due();
    if (!due) return;
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(*due - Clock::now());
    load.timer = g_timeout_add(static_cast<guint>(std::max<std::chrono::milliseconds::rep>(wait.count(), 0)),
                               on_retry_due, &load);
}

gboolean on_retry_due(gpointer data) {
    auto& load = *static_cast<StartLoad*>(data);
    load.timer = 0;
    if (load.watch.retry_now(Clock::now()))
        webkit_web_view_load_uri(load.view, load.watch.start_url().href().c_str());
    else
        plan_retry(load);
    return G_SOURCE_REMOVE;
}

// The page is loaded once the failed load has finished, so that its end is not taken for the
// page's.
gboolean on_show_page(gpointer data) {
    auto& load = *static_cast<StartLoad*>(data);
    load.page_source = 0;
    webkit_web_view_load_html(load.view, load.page.c_str(), nullptr);
    load.page.clear();
    return G_SOURCE_REMOVE;
}

gboolean show(StartLoad& load, std::optional<std::string> page) {
    if (!page) return FALSE;  // the engine's own error page
    load.page = std::move(*page);
    if (!load.page_source) load.page_source = g_idle_add(on_show_page, &load);
    plan_retry(load);
    return TRUE;
}

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
    auto& load = *static_cast<StartLoad*>(data);
    load.failed = true;
    return show(load,
                load.watch.load_failed(uri ? uri : "", load_error(error), error ? error->message : "", Clock::now()));
}

// Answering TRUE refuses the certificate without the engine's page; FALSE lets the engine report
// the failure as usual. Either way nothing of the page behind the certificate loads.
gboolean on_tls_failed(WebKitWebView*, gchar* uri, GTlsCertificate*, GTlsCertificateFlags errors, gpointer data) {
    auto& load = *static_cast<StartLoad*>(data);
    load.failed = true;
    return show(load, load.watch.load_failed(uri ? uri : "", LoadError::InsecureConnection, certificate_problem(errors),
                                             Clock::now()));
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto& load = *static_cast<StartLoad*>(data);
    if (event == WEBKIT_LOAD_STARTED) {
        load.failed = false;
    } else if (event == WEBKIT_LOAD_FINISHED && !load.failed) {
        if (const char* uri = webkit_web_view_get_uri(view)) load.watch.load_finished(uri);
        if (!load.watch.watching()) load.stop();
    }
}

void on_network_changed(GNetworkMonitor*, gboolean available, gpointer data) {
    auto& load = *static_cast<StartLoad*>(data);
    load.watch.network_changed(available, Clock::now());
    plan_retry(load);
}

void forget(gpointer data) {
    auto* load = static_cast<StartLoad*>(data);
    if (load->page_source) g_source_remove(load->page_source);
    delete load;
}

}  // namespace

void watch_start_load(WebKitWebView* view, const WebviewSetup& setup) {
    auto* load = new StartLoad(view, setup);
    g_object_set_data_full(G_OBJECT(view), data_key, load, forget);
    if (!load->watch.watching()) return;
    g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), load);
    g_signal_connect(view, "load-failed-with-tls-errors", G_CALLBACK(on_tls_failed), load);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), load);
    load->network_handler =
        g_signal_connect(g_network_monitor_get_default(), "network-changed", G_CALLBACK(on_network_changed), load);
}

}  // namespace vornex::gtk
