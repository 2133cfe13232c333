// Toolkit signals → `PlatformDelegate` reports. Sizes and positions go out in physical pixels:
// GDK's coordinates times the window's scale factor.
#include "backends/gtk/gtk_platform.hpp"

namespace vornex::gtk {
namespace {

constexpr const char* uri_list_target = "text/uri-list";

int scale_of(const NativeWindow& w) {
    return gtk_widget_get_scale_factor(GTK_WIDGET(w.window));
}

PixelSize inner_size(const NativeWindow& w, int width, int height) {
    const auto scale = static_cast<std::uint32_t>(scale_of(w));
    return {static_cast<std::uint32_t>(std::max(width, 0)) * scale,
            static_cast<std::uint32_t>(std::max(height, 0)) * scale};
}

gboolean on_configure(GtkWidget*, GdkEventConfigure* event, gpointer data) {
    auto& w = *static_cast<NativeWindow*>(data);
    // Both reports read back what they announce: the size of the client area, the window's
    // position frame included.
    PixelSize size = inner_size(w, event->width, event->height);
    if (w.reported_size != size) {
        w.reported_size = size;
        w.platform->delegate().on_window_resized(w.label, size);
    }
    if (auto position = w.platform->position(w.label, Frame::Outer); position && w.reported_position != *position) {
        w.reported_position = *position;
        w.platform->delegate().on_window_moved(w.label, *position);
    }
    return FALSE;
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto& w = *static_cast<NativeWindow*>(data);
    if (closes_without_asking(w)) return FALSE;
    return w.platform->delegate().on_close_requested(w.label) ? FALSE : TRUE;
}

void on_destroy(GtkWidget*, gpointer data) {
    auto& w = *static_cast<NativeWindow*>(data);
    GtkPlatform& platform = *w.platform;
    const std::string label = w.label;
    g_signal_handlers_disconnect_by_data(w.window, &w);
    g_signal_handlers_disconnect_by_data(w.webview, &w);
    g_signal_handlers_disconnect_by_data(w.content, &w);
    g_object_unref(w.content);
    platform.forget_window(label);  // `w` is gone from here on
    platform.delegate().on_window_destroyed(label);
}

gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
    auto& w = *static_cast<NativeWindow*>(data);
    w.platform->delegate().on_focus_changed(w.label, true);
    return FALSE;
}

gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer data) {
    auto& w = *static_cast<NativeWindow*>(data);
    w.platform->delegate().on_focus_changed(w.label, false);
    return FALSE;
}

void on_scale_factor(GObject*, GParamSpec*, gpointer data) {
    auto& w = *static_cast<NativeWindow*>(data);
    const int scale = scale_of(w);
    if (scale == w.reported_scale) return;
    w.reported_scale = scale;
    int width = 0;
    int height = 0;
    gtk_window_get_size(w.window, &width, &height);
    w.platform->delegate().on_scale_changed(w.label, scale, inner_size(w, width, height));
}

void on_theme_setting(GObject*, GParamSpec*, gpointer data) {
    static_cast<GtkPlatform*>(data)->report_theme_change();
}

// File drags. WebKit keeps handling drops on the web view; these handlers only observe (they
// answer FALSE so WebKit's own handlers run after them). The paths arrive with the uri-list data
// that WebKit requests when the drag enters.

PixelPointF drag_position(const NativeWindow& w, int x, int y) {
    int wx = x;
    int wy = y;
    gtk_widget_translate_coordinates(GTK_WIDGET(w.webview), GTK_WIDGET(w.window), x, y, &wx, &wy);
    const double scale = scale_of(w);
    return {wx * scale, wy * scale};
}

bool carries_files(GdkDragContext* context) {
    GdkAtom uri_list = gdk_atom_intern_static_string(uri_list_target);
    for (GList* t = gdk_drag_context_list_targets(context); t; t = t->next)
        if (GDK_POINTER_TO_ATOM(t->data) == uri_list) return true;
    return false;
}

void report_drag(NativeWindow& w, DragKind kind, PixelPointF position, bool with_paths) {
    DragEvent event;
    event.kind = kind;
    event.position = position;
    if (with_paths) event.paths = w.drag.paths;
    w.platform->delegate().on_webview_drag(w.webview_label, event);
}

gboolean on_drag_motion(GtkWidget*, GdkDragContext* context, gint x, gint y, guint, gpointer data) {
    auto& w = *static_cast<NativeWindow*>(data);
    if (!carries_files(context)) return FALSE;
    w.drag.leave_pending = false;
    if (w.drag.entered) report_drag(w, DragKind::Over, drag_position(w, x, y), false);
    return FALSE;
}

void on_drag_data(GtkWidget*, GdkDragContext*, gint x, gint y, GtkSelectionData* selection, guint, guint,
                  gpointer data) {
    auto& w = *static_cast<NativeWindow*>(data);
    if (w.drag.entered || gtk_selection_data_get_target(selection) != gdk_atom_intern_static_string(uri_list_target))
        return;
    w.drag.paths.clear();
    gchar** uris = gtk_selection_data_get_uris(selection);
    for (gchar** uri = uris; uri && *uri; ++uri) {
        if (gchar* path = g_filename_from_uri(*uri, nullptr, nullptr)) {
            w.drag.paths.emplace_back(path);
            g_free(path);
        }
    }
    g_strfreev(uris);
    w.drag.entered = true;
    report_drag(w, DragKind::Enter, drag_position(w, x, y), true);
}

gboolean on_drag_drop(GtkWidget*, GdkDragContext*, gint x, gint y, guint, gpointer data) {
    auto& w = *static_cast<NativeWindow*>(data);
    if (!w.drag.entered) return FALSE;
    w.drag.leave_pending = false;
    report_drag(w, DragKind::Drop, drag_position(w, x, y), true);
    w.drag = {};
    return FALSE;
}

// GTK announces a leave before every drop; the leave is only real when no drop follows it in
// the same turn of the loop.
void on_drag_leave(GtkWidget*, GdkDragContext*, guint, gpointer data) {
    auto& w = *static_cast<NativeWindow*>(data);
    if (!w.drag.entered) return;
    w.drag.leave_pending = true;
    struct Check {
        GtkPlatform* platform;
        std::string label;
    };
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer p) -> gboolean {
            auto* check = static_cast<Check*>(p);
            NativeWindow* window = check->platform->find_window(check->label);
            if (window && window->drag.leave_pending) {
                window->drag = {};
                report_drag(*window, DragKind::Leave, {}, false);
            }
            return G_SOURCE_REMOVE;
        },
        new Check{w.platform, w.label}, [](gpointer p) { delete static_cast<Check*>(p); });
}

}  // namespace

void connect_window_signals(NativeWindow& w) {
    w.reported_scale = scale_of(w);
    w.reported_theme = w.platform->current_theme(w);
    g_signal_connect(w.window, "configure-event", G_CALLBACK(on_configure), &w);
    g_signal_connect(w.window, "delete-event", G_CALLBACK(on_delete), &w);
    g_signal_connect(w.window, "destroy", G_CALLBACK(on_destroy), &w);
    g_signal_connect(w.window, "focus-in-event", G_CALLBACK(on_focus_in), &w);
    g_signal_connect(w.window, "focus-out-event", G_CALLBACK(on_focus_out), &w);
    g_signal_connect(w.window, "notify::scale-factor", G_CALLBACK(on_scale_factor), &w);
    g_signal_connect(w.webview, "drag-motion", G_CALLBACK(on_drag_motion), &w);
    g_signal_connect(w.webview, "drag-data-received", G_CALLBACK(on_drag_data), &w);
    g_signal_connect(w.webview, "drag-drop", G_CALLBACK(on_drag_drop), &w);
    g_signal_connect(w.webview, "drag-leave", G_CALLBACK(on_drag_leave), &w);
}

void connect_theme_signals(GtkPlatform& platform) {
    GtkSettings* settings = gtk_settings_get_default();
    g_signal_connect(settings, "notify::gtk-application-prefer-dark-theme", G_CALLBACK(on_theme_setting), &platform);
    g_signal_connect(settings, "notify::gtk-theme-name", G_CALLBACK(on_theme_setting), &platform);
}

void GtkPlatform::report_theme_change() {
    std::vector<std::pair<std::string, Theme>> changed;
    for (auto& [label, w] : windows_) {
        Theme now = current_theme(*w);
        if (w->reported_theme == now) continue;
        w->reported_theme = now;
        changed.emplace_back(label, now);
    }
    for (const auto& [label, theme] : changed) delegate_->on_theme_changed(label, theme);
}

}  // namespace vornex::gtk
