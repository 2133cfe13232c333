#pragma once
// A simulated platform: windows, web views, monitors and a cursor held as plain state, an event
// loop that runs posted tasks, and a log of every script evaluated. Tests and the headless driver
// set the state and raise window events through it.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.hpp"
#include "platform/task_queue.hpp"

namespace vornex {

struct SimulatedWindow {
    std::string title;
    PixelPoint inner_position{100, 100};
    PixelPoint outer_position{92, 69};
    PixelSize inner_size{1280, 800};
    PixelSize outer_size{1296, 839};
    double scale_factor = 1.0;
    Theme theme = Theme::Light;
    std::map<WindowFlag, bool> flags;
    std::string webview;
    PixelPoint webview_position{0, 0};
    std::optional<PixelSize> webview_size;  // none: the inner size
    WebviewSetup setup;
    WindowSetup spec;
    std::shared_ptr<MenuNode> menu;  // the installed menu bar
};

struct MenuPopup {
    std::string window;
    std::shared_ptr<MenuNode> menu;
    std::optional<PixelPoint> at;  // none: at the cursor
};

struct EvaluatedScript {
    std::string webview;
    std::string script;
};

class HeadlessPlatform : public Platform {
public:
    HeadlessPlatform();

    // Platform. The simulated system is a Windows one.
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
    // Recorded: the simulated web view commits nothing by itself; a test reports the commit.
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
    WindowResult<std::string> system_folder(SystemFolder folder) override;
    WindowResult<std::shared_ptr<MenuNode>> set_window_menu(std::string_view window,
                                                            std::shared_ptr<MenuNode> menu) override;
    WindowResult<std::shared_ptr<MenuNode>> set_app_menu(std::shared_ptr<MenuNode> menu) override;
    WindowResult<void> popup_menu(std::string_view window, std::shared_ptr<MenuNode> menu,
                                  std::optional<PixelPoint> at) override;
    void menu_changed(const std::shared_ptr<MenuNode>& node) override;

    // Simulation: call on the main thread (the thread that created the event loop).
    PlatformDelegate& delegate() { return *delegate_; }
    SimulatedWindow* window(std::string_view label);
    std::vector<MonitorInfo>& monitors() { return monitors_; }
    std::optional<PixelPointF>& cursor() { return cursor_; }
    // Makes a window behave as if its backend had gone: every query of it fails with `message`.
    void fail_queries(std::optional<std::string> message) { query_failure_ = std::move(message); }
    // Replaces what `system_folder` answers for one folder (a path, or the OS message); any thread.
    // The folders start as those of a user "vornex" with `C:\work` as the current folder.
    void set_system_folder(SystemFolder folder, WindowResult<std::string> answer);
    // Menus as the shell installed, showed and changed them (a window's menu bar is in its
    // SimulatedWindow), and the user choosing an item by id.
    const std::shared_ptr<MenuNode>& app_menu() const { return app_menu_; }
    const std::vector<MenuPopup>& popups() const { return popups_; }
    const std::vector<std::shared_ptr<MenuNode>>& changed_menus() const { return changed_menus_; }
    void activate_menu_item(std::string_view id) { delegate_->on_menu_item_activated(id); }
    // A close request from the user: asks the delegate, then destroys the window if allowed.
    bool request_close(std::string_view window);

    // Runs posted tasks on the calling thread until `done` holds or `timeout` passes; answers
    // whether `done` held. Tests and the driver use it in place of `run_event_loop`.
    bool pump_until(const std::function<bool()>& done,
                    std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
    // Runs every task already posted (and those they post) without waiting.
    void pump();

    // The loads the shell asked for, as {web view, URL}.
    const std::vector<std::pair<std::string, std::string>>& navigations() const { return navigations_; }

    // The scripts evaluated so far, and takes them out of the log.
    std::vector<EvaluatedScript> take_evaluated();
    std::optional<int> exit_code() const;

private:
    // Under lock_: the queue's wake since the loop last looked.
    void woken();

    PlatformDelegate* delegate_ = nullptr;
    std::thread::id main_thread_;
    std::map<std::string, SimulatedWindow, std::less<>> windows_;
    std::vector<MonitorInfo> monitors_;
    std::optional<PixelPointF> cursor_;
    std::optional<std::string> query_failure_;
    std::shared_ptr<MenuNode> app_menu_;
    std::vector<MenuPopup> popups_;
    std::vector<std::shared_ptr<MenuNode>> changed_menus_;
    std::vector<std::pair<std::string, std::string>> navigations_;
    std::map<SystemFolder, WindowResult<std::string>> folders_;  // guarded by lock_

    mutable std::mutex lock_;
    std::condition_variable wake_;
    bool woken_ = false;  // guarded by lock_
    std::vector<EvaluatedScript> evaluated_;
    std::optional<int> exit_code_;
    TaskQueue queue_{[this] { return woken(), true; }};
};

}  // namespace vornex
