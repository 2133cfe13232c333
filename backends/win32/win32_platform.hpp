#pragma once
// The Win32 platform: top-level windows, the message loop, monitors, menus and the system's
// folders, translated to the core's `Platform` calls. The web view inside each window is hosted by
// a `WebviewHost` (WebView2 in the program; none in the platform tests).
#include <windows.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "backends/win32/win32_handle.hpp"
#include "platform/menu_bars.hpp"
#include "platform/platform.hpp"
#include "platform/task_queue.hpp"

namespace vornex::win32 {

// What fills a window's client area. Lives on the main thread with its window.
class WebviewHost {
public:
    virtual ~WebviewHost() = default;
    // Called once the window exists, before it is shown.
    virtual WindowResult<void> attach(HWND window) = 0;
    // The client area changed; `bounds` is in client coordinates.
    virtual void set_bounds(const RECT& bounds) = 0;
    virtual WindowResult<void> evaluate_script(std::string script) = 0;
    // Loads `url` as a new document.
    virtual WindowResult<void> navigate(const url::Url& url) = 0;
    // The window moved on the screen (a web view that draws popups of its own places them).
    virtual void window_moved() {}
    // The window got the keyboard focus: hand it on to the page.
    virtual void take_focus() {}
    // The message loop has ended: let go of the engine now, while COM and the windows still exist.
    // The process may end without running any destructor (`std::exit`).
    virtual void close() {}
    // A close request of the user that closes the window without asking the page (it has stopped
    // answering).
    virtual bool closes_without_asking() { return false; }
};

class Win32Platform;

// Makes the host of one web view. Runs before the window is created, so that a missing web view
// runtime fails start-up with no window left behind.
using WebviewFactory =
    std::function<WindowResult<std::unique_ptr<WebviewHost>>(const WebviewSetup& setup, Win32Platform& platform)>;

// The main thread's task queue, woken through a message-only window whose message runs it.
class MainThreadQueue {
public:
    WindowResult<void> create();
    bool post(std::function<void()> task) { return tasks_.post(std::move(task)); }
    void close() { tasks_.close(); }
    ~MainThreadQueue();

private:
    static LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

    std::atomic<HWND> window_ = nullptr;
    TaskQueue tasks_{[this] { return wake(); }};
    bool wake();
};

class DropTarget;

struct NativeWindow {
    Win32Platform* platform = nullptr;
    std::string label;
    std::string webview_label;
    HWND hwnd = nullptr;
    std::unique_ptr<WebviewHost> webview;
    UniqueIcon icon;
    PixelSize min_client_logical;                 // the smallest client area, logical pixels
    std::optional<PixelSize> max_client_logical;  // the largest, when limited
    std::optional<Theme> fixed_theme;
    bool fullscreen = false;
    std::optional<Theme> reported_theme;
    HMENU menu_bar = nullptr;  // what the window shows (menu_bars_.shown)
    bool drag_drop = true;
    DropTarget* drop_target = nullptr;  // registered with OLE; null when the window takes no drops
};

class Win32Platform : public Platform {
public:
    explicit Win32Platform(WebviewFactory webviews);
    ~Win32Platform() override;

    std::string_view os_name() const override { return "windows"; }
    PathStyle path_style() const override { return PathStyle::Windows; }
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

    // For the window procedure (win32_window_proc.cpp), the menus (win32_menus.cpp) and the web
    // view hosts.
    PlatformDelegate& delegate() { return *delegate_; }
    // A web view could not be created after all: ends the event loop, which answers `message`.
    void fail_run(std::string message);
    NativeWindow* find_window(std::string_view label);
    NativeWindow* find_window(HWND hwnd);
    NativeWindow* find_webview(std::string_view webview);
    void close_webviews();
    void forget_window(HWND hwnd);
    Theme current_theme(const NativeWindow& window) const;
    // Reports the theme to every window whose theme changed since its last report.
    void report_theme_change();
    // A WM_COMMAND from a menu; answers whether `command` was one of ours.
    bool on_menu_command(UINT command);
    // Tests: the native menu that a window shows (null when none).
    HMENU window_menu_handle(std::string_view window);

private:
    void install_menu_bar(NativeWindow& window);
    // Frees what the window's menu bar holds besides the menu, which goes with its window; for
    // forget_window and the destructor, before the window is destroyed.
    void release_menu_bar(NativeWindow& window);
    // Applies the menu changes gathered since the last turn of the loop to the bars shown.
    void flush_menu_changes();

    WebviewFactory webviews_;
    PlatformDelegate* delegate_ = nullptr;
    std::thread::id main_thread_;
    std::shared_ptr<MainThreadQueue> queue_ = std::make_shared<MainThreadQueue>();
    std::map<std::string, std::unique_ptr<NativeWindow>, std::less<>> windows_;
    MenuBars menu_bars_;
    // Native menu command ids → the model's item ids, for the menus currently built.
    std::map<UINT, std::string> menu_commands_;
    UINT next_menu_command_ = 1;
    // Nodes changed since the last flush, in order (held until then), and whether a flush is on its
    // way.
    std::vector<std::shared_ptr<MenuNode>> changed_menus_;
    bool menu_flush_posted_ = false;
    int exit_code_ = 0;
    std::optional<std::string> failure_;
    bool quit_requested_ = false;
    bool ole_ready_ = false;  // OleInitialize succeeded: windows may take drops
};

// The window class and its procedure (win32_window_proc.cpp).
WindowResult<void> register_window_class();
extern const wchar_t* const window_class_name;

// The Win32 web view layer: the host of the program's web views (WebView2).
WebviewFactory webview2_factory();

}  // namespace vornex::win32
