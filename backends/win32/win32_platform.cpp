/*
 * Runs the desktop shell's windows on Win32: one thread creates them, pumps their messages and
 * answers queries about them. create_event_loop must come first, because it records the thread and
 * delegate, readies DPI and OLE, and sets up the window class and the task queue. create_window
 * then pairs a native window with a web view host and files the pair under the window's label,
 * where the queries and forget_window look it up. Work from other threads arrives through
 * MainThreadQueue as a posted message that the same loop dispatches. exit ends that loop, after
 * which the queue and web views are closed ahead of the windows.
 */
#include "backends/win32/win32_platform.hpp"

#include <cmath>
#include <utility>

#include "backends/win32/win32_dpi.hpp"
#include "backends/win32/win32_drop.hpp"
#include "backends/win32/win32_image.hpp"
#include "backends/win32/win32_text.hpp"
#include "platform/desktop_platform.hpp"
#include "platform/main_thread.hpp"
#include "platform/window_errors.hpp"

namespace vornex {

std::unique_ptr<Platform> make_platform() {
    return std::make_unique<win32::Win32Platform>(win32::webview2_factory());
}

namespace win32 {
namespace {

constexpr UINT run_tasks_message = WM_APP + 1;
constexpr const wchar_t* queue_class_name = L"VornexMainThreadQueue";

// WS_OVERLAPPEDWINDOW already contains the caption, sizing frame and both boxes, so the spec's
// switches take bits away. A decorated window that is not resizable keeps its caption and boxes
// and loses WS_THICKFRAME. The frameless style has no sizing frame to begin with, so clearing that
// bit changes nothing there.
constexpr DWORD base_style(const WindowSetup& spec) {
    DWORD style = spec.decorations ? WS_OVERLAPPEDWINDOW : WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    if (!spec.resizable) style &= ~static_cast<DWORD>(WS_THICKFRAME);
    if (!spec.maximizable) style &= ~static_cast<DWORD>(WS_MAXIMIZEBOX);
    if (!spec.minimizable) style &= ~static_cast<DWORD>(WS_MINIMIZEBOX);
    return style;
}

// Rounds to the nearest pixel, halves away from zero: at a scale of 1.5, 333 becomes 499.5 and
// then 500, and -333 becomes -500.
LONG logical_to_physical(double logical, UINT dpi) {
    return static_cast<LONG>(std::lround(logical * scale_of(dpi)));
}

// Clamps before the unsigned cast, since a negative extent would wrap to about four billion. A
// rectangle with left 10, top 20, right 5, bottom 50 gives 0 by 30.
PixelSize size_of(const RECT& rect) {
    return {static_cast<std::uint32_t>(std::max<LONG>(0, rect.right - rect.left)),
            static_cast<std::uint32_t>(std::max<LONG>(0, rect.bottom - rect.top))};
}

MonitorInfo monitor_info(HMONITOR monitor) {
    MONITORINFOEXW info{};
    // The size tells GetMonitorInfoW that this is the extended structure; with the plain
    // MONITORINFO size it would not fill in szDevice.
    info.cbSize = sizeof info;
    GetMonitorInfoW(monitor, &info);
    MonitorInfo out;
    out.name = narrow(info.szDevice);
    out.position = {info.rcMonitor.left, info.rcMonitor.top};
    out.size = size_of(info.rcMonitor);
    out.work_area = {{info.rcWork.left, info.rcWork.top}, size_of(info.rcWork)};
    out.scale_factor = scale_of(dpi_of_monitor(monitor));
    return out;
}

// The system's app theme: "AppsUseLightTheme" 0 is dark; absent (older systems, Wine) is light.
Theme system_theme() {
    DWORD value = 1;
    DWORD size = sizeof value;
    const LSTATUS status =
        RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                     L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size);
    // The type filter makes a value that is not a DWORD fail the read, so it counts as light, just
    // like a missing one.
    return status == ERROR_SUCCESS && value == 0 ? Theme::Dark : Theme::Light;
}

}  // namespace

// --- main-thread queue -------------------------------------------------------------------------

WindowResult<void> MainThreadQueue::create() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = window_proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = queue_class_name;
    // The class belongs to the process and is not unregistered here, so a second queue finds it
    // already registered and can use it as it is.
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return std::unexpected(os_error_message(GetLastError()));
    // A message-only window is never visible and receives no broadcasts, but its messages still
    // come through the creating thread's ordinary loop.
    HWND window = CreateWindowExW(0, queue_class_name, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, this);
    if (!window) return std::unexpected(os_error_message(GetLastError()));
    // Published only once its message finds the queue.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    window_ = window;
    return {};
}

// DestroyWindow works only on the thread that created the window, so the queue must be destroyed
// on the thread that ran create().
MainThreadQueue::~MainThreadQueue() {
    if (window_) DestroyWindow(window_);
}

// Callable from any thread. The atomic handle is read once, so the test and the post use the same
// value. Answers false before create() has published the window, or when the system refuses the
// message, for instance because the thread's message queue is full.
bool MainThreadQueue::wake() {
    HWND window = window_;
    return window && PostMessageW(window, run_tasks_message, 0, 0);
}

// The wake-up is addressed to a window rather than to the thread, so it is also dispatched by
// nested system loops, such as the one that runs while the user drags or resizes a window. Tasks
// can therefore run inside such a loop.
LRESULT CALLBACK MainThreadQueue::window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == run_tasks_message) {
        if (auto* self = reinterpret_cast<MainThreadQueue*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)))
            self->tasks_.run_pending();
        return 0;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

// --- platform ----------------------------------------------------------------------------------

Win32Platform::Win32Platform(WebviewFactory webviews) : webviews_(std::move(webviews)) {}

// WebView2 serves the shell's schemes as http(s)://<scheme>.localhost and gives the page
// window.chrome.webview.postMessage.
WebviewGlue Win32Platform::webview_glue() const {
    return {HostLine::Webview2Messages, SchemeUrlForm::LocalhostSubdomain};
}

Win32Platform::~Win32Platform() {
    queue_->close();
    // The web views before the windows they live in, and all of it before OLE goes.
    close_webviews();
    for (auto& [label, window] : windows_) {
        release_menu_bar(*window);
        if (window->hwnd) {
            // Revoked while the handle is still valid, because OLE identifies the drop target by
            // its window.
            revoke_drop_target(window->hwnd, window->drop_target);
            // DestroyWindow sends its final messages before it returns. With the slot cleared,
            // they cannot reach this NativeWindow through it while the map is being walked.
            SetWindowLongPtrW(window->hwnd, GWLP_USERDATA, 0);
            DestroyWindow(window->hwnd);  // destroys its menu bar too
        }
        // WM_SETICON does not hand over ownership, so the icon is freed here, once the window that
        // displayed it is gone.
        window->icon.reset();
    }
    if (ole_ready_) OleUninitialize();
}

// Runs at the end of run_event_loop and again in the destructor, so a host's close() must tolerate
// a second call.
void Win32Platform::close_webviews() {
    for (auto& [label, window] : windows_)
        if (window->webview) window->webview->close();
}

WindowResult<void> Win32Platform::create_event_loop(PlatformDelegate& delegate) {
    // Kept as a bare pointer: the delegate must outlive the platform's use of it.
    delegate_ = &delegate;
    // Whichever thread calls this becomes the main thread. The message loop has to run here too,
    // since Windows delivers a window's messages to the thread that created it.
    main_thread_ = std::this_thread::get_id();
    // Before any window exists: sizes in the manifest are logical pixels from here on.
    make_process_dpi_aware();
    // OLE, for file drops. S_FALSE (already initialised on this thread) counts too and is
    // balanced in the destructor. A thread already in the multithreaded apartment
    // (RPC_E_CHANGED_MODE), like any other failure, only costs the windows their drops.
    ole_ready_ = SUCCEEDED(OleInitialize(nullptr));
    if (auto registered = register_window_class(); !registered) return registered;
    return queue_->create();
}

WindowResult<void> Win32Platform::create_window(const WindowSetup& spec, const WebviewSetup& setup,
                                                const RgbaImage& icon) {
    VORNEX_ASSERT_MAIN_THREAD(*this);
    // The web view first: a missing runtime must leave no window behind.
    auto webview = webviews_(setup, *this);
    if (!webview) return std::unexpected(webview.error());

    // The record lives on the heap so that its address stays the same when the pointer moves into
    // windows_; the window is given that address when it is created.
    auto native = std::make_unique<NativeWindow>();
    NativeWindow& w = *native;
    w.platform = this;
    w.label = spec.label;
    w.webview_label = setup.label;
    w.webview = std::move(*webview);
    // Zero stands for no minimum. Fractions are cut off, so 640.9 becomes 640.
    w.min_client_logical = {static_cast<std::uint32_t>(spec.min_width.value_or(0)),
                            static_cast<std::uint32_t>(spec.min_height.value_or(0))};
    // If one limit is given, the other becomes a million pixels, in effect unlimited: a max_width
    // of 1200 alone gives 1200 by 1000000.
    if (spec.max_width || spec.max_height)
        w.max_client_logical = PixelSize{static_cast<std::uint32_t>(spec.max_width.value_or(1e6)),
                                         static_cast<std::uint32_t>(spec.max_height.value_or(1e6))};
    w.fixed_theme = spec.theme;
    w.drag_drop = spec.drag_drop;

    // New windows appear on the primary monitor unless placed: size them for its DPI; a later
    // WM_DPICHANGED corrects the size on another monitor.
    const UINT dpi = dpi_of_monitor(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY));
    const DWORD style = base_style(spec);
    DWORD ex_style = 0;
    if (spec.always_on_top) ex_style |= WS_EX_TOPMOST;
    if (spec.skip_taskbar) ex_style |= WS_EX_TOOLWINDOW;
    // The spec measures the client area, but CreateWindowExW takes the outer size, so the frame is
    // added for this style and DPI.
    const RECT outer = window_rect_for_client(
        {logical_to_physical(spec.width, dpi), logical_to_physical(spec.height, dpi)}, style, ex_style, false, dpi);
    int x = CW_USEDEFAULT;
    int y = CW_USEDEFAULT;
    // Placement needs both coordinates. With just one, the window is centred if asked for, or else
    // left to the system.
    if (spec.x && spec.y) {
        x = logical_to_physical(*spec.x, dpi);
        y = logical_to_physical(*spec.y, dpi);
    } else if (spec.center) {
        MONITORINFO info{};
        info.cbSize = sizeof info;
        GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info);
        // Centres the outer frame in the work area, which leaves out the taskbar. With a work area
        // of 1920 by 1040 at the origin and a frame of 816 by 639, x is 1104 / 2 = 552 and y is
        // 401 / 2 = 200. Adding the left and top edges matters when a taskbar sits on either side.
        x = info.rcWork.left + ((info.rcWork.right - info.rcWork.left) - (outer.right - outer.left)) / 2;
        y = info.rcWork.top + ((info.rcWork.bottom - info.rcWork.top) - (outer.bottom - outer.top)) / 2;
    }

    // Creation sends messages before this call returns, when w.hwnd is still null and windows_ has
    // no entry for the label. The record passed as the last argument is what the window procedure
    // can get from those early messages.
    w.hwnd =
        CreateWindowExW(ex_style, window_class_name, widen(spec.title).c_str(), style, x, y, outer.right - outer.left,
                        outer.bottom - outer.top, nullptr, nullptr, GetModuleHandleW(nullptr), &w);
    if (!w.hwnd) return std::unexpected(os_error_message(GetLastError()));
    // Greying the system menu's Close item also disables the caption's close button. The Closable
    // case of flag() reads this same state back.
    if (!spec.closable) EnableMenuItem(GetSystemMenu(w.hwnd, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);

    w.icon.reset(icon_from_rgba(icon));
    // Without an icon the window keeps the default one. Both sizes share a single handle, which
    // the record owns.
    if (w.icon) {
        SendMessageW(w.hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(w.icon.get()));
        SendMessageW(w.hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(w.icon.get()));
    }

    // The record is not in windows_ yet, so the window is undone by hand here: detach the record,
    // destroy the window, then free the icon.
    if (auto attached = w.webview->attach(w.hwnd); !attached) {
        SetWindowLongPtrW(w.hwnd, GWLP_USERDATA, 0);
        DestroyWindow(w.hwnd);
        w.icon.reset();
        return attached;
    }
    RECT client{};
    GetClientRect(w.hwnd, &client);
    // The window already has its size by now, so the host is given the current client area instead
    // of waiting for a resize.
    w.webview->set_bounds(client);
    if (w.drag_drop && ole_ready_) w.drop_target = register_drop_target(w.hwnd, w.label, *delegate_);

    const HWND hwnd = w.hwnd;
    windows_.insert_or_assign(spec.label, std::move(native));
    // Looked up by label, so a bar assigned before the window existed is picked up. It goes in
    // before the window is shown, because a menu bar takes height from the client area.
    if (menu_bars_.shown(spec.label)) install_menu_bar(*windows_.at(spec.label));
    if (spec.visible) {
        ShowWindow(hwnd, spec.maximized ? SW_SHOWMAXIMIZED : (spec.focus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE));
        UpdateWindow(hwnd);
    }
    return {};
}

WindowResult<int> Win32Platform::run_event_loop() {
    MSG message;
    // The flag is checked as well as WM_QUIT. After a dispatched task calls exit(3), the loop
    // stops here with exit_code_ at 3, even though WM_QUIT has not been fetched.
    while (!quit_requested_) {
        // The null window filter matters: it lets through messages for every window of this
        // thread, the queue's message-only window included. The result is 0 for WM_QUIT and -1 for
        // an error, which is why it is not used as a plain truth value.
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            exit_code_ = static_cast<int>(message.wParam);
            break;
        }
        if (got == -1) break;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    queue_->close();
    close_webviews();
    // A recorded failure takes precedence over the exit code.
    if (failure_) return std::unexpected(*failure_);
    return exit_code_;
}

void Win32Platform::fail_run(std::string message) {
    // The first failure is kept, since later ones are often its consequences.
    if (!failure_) failure_ = std::move(message);
    exit(0);  // the loop answers the failure, not this code
}

// Goes through the main thread because PostQuitMessage acts on the calling thread's queue. The
// flag stops run_event_loop, while WM_QUIT also gets a nested system loop to end. The first
// request wins: exit(2) followed by exit(5) ends with 2.
void Win32Platform::exit(int code) {
    (void)run_on_main(*this, [this, code]() -> WindowResult<void> {
        if (quit_requested_) return {};
        exit_code_ = code;
        quit_requested_ = true;
        PostQuitMessage(code);
        return {};
    });
}

bool Win32Platform::post(std::function<void()> task) {
    return queue_->post(std::move(task));
}

// Before create_event_loop the stored id is the default one, which matches no running thread, so
// the answer is false everywhere.
bool Win32Platform::is_main_thread() const {
    return std::this_thread::get_id() == main_thread_;
}

// The map's transparent comparison takes the string_view without building a string. The pointer is
// valid until forget_window erases the entry.
NativeWindow* Win32Platform::find_window(std::string_view label) {
    auto it = windows_.find(label);
    return it != windows_.end() ? it->second.get() : nullptr;
}

NativeWindow* Win32Platform::find_window(HWND hwnd) {
    for (auto& [label, window] : windows_)
        if (window->hwnd == hwnd) return window.get();
    return nullptr;
}

// Windows are keyed by their own label, which can differ from the label of the web view inside,
// hence the scan.
NativeWindow* Win32Platform::find_webview(std::string_view webview) {
    for (auto& [label, window] : windows_)
        if (window->webview_label == webview) return window.get();
    return nullptr;
}

// An unknown handle changes nothing. The erase comes last because the steps before it still use
// the entry and its key, and the return follows at once because the iterator is no longer valid.
// Pointers from find_window to this record dangle afterwards.
void Win32Platform::forget_window(HWND hwnd) {
    for (auto it = windows_.begin(); it != windows_.end(); ++it) {
        if (it->second->hwnd != hwnd) continue;
        revoke_drop_target(hwnd, it->second->drop_target);
        it->second->icon.reset();
        // The system destroys the menu bar with its window; what the items carry is ours.
        release_menu_bar(*it->second);
        menu_bars_.forget(it->first);
        windows_.erase(it);
        return;
    }
}

WindowResult<void> Win32Platform::evaluate_script(std::string_view webview, std::string script) {
    VORNEX_ASSERT_MAIN_THREAD(*this);
    auto* w = find_webview(webview);
    if (!w) return window_error(WindowError::NoWebview);
    return w->webview->evaluate_script(std::move(script));
}

WindowResult<void> Win32Platform::navigate(std::string_view webview, const url::Url& url) {
    VORNEX_ASSERT_MAIN_THREAD(*this);
    auto* w = find_webview(webview);
    if (!w) return window_error(WindowError::NoWebview);
    return w->webview->navigate(url);
}

WindowResult<double> Win32Platform::scale_factor(std::string_view window) {
    auto* w = find_window(window);
    if (!w) return window_error(WindowError::NoWindow);
    return scale_of(dpi_of_window(w->hwnd));
}

WindowResult<PixelPoint> Win32Platform::position(std::string_view window, Frame frame) {
    auto* w = find_window(window);
    if (!w) return window_error(WindowError::NoWindow);
    // Inner is the client area's top-left corner mapped to the screen; the other case is the
    // corner of the whole frame.
    if (frame == Frame::Inner) {
        POINT origin{0, 0};
        ClientToScreen(w->hwnd, &origin);
        return PixelPoint{origin.x, origin.y};
    }
    RECT rect{};
    GetWindowRect(w->hwnd, &rect);
    return PixelPoint{rect.left, rect.top};
}

WindowResult<PixelSize> Win32Platform::size(std::string_view window, Frame frame) {
    auto* w = find_window(window);
    if (!w) return window_error(WindowError::NoWindow);
    RECT rect{};
    if (frame == Frame::Inner)
        GetClientRect(w->hwnd, &rect);
    else
        GetWindowRect(w->hwnd, &rect);
    return size_of(rect);
}

WindowResult<bool> Win32Platform::flag(std::string_view window, WindowFlag flag) {
    auto* w = find_window(window);
    if (!w) return window_error(WindowError::NoWindow);
    const HWND hwnd = w->hwnd;
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE));
    const auto ex_style = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE));
    switch (flag) {
        case WindowFlag::Fullscreen:
            // Win32 has no style bit for this, so the record's own field answers.
            return w->fullscreen;
        case WindowFlag::Minimized:
            return IsIconic(hwnd) != FALSE;
        case WindowFlag::Maximized:
            return IsZoomed(hwnd) != FALSE;
        case WindowFlag::Focused:
            // Compares the top-level foreground window rather than the keyboard focus, which may
            // belong to a child window such as the web view's.
            return GetForegroundWindow() == hwnd;
        case WindowFlag::Decorated:
            // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME. A test for non-zero would also
            // accept a window that has a border but no caption.
            return (style & WS_CAPTION) == WS_CAPTION;
        case WindowFlag::Resizable:
            return (style & WS_THICKFRAME) != 0;
        case WindowFlag::Maximizable:
            return (style & WS_MAXIMIZEBOX) != 0;
        case WindowFlag::Minimizable:
            return (style & WS_MINIMIZEBOX) != 0;
        case WindowFlag::Closable: {
            HMENU system_menu = GetSystemMenu(hwnd, FALSE);
            if (!system_menu) return false;
            const UINT state = GetMenuState(system_menu, SC_CLOSE, MF_BYCOMMAND);
            // GetMenuState answers -1 when the item is missing. That value has all bits set, so it
            // is ruled out explicitly.
            return state != static_cast<UINT>(-1) && (state & (MF_GRAYED | MF_DISABLED)) == 0;
        }
        case WindowFlag::Visible:
            return IsWindowVisible(hwnd) != FALSE;
        case WindowFlag::Enabled:
            return IsWindowEnabled(hwnd) != FALSE;
        case WindowFlag::AlwaysOnTop:
            return (ex_style & WS_EX_TOPMOST) != 0;
    }
    return false;
}

WindowResult<std::string> Win32Platform::title(std::string_view window) {
    auto* w = find_window(window);
    if (!w) return window_error(WindowError::NoWindow);
    // One extra character leaves room for the terminator, which the returned count leaves out: a
    // six-letter title gets a buffer of seven and is cut back to six.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(w->hwnd)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(w->hwnd, text.data(), static_cast<int>(text.size()))));
    return narrow(text);
}

Theme Win32Platform::current_theme(const NativeWindow& window) const {
    return window.fixed_theme ? *window.fixed_theme : system_theme();
}

WindowResult<Theme> Win32Platform::theme(std::string_view window) {
    auto* w = find_window(window);
    if (!w) return window_error(WindowError::NoWindow);
    return current_theme(*w);
}

void Win32Platform::report_theme_change() {
    // Changes are collected first and reported after the walk, so a delegate that opens or closes
    // a window cannot invalidate the iteration. The labels are copied for the same reason.
    std::vector<std::pair<std::string, Theme>> changed;
    for (auto& [label, w] : windows_) {
        const Theme now = current_theme(*w);
        // A window with no earlier report compares equal to itself, so its first pass just records
        // a baseline. Going from Light to Dark later is reported once.
        if (w->reported_theme.value_or(now) != now) changed.emplace_back(label, now);
        w->reported_theme = now;
    }
    for (const auto& [label, theme] : changed) delegate_->on_theme_changed(label, theme);
}

WindowResult<void> Win32Platform::set_maximized(std::string_view window, bool maximized) {
    auto* w = find_window(window);
    if (!w) return window_error(WindowError::NoWindow);
    // ShowWindow returns whether the window was visible before, not whether it succeeded, so the
    // result is not used.
    ShowWindow(w->hwnd, maximized ? SW_MAXIMIZE : SW_RESTORE);
    return {};
}

WindowResult<std::optional<MonitorInfo>> Win32Platform::current_monitor(std::string_view window) {
    auto* w = find_window(window);
    if (!w) return window_error(WindowError::NoWindow);
    // A window that lies off every monitor yields an empty optional, which is a successful answer,
    // instead of the nearest monitor.
    HMONITOR monitor = MonitorFromWindow(w->hwnd, MONITOR_DEFAULTTONULL);
    if (!monitor) return std::optional<MonitorInfo>();
    return std::optional(monitor_info(monitor));
}

WindowResult<std::optional<MonitorInfo>> Win32Platform::primary_monitor() {
    // The primary monitor's top-left corner is the origin of the virtual screen, so this point
    // lies on it.
    HMONITOR monitor = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    if (!monitor) return std::optional<MonitorInfo>();
    return std::optional(monitor_info(monitor));
}

WindowResult<std::vector<MonitorInfo>> Win32Platform::available_monitors() {
    std::vector<MonitorInfo> monitors;
    // The enumeration finishes before the call returns, so handing the callback a pointer to the
    // local vector is sound. Returning TRUE keeps it going to the next monitor.
    EnumDisplayMonitors(
        nullptr, nullptr,
        [](HMONITOR monitor, HDC, LPRECT, LPARAM data) -> BOOL {
            reinterpret_cast<std::vector<MonitorInfo>*>(data)->push_back(monitor_info(monitor));
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&monitors));
    return monitors;
}

WindowResult<PixelPointF> Win32Platform::cursor_position() {
    POINT point{};
    if (!GetCursorPos(&point)) return window_error(WindowError::NoCursor);
    return PixelPointF{static_cast<double>(point.x), static_cast<double>(point.y)};
}

// The web view fills the client area; a menu bar is outside it, in the non-client area.
WindowResult<PixelPoint> Win32Platform::webview_position(std::string_view webview) {
    if (!find_webview(webview)) return window_error(WindowError::NoWebview);
    return PixelPoint{0, 0};
}

WindowResult<PixelSize> Win32Platform::webview_size(std::string_view webview) {
    auto* w = find_webview(webview);
    if (!w) return window_error(WindowError::NoWebview);
    RECT client{};
    GetClientRect(w->hwnd, &client);
    return size_of(client);
}

}  // namespace win32
}  // namespace vornex
