#pragma once
// The Linux backend: GTK 3 windows holding one WebKitGTK web view each. It only translates: toolkit
// signals become `PlatformDelegate` reports, and `Platform` calls become toolkit calls.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/menu_bars.hpp"
#include "platform/platform.hpp"
#include "platform/task_queue.hpp"

namespace vornex {

namespace gtk {

// The main thread's task queue, woken through an idle source of the default main context; the
// source keeps the queue alive, so a task posted late still finds it.
std::shared_ptr<TaskQueue> make_idle_task_queue();

// Where a file drag over a web view stands; GTK reports a leave before every drop, and the paths
// only arrive with the data.
struct DragState {
    bool entered = false;  // the enter report went out
    bool leave_pending = false;
    bool dropping = false;
    std::vector<std::string> paths;
};

class GtkPlatform;
struct ShownMenus;  // gtk_menus.cpp
struct HostedView;  // gtk_policy.cpp

struct NativeWindow {
    GtkPlatform* platform = nullptr;
    std::string label;
    std::string webview_label;
    GtkWindow* window = nullptr;
    GtkBox* layout = nullptr;  // the menu bar (when installed) above the web view
    WebKitWebView* webview = nullptr;
    WebKitUserContentManager* content = nullptr;
    bool maximizable = true;
    bool minimizable = true;
    std::optional<Theme> fixed_theme;
    std::optional<PixelSize> reported_size;
    std::optional<PixelPoint> reported_position;
    int reported_scale = 0;
    std::optional<Theme> reported_theme;
    DragState drag;
    GtkWidget* menu_bar = nullptr;  // what the window shows (menu_bars_.shown)
    GtkAccelGroup* accel_group = nullptr;
    std::shared_ptr<ShownMenus> shown_menus;  // the bar's shells and items, by model node
    std::shared_ptr<HostedView> hosted;       // the hosted-app policy's state (gtk_policy.cpp)
};

class GtkPlatform : public Platform {
public:
    GtkPlatform();
    ~GtkPlatform() override;

    std::string_view os_name() const override { return "linux"; }
    PathStyle path_style() const override { return PathStyle::Posix; }
    WebviewGlue webview_glue() const override;
    WindowResult<void> create_event_loop(PlatformDelegate& delegate) override;
    WindowResult<void> create_window(const WindowSetup& spec, const WebviewSetup& webview,
                                     const RgbaImage& icon) override;
    WindowResult<int> run_event_loop() override;
    void exit(int code) override;
    bool post(std::function<void()> task) override;
    bool is_main_thread() const override;
    WindowResult<void> evaluate_script(std::string_view webview, std::string script) override;
    WindowResult<void> navigate(std::string_view webview, const url::Url& url) override;
    WindowResult<double> scale_factor(std::string_view window) override;
    WindowResult<PixelPoint> position(std::string_view window, Frame frame) override;
    WindowResult<PixelSize> size(std::string_view window, Frame frame) override;
    WindowResult<bool> flag(std::string_view window, WindowFlag flag) override;
    WindowResult<std::string> title(std::string_view window) override;
    WindowResult<Theme> theme(std::string_view window) override;
    WindowResult<void> set_maximized(std::string_view window, bool maximized) override;
    WindowResult<std::optional<MonitorInfo>> current_monitor(std::string_view window) override;
    WindowResult<std::optional<MonitorInfo>> primary_monitor() override;
    WindowResult<std::vector<MonitorInfo>> available_monitors() override;
    WindowResult<PixelPointF> cursor_position() override;
    WindowResult<PixelPoint> webview_position(std::string_view webview) override;
    WindowResult<PixelSize> webview_size(std::string_view webview) override;
    WindowResult<std::shared_ptr<MenuNode>> set_window_menu(std::string_view window,
                                                            std::shared_ptr<MenuNode> menu) override;
    WindowResult<std::shared_ptr<MenuNode>> set_app_menu(std::shared_ptr<MenuNode> menu) override;
    WindowResult<void> popup_menu(std::string_view window, std::shared_ptr<MenuNode> menu,
                                  std::optional<PixelPoint> at) override;
    void menu_changed(const std::shared_ptr<MenuNode>& node) override;
    WindowResult<std::string> system_folder(SystemFolder folder) override;

    // Used by the signal handlers.
    PlatformDelegate& delegate() { return *delegate_; }
    NativeWindow* find_window(std::string_view label);
    NativeWindow* find_webview(std::string_view webview);
    NativeWindow* find_webview(WebKitWebView* view);
    void forget_window(std::string_view label);
    Theme current_theme(const NativeWindow& window) const;
    // Reports the theme to every window whose theme changed since its last report.
    void report_theme_change();

private:
    WebKitWebContext* context_for(const WebviewSetup& setup);
    void create_webview(const WebviewSetup& setup, NativeWindow& window);
    void install_menu_bar(NativeWindow& window);
    // Brings the widgets of the nodes changed since the last turn in line with the model.
    void update_menu_bars();

    PlatformDelegate* delegate_ = nullptr;
    std::thread::id main_thread_;
    std::shared_ptr<TaskQueue> queue_ = make_idle_task_queue();
    std::map<std::string, std::unique_ptr<NativeWindow>, std::less<>> windows_;
    // One web context per data folder ("" for the ephemeral one); the schemes live on it.
    std::map<std::string, WebKitWebContext*> contexts_;
    MenuBars menu_bars_;
    bool update_scheduled_ = false;
    std::vector<std::weak_ptr<MenuNode>> changed_menus_;  // since the last update
    int exit_code_ = 0;
    bool quit_requested_ = false;
};

// Toolkit signals → delegate reports (gtk_signals.cpp).
void connect_window_signals(NativeWindow& window);
void connect_theme_signals(GtkPlatform& platform);
// The web view's transports (gtk_webview.cpp).
void register_schemes(GtkPlatform& platform, WebKitWebContext* context);
void connect_post_messages(NativeWindow& window);
// The dev flavour's keys and console handler, where the setup asks for them (gtk_developer.cpp).
void connect_developer_extras(NativeWindow& window, const WebviewSetup& setup);
// The unreachable page in place of the engine's error while the start URL's origin has not loaded
// (gtk_unreachable.cpp).
void watch_start_load(WebKitWebView* view, const WebviewSetup& setup);
// The hosted-app policy carried out (gtk_policy.cpp): navigations, new windows, permissions, the
// context menu, the first paint, a page that stops answering; downloads, per web context.
void apply_hosted_policy(NativeWindow& window, const WebviewSetup& setup);
void connect_downloads(GtkPlatform& platform, WebKitWebContext* context);
// Whether a close request closes the window without asking the page (it does not answer).
bool closes_without_asking(NativeWindow& window);

}  // namespace gtk
}  // namespace vornex
