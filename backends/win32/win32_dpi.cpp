/*
 * Finds the DPI functions by name at run time and steps down to older ones where they are missing.
 * Setting the awareness goes from the newest call to the oldest and belongs before the first
 * window is created. Reading a DPI goes from the window to its monitor, then to the whole screen,
 * and ends at `default_dpi`. The readers keep what they looked up in statics, so that search runs
 * once.
 */
#include "backends/win32/win32_dpi.hpp"

#include <shellscalingapi.h>

#include "backends/win32/win32_handle.hpp"

namespace vornex::win32 {
namespace {

// Null when the module or the function is missing, which callers take as "not on this system". A
// module loaded here is not freed, because the returned pointer leads into it.
template <class Function>
Function lookup(const wchar_t* module_name, const char* function) {
    HMODULE module = GetModuleHandleW(module_name);
    if (!module) module = LoadLibraryExW(module_name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!module) return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, function)));
}

using SetContextFn = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
using SetShcoreFn = HRESULT(WINAPI*)(PROCESS_DPI_AWARENESS);
using SetAwareFn = BOOL(WINAPI*)();
using DpiForWindowFn = UINT(WINAPI*)(HWND);
using DpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, MONITOR_DPI_TYPE, UINT*, UINT*);
using AdjustForDpiFn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);

// On "access denied" the result names the call and not the awareness in force: if a manifest has
// already set system awareness, the first context tried still counts as the one that worked.
bool set_context(SetContextFn set, DPI_AWARENESS_CONTEXT context) {
    if (set(context)) return true;
    return GetLastError() == ERROR_ACCESS_DENIED;
}

}  // namespace

std::string_view name(DpiAwarenessCall call) {
    switch (call) {
        case DpiAwarenessCall::PerMonitorV2Context:
            return "per-monitor v2 context";
        case DpiAwarenessCall::PerMonitorV1Context:
            return "per-monitor v1 context";
        case DpiAwarenessCall::PerMonitorShcore:
            return "per-monitor awareness";
        case DpiAwarenessCall::SystemAware:
            return "system awareness";
        case DpiAwarenessCall::None:
            return "none";
    }
    return "none";
}

DpiAwarenessCall make_process_dpi_aware() {
    if (auto set = lookup<SetContextFn>(L"user32.dll", "SetProcessDpiAwarenessContext")) {
        if (set_context(set, DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2)) return DpiAwarenessCall::PerMonitorV2Context;
        if (set_context(set, DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE)) return DpiAwarenessCall::PerMonitorV1Context;
        // Where this function exists, the older calls are not tried, even if both contexts were
        // refused.
        return DpiAwarenessCall::None;
    }
    if (auto set = lookup<SetShcoreFn>(L"shcore.dll", "SetProcessDpiAwareness")) {
        const HRESULT result = set(PROCESS_PER_MONITOR_DPI_AWARE);
        if (SUCCEEDED(result) || result == E_ACCESSDENIED) return DpiAwarenessCall::PerMonitorShcore;
        return DpiAwarenessCall::None;
    }
    if (auto set = lookup<SetAwareFn>(L"user32.dll", "SetProcessDPIAware"); set && set())
        return DpiAwarenessCall::SystemAware;
    return DpiAwarenessCall::None;
}

UINT dpi_of_window(HWND window) {
    static const auto for_window = lookup<DpiForWindowFn>(L"user32.dll", "GetDpiForWindow");
    if (for_window) {
        if (UINT dpi = for_window(window)) return dpi;
    }
    // GetDpiForWindow gives 0 for an invalid window. The nearest monitor is used, so a window
    // outside every screen still gets a DPI.
    return dpi_of_monitor(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST));
}

UINT dpi_of_monitor(HMONITOR monitor) {
    static const auto for_monitor = lookup<DpiForMonitorFn>(L"shcore.dll", "GetDpiForMonitor");
    // Windows reports the same effective DPI for both axes, so x answers for both; y is there
    // because the call demands it.
    UINT x = 0;
    UINT y = 0;
    if (for_monitor && monitor && SUCCEEDED(for_monitor(monitor, MDT_EFFECTIVE_DPI, &x, &y)) && x) return x;
    // Older systems: one DPI for the whole screen.
    const auto screen = screen_dc();
    const int dpi = screen ? GetDeviceCaps(screen.get(), LOGPIXELSX) : 0;
    return dpi > 0 ? static_cast<UINT>(dpi) : default_dpi;
}

RECT window_rect_for_client(SIZE client, DWORD style, DWORD ex_style, bool has_menu, UINT dpi) {
    static const auto adjust = lookup<AdjustForDpiFn>(L"user32.dll", "AdjustWindowRectExForDpi");
    // The client area starts at (0, 0), so the frame usually makes left and top negative; the
    // window's size is right - left by bottom - top. Without the newer function `dpi` has no
    // influence on the result.
    RECT rect{0, 0, client.cx, client.cy};
    if (adjust)
        adjust(&rect, style, has_menu, ex_style, dpi);
    else
        AdjustWindowRectEx(&rect, style, has_menu, ex_style);
    return rect;
}

}  // namespace vornex::win32
