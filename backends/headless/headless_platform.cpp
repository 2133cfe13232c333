/*
 * Answers the platform calls from in-memory state, so window, monitor, menu and folder behaviour
 * can be exercised without an operating system behind it. create_event_loop comes first: it stores
 * the delegate and fixes the main thread that most other calls assert. Posted tasks go through
 * queue_, whose wake callback sets woken_, and either run_event_loop or pump and pump_until drain
 * them on the calling thread. lock_ guards the exit code, the wake flag, the script log and the
 * folders; windows, monitors and menus have no lock and rely on the main-thread rule.
 */
#include "backends/headless/headless_platform.hpp"

#include "platform/main_thread.hpp"
#include "platform/window_errors.hpp"

#include <cmath>

namespace vornex {
namespace {

constexpr std::string_view no_window = window_error_text(WindowError::NoWindow);

// Three monitors with known figures: a primary one with a taskbar, one at 150 % scale to its
// right, and one at negative coordinates to its left.
std::vector<MonitorInfo> default_monitors() {
    // The primary work area is 1040 high on a 1080 screen, which leaves 40 pixels for the taskbar.
    // The second monitor starts at x = 1920, where the first ends, and the third covers x from
    // -1280 to 0. primary_monitor depends on one entry standing at {0, 0}.
    return {
        {R"(\\.\DISPLAY1)", {1920, 1080}, {0, 0}, {{0, 0}, {1920, 1040}}, 1.0},
        {R"(\\.\DISPLAY2)", {2560, 1440}, {1920, 0}, {{1920, 0}, {2560, 1440}}, 1.5},
        {R"(\\.\DISPLAY3)", {1280, 1024}, {-1280, -200}, {{-1280, -200}, {1280, 1024}}, 1.0},
    };
}

// The folders of a standard Windows installation for the user "vornex". The temporary folder
// keeps the trailing separator that Windows reports.
std::map<SystemFolder, WindowResult<std::string>> default_folders() {
    // The values are results rather than plain strings, so set_system_folder can put an error in
    // place of a path and system_folder passes it on.
    return {
        {SystemFolder::Music, R"(C:\Users\vornex\Music)"},
        {SystemFolder::LocalAppData, R"(C:\Users\vornex\AppData\Local)"},
        {SystemFolder::RoamingAppData, R"(C:\Users\vornex\AppData\Roaming)"},
        {SystemFolder::Documents, R"(C:\Users\vornex\Documents)"},
        {SystemFolder::Downloads, R"(C:\Users\vornex\Downloads)"},
        {SystemFolder::Pictures, R"(C:\Users\vornex\Pictures)"},
        {SystemFolder::Public, R"(C:\Users\Public)"},
        {SystemFolder::Videos, R"(C:\Users\vornex\Videos)"},
        {SystemFolder::Desktop, R"(C:\Users\vornex\Desktop)"},
        {SystemFolder::Profile, R"(C:\Users\vornex)"},
        {SystemFolder::Templates, R"(C:\Users\vornex\AppData\Roaming\Microsoft\Windows\Templates)"},
        {SystemFolder::Temp, R"(C:\Users\vornex\AppData\Local\Temp\)"},
        {SystemFolder::Executable, R"(C:\Program Files\Vornex)"},
        {SystemFolder::Current, R"(C:\work)"},
    };
}

}  // namespace

// The simulated web view is a WebView2 one, as the simulated system is Windows.
WebviewGlue HeadlessPlatform::webview_glue() const {
    return {HostLine::Webview2Messages, SchemeUrlForm::LocalhostSubdomain};
}

HeadlessPlatform::HeadlessPlatform()
    : monitors_(default_monitors()), cursor_(PixelPointF{640.5, 360.25}), folders_(default_folders()) {}

// Only the delegate's address is kept, so the delegate must outlive its use here. Until this has
// run, main_thread_ is a default id that matches no running thread, and is_main_thread answers
// false everywhere.
WindowResult<void> HeadlessPlatform::create_event_loop(PlatformDelegate& delegate) {
    delegate_ = &delegate;
    main_thread_ = std::this_thread::get_id();
    return {};
}

// The icon is ignored. A label already in use has its window replaced, without any call to the
// delegate.
WindowResult<void> HeadlessPlatform::create_window(const WindowSetup& spec, const WebviewSetup& webview,
                                                   const RgbaImage&) {
    VORNEX_ASSERT_MAIN_THREAD(*this);
    SimulatedWindow w;
    w.title = spec.title;
    // Sizes are rounded to whole pixels, halves away from zero: 800.5 becomes 801.
    w.inner_size = {static_cast<std::uint32_t>(std::lround(spec.width)),
                    static_cast<std::uint32_t>(std::lround(spec.height))};
    // The simulated frame matches the defaults of SimulatedWindow: 1280 x 800 inside gives 1296 x
    // 839 outside. With the inner corner 8 right of and 31 below the outer one, that leaves 8
    // pixels at the right and bottom.
    w.outer_size = {w.inner_size.width + 16, w.inner_size.height + 39};
    w.flags = {
        {WindowFlag::Fullscreen, spec.fullscreen},
        {WindowFlag::Minimized, false},
        {WindowFlag::Maximized, spec.maximized},
        {WindowFlag::Focused, spec.focus},
        {WindowFlag::Decorated, spec.decorations},
        {WindowFlag::Resizable, spec.resizable},
        {WindowFlag::Maximizable, spec.maximizable},
        {WindowFlag::Minimizable, spec.minimizable},
        {WindowFlag::Closable, spec.closable},
        {WindowFlag::Visible, spec.visible},
        {WindowFlag::Enabled, true},
        {WindowFlag::AlwaysOnTop, spec.always_on_top},
    };
    w.webview = webview.label;
    w.setup = webview;
    w.spec = spec;
    windows_.insert_or_assign(spec.label, std::move(w));
    return {};
}

// Runs tasks until an exit code is set. If exit was called beforehand, no task runs and the queue
// is closed at once.
WindowResult<int> HeadlessPlatform::run_event_loop() {
    std::unique_lock guard(lock_);
    while (!exit_code_) {
        // Cleared before the queue is drained, not after: a task posted during the drain sets the
        // flag again, so the wait below returns immediately instead of sleeping past it.
        woken_ = false;
        // Tasks run without the lock because they may call exit or evaluate_script, which take the
        // same non-recursive mutex.
        guard.unlock();
        const bool ran = queue_.run_pending();
        guard.lock();
        // Waits only after a pass that ran nothing. The predicate also covers a wake or exit that
        // came before the wait began.
        if (!ran) wake_.wait(guard, [this] { return exit_code_ || woken_; });
    }
    const int code = *exit_code_;
    guard.unlock();
    // Dropped tasks are released outside the lock: what they hold may post, or answer a call.
    queue_.close();
    return code;
}

void HeadlessPlatform::exit(int code) {
    std::lock_guard guard(lock_);
    // The first code wins: exit(3) followed by exit(0) ends the loop with 3.
    if (!exit_code_) exit_code_ = code;
    wake_.notify_all();
}

bool HeadlessPlatform::post(std::function<void()> task) {
    return queue_.post(std::move(task));
}

// The wake callback of queue_. It takes lock_ itself, so calling it with lock_ held would
// deadlock.
void HeadlessPlatform::woken() {
    std::lock_guard guard(lock_);
    woken_ = true;
    wake_.notify_all();
}

bool HeadlessPlatform::is_main_thread() const {
    return std::this_thread::get_id() == main_thread_;
}

// Repeats until a pass runs nothing, which picks up tasks posted by other tasks. It does not look
// at the exit code, and tasks that keep posting new ones keep it going.
void HeadlessPlatform::pump() {
    bool ran = true;
    while (ran) {
        {
            std::lock_guard guard(lock_);
            woken_ = false;
        }
        ran = queue_.run_pending();
    }
}

// The deadline limits the waiting, not the tasks: a long task can overrun it, and even a zero
// timeout pumps once before giving up.
bool HeadlessPlatform::pump_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        pump();
        if (done()) return true;
        std::unique_lock guard(lock_);
        // A task posted after pump's last pass has left woken_ set, so this returns at once and
        // the loop pumps again.
        if (!wake_.wait_until(guard, deadline, [this] { return woken_; })) {
            // `done` is the caller's code and may call exit_code or take_evaluated, which lock.
            // The last check still counts a condition that came true during the wait.
            guard.unlock();
            return done();
        }
    }
}

// Nothing is executed and the label is not checked; the script is only logged, under the lock
// because take_evaluated may read from another thread.
WindowResult<void> HeadlessPlatform::evaluate_script(std::string_view webview, std::string script) {
    VORNEX_ASSERT_MAIN_THREAD(*this);
    std::lock_guard guard(lock_);
    evaluated_.push_back({std::string(webview), std::move(script)});
    return {};
}

WindowResult<void> HeadlessPlatform::navigate(std::string_view webview, const url::Url& url) {
    VORNEX_ASSERT_MAIN_THREAD(*this);
    if (!window(webview)) return window_error(WindowError::NoWebview);
    navigations_.emplace_back(std::string(webview), url.href());
    return {};
}

std::vector<EvaluatedScript> HeadlessPlatform::take_evaluated() {
    std::lock_guard guard(lock_);
    return std::exchange(evaluated_, {});
}

std::optional<int> HeadlessPlatform::exit_code() const {
    std::lock_guard guard(lock_);
    return exit_code_;
}

// The pointer goes into the map: it stays valid while other windows come and go, but not once its
// own window is erased.
SimulatedWindow* HeadlessPlatform::window(std::string_view label) {
    auto it = windows_.find(label);
    return it == windows_.end() ? nullptr : &it->second;
}

// False covers three cases: an unknown label, no delegate yet, or a delegate that refused. In each
// of them the window stays as it was.
bool HeadlessPlatform::request_close(std::string_view label) {
    if (!window(label) || !delegate_) return false;
    if (!delegate_->on_close_requested(label)) return false;
    windows_.erase(windows_.find(label));
    // Told after the removal, so a delegate that looks the window up here no longer finds it.
    delegate_->on_window_destroyed(label);
    return true;
}

// Declares `name` in the calling method and returns from that method on failure, so it must stand
// as a statement of its own, not under an unbraced `if`. A failure set by fail_queries comes
// before the missing-window error.
#define VORNEX_FIND_WINDOW(name, label)                          \
    if (query_failure_) return std::unexpected(*query_failure_); \
    SimulatedWindow* name = window(label);                       \
    if (!name) return std::unexpected(std::string(no_window))

WindowResult<double> HeadlessPlatform::scale_factor(std::string_view label) {
    VORNEX_ASSERT_MAIN_THREAD(*this);
    VORNEX_FIND_WINDOW(w, label);
    return w->scale_factor;
}

WindowResult<PixelPoint> HeadlessPlatform::position(std::string_view label, Frame frame) {
    VORNEX_ASSERT_MAIN_THREAD(*this);
    VORNEX_FIND_WINDOW(w, label);
    return frame == Frame::Inner ? w->inner_position : w->outer_position;
}

WindowResult<PixelSize> HeadlessPlatform::size(std::string_view label, Frame frame) {
    VORNEX_ASSERT_MAIN_THREAD(*this);
    VORNEX_FIND_WINDOW(w, label);
    return frame == Frame::Inner ? w->inner_size : w->outer_size;
}

WindowResult<bool> HeadlessPlatform::flag(std::string_view label, WindowFlag which) {
    VORNEX_ASSERT_MAIN_THREAD(*this);
    VORNEX_FIND_WINDOW(w, label);
    // A flag that was never set reads as false, and the lookup adds it to the map.
    return w->flags[which];
}

WindowResult<std::string> HeadlessPlatform::title(std::string_view label) {
    VORNEX_ASSERT_MAIN_THREAD(*this);
    VORNEX_FIND_WINDOW(w, label);
    return w->title;
}

WindowResult<Theme> HeadlessPlatform::theme(std::string_view label) {
    VORNEX_ASSERT_MAIN_THREAD(*this);
    VORNEX_FIND_WINDOW(w, label);
    return w->theme;
}

// Changes the flag alone; position and sizes keep their values.
WindowResult<void> HeadlessPlatform::set_maximized(std::string_view label, bool maximized) {
    VORNEX_ASSERT_MAIN_THREAD(*this);
    VORNEX_FIND_WINDOW(w, label);
    w->flags[WindowFlag::Maximized] = maximized;
    return {};
}

WindowResult<std::optional<MonitorInfo>> HeadlessPlatform::current_monitor(std::string_view label) {
    VORNEX_ASSERT_MAIN_THREAD(*this);
    VORNEX_FIND_WINDOW(w, label);
    // The monitor that holds the window's centre.
    double cx = w->outer_position.x + w->outer_size.width / 2.0;
    // Dividing by 2.0 keeps half pixels. A default window has its centre at 92 + 648 = 740 and 69
    // + 419.5 = 488.5, on the first monitor. The first match in list order wins, and a centre
    // outside them all gives an empty optional, not an error.
    double cy = w->outer_position.y + w->outer_size.height / 2.0;
    for (const auto& m : monitors_)
        if (PixelRect{m.position, m.size}.contains(cx, cy)) return m;
    return std::nullopt;
}

WindowResult<std::optional<MonitorInfo>> HeadlessPlatform::primary_monitor() {
    VORNEX_ASSERT_MAIN_THREAD(*this);
    if (query_failure_) return std::unexpected(*query_failure_);
    // The primary monitor is recognised by its position at the origin, not by its place in the
    // list.
    for (const auto& m : monitors_)
        if (m.position == PixelPoint{0, 0}) return m;
    return std::nullopt;
}

WindowResult<std::vector<MonitorInfo>> HeadlessPlatform::available_monitors() {
    VORNEX_ASSERT_MAIN_THREAD(*this);
    if (query_failure_) return std::unexpected(*query_failure_);
    return monitors_;
}

WindowResult<PixelPointF> HeadlessPlatform::cursor_position() {
    VORNEX_ASSERT_MAIN_THREAD(*this);
    if (query_failure_) return std::unexpected(*query_failure_);
    if (!cursor_) return window_error(WindowError::NoCursor);
    return *cursor_;
}

WindowResult<PixelPoint> HeadlessPlatform::webview_position(std::string_view webview) {
    VORNEX_ASSERT_MAIN_THREAD(*this);
    if (query_failure_) return std::unexpected(*query_failure_);
    // windows_ is keyed by window label, so a web view's label has to be searched for.
    for (auto& [label, w] : windows_)
        if (w.webview == webview) return w.webview_position;
    return window_error(WindowError::NoWebview);
}

WindowResult<PixelSize> HeadlessPlatform::webview_size(std::string_view webview) {
    VORNEX_ASSERT_MAIN_THREAD(*this);
    if (query_failure_) return std::unexpected(*query_failure_);
    // Without a size of its own, the web view fills the window's inner area.
    for (auto& [label, w] : windows_)
        if (w.webview == webview) return w.webview_size.value_or(w.inner_size);
    return window_error(WindowError::NoWebview);
}

WindowResult<std::shared_ptr<MenuNode>> HeadlessPlatform::set_window_menu(std::string_view label,
                                                                          std::shared_ptr<MenuNode> menu) {
    VORNEX_ASSERT_MAIN_THREAD(*this);
    VORNEX_FIND_WINDOW(w, label);
    // Hands the replaced menu back to the caller, null if there was none.
    return std::exchange(w->menu, std::move(menu));
}

WindowResult<std::shared_ptr<MenuNode>> HeadlessPlatform::set_app_menu(std::shared_ptr<MenuNode> menu) {
    VORNEX_ASSERT_MAIN_THREAD(*this);
    if (query_failure_) return std::unexpected(*query_failure_);
    return std::exchange(app_menu_, std::move(menu));
}

WindowResult<void> HeadlessPlatform::popup_menu(std::string_view label, std::shared_ptr<MenuNode> menu,
                                                std::optional<PixelPoint> at) {
    VORNEX_ASSERT_MAIN_THREAD(*this);
    VORNEX_FIND_WINDOW(w, label);
    // The window only has to exist; the popup is recorded, not shown, and the record shares
    // ownership of the menu.
    popups_.push_back({std::string(label), std::move(menu), at});
    return {};
}

void HeadlessPlatform::menu_changed(const std::shared_ptr<MenuNode>& node) {
    VORNEX_ASSERT_MAIN_THREAD(*this);
    changed_menus_.push_back(node);
}

#undef VORNEX_FIND_WINDOW

// Usable from any thread, hence the lock and no main-thread assertion. A failure set by
// fail_queries does not affect it.
WindowResult<std::string> HeadlessPlatform::system_folder(SystemFolder folder) {
    std::lock_guard guard(lock_);
    auto it = folders_.find(folder);
    if (it == folders_.end()) return std::unexpected(std::string("the folder is not known"));
    return it->second;
}

void HeadlessPlatform::set_system_folder(SystemFolder folder, WindowResult<std::string> answer) {
    std::lock_guard guard(lock_);
    folders_.insert_or_assign(folder, std::move(answer));
}

}  // namespace vornex
