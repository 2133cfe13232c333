#include "backends/win32/webview2_runtime.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <vector>

#include "backends/win32/win32_text.hpp"
#include "support/format.hpp"

namespace vornex::win32 {
namespace {

// The updater's record of each channel's runtime, in the order of stability.
constexpr const wchar_t* client_state = L"Software\\Microsoft\\EdgeUpdate\\ClientState\\";
constexpr std::array<const wchar_t*, 5> channel_ids{
    L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}",  // stable: the WebView2 Runtime
    L"{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}",  // beta
    L"{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}",  // dev
    L"{65C35B14-6C1D-4122-AC46-7148CC9D6497}",  // canary
    L"{BE59E8FD-089A-411B-A3B0-051D9E417818}",  // internal
};
constexpr const wchar_t* policies = L"Software\\Policies\\Microsoft\\Edge\\WebView2\\";
// Older runtimes lack interfaces the shell relies on.
constexpr std::array<unsigned, 4> minimum_version{86, 0, 616, 0};

std::optional<std::wstring> registry_string(HKEY root, const wchar_t* key, const wchar_t* value,
                                            DWORD view = RRF_SUBKEY_WOW6432KEY) {
    DWORD size = 0;
    // The updater records itself in the 32-bit view of the registry.
    const DWORD flags = RRF_RT_REG_SZ | view;
    if (RegGetValueW(root, key, value, flags, nullptr, nullptr, &size) != ERROR_SUCCESS || size < sizeof(wchar_t))
        return std::nullopt;
    std::wstring text(size / sizeof(wchar_t), L'\0');
    if (RegGetValueW(root, key, value, flags, nullptr, text.data(), &size) != ERROR_SUCCESS) return std::nullopt;
    text.resize(size / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    return text;
}

std::optional<std::array<unsigned, 4>> parse_version(std::wstring_view text) {
    std::array<unsigned, 4> parts{};
    const std::string ascii = narrow(text);
    const char* at = ascii.data();
    const char* end = ascii.data() + ascii.size();
    for (std::size_t i = 0; i < parts.size(); ++i) {
        auto [next, error] = std::from_chars(at, end, parts[i]);
        if (error != std::errc() || next == at) return std::nullopt;
        at = next;
        if (i + 1 < parts.size()) {
            if (at == end || *at != '.') return std::nullopt;
            ++at;
        }
    }
    if (at != end) return std::nullopt;
    return parts;
}

// A runtime's version folder, if it holds a runtime the shell can use.
std::optional<WebView2Runtime> runtime_in(std::wstring folder_text) {
    auto folder = std::optional<std::wstring>(std::move(folder_text));
    if (folder->empty()) return std::nullopt;
    while (!folder->empty() && (folder->back() == L'\\' || folder->back() == L'/')) folder->pop_back();
    const auto separator = folder->find_last_of(L"\\/");
    const std::wstring version = separator == std::wstring::npos ? *folder : folder->substr(separator + 1);
    const auto parsed = parse_version(version);
    if (!parsed || *parsed < minimum_version) return std::nullopt;
    std::wstring dll = *folder + L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll";
    const DWORD attributes = GetFileAttributesW(dll.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return std::nullopt;
    return WebView2Runtime{version, *folder, std::move(dll)};
}

std::optional<WebView2Runtime> runtime_recorded_in(HKEY root, const wchar_t* channel) {
    const std::wstring key = std::wstring(client_state) + channel;
    auto folder = registry_string(root, key.c_str(), L"EBWebView");
    if (!folder) return std::nullopt;
    return runtime_in(std::move(*folder));
}

std::optional<std::wstring> environment_variable(const wchar_t* name) {
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) return std::nullopt;
    std::wstring text(size, L'\0');
    const DWORD length = GetEnvironmentVariableW(name, text.data(), size);
    if (length == 0 || length >= size) return std::nullopt;
    text.resize(length);
    return text;
}

// A policy value as text: a string, or a number (ChannelSearchKind is one).
std::optional<std::wstring> policy_value(HKEY root, const wchar_t* key, const wchar_t* name) {
    DWORD number = 0;
    DWORD size = sizeof number;
    if (RegGetValueW(root, key, name, RRF_RT_REG_DWORD, nullptr, &number, &size) == ERROR_SUCCESS)
        return std::to_wstring(number);
    return registry_string(root, key, name, 0);
}

// The running program's file name ("vornex.exe"), by which an administrator's policy names it.
std::wstring program_name() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const auto separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? path : path.substr(separator + 1);
}

}  // namespace

std::optional<std::wstring> webview2_override(std::wstring_view name) {
    const std::wstring variable = L"WEBVIEW2_" + [&] {
        // BrowserExecutableFolder -> BROWSER_EXECUTABLE_FOLDER
        std::wstring upper;
        for (wchar_t c : name) {
            if (c >= L'A' && c <= L'Z' && !upper.empty()) upper += L'_';
            upper += static_cast<wchar_t>(c >= L'a' && c <= L'z' ? c - L'a' + L'A' : c);
        }
        return upper;
    }();
    if (auto value = environment_variable(variable.c_str()); value && !value->empty()) return value;
    const std::wstring key = std::wstring(policies) + std::wstring(name);
    const std::wstring program = program_name();
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        for (const std::wstring& who : {program, std::wstring(L"*")}) {
            if (who.empty()) continue;
            // "*" is not for a data folder: every program would share one.
            if (who == L"*" && name == L"UserDataFolder") continue;
            if (auto value = policy_value(root, key.c_str(), who.c_str()); value && !value->empty()) return value;
        }
    }
    return std::nullopt;
}

std::vector<int> webview2_channel_order(std::optional<std::wstring_view> search_kind,
                                        std::optional<std::wstring_view> release_channels) {
    std::vector<int> order{0, 1, 2, 3, 4};
    if (release_channels) {
        // Comma-separated channel numbers (0 stable, 1 beta, 2 dev, 3 canary, 4 internal); the
        // order of the search stays that of stability.
        std::vector<bool> chosen(order.size(), false);
        bool any = false;
        for (std::size_t at = 0; at <= release_channels->size();) {
            auto end = release_channels->find(L',', at);
            if (end == std::wstring_view::npos) end = release_channels->size();
            auto piece = release_channels->substr(at, end - at);
            while (!piece.empty() && piece.front() == L' ') piece.remove_prefix(1);
            while (!piece.empty() && piece.back() == L' ') piece.remove_suffix(1);
            if (piece.size() == 1 && piece[0] >= L'0' && piece[0] <= L'4') {
                chosen[static_cast<std::size_t>(piece[0] - L'0')] = true;
                any = true;
            }
            at = end + 1;
        }
        // A value that names no channel leaves the search as it is.
        if (any) std::erase_if(order, [&](int channel) { return !chosen[static_cast<std::size_t>(channel)]; });
    }
    if (search_kind && *search_kind == L"1") std::reverse(order.begin(), order.end());
    return order;
}

namespace {

// A fixed-version runtime that the program's folder, an environment variable or a policy names:
// the folder is used as given when it is a full path, otherwise below the program's folder.
std::optional<WebView2Runtime> fixed_version_runtime(std::wstring folder) {
    const bool absolute = folder.size() >= 3 && folder[1] == L':' && (folder[2] == L'\\' || folder[2] == L'/');
    const bool unc = folder.starts_with(L"\\\\");
    if (!absolute && !unc) {
        std::wstring program(MAX_PATH, L'\0');
        const DWORD length = GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
        program.resize(length);
        const auto separator = program.find_last_of(L"\\/");
        if (separator != std::wstring::npos) folder = program.substr(0, separator + 1) + folder;
    }
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
    std::wstring dll = folder + L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll";
    const DWORD attributes = GetFileAttributesW(dll.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return std::nullopt;
    const auto separator = folder.find_last_of(L"\\/");
    std::wstring version = separator == std::wstring::npos ? folder : folder.substr(separator + 1);
    if (!parse_version(version)) version = L"fixed version";
    WebView2Runtime runtime{std::move(version), folder, std::move(dll)};
    runtime.fixed_version = true;
    return runtime;
}

}  // namespace

std::expected<WebView2Runtime, HRESULT> find_webview2_runtime() {
    // A runtime that the administrator or the user chose comes first, and is the only one looked
    // at: another one would be a runtime nobody chose for this machine.
    if (auto folder = webview2_override(L"BrowserExecutableFolder")) {
        if (auto runtime = fixed_version_runtime(*folder)) return *runtime;
        return std::unexpected(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    }
    const auto kind = webview2_override(L"ChannelSearchKind");
    const auto channels = webview2_override(L"ReleaseChannels");
    // The older name of the least-stable-first search.
    auto preference = kind ? kind : environment_variable(L"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE");
    for (int channel : webview2_channel_order(preference, channels)) {
        for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
            if (auto runtime = runtime_recorded_in(root, channel_ids[static_cast<std::size_t>(channel)]))
                return *runtime;
        }
    }
    return std::unexpected(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
}

std::string missing_runtime_message(HRESULT result) {
    return fmt::format("Microsoft Edge WebView2 Runtime is not installed: {}", hresult_message(result));
}

}  // namespace vornex::win32
