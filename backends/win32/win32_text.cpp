/*
 * Converts text between UTF-8 and UTF-16 and builds readable messages from system error codes.
 * Both conversions call the system twice, first to measure and then to fill a string of that size.
 * The error messages are fetched as UTF-16 and pass through the same narrowing.
 */
#include "backends/win32/win32_text.hpp"

#include <limits>

#include "support/format.hpp"

namespace vornex::win32 {

std::wstring widen(std::string_view utf8) {
    // The system call takes an int length, so longer text gives an empty string, as empty input
    // does.
    if (utf8.empty() || utf8.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return {};
    const int length = static_cast<int>(utf8.size());
    const int needed = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(needed), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, out.data(), needed);
    return out;
}

std::string narrow(std::wstring_view utf16) {
    if (utf16.empty() || utf16.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return {};
    const int length = static_cast<int>(utf16.size());
    const int needed = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(needed), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), length, out.data(), needed, nullptr, nullptr);
    return out;
}

namespace {

std::string system_text(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text = length ? narrow(std::wstring_view(buffer, length)) : std::string();
    LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text.empty() ? std::string("unknown error") : text;
}

}  // namespace

std::string os_error_message(DWORD code) {
    return fmt::format("{} (os error {})", system_text(code), code);
}

std::string hresult_message(HRESULT result) {
    // Unsigned, so that the hex form shows the usual eight digits: -2147024891 prints as
    // 0x80070005.
    const auto code = static_cast<std::uint32_t>(result);
    return fmt::format("{} (HRESULT 0x{:08X})", system_text(code), code);
}

}  // namespace vornex::win32
