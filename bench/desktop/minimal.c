/* The baseline of the desktop benchmarks: the least a WebKitGTK program does to show a page and
 * answer it. One 1280x800 window, one web view on the URL given as argument, and an `ipc` URI
 * scheme whose handler answers at once: "/raw?bytes=N" with N bytes made for the request, any
 * other path with a short JSON text; and an `ipc` script message handler that answers each message
 * (the decimal id of a call) by evaluating `window.benchReply(id, "1.0.0")` in the page: the least
 * a post-message round trip costs. */
#include <gtk/gtk.h>
#include <stdlib.h>
#include <string.h>
#include <webkit2/webkit2.h>

static const char ping_reply[] = "\"1.0.0\"";

/* Borrows `body`: the stream takes its own reference, so the caller still has to drop the one it
   holds. The response takes ownership of `headers`, which is why only the response and the stream
   are released here. */
static void finish(WebKitURISchemeRequest* request, GBytes* body, const char* type) {
    GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, (gint64)g_bytes_get_size(body));
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", type);
    /* The page comes from another origin than the `ipc` scheme, so without this header its script
       could not read the reply. */
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
    webkit_uri_scheme_response_set_content_type(response, type);
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
}

static void on_ipc(WebKitURISchemeRequest* request, gpointer unused) {
    (void)unused;
    const char* path = webkit_uri_scheme_request_get_path(request);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    /* The path excludes the query, so the size is looked up in the full URI. It is found only when
       `bytes` is the first parameter. */
    const char* query = strstr(uri, "?bytes=");
    GBytes* body;
    if (path && strcmp(path, "/raw") == 0 && query) {
        /* Parsing stops at the first character that is not a digit: "?bytes=4096" gives 4096, and
           a value without digits gives 0. */
        gsize size = (gsize)strtoull(query + strlen("?bytes="), NULL, 10);
        guint8* data = g_malloc(size);
        memset(data, 0x5a, size);
        /* Takes over `data` without copying it and frees it with the last reference, so there is
           no g_free here. */
        body = g_bytes_new_take(data, size);
        finish(request, body, "application/octet-stream");
    } else {
        /* The size leaves out the terminating NUL: 7 bytes are sent, the quotes included, which
           makes the body a valid JSON string. */
        body = g_bytes_new_static(ping_reply, sizeof ping_reply - 1);
        finish(request, body, "application/json");
    }
    g_bytes_unref(body);
}

static void on_message(WebKitUserContentManager* content, WebKitJavascriptResult* result, gpointer data) {
    (void)content;
    WebKitWebView* view = WEBKIT_WEB_VIEW(data);
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_string(value)) return;
    gchar* text = jsc_value_to_string(value);
    gchar* script = g_strdup_printf("window.benchReply(%lu, %s)", strtoul(text, NULL, 10), ping_reply);
    webkit_web_view_evaluate_javascript(view, script, -1, NULL, NULL, NULL, NULL, NULL);
    g_free(script);
    g_free(text);
}

int main(int argc, char** argv) {
    if (argc < 2) {
        g_printerr("usage: %s URL\n", argv[0]);
        return 2;
    }
    if (!gtk_init_check(&argc, &argv)) {
        g_printerr("cannot open display\n");
        return 101;
    }
    gchar* data_dir = g_build_filename(g_get_user_data_dir(), "com.vornex.bench-minimal", NULL);
    gchar* cache_dir = g_build_filename(g_get_user_cache_dir(), "com.vornex.bench-minimal", NULL);
    WebKitWebsiteDataManager* data =
        webkit_website_data_manager_new("base-data-directory", data_dir, "base-cache-directory", cache_dir, NULL);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
    webkit_web_context_register_uri_scheme(context, "ipc", on_ipc, NULL, NULL);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "ipc");
    webkit_security_manager_register_uri_scheme_as_secure(security, "ipc");

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Minimal");
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    GtkWidget* view =
        GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, NULL));
    g_signal_connect(content, "script-message-received::ipc", G_CALLBACK(on_message), view);
    webkit_user_content_manager_register_script_message_handler(content, "ipc");
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
    gtk_widget_show_all(window);
    gtk_main();

    g_object_unref(content);
    g_object_unref(context);
    g_object_unref(data);
    g_free(data_dir);
    g_free(cache_dir);
    return 0;
}
