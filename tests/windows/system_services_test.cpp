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

// Accepts only drive-letter paths: "C:\" is the shortest that passes, while "C:/x" and a share
// such as "\\server\x" fail. The size test comes first, so an empty or short string is never
// indexed out of range.
bool is_absolute_windows_path(const std::string& path) {
    // std::isalpha is undefined for negative values, and a non-ASCII byte is negative in a signed
    // char, hence the cast.
    return path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' && path[2] == '\\';
}

TEST(Win32Folders, KnownFoldersAreAbsolutePaths) {
    Win32Platform platform{blank_webviews()};
    for (auto folder : {SystemFolder::Music, SystemFolder::LocalAppData, SystemFolder::RoamingAppData,
                        SystemFolder::Documents, SystemFolder::Downloads, SystemFolder::Pictures, SystemFolder::Public,
                        SystemFolder::Videos, SystemFolder::Desktop, SystemFolder::Profile, SystemFolder::Templates}) {
        auto path = platform.system_folder(folder);
        // The message is built only on failure, so error() is read only when there is one. The
        // ASSERT also keeps the dereferences below off a failed result.
        ASSERT_TRUE(path) << int(folder) << ": " << path.error();
        EXPECT_TRUE(is_absolute_windows_path(*path)) << *path;
        // No trailing separator, so a caller can append a backslash and a name; Temp, in the next
        // test, is the exception.
        EXPECT_NE(path->back(), '\\') << *path;
    }
    auto profile = platform.system_folder(SystemFolder::Profile);
    auto local = platform.system_folder(SystemFolder::LocalAppData);
    // The added separator makes the match end at a folder boundary: C:\Users\Ann must not count as
    // the parent of C:\Users\Anna\AppData\Local.
    EXPECT_TRUE(local->starts_with(*profile + "\\")) << *local;
}

TEST(Win32Folders, TemporaryExecutableAndCurrentFolders) {
    Win32Platform platform{blank_webviews()};
    auto temp = platform.system_folder(SystemFolder::Temp);
    ASSERT_TRUE(temp);
    EXPECT_TRUE(is_absolute_windows_path(*temp));
    EXPECT_EQ(temp->back(), '\\');  // as Windows reports it

    wchar_t module[MAX_PATH];
    // A null module handle means the running program's own file, so the expected folder comes from
    // Windows and not from the code under test.
    GetModuleFileNameW(nullptr, module, MAX_PATH);
    auto executable = platform.system_folder(SystemFolder::Executable);
    ASSERT_TRUE(executable);
    EXPECT_EQ(*executable, narrow(std::filesystem::path(module).parent_path().wstring()));

    auto current = platform.system_folder(SystemFolder::Current);
    ASSERT_TRUE(current);
    EXPECT_EQ(*current, narrow(std::filesystem::current_path().wstring()));

    // A folder kind without a Windows answer must come back as an error, not as an empty path.
    EXPECT_FALSE(platform.system_folder(SystemFolder::UserRuntime));
}

TEST(Win32Text, RoundTripsAndRepairs) {
    // The sample mixes UTF-8 sequences of two bytes (ë), three (文, 档) and four (🎉); the last
    // becomes a surrogate pair in UTF-16.
    EXPECT_EQ(narrow(widen("C:\\Users\\Zoë\\文档 🎉")), "C:\\Users\\Zoë\\文档 🎉");
    EXPECT_EQ(widen(""), L"");
    // 0xFF can't occur in UTF-8: it becomes U+FFFD, the bytes EF BF BD, and the letters around it
    // survive. The literals are split because a hex escape would otherwise take in the b as a
    // digit.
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
    // Two 64-byte fills agree by chance once in 2^512, so equality would mean that the source
    // wrote nothing or repeated itself.
    EXPECT_NE(a, b);

    // ProcessPrng exists from Windows 10 on; Wine has no bcryptprimitives.dll.
    const bool has_process_prng = [] {
        HMODULE module = LoadLibraryExW(L"bcryptprimitives.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        return module && GetProcAddress(module, "ProcessPrng");
    }();
    // A source the system lacks is reported as false, not as an abort; the expected value follows
    // the system that runs the test.
    EXPECT_EQ(fill_from(Source::ProcessPrng, a), has_process_prng);
    EXPECT_EQ(preferred_source(), has_process_prng ? Source::ProcessPrng : Source::BCryptGenRandom);

    fill_random(a);  // whichever the system has; aborts if none
    EXPECT_NE(random_u32(), random_u32());
}

// The stand-in registration of a runtime, written and removed by the test.
class Webview2Registration : public ::testing::Test {
protected:
    static constexpr const wchar_t* stable = L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
    static constexpr const wchar_t* beta = L"{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}";
    static constexpr const wchar_t* canary = L"{65C35B14-6C1D-4122-AC46-7148CC9D6497}";
    static constexpr const wchar_t* policy = L"Software\\Policies\\Microsoft\\Edge\\WebView2\\BrowserExecutableFolder";
    static constexpr const wchar_t* search_kind_policy =
        L"Software\\Policies\\Microsoft\\Edge\\WebView2\\ChannelSearchKind";
    static std::wstring key_of(const wchar_t* channel) {
        return std::wstring(L"Software\\Microsoft\\EdgeUpdate\\ClientState\\") + channel;
    }

    // Runs after a failed ASSERT too. The registry outlives the test, as the environment does
    // within the process, and a leftover entry would make MissingRuntimeIsFileNotFound find a
    // runtime.
    void TearDown() override {
        // The view flag must match the one register_folder writes with. Deleting a key that was
        // never created just returns an error, which is ignored, so a test may register any
        // subset.
        for (const wchar_t* channel : {stable, beta, canary})
            RegDeleteKeyExW(HKEY_CURRENT_USER, key_of(channel).c_str(), KEY_WOW64_32KEY, 0);
        RegDeleteKeyExW(HKEY_CURRENT_USER, policy, 0, 0);
        RegDeleteKeyExW(HKEY_CURRENT_USER, search_kind_policy, 0, 0);
        for (const wchar_t* name :
             {L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", L"WEBVIEW2_CHANNEL_SEARCH_KIND", L"WEBVIEW2_RELEASE_CHANNELS"})
            SetEnvironmentVariableW(name, nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    void register_folder(const std::wstring& folder, const wchar_t* channel = stable) {
        set_string(key_of(channel).c_str(), KEY_WOW64_32KEY, L"EBWebView", folder);
    }
    void set_string(const wchar_t* key, REGSAM view, const wchar_t* name, const std::wstring& value) {
        HKEY handle = nullptr;
        // Creates missing parent keys and opens a key that exists, so a second call on the same
        // key replaces the value.
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_WRITE | view, nullptr, &handle, nullptr),
                  ERROR_SUCCESS);
        // REG_SZ sizes are in bytes and include the terminator: a 3-character value takes (3 + 1)
        // * 2 = 8.
        RegSetValueExW(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(handle);
    }
    std::wstring make_runtime_folder(const std::wstring& version, bool with_dll) {
        auto folder = root / version;
        std::filesystem::create_directories(folder / L"EBWebView" / L"x64");
        // The temporary stream closes at the end of the statement, so the file is written before
        // the lookup. Two bytes don't make a loadable DLL: the lookup has to work from the file's
        // presence.
        if (with_dll) std::ofstream(folder / L"EBWebView" / L"x64" / L"EmbeddedBrowserWebView.dll") << "MZ";
        return folder.wstring();
    }

    std::filesystem::path root = std::filesystem::temp_directory_path() / L"vornex-runtime-test";
};

TEST_F(Webview2Registration, MissingRuntimeIsFileNotFound) {
    // Nothing is registered here, so this expects a machine without a runtime of its own.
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
        // Each pass overwrites the stable registration of the one before, so only the current case
        // is registered.
        register_folder(make_runtime_folder(version, with_dll));
        EXPECT_FALSE(find_webview2_runtime()) << narrow(version);
    }
}

// A machine with only a preview channel, or whose administrator or user chose a runtime: the
// search of WebView2's own loader.
TEST_F(Webview2Registration, ChannelsAndChosenRuntimes) {
    const auto stable_folder = make_runtime_folder(L"120.0.2210.91", true);
    const auto beta_folder = make_runtime_folder(L"121.0.2277.4", true);
    const auto canary_folder = make_runtime_folder(L"123.0.2400.0", true);
    const auto fixed_folder = make_runtime_folder(L"119.0.2151.97", true);

    register_folder(beta_folder, beta);
    auto only_beta = find_webview2_runtime();
    ASSERT_TRUE(only_beta) << "a machine with only the beta channel";
    EXPECT_EQ(only_beta->version, L"121.0.2277.4");

    register_folder(stable_folder);
    register_folder(canary_folder, canary);
    EXPECT_EQ(find_webview2_runtime()->version, L"120.0.2210.91") << "the most stable channel first";
    // The policy's number, then the variable over it.
    HKEY kind = nullptr;
    // Written out here because set_string writes only REG_SZ and this policy is a number.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, search_kind_policy, 0, nullptr, 0, KEY_WRITE, nullptr, &kind, nullptr),
              ERROR_SUCCESS);
    const DWORD least_stable = 1;
    RegSetValueExW(kind, L"*", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&least_stable), sizeof least_stable);
    RegCloseKey(kind);
    EXPECT_EQ(find_webview2_runtime()->version, L"123.0.2400.0") << "the least stable first, by policy";
    SetEnvironmentVariableW(L"WEBVIEW2_CHANNEL_SEARCH_KIND", L"0");
    EXPECT_EQ(find_webview2_runtime()->version, L"120.0.2210.91") << "the variable over the policy";
    SetEnvironmentVariableW(L"WEBVIEW2_CHANNEL_SEARCH_KIND", L"1");
    SetEnvironmentVariableW(L"WEBVIEW2_RELEASE_CHANNELS", L"0,1");
    // Kind 1 searches from the least stable end, but channels 0 and 1 leave out canary, so beta
    // comes before stable.
    EXPECT_EQ(find_webview2_runtime()->version, L"121.0.2277.4") << "only the listed channels";

    // All three channels are still registered and both channel variables are set; the fixed folder
    // must win over them.
    set_string(policy, 0, L"*", fixed_folder);
    auto by_policy = find_webview2_runtime();
    ASSERT_TRUE(by_policy);
    EXPECT_TRUE(by_policy->fixed_version);
    EXPECT_EQ(by_policy->version, L"119.0.2151.97");

    // The variable wins over the policy, and a chosen folder without a runtime is not replaced by
    // another runtime.
    SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", (root / L"nothing-here").wstring().c_str());
    auto missing = find_webview2_runtime();
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
}

TEST(Webview2ChannelOrder, FollowsTheSearchKindAndTheReleaseChannels) {
    struct Case {
        std::optional<std::wstring_view> kind;
        std::optional<std::wstring_view> channels;
        std::vector<int> expected;
    };
    // The channel list only selects; the kind sets the direction. "2,0" gives {0, 2} and not {2,
    // 0}, and kind 1 with " 1 , 3 " gives {3, 1}, blanks dropped.
    const Case cases[] = {
        {std::nullopt, std::nullopt, {0, 1, 2, 3, 4}},
        {L"0", std::nullopt, {0, 1, 2, 3, 4}},
        {L"1", std::nullopt, {4, 3, 2, 1, 0}},
        {std::nullopt, L"2,0", {0, 2}},
        {L"1", L" 1 , 3 ", {3, 1}},
        {std::nullopt, L"7,x", {0, 1, 2, 3, 4}},  // names no channel: as if unset
    };
    for (const auto& c : cases)
        EXPECT_EQ(webview2_channel_order(c.kind, c.channels), c.expected)
            << (c.kind ? narrow(std::wstring(*c.kind)) : "-") << " / "
            << (c.channels ? narrow(std::wstring(*c.channels)) : "-");
}

}  // namespace
}  // namespace vornex::win32::testing
