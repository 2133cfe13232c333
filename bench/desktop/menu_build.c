/* What building and showing one GTK popup menu costs the main thread, by entries and label size,
 * as the shell's GTK backend builds it (a menu item holding an accel label per entry). Each figure
 * is printed as well as a ratio to the first row, measured in the same run. Needs a display:
 *   xvfb-run -a build/<dir>/bench/desktop/vornex-bench-menu
 * The menu bounds of support/limits.hpp come from these figures. */
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static double now_ms(void) {
    return (double)g_get_monotonic_time() / 1000.0;
}

/* Builds a menu of `entries` items with labels of `label_bytes`, pops it up, lets it draw, and
 * answers the milliseconds the whole took. */
static double build_and_show(GtkWidget* window, int entries, int label_bytes) {
    char* text = malloc((size_t)label_bytes + 1);
    memset(text, 'a', (size_t)label_bytes);
    text[label_bytes] = 0;
    const double start = now_ms();
    GtkWidget* menu = gtk_menu_new();
    for (int i = 0; i < entries; ++i) {
        GtkWidget* item = gtk_menu_item_new();
        GtkWidget* label = gtk_accel_label_new("");
        gtk_label_set_text_with_mnemonic(GTK_LABEL(label), text);
        gtk_container_add(GTK_CONTAINER(item), label);
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    }
    gtk_menu_attach_to_widget(GTK_MENU(menu), window, NULL);
    gtk_widget_show_all(menu);
    GdkRectangle at = {10, 10, 1, 1};
    gtk_menu_popup_at_rect(GTK_MENU(menu), gtk_widget_get_window(window), &at, GDK_GRAVITY_NORTH_WEST,
                           GDK_GRAVITY_NORTH_WEST, NULL);
    for (int turn = 0; turn < 50 && gtk_events_pending(); ++turn) gtk_main_iteration();
    const double took = now_ms() - start;
    gtk_widget_destroy(menu);
    while (gtk_events_pending()) gtk_main_iteration();
    free(text);
    return took;
}

/* A popup without a triggering event, and a menu taller than X allows, each warn: not news here. */
static void quiet(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer data) {
    (void)domain, (void)level, (void)message, (void)data;
}

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    g_log_set_handler("Gtk", G_LOG_LEVEL_WARNING, quiet, NULL);
    g_log_set_handler("Gdk", G_LOG_LEVEL_WARNING, quiet, NULL);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
    gtk_widget_show_all(window);
    while (gtk_events_pending()) gtk_main_iteration();
    (void)build_and_show(window, 100, 10); /* warm-up */

    static const int rows[][2] = {{100, 10}, {1000, 10}, {2000, 10}, {100, 1024}, {250, 1024}, {32, 1024}, {1000, 32}};
    double baseline = 0;
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        const double took = build_and_show(window, rows[i][0], rows[i][1]);
        if (i == 0) baseline = took;
        printf("%5d entries, labels of %4d bytes: %7.1f ms, %5.1f x the first row\n", rows[i][0], rows[i][1], took,
               took / baseline);
    }
    return 0;
}
