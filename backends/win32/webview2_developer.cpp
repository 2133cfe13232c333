/*
 * Picks a page's console reports out of its web messages by prefix and origin, and points standard
 * error at the parent process's console when it leads nowhere.
 */
#include "backends/win32/webview2_developer.hpp"

#include <windows.h>

#include <cstdio>
#include <utility>

#include "platform/developer_keys.hpp"
#include "support/url/url.hpp"

namespace vornex::win32 {

std::optional<std::string> page_console_report(const WebviewSetup& setup, std::string_view document_url,
                                               std::string_view message) {
    if (!setup.page_console) return std::nullopt;
    const std::string marker = page_console_handler() + ":";
    // The colon belongs to the marker: with a handler named "log", "log:hi" gives "hi", "logs:hi"
    // gives nothing, and "log:" gives an empty report.
    if (!message.starts_with(marker)) return std::nullopt;
    // The web view's own pages only: another origin's document in the main frame reports nothing.
    auto document = url::parse(document_url);
    if (!document || document->origin() != setup.start_url.origin()) return std::nullopt;
    return std::string(message.substr(marker.size()));
}

namespace {

bool leads_somewhere(DWORD which) {
    HANDLE handle = GetStdHandle(which);
    // A handle can be non-null yet stale, which GetFileType shows as an unknown type.
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

}  // namespace

void write_to_parent_console() {
    static bool done = false;
    // Set before the checks, so a failed attach is not retried.
    if (std::exchange(done, true)) return;
    if (leads_somewhere(STD_ERROR_HANDLE)) return;
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    FILE* ignored = nullptr;
    // Tested separately, so output redirected to a file stays there.
    if (!leads_somewhere(STD_OUTPUT_HANDLE)) (void)freopen_s(&ignored, "CONOUT$", "w", stdout);
    (void)freopen_s(&ignored, "CONOUT$", "w", stderr);
}

}  // namespace vornex::win32
