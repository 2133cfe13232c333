#pragma once
// Per-monitor DPI: making the process aware, and reading a window's or monitor's DPI. Every call
// is looked up at run time so that older systems fall through to the next one.
#include <windows.h>

#include <string_view>

namespace vornex::win32 {

// Which call made the process DPI aware, in the order they are tried.
enum class DpiAwarenessCall {
    PerMonitorV2Context,  // SetProcessDpiAwarenessContext(PER_MONITOR_AWARE_V2)
    PerMonitorV1Context,  // SetProcessDpiAwarenessContext(PER_MONITOR_AWARE)
    PerMonitorShcore,     // SetProcessDpiAwareness(PROCESS_PER_MONITOR_DPI_AWARE)
    SystemAware,          // SetProcessDPIAware
    None,                 // no call exists or every one failed
};
std::string_view name(DpiAwarenessCall call);

// Tries the calls in order; "access denied" means that the awareness is already set (by a
// manifest or by the system, as under Wine) and counts as success of that call.
DpiAwarenessCall make_process_dpi_aware();

constexpr UINT default_dpi = USER_DEFAULT_SCREEN_DPI;
UINT dpi_of_window(HWND window);
UINT dpi_of_monitor(HMONITOR monitor);
// The window rectangle that holds a client area of that size at that DPI.
RECT window_rect_for_client(SIZE client, DWORD style, DWORD ex_style, bool has_menu, UINT dpi);

inline double scale_of(UINT dpi) {
    return static_cast<double>(dpi) / default_dpi;
}

}  // namespace vornex::win32
