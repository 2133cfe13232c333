/*
 * Tables for two decisions: which key chords reload or inspect, and which frontend address a
 * variable's value leads to. Each row goes through a free function and is compared with its
 * expected result. The variable's value is handed in as a pointer, so the tests don't touch the
 * environment.
 */
#include <gtest/gtest.h>

#include "platform/developer_keys.hpp"
#include "src/lib/dev_flavour.hpp"
#include "vornex/build_config.hpp"

namespace vornex {
namespace {

TEST(DeveloperKeys, ReloadAndInspectOnTheirChordsOnly) {
    using enum DeveloperKeyAction;
    // F5 reloads with either of the first two flags set but not with the third, while F12 takes no
    // flag at all. F1 is here because it is a prefix of F12, so a partial comparison of names
    // would show.
    struct Case {
        KeyChord chord;
        DeveloperKeyAction action;
    } cases[] = {
        {{"F5"}, Reload},
        {{"F5", true}, Reload},
        {{"F5", false, true}, Reload},
        {{"r", true}, Reload},
        {{"r", true, true}, Reload},
        {{"F12"}, Inspect},
        {{"i", true, true}, Inspect},
        // Typing stays the page's, and so do the chords near the bound ones.
        {{"r"}, None},
        {{"r", false, true}, None},
        {{"i", true}, None},
        {{"i"}, None},
        {{"F5", false, false, true}, None},
        {{"r", true, false, true}, None},
        {{"F12", true}, None},
        {{"F1"}, None},
        {{"F15"}, None},
        {{""}, None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(developer_key_action(c.chord), c.action)
            << c.chord.key << " control=" << c.chord.control << " shift=" << c.chord.shift << " alt=" << c.chord.alt;
}

TEST(DevFlavour, TakesItsFrontendFromTheVariable) {
    struct Case {
        const char* value;
        // The first two rows need a non-empty build::frontend_location, or they would be taken for
        // refused ones.
        std::string frontend;  // empty: refused
    } cases[] = {
        {nullptr, std::string(build::frontend_location)},
        {"", std::string(build::frontend_location)},
        {"http://localhost:5173", "http://localhost:5173/"},
        {"http://127.0.0.1:7391/app/", "http://127.0.0.1:7391/app/"},
        {"https://staging.example/", "https://staging.example/"},
        {"localhost:5173", ""},
        {"file:///home/me/site/index.html", ""},
        {"ftp://localhost/", ""},
        {"http://", ""},
        {"not a url", ""},
    };
    for (const auto& c : cases) {
        auto frontend = dev_frontend_location(c.value);
        const std::string shown = c.value ? c.value : "(unset)";
        if (c.frontend.empty()) {
            ASSERT_FALSE(frontend) << shown;
            EXPECT_NE(frontend.error().find(dev_url_variable), std::string::npos) << frontend.error();
            // find() must not get a null pointer, so a refused row needs a real value; null
            // belongs to the accepted rows.
            EXPECT_NE(frontend.error().find(c.value), std::string::npos) << frontend.error();
        } else {
            ASSERT_TRUE(frontend) << shown << ": " << frontend.error();
            EXPECT_EQ(*frontend, c.frontend) << shown;
        }
    }
}

}  // namespace
}  // namespace vornex
