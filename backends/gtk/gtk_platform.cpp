#include "backends/gtk/gtk_platform.hpp"

#include "backends/gtk/gtk_ref.hpp"
#include "platform/desktop_platform.hpp"
#include "platform/main_thread.hpp"
#include "platform/window_errors.hpp"

#include <cmath>

namespace vornex {

std::unique_ptr<Platform> make_platform() {
    return std::make_unique<gtk::GtkPlatform>();
}

namespace gtk {
namespace {

constexpr std::string_view no_display = "failed to initialize GTK: cannot open display";
constexpr std::string_view no_window = window_error_text(WindowError::NoWindow);
constexpr std::string_view no_webview = window_error_text(WindowError::NoWebview);
constexpr std::string_view no_cursor = window_error_text(WindowError::NoCursor);

std::unexpected<std::string> failure(std::string_view message) {
    return std::unexpected(std::string(message));
}

std::int32_t physical(int logical, int scale) {
    return static_cast<std::int32_t>(logical) * scale;
}
std::uint32_t physical_extent(int logical, int scale) {
    return logical > 0 ? static_cast<std::uint32_t>(logical) * static_cast<std::uint32_t>(scale) : 0U;
}
int logical_extent(double value) {
    return static_cast<int>(std::lround(value));
}

MonitorInfo monitor_info(GdkMonitor* monitor) {
    const int scale = gdk_monitor_get_scale_factor(monitor);
    GdkRectangle geometry;
    GdkRectangle work_area;
    gdk_monitor_get_geometry(monitor, &geometry);
    gdk_monitor_get_workarea(monitor, &work_area);
    MonitorInfo info;
    // On X11 the model is the RandR output name ("HDMI-1"), the counterpart of a device name.
    if (const char* model = gdk_monitor_get_model(monitor)) info.name = model;
    info.size = {physical_extent(geometry.width, scale), physical_extent(geometry.height, scale)};
    info.position = {physical(geometry.x, scale), physical(geometry.y, scale)};
    info.work_area = {{physical(work_area.x, scale), physical(work_area.y, scale)},
                      {physical_extent(work_area.width, scale), physical_extent(work_area.height, scale)}};
    info.scale_factor = scale;
    return info;
}

GdkWindowState window_state(const NativeWindow& w) {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.window));
    return gdk ? gdk_window_get_state(gdk) : GdkWindowState{};
}

void apply_geometry_hints(GtkWindow* window, const WindowSetup& spec) {
    GdkGeometry hints{};
    int mask = 0;
    if (spec.min_width || spec.min_height) {
        hints.min_width = logical_extent(spec.min_width.value_or(0));
        hints.min_height = logical_extent(spec.min_height.value_or(0));
        mask |= GDK_HINT_MIN_SIZE;
    }
    if (spec.max_width || spec.max_height) {
        hints.max_width = spec.max_width ? logical_extent(*spec.max_width) : G_MAXINT;
        hints.max_height = spec.max_height ? logical_extent(*spec.max_height) : G_MAXINT;
        mask |= GDK_HINT_MAX_SIZE;
    }
    if (mask) gtk_window_set_geometry_hints(window, nullptr, &hints, static_cast<GdkWindowHints>(mask));
}

void apply_icon(GtkWindow* window, const RgbaImage& icon) {
    if (icon.width == 0 || icon.height == 0 || icon.rgba.size() < std::size_t{icon.width} * icon.height * 4) return;
    const GBytesRef pixels(g_bytes_new(icon.rgba.data(), icon.rgba.size()));
    const GRef<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_bytes(pixels.get(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                           static_cast<int>(icon.width), static_cast<int>(icon.height),
                                                           static_cast<int>(icon.width * 4)));
    gtk_window_set_icon(window, pixbuf.get());
}

// GTK 3 has no per-button switches: the window manager hints carry what the spec disables.
void on_realize_apply_functions(GtkWidget* widget, gpointer data) {
    auto* w = static_cast<NativeWindow*>(data);
    GdkWindow* gdk = gtk_widget_get_window(widget);
    if (!gdk || (w->maximizable && w->minimizable && gtk_window_get_deletable(w->window))) return;
    int functions = GDK_FUNC_MOVE;
    if (gtk_window_get_resizable(w->window)) functions |= GDK_FUNC_RESIZE;
    if (w->minimizable) functions |= GDK_FUNC_MINIMIZE;
    if (w->maximizable) functions |= GDK_FUNC_MAXIMIZE;
    if (gtk_window_get_deletable(w->window)) functions |= GDK_FUNC_CLOSE;
    gdk_window_set_functions(gdk, static_cast<GdkWMFunction>(functions));
}

}  // namespace

std::shared_ptr<TaskQueue> make_idle_task_queue() {
    // The wake hands the idle source a reference of its own; it learns the queue once made.
    auto self = std::make_shared<std::weak_ptr<TaskQueue>>();
    auto queue = std::make_shared<TaskQueue>([self] {
        auto* keep = new std::shared_ptr<TaskQueue>(self->lock());
        g_idle_add_full(
            G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                (*static_cast<std::shared_ptr<TaskQueue>*>(data))->run_pending();
                return G_SOURCE_REMOVE;
            },
            keep, [](gpointer data) { delete static_cast<std::shared_ptr<TaskQueue>*>(data); });
        return true;
    });
    *self = queue;
    return queue;
}

GtkPlatform::GtkPlatform() = default;

// WebKitGTK serves a custom scheme under its own name and hands the page a script message handler.
WebviewGlue GtkPlatform::webview_glue() const {
    return {HostLine::WebkitScriptWorld, SchemeUrlForm::SchemeOfItsOwn};
}

GtkPlatform::~GtkPlatform() {
    queue_->close();
    for (auto& [key, context] : contexts_) g_object_unref(context);
}

WindowResult<void> GtkPlatform::create_event_loop(PlatformDelegate& delegate) {
    if (!gtk_init_check(nullptr, nullptr)) return failure(no_display);
    delegate_ = &delegate;
    main_thread_ = std::this_thread::get_id();
    connect_theme_signals(*this);
    return {};
}

WindowResult<void> GtkPlatform::create_window(const WindowSetup& spec, const WebviewSetup& setup,
                                              const RgbaImage& icon) {
    VORNEX_ASSERT_MAIN_THREAD(*this);
    auto native = std::make_unique<NativeWindow>();
    NativeWindow& w = *native;
    w.platform = this;
    w.label = spec.label;
    w.webview_label = setup.label;
    w.maximizable = spec.maximizable;
    w.minimizable = spec.minimizable;
    w.fixed_theme = spec.theme;

    w.window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(w.window, spec.title.c_str());
    gtk_window_set_default_size(w.window, logical_extent(spec.width), logical_extent(spec.height));
    apply_geometry_hints(w.window, spec);
    apply_icon(w.window, icon);
    gtk_window_set_resizable(w.window, spec.resizable);
    gtk_window_set_decorated(w.window, spec.decorations);
    gtk_window_set_deletable(w.window, spec.closable);
    gtk_window_set_keep_above(w.window, spec.always_on_top);
    gtk_window_set_keep_below(w.window, spec.always_on_bottom);
    gtk_window_set_skip_taskbar_hint(w.window, spec.skip_taskbar);
    gtk_window_set_accept_focus(w.window, spec.focusable);
    gtk_window_set_focus_on_map(w.window, spec.focus);
    if (spec.center) gtk_window_set_position(w.window, GTK_WIN_POS_CENTER);
    if (spec.x && spec.y) gtk_window_move(w.window, logical_extent(*spec.x), logical_extent(*spec.y));
    if (spec.maximized) gtk_window_maximize(w.window);
    if (spec.fullscreen) gtk_window_fullscreen(w.window);
    if (spec.visible_on_all_workspaces) gtk_window_stick(w.window);
    g_signal_connect(w.window, "realize", G_CALLBACK(on_realize_apply_functions), &w);

    w.layout = GTK_BOX(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0));
    gtk_container_add(GTK_CONTAINER(w.window), GTK_WIDGET(w.layout));
    create_webview(setup, w);
    gtk_box_pack_end(w.layout, GTK_WIDGET(w.webview), TRUE, TRUE, 0);
    apply_hosted_policy(w, setup);

    connect_window_signals(w);
    windows_.insert_or_assign(spec.label, std::move(native));
    watch_start_load(w.webview, setup);
    webkit_web_view_load_uri(w.webview, setup.start_url.href().c_str());
    if (spec.visible) gtk_widget_show_all(GTK_WIDGET(w.window));
    return {};
}

WindowResult<int> GtkPlatform::run_event_loop() {
    if (!quit_requested_) gtk_main();
    queue_->close();
    return exit_code_;
}

void GtkPlatform::exit(int code) {
    (void)run_on_main(*this, [this, code]() -> WindowResult<void> {
        if (quit_requested_) return {};
        exit_code_ = code;
        quit_requested_ = true;
        if (gtk_main_level() > 0) gtk_main_quit();
        return {};
    });
}

bool GtkPlatform::post(std::function<void()> task) {
    return queue_->post(std::move(task));
}

bool GtkPlatform::is_main_thread() const {
    return std::this_thread::get_id() == main_thread_;
}

NativeWindow* GtkPlatform::find_window(std::string_view label) {
    auto it = windows_.find(label);
    return it == windows_.end() ? nullptr : it->second.get();
}

NativeWindow* GtkPlatform::find_webview(std::string_view webview) {
    for (auto& [label, w] : windows_)
        if (w->webview && w->webview_label == webview) return w.get();
    return nullptr;
}

NativeWindow* GtkPlatform::find_webview(WebKitWebView* view) {
    for (auto& [label, w] : windows_)
        if (w->webview == view) return w.get();
    return nullptr;
}

void GtkPlatform::forget_window(std::string_view label) {
    if (auto it = windows_.find(label); it != windows_.end()) windows_.erase(it);
    menu_bars_.forget(label);
}

WindowResult<void> GtkPlatform::evaluate_script(std::string_view webview, std::string script) {
    VORNEX_ASSERT_MAIN_THREAD(*this);
    NativeWindow* w = find_webview(webview);
    if (!w) return failure(no_webview);
    webkit_web_view_evaluate_javascript(w->webview, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
    return {};
}

#define VORNEX_FIND_WINDOW(name, label)      \
    NativeWindow* name = find_window(label); \
    if (!name) return failure(no_window)

WindowResult<double> GtkPlatform::scale_factor(std::string_view label) {
    VORNEX_FIND_WINDOW(w, label);
    return static_cast<double>(gtk_widget_get_scale_factor(GTK_WIDGET(w->window)));
}

WindowResult<PixelPoint> GtkPlatform::position(std::string_view label, Frame frame) {
    VORNEX_FIND_WINDOW(w, label);
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(w->window));
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w->window));
    int x = 0;
    int y = 0;
    if (!gdk) {
        gtk_window_get_position(w->window, &x, &y);
    } else if (frame == Frame::Inner) {
        gdk_window_get_origin(gdk, &x, &y);
    } else {
        GdkRectangle extents;
        gdk_window_get_frame_extents(gdk, &extents);
        x = extents.x;
        y = extents.y;
    }
    return PixelPoint{physical(x, scale), physical(y, scale)};
}

WindowResult<PixelSize> GtkPlatform::size(std::string_view label, Frame frame) {
    VORNEX_FIND_WINDOW(w, label);
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(w->window));
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w->window));
    int width = 0;
    int height = 0;
    if (frame == Frame::Outer && gdk) {
        GdkRectangle extents;
        gdk_window_get_frame_extents(gdk, &extents);
        width = extents.width;
        height = extents.height;
    } else {
        gtk_window_get_size(w->window, &width, &height);
    }
    return PixelSize{physical_extent(width, scale), physical_extent(height, scale)};
}

WindowResult<bool> GtkPlatform::flag(std::string_view label, WindowFlag which) {
    VORNEX_FIND_WINDOW(w, label);
    const GdkWindowState state = window_state(*w);
    switch (which) {
        case WindowFlag::Fullscreen:
            return (state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
        case WindowFlag::Minimized:
            return (state & GDK_WINDOW_STATE_ICONIFIED) != 0;
        case WindowFlag::Maximized:
            return (state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
        case WindowFlag::Focused:
            return gtk_window_is_active(w->window) != FALSE;
        case WindowFlag::Decorated:
            return gtk_window_get_decorated(w->window) != FALSE;
        case WindowFlag::Resizable:
            return gtk_window_get_resizable(w->window) != FALSE;
        case WindowFlag::Maximizable:
            return w->maximizable;
        case WindowFlag::Minimizable:
            return w->minimizable;
        case WindowFlag::Closable:
            return gtk_window_get_deletable(w->window) != FALSE;
        case WindowFlag::Visible:
            return gtk_widget_get_visible(GTK_WIDGET(w->window)) != FALSE;
        case WindowFlag::Enabled:
            return gtk_widget_get_sensitive(GTK_WIDGET(w->window)) != FALSE;
        case WindowFlag::AlwaysOnTop:
            return (state & GDK_WINDOW_STATE_ABOVE) != 0;
    }
    return false;
}

WindowResult<std::string> GtkPlatform::title(std::string_view label) {
    VORNEX_FIND_WINDOW(w, label);
    const char* text = gtk_window_get_title(w->window);
    return std::string(text ? text : "");
}

Theme GtkPlatform::current_theme(const NativeWindow& w) const {
    if (w.fixed_theme) return *w.fixed_theme;
    GtkSettings* settings = gtk_settings_get_default();
    gboolean prefer_dark = FALSE;
    gchar* theme_name = nullptr;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &theme_name, nullptr);
    std::string name = theme_name ? theme_name : "";
    g_free(theme_name);
    const bool dark_name = name.ends_with("-dark") || name.ends_with("-Dark") || name.ends_with(":dark");
    return prefer_dark || dark_name ? Theme::Dark : Theme::Light;
}

WindowResult<Theme> GtkPlatform::theme(std::string_view label) {
    VORNEX_FIND_WINDOW(w, label);
    return current_theme(*w);
}

WindowResult<void> GtkPlatform::set_maximized(std::string_view label, bool maximized) {
    VORNEX_FIND_WINDOW(w, label);
    if (maximized)
        gtk_window_maximize(w->window);
    else
        gtk_window_unmaximize(w->window);
    return {};
}

WindowResult<std::optional<MonitorInfo>> GtkPlatform::current_monitor(std::string_view label) {
    VORNEX_FIND_WINDOW(w, label);
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w->window));
    GdkDisplay* display = gdk_display_get_default();
    if (!gdk || !display) return std::optional<MonitorInfo>{};
    GdkMonitor* monitor = gdk_display_get_monitor_at_window(display, gdk);
    if (!monitor) return std::optional<MonitorInfo>{};
    return std::optional<MonitorInfo>{monitor_info(monitor)};
}

WindowResult<std::optional<MonitorInfo>> GtkPlatform::primary_monitor() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return std::optional<MonitorInfo>{};
    // X servers without a configured primary output (Xvfb) make the first monitor the primary.
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
    if (!monitor) return std::optional<MonitorInfo>{};
    return std::optional<MonitorInfo>{monitor_info(monitor)};
}

WindowResult<std::vector<MonitorInfo>> GtkPlatform::available_monitors() {
    std::vector<MonitorInfo> monitors;
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return monitors;
    for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i)
        if (GdkMonitor* monitor = gdk_display_get_monitor(display, i)) monitors.push_back(monitor_info(monitor));
    return monitors;
}

WindowResult<PixelPointF> GtkPlatform::cursor_position() {
    GdkDisplay* display = gdk_display_get_default();
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return failure(no_cursor);
    double x = 0;
    double y = 0;
    gdk_device_get_position_double(pointer, nullptr, &x, &y);
    GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, static_cast<int>(x), static_cast<int>(y));
    const double scale = monitor ? gdk_monitor_get_scale_factor(monitor) : 1.0;
    return PixelPointF{x * scale, y * scale};
}

WindowResult<PixelPoint> GtkPlatform::webview_position(std::string_view webview) {
    NativeWindow* w = find_webview(webview);
    if (!w) return failure(no_webview);
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(w->window));
    int x = 0;
    int y = 0;
    gtk_widget_translate_coordinates(GTK_WIDGET(w->webview), GTK_WIDGET(w->window), 0, 0, &x, &y);
    return PixelPoint{physical(x, scale), physical(y, scale)};
}

WindowResult<PixelSize> GtkPlatform::webview_size(std::string_view webview) {
    NativeWindow* w = find_webview(webview);
    if (!w) return failure(no_webview);
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(w->window));
    return PixelSize{physical_extent(gtk_widget_get_allocated_width(GTK_WIDGET(w->webview)), scale),
                     physical_extent(gtk_widget_get_allocated_height(GTK_WIDGET(w->webview)), scale)};
}

#undef VORNEX_FIND_WINDOW

}  // namespace gtk
}  // namespace vornex
