// The dev flavour's extras on WebKitGTK: its keys (reload, inspector) and the page-world handler
// that carries the page's console to the shell. Only web views set up for them get them.
#include <string>

#include "backends/gtk/gtk_platform.hpp"
#include "platform/developer_keys.hpp"

namespace vornex::gtk {
namespace {

// The key as developer_key_action names it, or empty for one it has no name for.
std::string key_name(guint keyval) {
    if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F24) return "F" + std::to_string(keyval - GDK_KEY_F1 + 1);
    const guint32 c = gdk_keyval_to_unicode(gdk_keyval_to_lower(keyval));
    if (c >= 'a' && c <= 'z') return std::string(1, static_cast<char>(c));
    return {};
}

// On the window, ahead of its own key handling: the keys work wherever the focus is in it, the
// docked inspector included.
gboolean on_developer_key(GtkWidget*, GdkEventKey* event, gpointer data) {
    const std::string key = key_name(event->keyval);
    if (key.empty()) return FALSE;
    const KeyChord chord{key, (event->state & GDK_CONTROL_MASK) != 0, (event->state & GDK_SHIFT_MASK) != 0,
                         (event->state & GDK_MOD1_MASK) != 0};
    auto* view = static_cast<NativeWindow*>(data)->webview;
    if (!view) return FALSE;
    switch (developer_key_action(chord)) {
        case DeveloperKeyAction::Reload:
            webkit_web_view_reload_bypass_cache(view);
            return TRUE;
        case DeveloperKeyAction::Inspect:
            webkit_web_inspector_show(webkit_web_view_get_inspector(view));
            return TRUE;
        case DeveloperKeyAction::None:
            break;
    }
    return FALSE;
}

void on_console_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    auto& w = *static_cast<NativeWindow*>(data);
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_string(value)) return;
    gchar* text = jsc_value_to_string(value);
    const char* uri = webkit_web_view_get_uri(w.webview);
    w.platform->delegate().on_page_console(w.webview_label, uri ? uri : "", text ? text : "");
    g_free(text);
}

}  // namespace

void connect_developer_extras(NativeWindow& window, const WebviewSetup& setup) {
    if (setup.developer_keys) g_signal_connect(window.window, "key-press-event", G_CALLBACK(on_developer_key), &window);
    if (setup.page_console) {
        const std::string handler = page_console_handler();
        const std::string signal = "script-message-received::" + handler;
        g_signal_connect(window.content, signal.c_str(), G_CALLBACK(on_console_message), &window);
        webkit_user_content_manager_register_script_message_handler(window.content, handler.c_str());
    }
}

}  // namespace vornex::gtk
