// The Win32 platform on real windows (Wine under Xvfb in the test tier).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <thread>

#include "backends/win32/win32_dpi.hpp"
#include "platform/window_errors.hpp"
#include "tests/support/expected_matchers.hpp"
#include "win32_fixture.hpp"

namespace vornex::win32::testing {
namespace {

// The tier runs this suite once per screen DPI and says which scale it set up.
double expected_scale() {
    // Without the variable the screen is taken to be unscaled. The text is a plain factor such as
    // "1.5", not a DPI or a percentage.
    const char* text = std::getenv("VORNEX_TEST_SCALE");
    return text ? std::atof(text) : 1.0;
}

// Logical to physical pixels, rounded to the nearest whole one: at scale 1.5 a width of 1280
// becomes 1920, at 1.25 a height of 800 becomes 1000.
std::uint32_t scaled(double logical) {
    return static_cast<std::uint32_t>(std::lround(logical * expected_scale()));
}

TEST(Win32Dpi, ProcessBecomesPerMonitorAware) {
    // Wine already treats the process as per-monitor aware and refuses the calls with "access
    // denied": the chain must read that as success.
    EXPECT_NE(make_process_dpi_aware(), DpiAwarenessCall::None);
}

using Win32Window = Win32Test;

TEST_F(Win32Window, MainWindowHasTheManifestSizeScaledByTheMonitor) {
    ASSERT_TRUE(create_main());
    EXPECT_EQ(platform.scale_factor("main"), expected_scale());
    EXPECT_EQ(platform.size("main", Frame::Inner), (PixelSize{scaled(1280), scaled(800)}));
    // The outer size includes the frame and the caption, so it must be strictly larger than the
    // client area in both directions.
    auto outer = platform.size("main", Frame::Outer);
    ASSERT_TRUE(outer);
    EXPECT_GT(outer->width, scaled(1280));
    EXPECT_GT(outer->height, scaled(800));
    EXPECT_EQ(platform.title("main"), "Vornex");
    // The web view covers the whole client area, and its position is relative to that area, hence
    // the origin.
    EXPECT_EQ(platform.webview_size("main"), platform.size("main", Frame::Inner));
    EXPECT_EQ(platform.webview_position("main"), (PixelPoint{0, 0}));

    auto inner_at = platform.position("main", Frame::Inner);
    auto outer_at = platform.position("main", Frame::Outer);
    ASSERT_TRUE(inner_at && outer_at);
    EXPECT_GE(inner_at->x, outer_at->x);
    EXPECT_GT(inner_at->y, outer_at->y);  // below the caption
}

TEST_F(Win32Window, NeverSmallerThanTheMinimumSize) {
    ASSERT_TRUE(create_main());
    MINMAXINFO info{};
    // SendMessageW returns after the window procedure has run, so `info` already holds the limits
    // the window filled in.
    SendMessageW(hwnd(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    // The manifest's minimum is a client size, while ptMinTrackSize is the size of the whole
    // window. The expected value is therefore worked out from the window's current styles and DPI,
    // and taken as differences because the rectangle need not start at 0.
    RECT outer = window_rect_for_client({static_cast<LONG>(scaled(800)), static_cast<LONG>(scaled(600))},
                                        static_cast<DWORD>(GetWindowLongPtrW(hwnd(), GWL_STYLE)),
                                        static_cast<DWORD>(GetWindowLongPtrW(hwnd(), GWL_EXSTYLE)), false,
                                        dpi_of_window(hwnd()));
    EXPECT_EQ(info.ptMinTrackSize.x, outer.right - outer.left);
    EXPECT_EQ(info.ptMinTrackSize.y, outer.bottom - outer.top);
}

TEST_F(Win32Window, FlagsOfTheMainWindowAndOfARestrictedOne) {
    ASSERT_TRUE(create_main());
    const std::pair<WindowFlag, bool> main_flags[] = {
        {WindowFlag::Fullscreen, false}, {WindowFlag::Minimized, false},   {WindowFlag::Maximized, false},
        {WindowFlag::Decorated, true},   {WindowFlag::Resizable, true},    {WindowFlag::Maximizable, true},
        {WindowFlag::Minimizable, true}, {WindowFlag::Closable, true},     {WindowFlag::Visible, true},
        {WindowFlag::Enabled, true},     {WindowFlag::AlwaysOnTop, false},
    };
    // The number of the flag goes into the message, since the loop would otherwise not show which
    // entry failed.
    for (auto [flag, expected] : main_flags) EXPECT_EQ(platform.flag("main", flag), expected) << int(flag);

    WindowSpec restricted = main_window_spec();
    // Both windows live in the same platform, so the second needs a label of its own.
    restricted.label = "restricted";
    restricted.resizable = false;
    restricted.maximizable = false;
    restricted.minimizable = false;
    restricted.closable = false;
    restricted.always_on_top = true;
    restricted.visible = false;
    ASSERT_TRUE(create_main(restricted));
    // Decorated stays true: taking away the resize, minimize, maximize and close abilities must
    // not remove the frame itself.
    const std::pair<WindowFlag, bool> restricted_flags[] = {
        {WindowFlag::Resizable, false}, {WindowFlag::Maximizable, false}, {WindowFlag::Minimizable, false},
        {WindowFlag::Closable, false},  {WindowFlag::AlwaysOnTop, true},  {WindowFlag::Visible, false},
        {WindowFlag::Decorated, true},
    };
    for (auto [flag, expected] : restricted_flags) EXPECT_EQ(platform.flag("restricted", flag), expected) << int(flag);
}

TEST_F(Win32Window, MaximizeAndRestore) {
    ASSERT_TRUE(create_main());
    // The messages are pumped after each change so that the size reports have been delivered
    // before the state is read.
    ASSERT_TRUE(platform.set_maximized("main", true));
    pump_messages();
    EXPECT_EQ(platform.flag("main", WindowFlag::Maximized), true);
    ASSERT_TRUE(platform.set_maximized("main", false));
    pump_messages();
    EXPECT_EQ(platform.flag("main", WindowFlag::Maximized), false);
    EXPECT_EQ(platform.size("main", Frame::Inner), (PixelSize{scaled(1280), scaled(800)}));
    // Every change of the client area was reported.
    ASSERT_FALSE(delegate.resized.empty());
    // The last report must be the restored size, not the maximized one: 1920 by 1200 at scale 1.5.
    EXPECT_EQ(delegate.resized.back().second, (PixelSize{scaled(1280), scaled(800)}));
}

TEST_F(Win32Window, CloseRequestCanBeVetoedThenDestroysTheWindow) {
    ASSERT_TRUE(create_main());
    delegate.allow_close = false;
    SendMessageW(hwnd(), WM_CLOSE, 0, 0);
    EXPECT_EQ(delegate.close_requests, std::vector<std::string>{"main"});
    EXPECT_TRUE(delegate.destroyed.empty());
    EXPECT_NE(hwnd(), nullptr);

    delegate.allow_close = true;
    SendMessageW(hwnd(), WM_CLOSE, 0, 0);
    EXPECT_EQ(delegate.destroyed, std::vector<std::string>{"main"});
    EXPECT_THAT(platform.size("main", Frame::Inner), IsErrorWith(window_error_text(WindowError::NoWindow)));
    EXPECT_THAT(platform.webview_size("main"), IsErrorWith(window_error_text(WindowError::NoWebview)));
}

TEST_F(Win32Window, ScaleChangeAppliesTheSuggestedRectangle) {
    ASSERT_TRUE(create_main());
    // The width is 1510 - 10 = 1500. These are physical pixels for the whole window, which is why
    // GetWindowRect is compared and no scaling is applied.
    RECT suggested{10, 20, 10 + 1500, 20 + 1000};
    // Windows passes the new DPI in both halves of wParam and the rectangle through lParam. 144
    // over the base of 96 gives the reported scale of 1.5.
    SendMessageW(hwnd(), WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    RECT now{};
    GetWindowRect(hwnd(), &now);
    EXPECT_EQ(now.left, 10);
    EXPECT_EQ(now.right - now.left, 1500);
    // Asserted, not just expected, because the next line reads element 0.
    ASSERT_EQ(delegate.scale_changes.size(), 1u);
    EXPECT_EQ(delegate.scale_changes[0], (std::pair<std::string, double>{"main", 1.5}));
}

TEST_F(Win32Window, IconFromTheManifestPixels) {
    const auto manifest = build_app_manifest(EmbeddedAssets{});
    WebviewSetup setup;
    setup.label = "main";
    ASSERT_TRUE(platform.create_window(window_setup(manifest.windows.at(0)), setup, manifest.default_window_icon));
    auto icon = reinterpret_cast<HICON>(SendMessageW(hwnd(), WM_GETICON, ICON_BIG, 0));
    ASSERT_NE(icon, nullptr);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP colour{};
    GetObjectW(info.hbmColor, sizeof colour, &colour);
    EXPECT_EQ(colour.bmWidth, 32);
    EXPECT_EQ(colour.bmBitsPixel, 32);
    // GetIconInfo hands out copies of the two bitmaps, and the caller must delete them. The icon
    // handle from WM_GETICON is not a copy and is left alone.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
}

TEST_F(Win32Window, MonitorsAndCursor) {
    ASSERT_TRUE(create_main());
    auto monitors = platform.available_monitors();
    ASSERT_TRUE(monitors);
    ASSERT_FALSE(monitors->empty());
    auto primary = platform.primary_monitor();
    // Two layers are checked: the query succeeded, and it found a primary monitor.
    ASSERT_TRUE(primary && *primary);
    // Windows places the primary monitor at the origin of the virtual screen, and SM_CXSCREEN and
    // SM_CYSCREEN give its size in pixels.
    EXPECT_EQ((*primary)->position, (PixelPoint{0, 0}));
    EXPECT_EQ((*primary)->size.width, static_cast<std::uint32_t>(GetSystemMetrics(SM_CXSCREEN)));
    EXPECT_EQ((*primary)->size.height, static_cast<std::uint32_t>(GetSystemMetrics(SM_CYSCREEN)));
    EXPECT_TRUE((*primary)->name && (*primary)->name->starts_with(R"(\\.\DISPLAY)"));
    EXPECT_EQ((*primary)->scale_factor, expected_scale());
    const auto& work = (*primary)->work_area;
    EXPECT_LE(work.size.width, (*primary)->size.width);
    EXPECT_LE(work.size.height, (*primary)->size.height);
    EXPECT_EQ(platform.current_monitor("main"), primary);

    // Under Wine the pointer moves when the X server has handled the warp: wait for it.
    SetCursorPos(123, 234);
    POINT now{};
    // The comma operator refreshes `now` before each comparison. A round of pump_messages takes
    // about 30 ms, so 100 tries bound the wait to a few seconds.
    for (int tries = 0; tries < 100 && (GetCursorPos(&now), now.x != 123 || now.y != 234); ++tries) pump_messages();
    EXPECT_EQ(platform.cursor_position(), (PixelPointF{123, 234}));
}

TEST_F(Win32Window, UnknownWindowsAnswerTheWindowLayerError) {
    const auto no_window = window_error_text(WindowError::NoWindow);
    EXPECT_THAT(platform.scale_factor("ghost"), IsErrorWith(no_window));
    EXPECT_THAT(platform.flag("ghost", WindowFlag::Visible), IsErrorWith(no_window));
    EXPECT_THAT(platform.title("ghost"), IsErrorWith(no_window));
    EXPECT_THAT(platform.set_maximized("ghost", true), IsErrorWith(no_window));
    EXPECT_THAT(platform.evaluate_script("ghost", "1"), IsErrorWith(window_error_text(WindowError::NoWebview)));
}

TEST_F(Win32Window, FailingWebviewLeavesNoWindowBehind) {
    Win32Platform failing([](const WebviewSetup&, Win32Platform&) -> WindowResult<std::unique_ptr<WebviewHost>> {
        return std::unexpected(std::string("no runtime"));
    });
    ASSERT_TRUE(failing.create_event_loop(delegate));
    const int before = [] {
        int count = 0;
        EnumThreadWindows(
            GetCurrentThreadId(), [](HWND, LPARAM n) { return ++*reinterpret_cast<int*>(n), TRUE; },
            reinterpret_cast<LPARAM>(&count));
        return count;
    }();
    WebviewSetup setup;
    setup.label = "main";
    EXPECT_THAT(failing.create_window(window_setup(main_window_spec()), setup, RgbaImage{}), IsErrorWith("no runtime"));
    int after = 0;
    EnumThreadWindows(
        GetCurrentThreadId(), [](HWND, LPARAM n) { return ++*reinterpret_cast<int*>(n), TRUE; },
        reinterpret_cast<LPARAM>(&after));
    EXPECT_EQ(after, before);
}

TEST_F(Win32Window, TasksPostedFromAnyThreadRunOnTheLoopUntilItEnds) {
    std::thread::id ran_on;
    std::thread worker([&] {
        EXPECT_TRUE(platform.post([&] {
            ran_on = std::this_thread::get_id();
            platform.exit(7);
        }));
    });
    // The worker has ended before the loop starts, so the task must wait in the queue and then run
    // on this thread. The code given to `exit` becomes the loop's result, and a later post is
    // refused.
    worker.join();
    EXPECT_EQ(platform.run_event_loop(), 7);
    EXPECT_EQ(ran_on, std::this_thread::get_id());
    EXPECT_FALSE(platform.post([] {}));
}

}  // namespace
}  // namespace vornex::win32::testing
