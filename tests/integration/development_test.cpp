// The dev flavour's extras through the whole shell: refused calls and the page's console reach the
// terminal with the caller's origin and the reason, while the page's replies stay what they are;
// the release program's shell sets none of it up.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "access/replies.hpp"
#include "platform/developer_keys.hpp"
#include "tests/integration/harness.hpp"
#include "vornex/names.hpp"

namespace vornex {
namespace {

using testing::HeadlessHarness;

// Every terminal line of the dev flavour begins so.
const std::string dev_prefix = std::string(names::shell_word) + " dev: ";

// Collects the lines the shell hands to the terminal, from whichever thread.
struct Terminal {
    std::shared_ptr<std::mutex> lock = std::make_shared<std::mutex>();
    std::shared_ptr<std::vector<std::string>> lines = std::make_shared<std::vector<std::string>>();
    DevelopmentMode mode() const {
        return DevelopmentMode{[lock = lock, lines = lines](std::string line) {
            std::lock_guard guard(*lock);
            lines->push_back(std::move(line));
        }};
    }
    std::vector<std::string> taken() const {
        std::lock_guard guard(*lock);
        return std::exchange(*lines, {});
    }
};

AppManifest with_second_window() {
    auto manifest = build_app_manifest(EmbeddedAssets{});
    WindowSpec second = manifest.windows[0];
    second.label = "settings";
    manifest.windows.push_back(second);
    return manifest;
}

TEST(Development, TellsTheTerminalWhoWasRefusedAndWhy) {
    Terminal terminal;
    HeadlessHarness h(with_second_window(), terminal.mode());
    const std::string app_origin = testing::app_page_url().origin();
    struct Case {
        std::string command;
        std::string webview;
        std::string page;
        std::string line;
    } cases[] = {
        {"plugin:app|name", "main", "http://127.0.0.1:7391/index.html",
         dev_prefix +
             "refused plugin:app|name from http://127.0.0.1:7391 (window 'main'): origin not local; the "
             "allow-list holds only for pages of " +
             app_origin},
        {"plugin:window|set_title", "main", testing::app_page_url().href(),
         dev_prefix + "refused plugin:window|set_title from " + app_origin +
             " (window 'main'): key not granted; the allow-list does not hold this key"},
        {"plugin:app|name", "settings", testing::app_page_url().href(),
         dev_prefix + "refused plugin:app|name from " + app_origin +
             " (window 'settings'): window not granted; no grant of this key covers window 'settings' (web view "
             "'settings')"},
    };
    for (const auto& c : cases) {
        auto reply = h.call(c.command, Json::object(), c.webview, *url::parse(c.page));
        ASSERT_TRUE(reply && !reply->has_value()) << c.command;
        // The page hears the same refusal as ever.
        EXPECT_EQ(reply->error(), replies::not_allowed(c.command));
        EXPECT_EQ(terminal.taken(), std::vector<std::string>{c.line}) << c.command;
    }
    // Calls that pass say nothing, and neither do refusals that are not the allow-list's.
    EXPECT_TRUE(h.call("plugin:app|name")->has_value());
    EXPECT_EQ(h.error("plugin:tray|set_tooltip"), "plugin tray not found");
    EXPECT_TRUE(terminal.taken().empty());
}

TEST(Development, PrintsThePageConsoleWithItsOrigin) {
    Terminal terminal;
    HeadlessHarness h(build_app_manifest(EmbeddedAssets{}), terminal.mode());
    const std::string page = "http://localhost:7391/app/index.html?x=1";
    struct Case {
        std::string report;
        std::vector<std::string> lines;
    } cases[] = {
        {R"({"level":"error","text":"boom 42"})", {dev_prefix + "console.error http://localhost:7391: boom 42"}},
        {R"({"level":"log","text":"two\nlines\ttabbed"})",
         {dev_prefix + "console.log http://localhost:7391: two\nlines\ttabbed"}},
        {R"j({"level":"uncaught","text":"ReferenceError: x (app.js:3:7)"})j",
         {dev_prefix + "uncaught error http://localhost:7391: ReferenceError: x (app.js:3:7)"}},
        {R"({"level":"unhandledrejection","text":"no"})",
         {dev_prefix + "unhandled rejection http://localhost:7391: no"}},
        // The page cannot steer the terminal: escapes and other controls are dropped.
        {R"({"level":"warn","text":"\u001b[2Jred\u0007\r"})",
         {dev_prefix + "console.warn http://localhost:7391: [2Jred"}},
        // What is not a report of the console script is not printed.
        {R"({"level":"trace","text":"x"})", {}},
        {R"({"level":"log","text":7})", {}},
        {R"({"level":"log"})", {}},
        {R"(["log","x"])", {}},
        {"not json", {}},
        {Json{{"level", "log"}, {"text", std::string(300 * 1024, 'x')}}.dump(), {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        h.shell().on_page_console("main", page, c.report);
        EXPECT_EQ(terminal.taken(), c.lines) << c.report;
    }
}

TEST(Development, CutsALongConsoleTextBetweenCharacters) {
    Terminal terminal;
    HeadlessHarness h(build_app_manifest(EmbeddedAssets{}), terminal.mode());
    // 8191 ASCII bytes, then two-byte characters: the limit falls inside the first of them.
    std::string text(8191, 'a');
    for (int i = 0; i < 100; ++i) text += "\xc3\xa9";
    h.shell().on_page_console("main", "http://localhost:1/", Json{{"level", "log"}, {"text", text}}.dump());
    auto lines = terminal.taken();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], dev_prefix + "console.log http://localhost:1: " + std::string(8191, 'a') + " [cut]");
}

TEST(Development, SetsUpDeveloperToolsOnlyInTheDevFlavour) {
    auto manifest = build_app_manifest(EmbeddedAssets{});
    manifest.windows[0].devtools = true;
    Terminal terminal;
    HeadlessHarness dev(manifest, terminal.mode());
    HeadlessHarness release;

    const auto& dev_setup = dev.platform().window("main")->setup;
    EXPECT_TRUE(dev_setup.devtools);
    EXPECT_TRUE(dev_setup.developer_keys);
    EXPECT_TRUE(dev_setup.page_console);
    EXPECT_EQ(dev_setup.page_scripts.size(), release.platform().window("main")->setup.page_scripts.size() + 1);
    EXPECT_NE(dev_setup.page_scripts.back().find(page_console_handler()), std::string::npos);

    const auto& release_setup = release.platform().window("main")->setup;
    EXPECT_FALSE(release_setup.devtools);
    EXPECT_FALSE(release_setup.developer_keys);
    EXPECT_FALSE(release_setup.page_console);
    for (const auto& script : release_setup.page_scripts)
        EXPECT_EQ(script.find(page_console_handler()), std::string::npos);
    // Without the dev flavour the page's console goes nowhere.
    release.shell().on_page_console("main", "http://localhost:1/", R"({"level":"error","text":"x"})");
}

}  // namespace
}  // namespace vornex
