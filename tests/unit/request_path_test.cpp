// The scheme transport's shortcut for the usual request URL must answer exactly what the URL
// parser answers, and step aside for every form it does not cover.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "bridge/wire.hpp"
#include "support/url/url.hpp"

namespace vornex::wire {
namespace {

// The command as the full URL parser yields it: the path without its '/', percent-decoded.
std::optional<std::string> command_by_parser(const std::string& url) {
    auto parsed = url::parse(url);
    if (!parsed) return std::nullopt;
    auto path = parsed->pathname();
    return percent_decode_lossy(std::string_view(path).substr(path.empty() ? 0 : 1));
}

struct PathCase {
    std::string url;
    bool shortcut;                       // whether the plain form applies
    std::optional<std::string> command;  // what a request to this URL names
};

TEST(RequestPath, ShortcutAgreesWithTheParserAndStepsAsideForUnusualForms) {
    const std::vector<PathCase> cases = {
        // The forms the page script sends.
        {"http://ipc.localhost/plugin%3Aevent%7Clisten", true, "plugin:event|listen"},
        {"https://ipc.localhost/plugin%3Awindow%7Cinner_size", true, "plugin:window|inner_size"},
        {"ipc://localhost/plugin%3Aapp%7Cversion", true, "plugin:app|version"},
        {"http://ipc.localhost/", true, ""},
        {"http://ipc.localhost/a-b_c.d!e~f*g'h(i)", true, "a-b_c.d!e~f*g'h(i)"},
        {"http://ipc.localhost/...", true, "..."},
        {"http://ipc.localhost/.%2e.", true, "..."},
        {"http://ipc.localhost/%FF", true, "\xEF\xBF\xBD"},
        {"http://ipc.localhost/%zz%4", true, "%zz%4"},
        // Dot segments resolve away in the parser.
        {"http://ipc.localhost/.", false, ""},
        {"http://ipc.localhost/..", false, ""},
        {"http://ipc.localhost/%2e", false, ""},
        {"ipc://localhost/%2E%2e", false, ""},
        {"http://ipc.localhost/.%2E", false, ""},
        // Characters the parser encodes, drops or splits on.
        {"http://ipc.localhost/plugin:event|listen", false, "plugin:event|listen"},
        {"http://ipc.localhost/a b", false, "a b"},
        {"http://ipc.localhost/a\tb", false, "ab"},
        {"http://ipc.localhost/a/b", false, "a/b"},
        {"http://ipc.localhost/a\\b", false, "a/b"},
        {"ipc://localhost/a\\b", false, "a\\b"},
        {"http://ipc.localhost/a?x", false, "a"},
        {"http://ipc.localhost/a#x", false, "a"},
        {"http://ipc.localhost/a/../b", false, "b"},
        {"http://ipc.localhost/\xC3\xA9", false, "\xC3\xA9"},
        {"http://ipc.localhost/a ", false, "a"},
        // Other spellings of the origin.
        {"HTTP://ipc.localhost/x", false, "x"},
        {"http://IPC.localhost/x", false, "x"},
        {"http://ipc.localhost:80/x", false, "x"},
        {" http://ipc.localhost/x", false, "x"},
        {"http://ipc.localhost", false, ""},
        {"http://other.localhost/x", false, "x"},
        {"ipc:/localhost/x", false, "localhost/x"},
        // Not a URL at all.
        {"http://ipc.local host/x", false, std::nullopt},
        {"plugin%3Aevent%7Clisten", false, std::nullopt},
    };
    for (const auto& c : cases) {
        auto shortcut = plain_request_path(c.url);
        EXPECT_EQ(shortcut.has_value(), c.shortcut) << c.url;
        if (shortcut) {
            auto parsed = url::parse(c.url);
            ASSERT_TRUE(parsed) << c.url;
            EXPECT_EQ("/" + std::string(*shortcut), parsed->pathname()) << c.url;
        }
        EXPECT_EQ(command_of_request_url(c.url), c.command) << c.url;
        EXPECT_EQ(command_of_request_url(c.url), command_by_parser(c.url)) << c.url;
    }
}

}  // namespace
}  // namespace vornex::wire
