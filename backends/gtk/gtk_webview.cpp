// The web view: its data folder, settings, page scripts, and the two transports of the bridge
// (the `ipc` URI scheme and the `ipc` script message handler).
#include <glib/gstdio.h>

#include <array>
#include <string>

#include "backends/gtk/gtk_body_stream.hpp"
#include "backends/gtk/gtk_platform.hpp"
#include "backends/gtk/gtk_ref.hpp"
#include "platform/main_thread.hpp"
#include "support/limits.hpp"
#include "vornex/names.hpp"

namespace vornex::gtk {
namespace {

using UserScriptRef = GOwned<WebKitUserScript, &webkit_user_script_unref>;

constexpr const char* ipc_scheme = "ipc";
constexpr const char* ipc_message_handler = "ipc";
constexpr std::string_view content_type_header = "Content-Type";
// The script world in which the shell's message handler lives.
const std::string bridge_world = std::string(names::shell_word) + "-bridge";

// A scheme request stays referenced until its reply is written, on the main thread, however the
// responder that holds it travels.
struct PendingRequest {
    PendingRequest(GtkPlatform& owner, WebKitURISchemeRequest* r)
        : platform(&owner), request(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(r))) {}
    PendingRequest(const PendingRequest&) = delete;
    PendingRequest& operator=(const PendingRequest&) = delete;
    GtkPlatform* platform;
    WebKitURISchemeRequest* request;
    ~PendingRequest() {
        auto* r = request;
        if (platform->is_main_thread())
            g_object_unref(r);
        else
            platform->post([r] { g_object_unref(r); });
    }
};

// Reads the body up to the limit of a call body; past it, nothing is kept.
void read_body(WebKitURISchemeRequest* request, SchemeRequest& into) {
    const GRef<GInputStream> stream(webkit_uri_scheme_request_get_http_body(request));
    if (!stream) return;
    std::array<std::uint8_t, 64 * 1024> chunk;
    while (true) {
        gssize n = g_input_stream_read(stream.get(), chunk.data(), chunk.size(), nullptr, nullptr);
        if (n <= 0) break;
        if (into.body.size() + static_cast<std::size_t>(n) > limits::request_body_bytes) {
            into.body = Bytes();
            into.body_over_limit = true;
            break;
        }
        into.body.insert(into.body.end(), chunk.begin(), chunk.begin() + n);
    }
}

// A call's request holds about a dozen headers (the page's, the engine's and the bridge's five).
constexpr std::size_t usual_request_headers = 16;

HttpHeaders read_headers(WebKitURISchemeRequest* request) {
    HttpHeaders headers;
    headers.reserve(usual_request_headers);
    if (SoupMessageHeaders* soup = webkit_uri_scheme_request_get_http_headers(request)) {
        soup_message_headers_foreach(
            soup,
            [](const char* name, const char* value, gpointer out) { static_cast<HttpHeaders*>(out)->add(name, value); },
            &headers);
    }
    return headers;
}

void finish(WebKitURISchemeRequest* request, SchemeResponse response) {
    if (response.connection_failed) {
        const GErrorRef error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, "connection refused"));
        webkit_uri_scheme_request_finish_error(request, error.get());
        return;
    }
    const auto length = static_cast<gint64>(response.body.size());
    const GRef<GInputStream> stream(body_stream(std::move(response.body)));
    const GRef<WebKitURISchemeResponse> reply(webkit_uri_scheme_response_new(stream.get(), length));
    webkit_uri_scheme_response_set_status(reply.get(), static_cast<guint>(response.status), nullptr);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    // WebKit takes the MIME type from the content type, and the page reads the header list.
    for (const auto& [name, value] : response.headers.entries()) {
        if (iequals_ascii(name, content_type_header))
            webkit_uri_scheme_response_set_content_type(reply.get(), value.c_str());
        soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(reply.get(), headers);
    webkit_uri_scheme_request_finish_with_response(request, reply.get());
}

void on_ipc_request(WebKitURISchemeRequest* request, gpointer data) {
    auto& platform = *static_cast<GtkPlatform*>(data);
    WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
    NativeWindow* sender = view ? platform.find_webview(view) : nullptr;

    SchemeRequest incoming;
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    incoming.method = method ? method : "GET";
    incoming.url = webkit_uri_scheme_request_get_uri(request);
    incoming.headers = read_headers(request);
    auto pending = std::make_shared<PendingRequest>(platform, request);
    // The shell reads the body only once it has seen the invoke key.
    incoming.read_body = [pending](SchemeRequest& into) { read_body(pending->request, into); };
    SchemeResponder respond = [pending](SchemeResponse response) {
        GtkPlatform& owner = *pending->platform;
        if (owner.is_main_thread()) return finish(pending->request, std::move(response));
        owner.post(
            [pending, response = std::move(response)]() mutable { finish(pending->request, std::move(response)); });
    };
    // An unknown sender gets an empty label: the shell answers that no such web view exists.
    std::string label = sender ? sender->webview_label : std::string();
    platform.delegate().on_scheme_request(label, std::move(incoming), std::move(respond));
}

// The asset origin serves no documents in this build. The error text never holds the request:
// WebKit shows it as markup in its error page.
void on_asset_request(WebKitURISchemeRequest* request, gpointer) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

// Only the shell's own script world reaches the handler, and only in top-level documents; its
// script sends one string: the sending document's URL, a line feed (which a serialised URL never
// holds) and the page's text as it was posted, which the router parses.
void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    auto& w = *static_cast<NativeWindow*>(data);
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_string(value)) return;
    // As bytes: a message may hold U+0000, which would end a C string.
    const GBytesRef bytes(jsc_value_to_string_as_bytes(value));
    if (!bytes) return;
    gsize size = 0;
    const auto* start = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
    const std::string_view sent(start ? start : "", start ? size : 0);
    const auto line_end = sent.find('\n');
    if (line_end != std::string_view::npos)
        w.platform->delegate().on_post_message(w.webview_label, sent.substr(0, line_end),
                                               std::string(sent.substr(line_end + 1)));
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_COMMITTED) return;
    auto& w = *static_cast<NativeWindow*>(data);
    const char* uri = webkit_web_view_get_uri(view);
    w.platform->delegate().on_document_started(w.webview_label, uri ? uri : "");
}

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
    auto& w = *static_cast<NativeWindow*>(data);
    w.platform->delegate().on_renderer_gone(w.webview_label);
}

gboolean on_zoom_key(GtkWidget* widget, GdkEventKey* event, gpointer) {
    if ((event->state & GDK_CONTROL_MASK) == 0) return FALSE;
    auto* view = WEBKIT_WEB_VIEW(widget);
    double zoom = webkit_web_view_get_zoom_level(view);
    switch (event->keyval) {
        case GDK_KEY_plus:
        case GDK_KEY_equal:
        case GDK_KEY_KP_Add:
            zoom *= 1.1;
            break;
        case GDK_KEY_minus:
        case GDK_KEY_KP_Subtract:
            zoom /= 1.1;
            break;
        case GDK_KEY_0:
        case GDK_KEY_KP_0:
            zoom = 1.0;
            break;
        default:
            return FALSE;
    }
    webkit_web_view_set_zoom_level(view, zoom);
    return TRUE;
}

std::string joined(const char* base, std::string_view leaf) {
    gchar* path = g_build_filename(base, std::string(leaf).c_str(), nullptr);
    std::string result = path;
    g_free(path);
    return result;
}

// The proxy as WebKit takes it: "http://host:port", "socks5://host:port".
std::string proxy_uri(const ProxyServer& proxy) {
    std::string uri = proxy.kind == ProxyServer::Kind::Socks5 ? "socks5://" : "http://";
    uri += proxy.host;
    if (proxy.port) {
        uri += ':';
        uri += std::to_string(*proxy.port);
    }
    return uri;
}

}  // namespace

void register_schemes(GtkPlatform& platform, WebKitWebContext* context) {
    webkit_web_context_register_uri_scheme(context, std::string(names::asset_scheme).c_str(), on_asset_request, nullptr,
                                           nullptr);
    webkit_web_context_register_uri_scheme(context, ipc_scheme, on_ipc_request, &platform, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, ipc_scheme);
    webkit_security_manager_register_uri_scheme_as_secure(security, ipc_scheme);
}

void connect_post_messages(NativeWindow& window) {
    g_signal_connect(window.content, "script-message-received::ipc", G_CALLBACK(on_script_message), &window);
    webkit_user_content_manager_register_script_message_handler_in_world(window.content, ipc_message_handler,
                                                                         bridge_world.c_str());
}

void connect_document_signals(NativeWindow& window) {
    g_signal_connect(window.webview, "load-changed", G_CALLBACK(on_load_changed), &window);
    g_signal_connect(window.webview, "web-process-terminated", G_CALLBACK(on_web_process_terminated), &window);
}

WebKitWebContext* GtkPlatform::context_for(const WebviewSetup& setup) {
    // The per-user data folder is $XDG_DATA_HOME/<identifier>, its cache
    // $XDG_CACHE_HOME/<identifier>.
    std::string data_dir = setup.data_directory.value_or(joined(g_get_user_data_dir(), setup.app_identifier));
    std::string cache_dir =
        setup.data_directory ? joined(data_dir.c_str(), "cache") : joined(g_get_user_cache_dir(), setup.app_identifier);
    const std::string key = setup.incognito ? std::string() : data_dir;
    if (auto it = contexts_.find(key); it != contexts_.end()) return it->second;

    WebKitWebsiteDataManager* data =
        setup.incognito ? webkit_website_data_manager_new_ephemeral()
                        : webkit_website_data_manager_new("base-data-directory", data_dir.c_str(),
                                                          "base-cache-directory", cache_dir.c_str(), nullptr);
    if (setup.proxy) {
        WebKitNetworkProxySettings* settings =
            webkit_network_proxy_settings_new(proxy_uri(*setup.proxy).c_str(), nullptr);
        webkit_website_data_manager_set_network_proxy_settings(data, WEBKIT_NETWORK_PROXY_MODE_CUSTOM, settings);
        webkit_network_proxy_settings_free(settings);
    }
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    register_schemes(*this, context);
    connect_downloads(*this, context);
    contexts_.emplace(key, context);
    return context;
}

void GtkPlatform::create_webview(const WebviewSetup& setup, NativeWindow& w) {
    const GRef<WebKitSettings> settings(webkit_settings_new());
    webkit_settings_set_enable_developer_extras(settings.get(), setup.devtools);
    webkit_settings_set_enable_javascript(settings.get(), setup.javascript);
    webkit_settings_set_media_playback_requires_user_gesture(settings.get(), !setup.autoplay);
    if (setup.user_agent) webkit_settings_set_user_agent(settings.get(), setup.user_agent->c_str());

    // Scripts run in the top document only; child frames get no bridge. The shell's own world
    // comes first, so that it listens before the page can post.
    w.content = webkit_user_content_manager_new();
    const UserScriptRef world_script(webkit_user_script_new_for_world(
        setup.host_world_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, bridge_world.c_str(), nullptr, nullptr));
    webkit_user_content_manager_add_script(w.content, world_script.get());
    for (const auto& source : setup.page_scripts) {
        const UserScriptRef script(webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr,
                                                          nullptr));
        webkit_user_content_manager_add_script(w.content, script.get());
    }
    connect_post_messages(w);

    const GRef<WebKitWebsitePolicies> policies(webkit_website_policies_new_with_policies(
        "autoplay", setup.autoplay ? WEBKIT_AUTOPLAY_ALLOW : WEBKIT_AUTOPLAY_ALLOW_WITHOUT_SOUND, nullptr));
    w.webview = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_for(setup), "settings",
                                             settings.get(), "user-content-manager", w.content, "website-policies",
                                             policies.get(), nullptr));
    if (setup.zoom_hotkeys) g_signal_connect(w.webview, "key-press-event", G_CALLBACK(on_zoom_key), nullptr);
    connect_document_signals(w);
    connect_developer_extras(w, setup);
}

WindowResult<void> GtkPlatform::navigate(std::string_view webview, const url::Url& url) {
    VORNEX_ASSERT_MAIN_THREAD(*this);
    NativeWindow* w = find_webview(webview);
    if (!w) return window_error(WindowError::NoWebview);
    webkit_web_view_load_uri(w->webview, url.href().c_str());
    return {};
}

}  // namespace vornex::gtk
