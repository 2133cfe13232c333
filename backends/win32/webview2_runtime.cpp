#include "backends/win32/webview2_runtime.hpp"

#include <array>
#include <charconv>
#include <optional>

#include "backends/win32/win32_text.hpp"
#include "support/format.hpp"

namespace vornex::win32 {
namespace {

constexpr const wchar_t* stable_client_state =
    L"Software\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
// Older runtimes lack interfaces the shell relies on.
constexpr std::array<unsigned, 4> minimum_version{86, 0, 616, 0};

std::optional<std::wstring> registry_string(HKEY root, const wchar_t* key, const wchar_t* value) {
    DWORD size = 0;
    // The updater records itself in the 32-bit view of the registry.
    constexpr DWORD flags = RRF_RT_REG_SZ | RRF_SUBKEY_WOW6432KEY;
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

std::optional<WebView2Runtime> runtime_recorded_in(HKEY root) {
    auto folder = registry_string(root, stable_client_state, L"EBWebView");
    if (!folder || folder->empty()) return std::nullopt;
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

}  // namespace

std::expected<WebView2Runtime, HRESULT> find_webview2_runtime() {
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        if (auto runtime = runtime_recorded_in(root)) return *runtime;
    }
    return std::unexpected(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
}

std::string missing_runtime_message(HRESULT result) {
    return fmt::format("Microsoft Edge WebView2 Runtime is not installed: {}", hresult_message(result));
}

}  // namespace vornex::win32
