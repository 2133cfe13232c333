#pragma once
// The window layer's own failures, written once for every backend. They reach the page wrapped
// as "runtime error: " + text.
#include <expected>
#include <string>
#include <string_view>

namespace vornex {

enum class WindowError { NoWindow, NoWebview, LoopClosed, NoCursor };

constexpr std::string_view window_error_text(WindowError error) {
    switch (error) {
        case WindowError::NoWindow:
            return "the window does not exist";
        case WindowError::NoWebview:
            return "the webview does not exist";
        case WindowError::LoopClosed:
            return "the event loop has been closed";
        case WindowError::NoCursor:
            return "failed to get cursor position";
    }
    return "the window layer failed";
}

inline std::unexpected<std::string> window_error(WindowError error) {
    return std::unexpected(std::string(window_error_text(error)));
}

// Prefixes a window-layer failure for the page.
inline std::string runtime_error(std::string_view message) {
    return "runtime error: " + std::string(message);
}

}  // namespace vornex
