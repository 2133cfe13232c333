// The `webview` namespace through the whole bridge.
#include <gtest/gtest.h>

#include "tests/integration/harness.hpp"

namespace vornex {
namespace {

using testing::HeadlessHarness;

// Answers are compared as dumped text, so the order of the members and the spelling of the numbers
// count as well as the values.
TEST(WebviewCommands, PositionSizeAndList) {
    HeadlessHarness h;
    SimulatedWindow& main = *h.platform().window("main");
    main.webview_position = {8, -30};
    main.webview_size = PixelSize{1264, 761};

    // A missing label and a null one both fall back to the calling window. The listing takes no
    // notice of its label, so even one that names no window gets the full list.
    const struct {
        std::string word;
        Json body;
        std::string answer;
    } cases[] = {
        {"webview_position", Json::object(), R"({"x":8,"y":-30})"},
        {"webview_size", Json::object(), R"({"width":1264,"height":761})"},
        {"webview_size", {{"label", "main"}}, R"({"width":1264,"height":761})"},
        {"webview_size", {{"label", ""}}, R"({"width":1264,"height":761})"},
        {"webview_position", {{"label", nullptr}}, R"({"x":8,"y":-30})"},
        {"get_all_webviews", {{"label", "nowhere"}}, R"([{"window_label":"main","label":"main"}])"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word + " " + c.body.dump());
        EXPECT_EQ(h.ok_json("plugin:webview|" + c.word, c.body).dump(), c.answer);
    }
}

TEST(WebviewCommands, RefusalsAndFailures) {
    HeadlessHarness h;
    // Labels are matched with their case, so MAIN does not find main. A label of the wrong type is
    // refused with a message naming the argument and the command, which differs from the answer
    // for an unknown label.
    const struct {
        std::string word;
        Json body;
        std::string error;
    } cases[] = {
        {"webview_size", {{"label", "MAIN"}}, "webview not found"},
        {"webview_position", {{"label", "other"}}, "webview not found"},
        {"webview_size",
         {{"label", 5}},
         "invalid args `label` for command `webview_size`: invalid type: integer `5`, expected a "
         "string"},
        {"internal_toggle_devtools", Json::object(), "Command internal_toggle_devtools not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word + " " + c.body.dump());
        EXPECT_EQ(h.error("plugin:webview|" + c.word, c.body), c.error);
    }

    // Set after the ordinary cases because the failure stays in force for the queries that follow.
    // The platform's own text must come through unchanged behind the runtime error prefix.
    h.platform().fail_queries("the webview has gone away");
    EXPECT_EQ(h.error("plugin:webview|webview_position"), "runtime error: the webview has gone away");
    EXPECT_EQ(h.error("plugin:webview|webview_size"), "runtime error: the webview has gone away");
}

}  // namespace
}  // namespace vornex
