/* A file drag source for the end-to-end test: one small window, titled "vornex-e2e-drag-source",
 * whose whole area offers the files named on the command line as a text/uri-list when the left
 * button drags from it. The test presses, moves and releases the pointer with xdotool, so the drop
 * travels the real X drag-and-drop protocol into the shell's window. */
#include <gtk/gtk.h>

static gchar** uris;

static void on_drag_data_get(GtkWidget* widget, GdkDragContext* context, GtkSelectionData* data, guint info, guint time,
                             gpointer unused) {
    (void)widget;
    (void)context;
    (void)info;
    (void)time;
    (void)unused;
    gtk_selection_data_set_uris(data, uris);
}

int main(int argc, char** argv) {
    if (!gtk_init_check(&argc, &argv)) {
        g_printerr("drag source: cannot open display\n");
        return 1;
    }
    if (argc < 2) {
        g_printerr("usage: %s FILE...\n", argv[0]);
        return 2;
    }
    uris = g_new0(gchar*, (gsize)argc);
    for (int i = 1; i < argc; ++i) {
        GError* error = NULL;
        uris[i - 1] = g_filename_to_uri(argv[i], NULL, &error);
        if (!uris[i - 1]) {
            g_printerr("drag source: %s\n", error->message);
            return 2;
        }
    }

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "vornex-e2e-drag-source");
    gtk_window_set_default_size(GTK_WINDOW(window), 200, 120);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);

    GtkWidget* area = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(area), gtk_label_new("drag me"));
    gtk_container_add(GTK_CONTAINER(window), area);
    GtkTargetEntry uri_list = {"text/uri-list", 0, 0};
    gtk_drag_source_set(area, GDK_BUTTON1_MASK, &uri_list, 1, GDK_ACTION_COPY);
    g_signal_connect(area, "drag-data-get", G_CALLBACK(on_drag_data_get), NULL);

    gtk_widget_show_all(window);
    gtk_main();
    g_strfreev(uris);
    return 0;
}
