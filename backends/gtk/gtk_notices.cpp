#include "backends/gtk/gtk_notices.hpp"

#include <memory>

#include "platform/policy/hosted_policy.hpp"

namespace vornex::gtk {
namespace {

constexpr int response_show_folder = 1;
constexpr int response_reload = 2;
constexpr int response_wait = 3;

void launch(const std::string& target) {
    // Through PATH, like a user's shell: the desktop's opener picks the program.
    gchar* argv[] = {const_cast<gchar*>("xdg-open"), const_cast<gchar*>(target.c_str()), nullptr};
    GError* error = nullptr;
    if (!g_spawn_async(nullptr, argv, nullptr,
                       GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
                       nullptr, nullptr, nullptr, &error)) {
        g_warning("could not open %s: %s", target.c_str(), error ? error->message : "");
        if (error) g_error_free(error);
    }
}

// A bar at the bottom of the window, below the page: the page's layout stays where it was.
GtkInfoBar* add_bar(NativeWindow& window, GtkMessageType type, const std::string& text) {
    auto* bar = GTK_INFO_BAR(gtk_info_bar_new());
    gtk_info_bar_set_message_type(bar, type);
    GtkWidget* label = gtk_label_new(text.c_str());
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(bar)), label);
    // Children packed at the end are laid out from the bottom in list order: first is lowest.
    gtk_box_pack_end(window.layout, GTK_WIDGET(bar), FALSE, FALSE, 0);
    gtk_box_reorder_child(window.layout, GTK_WIDGET(bar), 0);
    return bar;
}

}  // namespace

void open_in_system_browser(const std::string& url) {
    if (!hosted::opens_in_system_browser(url)) return;
    launch(url::parse(url)->href());  // the serialised form never starts with an option's dash
}

void open_folder(const std::string& folder) {
    gchar* uri = g_filename_to_uri(folder.c_str(), nullptr, nullptr);
    if (uri) launch(uri);
    g_free(uri);
}

void ask_permission(GtkWindow* window, const std::string& question, WebKitPermissionRequest* request,
                    std::function<void(bool)> answered) {
    GtkWidget* dialog =
        gtk_message_dialog_new(window, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                               GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", question.c_str());
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_Deny", GTK_RESPONSE_REJECT, "_Allow", GTK_RESPONSE_ACCEPT, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_REJECT);
    struct Pending {
        WebKitPermissionRequest* request;
        std::function<void(bool)> answered;
        bool done = false;
        ~Pending() {
            if (!done) webkit_permission_request_deny(request);
            g_object_unref(request);
        }
    };
    auto* pending = new Pending{WEBKIT_PERMISSION_REQUEST(g_object_ref(request)), std::move(answered)};
    g_signal_connect_data(
        dialog, "response", G_CALLBACK(+[](GtkDialog* d, int response, gpointer data) {
            auto& p = *static_cast<Pending*>(data);
            const bool allowed = response == GTK_RESPONSE_ACCEPT;
            if (!p.done) {
                p.done = true;
                allowed ? webkit_permission_request_allow(p.request) : webkit_permission_request_deny(p.request);
                p.answered(allowed);
            }
            gtk_widget_destroy(GTK_WIDGET(d));
        }),
        pending, [](gpointer data, GClosure*) { delete static_cast<Pending*>(data); }, GConnectFlags(0));
    gtk_widget_show_all(dialog);
}

GtkWidget* show_unresponsive_bar(NativeWindow& window, std::function<void(bool)> chosen) {
    GtkInfoBar* bar = add_bar(window, GTK_MESSAGE_WARNING, std::string(hosted::unresponsive_notice));
    gtk_info_bar_add_button(bar, std::string(hosted::unresponsive_wait).c_str(), response_wait);
    gtk_info_bar_add_button(bar, std::string(hosted::unresponsive_reload).c_str(), response_reload);
    auto* callback = new std::function<void(bool)>(std::move(chosen));
    g_signal_connect_data(
        bar, "response", G_CALLBACK(+[](GtkInfoBar* b, int response, gpointer data) {
            auto& choose = *static_cast<std::function<void(bool)>*>(data);
            gtk_widget_destroy(GTK_WIDGET(b));
            choose(response == response_reload);
        }),
        callback, [](gpointer data, GClosure*) { delete static_cast<std::function<void(bool)>*>(data); },
        GConnectFlags(0));
    gtk_widget_show_all(GTK_WIDGET(bar));
    return GTK_WIDGET(bar);
}

void show_download_notice(NativeWindow& window, const std::string& text, const std::string& folder, bool saved) {
    // One download bar a window: the latest outcome replaces the one before.
    constexpr const char* bar_key = "vornex-download-bar";
    if (auto* previous = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(window.layout), bar_key)))
        gtk_widget_destroy(previous);
    GtkInfoBar* bar = add_bar(window, saved ? GTK_MESSAGE_INFO : GTK_MESSAGE_ERROR, text);
    g_object_set_data(G_OBJECT(window.layout), bar_key, bar);
    g_signal_connect(bar, "destroy", G_CALLBACK(+[](GtkWidget* gone, gpointer layout) {
                         if (g_object_get_data(G_OBJECT(layout), bar_key) == gone)
                             g_object_set_data(G_OBJECT(layout), bar_key, nullptr);
                     }),
                     window.layout);
    if (saved) gtk_info_bar_add_button(bar, "Show Folder", response_show_folder);
    gtk_info_bar_set_show_close_button(bar, TRUE);
    auto* where = new std::string(folder);
    g_signal_connect_data(
        bar, "response", G_CALLBACK(+[](GtkInfoBar* b, int response, gpointer data) {
            if (response == response_show_folder) open_folder(*static_cast<std::string*>(data));
            gtk_widget_destroy(GTK_WIDGET(b));
        }),
        where, [](gpointer data, GClosure*) { delete static_cast<std::string*>(data); }, GConnectFlags(0));
    gtk_widget_show_all(GTK_WIDGET(bar));
}

}  // namespace vornex::gtk
