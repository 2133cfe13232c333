// Window messages → the delegate's reports. The procedure translates; what an event means is the
// core's business.
#include <algorithm>
#include <string>

#include "backends/win32/win32_dpi.hpp"
#include "backends/win32/win32_platform.hpp"
#include "backends/win32/win32_text.hpp"

namespace vornex::win32 {

const wchar_t* const window_class_name = L"VornexWindow";

namespace {

// Null until WM_NCCREATE stores the pointer, and again once WM_DESTROY has cleared it.
NativeWindow* native_of(HWND hwnd) {
    return reinterpret_cast<NativeWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

PixelSize client_size(HWND hwnd) {
    RECT rect{};
    GetClientRect(hwnd, &rect);
    // A client rectangle starts at 0,0, so its right and bottom edges are the width and height. If
    // the call fails, the zeroed rectangle gives 0 by 0.
    return {static_cast<std::uint32_t>(std::max<LONG>(0, rect.right)),
            static_cast<std::uint32_t>(std::max<LONG>(0, rect.bottom))};
}

// The outer size that holds a client area of `logical` logical pixels at the window's DPI.
POINT track_size(const NativeWindow& w, PixelSize logical) {
    const UINT dpi = dpi_of_window(w.hwnd);
    // Adding 0.5 before the cast rounds to the nearest pixel: at a scale of 1.5, 401 logical
    // pixels make 601.5, which becomes 602.
    const SIZE client{static_cast<LONG>(logical.width * scale_of(dpi) + 0.5),
                      static_cast<LONG>(logical.height * scale_of(dpi) + 0.5)};
    const RECT outer = window_rect_for_client(client, static_cast<DWORD>(GetWindowLongPtrW(w.hwnd, GWL_STYLE)),
                                              static_cast<DWORD>(GetWindowLongPtrW(w.hwnd, GWL_EXSTYLE)),
                                              GetMenu(w.hwnd) != nullptr, dpi);
    return {outer.right - outer.left, outer.bottom - outer.top};
}

// A case that returns 0 has dealt with the message; one that breaks still passes it to
// DefWindowProcW.
LRESULT handle(NativeWindow& w, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    Win32Platform& platform = *w.platform;
    switch (message) {
        case WM_SIZE:
            // Minimizing is not reported as a resize, so the web view and the delegate keep the
            // last real size.
            if (wparam == SIZE_MINIMIZED) break;
            if (w.webview) {
                RECT client{};
                GetClientRect(hwnd, &client);
                w.webview->set_bounds(client);
            }
            platform.delegate().on_window_resized(w.label, client_size(hwnd));
            return 0;
        case WM_MOVE: {
            RECT rect{};
            // The reported position is that of the outer frame, whereas the message's own
            // parameters carry the client area's corner.
            GetWindowRect(hwnd, &rect);
            if (w.webview) w.webview->window_moved();
            platform.delegate().on_window_moved(w.label, PixelPoint{rect.left, rect.top});
            return 0;
        }
        case WM_GETMINMAXINFO: {
            auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
            // A zero minimum leaves that axis to the system: with 400 by 0, only the x limit is
            // replaced. A maximum, when present, sets both axes.
            if (w.min_client_logical.width || w.min_client_logical.height) {
                const POINT min = track_size(w, w.min_client_logical);
                if (w.min_client_logical.width) info->ptMinTrackSize.x = min.x;
                if (w.min_client_logical.height) info->ptMinTrackSize.y = min.y;
            }
            if (w.max_client_logical) info->ptMaxTrackSize = track_size(w, *w.max_client_logical);
            return 0;
        }
        case WM_CLOSE:
            // The delegate is not asked when the web view closes without asking; otherwise its
            // false answer keeps the window open. DestroyWindow runs the WM_DESTROY case before it
            // returns, so `w` must not be used after it.
            if ((w.webview && w.webview->closes_without_asking()) || platform.delegate().on_close_requested(w.label))
                DestroyWindow(hwnd);
            return 0;
        case WM_ACTIVATE:
            platform.delegate().on_focus_changed(w.label, LOWORD(wparam) != WA_INACTIVE);
            // The default handling of an activation gives the window keyboard focus, which leads
            // to WM_SETFOCUS below and so to the web view.
            break;
        case WM_SETFOCUS:
            if (w.webview) w.webview->take_focus();
            break;
        case WM_DPICHANGED: {
            const auto* suggested = reinterpret_cast<const RECT*>(lparam);
            // Takes the rectangle the system suggests for the new DPI. A size change sends WM_SIZE
            // from within this call, so the resize is reported before the scale, and the client
            // size read afterwards is the new one.
            SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                         suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
            platform.delegate().on_scale_changed(w.label, scale_of(LOWORD(wparam)), client_size(hwnd));
            return 0;
        }
        case WM_SETTINGCHANGE:
            if (lparam && std::wstring_view(reinterpret_cast<const wchar_t*>(lparam)) == L"ImmersiveColorSet")
                platform.report_theme_change();
            break;
        case WM_COMMAND:
            // Menus send a zero notification code and no control handle.
            if (HIWORD(wparam) == 0 && lparam == 0 && platform.on_menu_command(LOWORD(wparam))) return 0;
            break;
        case WM_DESTROY: {
            // Copied because the delegate needs the label after the window's record is gone.
            // `platform` was bound at the top and does not go through `w`.
            const std::string label = w.label;
            // Cleared before the record goes, so that later messages, such as WM_NCDESTROY, find
            // null and get the default handling instead of a dangling pointer.
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
            platform.forget_window(hwnd);  // `w` is gone from here on
            platform.delegate().on_window_destroyed(label);
            return 0;
        }
        default:
            break;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        // The creator must pass its NativeWindow as the creation parameter, with `platform`
        // already set, because `handle` reads it for this very message. The handle is stored here
        // since messages arrive before CreateWindowExW returns it.
        auto* w = static_cast<NativeWindow*>(create->lpCreateParams);
        w->hwnd = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(w));
    }
    if (auto* w = native_of(hwnd)) return handle(*w, hwnd, message, wparam, lparam);
    // Some messages, such as the first WM_GETMINMAXINFO, come before WM_NCCREATE and have no
    // record yet.
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace

WindowResult<void> register_window_class() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = window_proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = window_class_name;
    // A class that is already registered counts as success, so registering again does no harm.
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return std::unexpected(os_error_message(GetLastError()));
    return {};
}

}  // namespace vornex::win32
