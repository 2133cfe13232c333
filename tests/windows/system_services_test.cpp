// The Windows services behind the path commands and the invoke key: known folders, the temporary
// folder, the executable's folder, the random sources, and finding the web view runtime.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>

#include "backends/win32/webview2_runtime.hpp"
#include "backends/win32/win32_platform.hpp"
#include "backends/win32/win32_text.hpp"
#include "support/os/random_windows.hpp"
#include "support/random.hpp"
#include "tests/support/expected_matchers.hpp"
#include "win32_fixture.hpp"

namespace vornex::win32::testing {
namespace {

bool is_absolute_windows_path(const std::string& path) {
    return path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' && path[2] == '\\';
}

TEST(Win32Folders, KnownFoldersAreAbsolutePaths) {
    Win32Platform platform{blank_webviews()};
    for (auto folder : {SystemFolder::Music, SystemFolder::LocalAppData, SystemFolder::RoamingAppData,
                        SystemFolder::Documents, SystemFolder::Downloads, SystemFolder::Pictures, SystemFolder::Public,
                        SystemFolder::Videos, SystemFolder::Desktop, SystemFolder::Profile, SystemFolder::Templates}) {
        auto path = platform.system_folder(folder);
        ASSERT_TRUE(path) << int(folder) << ": " << path.error();
        EXPECT_TRUE(is_absolute_windows_path(*path)) << *path;
        EXPECT_NE(path->back(), '\\') << *path;
    }
    auto profile = platform.system_folder(SystemFolder::Profile);
    auto local = platform.system_folder(SystemFolder::LocalAppData);
    EXPECT_TRUE(local->starts_with(*profile + "\\")) << *local;
}

TEST(Win32Folders, TemporaryExecutableAndCurrentFolders) {
    Win32Platform platform{blank_webviews()};
    auto temp = platform.system_folder(SystemFolder::Temp);
    ASSERT_TRUE(temp);
    EXPECT_TRUE(is_absolute_windows_path(*temp));
    EXPECT_EQ(temp->back(), '\\');  // as Windows reports it

    wchar_t module[MAX_PATH];
    GetModuleFileNameW(nullptr, module, MAX_PATH);
    auto executable = platform.system_folder(SystemFolder::Executable);
    ASSERT_TRUE(executable);
    EXPECT_EQ(*executable, narrow(std::filesystem::path(module).parent_path().wstring()));

    auto current = platform.system_folder(SystemFolder::Current);
    ASSERT_TRUE(current);
    EXPECT_EQ(*current, narrow(std::filesystem::current_path().wstring()));

    EXPECT_FALSE(platform.system_folder(SystemFolder::UserRuntime));
}

TEST(Win32Text, RoundTripsAndRepairs) {
    EXPECT_EQ(narrow(widen("C:\\Users\\Zoë\\文档 🎉")), "C:\\Users\\Zoë\\文档 🎉");
    EXPECT_EQ(widen(""), L"");
    EXPECT_EQ(narrow(widen("a\xff"
                           "b")),
              "a\xef\xbf\xbd"
              "b");
    EXPECT_NE(os_error_message(ERROR_ACCESS_DENIED).find("(os error 5)"), std::string::npos);
}

TEST(WindowsRandom, BothSourcesAndTheChoiceBetweenThem) {
    using namespace windows_random;
    std::array<std::uint8_t, 64> a{};
    std::array<std::uint8_t, 64> b{};
    ASSERT_TRUE(fill_from(Source::BCryptGenRandom, a));
    ASSERT_TRUE(fill_from(Source::BCryptGenRandom, b));
    EXPECT_NE(a, b);

    // ProcessPrng exists from Windows 10 on; Wine has no bcryptprimitives.dll.
    const bool has_process_prng = [] {
        HMODULE module = LoadLibraryExW(L"bcryptprimitives.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        return module && GetProcAddress(module, "ProcessPrng");
    }();
    EXPECT_EQ(fill_from(Source::ProcessPrng, a), has_process_prng);
    EXPECT_EQ(preferred_source(), has_process_prng ? Source::ProcessPrng : Source::BCryptGenRandom);

    fill_random(a);  // whichever the system has; aborts if none
    EXPECT_NE(random_u32(), random_u32());
}

// The stand-in registration of a runtime, written and removed by the test.
class Webview2Registration : public ::testing::Test {
protected:
    static constexpr const wchar_t* key =
        L"Software\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

    void TearDown() override {
        RegDeleteKeyExW(HKEY_CURRENT_USER, key, KEY_WOW64_32KEY, 0);
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    void register_folder(const std::wstring& folder) {
        HKEY handle = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_WRITE | KEY_WOW64_32KEY, nullptr, &handle,
                                  nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(handle, L"EBWebView", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                       static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(handle);
    }
    std::wstring make_runtime_folder(const std::wstring& version, bool with_dll) {
        auto folder = root / version;
        std::filesystem::create_directories(folder / L"EBWebView" / L"x64");
        if (with_dll) std::ofstream(folder / L"EBWebView" / L"x64" / L"EmbeddedBrowserWebView.dll") << "MZ";
        return folder.wstring();
    }

    std::filesystem::path root = std::filesystem::temp_directory_path() / L"vornex-runtime-test";
};

TEST_F(Webview2Registration, MissingRuntimeIsFileNotFound) {
    auto runtime = find_webview2_runtime();
    ASSERT_THAT(runtime, IsErrorWith(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)));
    EXPECT_NE(missing_runtime_message(runtime.error()).find("WebView2 Runtime is not installed"), std::string::npos);
}

TEST_F(Webview2Registration, PerUserRuntimeIsFoundByItsVersionFolder) {
    register_folder(make_runtime_folder(L"120.0.2210.91", true));
    auto runtime = find_webview2_runtime();
    ASSERT_TRUE(runtime);
    EXPECT_EQ(runtime->version, L"120.0.2210.91");
    EXPECT_TRUE(runtime->dll.ends_with(L"\\120.0.2210.91\\EBWebView\\x64\\EmbeddedBrowserWebView.dll"));
}

TEST_F(Webview2Registration, RegistrationsThatDoNotHoldAUsableRuntime) {
    const std::pair<const wchar_t*, bool> cases[] = {
        {L"120.0.2210.91", false},  // the DLL is missing
        {L"85.0.564.0", true},      // older than the interfaces the shell uses
        {L"not-a-version", true},
    };
    for (auto [version, with_dll] : cases) {
        register_folder(make_runtime_folder(version, with_dll));
        EXPECT_FALSE(find_webview2_runtime()) << narrow(version);
    }
}

}  // namespace
}  // namespace vornex::win32::testing
