// The system folders behind the `path` commands: known folders, the temporary folder, and the
// executable's and current folders.
#include <windows.h>
// The shell headers use the types that windows.h declares.
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include <optional>

#include "backends/win32/win32_platform.hpp"
#include "backends/win32/win32_text.hpp"

namespace vornex::win32 {
namespace {

std::optional<KNOWNFOLDERID> known_folder(SystemFolder folder) {
    switch (folder) {
        case SystemFolder::Music:
            return FOLDERID_Music;
        case SystemFolder::LocalAppData:
            return FOLDERID_LocalAppData;
        case SystemFolder::RoamingAppData:
            return FOLDERID_RoamingAppData;
        case SystemFolder::Documents:
            return FOLDERID_Documents;
        case SystemFolder::Downloads:
            return FOLDERID_Downloads;
        case SystemFolder::Pictures:
            return FOLDERID_Pictures;
        case SystemFolder::Public:
            return FOLDERID_Public;
        case SystemFolder::Videos:
            return FOLDERID_Videos;
        case SystemFolder::Desktop:
            return FOLDERID_Desktop;
        case SystemFolder::Profile:
            return FOLDERID_Profile;
        case SystemFolder::Templates:
            return FOLDERID_Templates;
        default:
            return std::nullopt;
    }
}

WindowResult<std::string> known_folder_path(const KNOWNFOLDERID& id) {
    PWSTR path = nullptr;
    const HRESULT result = SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path);
    // The caller frees the buffer on failure too.
    std::string text = SUCCEEDED(result) ? narrow(path) : std::string();
    CoTaskMemFree(path);
    if (FAILED(result)) return std::unexpected(hresult_message(result));
    return text;
}

// GetTempPath2W (Windows 11 and later) gives SYSTEM processes a folder of their own; elsewhere
// GetTempPathW. Both answer with a trailing separator.
WindowResult<std::string> temp_folder() {
    using GetTempPath2Fn = DWORD(WINAPI*)(DWORD, LPWSTR);
    static const auto get_temp_path2 = reinterpret_cast<GetTempPath2Fn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetTempPath2W")));
    wchar_t buffer[MAX_PATH + 1];
    const DWORD length = get_temp_path2 ? get_temp_path2(MAX_PATH + 1, buffer) : GetTempPathW(MAX_PATH + 1, buffer);
    if (length == 0 || length > MAX_PATH) return std::unexpected(os_error_message(GetLastError()));
    return narrow(std::wstring_view(buffer, length));
}

WindowResult<std::string> executable_folder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return std::unexpected(os_error_message(GetLastError()));
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);  // truncated: try again with room to spare
    }
    const auto separator = path.find_last_of(L"\\/");
    return narrow(separator == std::wstring::npos ? path : path.substr(0, separator));
}

WindowResult<std::string> current_folder() {
    const DWORD needed = GetCurrentDirectoryW(0, nullptr);
    if (needed == 0) return std::unexpected(os_error_message(GetLastError()));
    std::wstring path(needed, L'\0');
    const DWORD length = GetCurrentDirectoryW(needed, path.data());
    if (length == 0 || length >= needed) return std::unexpected(os_error_message(GetLastError()));
    path.resize(length);
    return narrow(path);
}

}  // namespace

WindowResult<std::string> Win32Platform::system_folder(SystemFolder folder) {
    if (auto id = known_folder(folder)) return known_folder_path(*id);
    switch (folder) {
        case SystemFolder::Temp:
            return temp_folder();
        case SystemFolder::Executable:
            return executable_folder();
        case SystemFolder::Current:
            return current_folder();
        default:
            // The Windows path rules never ask for the XDG folders.
            return std::unexpected(std::string("Windows has no such folder"));
    }
}

}  // namespace vornex::win32
