// What the stand-in offers for the hosted-app behaviours: the message boxes the host shows on the UI
// thread, read and answered as a user would.
#include "tests/windows/webview2_standin/standin.hpp"

namespace vornex::standin {
namespace {

std::string window_text(HWND window) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return narrow(text);
}

// A message box's text is its static control's (id 0xFFFF).
std::string message_text(HWND box) {
    HWND label = GetDlgItem(box, 0xFFFF);
    return label ? window_text(label) : std::string();
}

}  // namespace

bool runtime_offers(std::wstring_view feature) {
    wchar_t text[256] = {};
    const DWORD length = GetEnvironmentVariableW(L"VORNEX_TEST_RUNTIME_OFFERS", text, DWORD(std::size(text)));
    if (length == 0 || length >= std::size(text)) return false;
    std::wstring_view offered(text, length);
    while (!offered.empty()) {
        const auto comma = offered.find(L',');
        if (offered.substr(0, comma) == feature) return true;
        if (comma == std::wstring_view::npos) break;
        offered.remove_prefix(comma + 1);
    }
    return false;
}

Json message_boxes(std::optional<int> button) {
    std::vector<HWND> boxes;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM found) -> BOOL {
            wchar_t name[16] = {};
            GetClassNameW(window, name, 16);
            if (IsWindowVisible(window) && std::wstring_view(name) == L"#32770")
                reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&boxes));
    Json out = Json::array();
    for (HWND box : boxes) out.push_back({{"text", message_text(box)}, {"title", window_text(box)}});
    if (button && !boxes.empty())
        PostMessageW(boxes.front(), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(*button), BN_CLICKED), 0);
    return out;
}

}  // namespace vornex::standin
