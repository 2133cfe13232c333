// Looking up the window or web view a command names: what is open is found under its own label
// only, and what has closed is gone with its window.
#include <gtest/gtest.h>

#include "platform/window_registry.hpp"
#include "support/url/url.hpp"
#include "tests/support/expected_matchers.hpp"

namespace vornex {
namespace {

TEST(WindowRegistry, FindsOnlyWhatIsOpenUnderItsOwnKindOfLabel) {
    WindowRegistry windows;
    const auto start = *url::parse("https://app.example/");
    windows.add_window("main", "main-view", start);
    windows.add_window("second", "second-view", start);
    windows.remove_window("second");

    const struct {
        std::string_view label;
        bool window;   // found by find_window
        bool webview;  // found by find_webview
    } cases[] = {
        {"main", true, false},
        {"main-view", false, true},
        {"second", false, false},  // closed, and its web view with it
        {"second-view", false, false},
        {"Main", false, false},  // labels are compared exactly
        {"", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.window)
            EXPECT_EQ(windows.find_window(c.label), std::string(c.label));
        else
            EXPECT_THAT(windows.find_window(c.label), IsErrorWith(std::string(window_not_found)));
        if (c.webview)
            EXPECT_EQ(windows.find_webview(c.label), std::string(c.label));
        else
            EXPECT_THAT(windows.find_webview(c.label), IsErrorWith(std::string(webview_not_found)));
    }
}

}  // namespace
}  // namespace vornex
