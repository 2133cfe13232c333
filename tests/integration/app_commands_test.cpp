// The `app` namespace through the whole bridge.
#include <gtest/gtest.h>

#include "tests/integration/harness.hpp"
#include "vornex/names.hpp"

namespace vornex {
namespace {

using testing::HeadlessHarness;

TEST(AppCommands, IdentityOfThisBuildWhateverTheArguments) {
    HeadlessHarness h;
    const std::pair<std::string, Json> answers[] = {
        {"version", "1.0.0"},
        {"name", "Vornex"},
        {"identifier", "com.vornex.desktop"},
        {"bundle_type", "nsis"},
        {std::string(names::shell_version_word), std::string(build::shell_version)},
    };
    // An empty object, an unexpected field, an array and raw bytes must all give the same answer,
    // so these commands may not depend on the shape of their body.
    const Payload bodies[] = {Json::object(), Json{{"label", 5}}, Json::array({1, 2}), Bytes{0xff, 0x00}};
    for (const auto& [word, answer] : answers) {
        for (const auto& body : bodies) {
            SCOPED_TRACE(word);
            auto reply = h.call("plugin:app|" + word, body);
            // Tells a missing reply from an error reply, and stops before the reply is
            // dereferenced below.
            ASSERT_TRUE(reply && reply->has_value()) << (reply ? reply->error() : "no reply");
            EXPECT_EQ(std::get<Json>(**reply), answer);
        }
    }
}

TEST(AppCommands, GrantedWordsWithoutHandlerAreNotFound) {
    // Both words pass the allow list: a refusal would read `not allowed by ACL` and carry the full
    // `plugin:app|` name, whereas a missing handler is reported by the bare word.
    HeadlessHarness h;
    EXPECT_EQ(h.error("plugin:app|register_listener"), "Command register_listener not found");
    EXPECT_EQ(h.error("plugin:app|remove_listener"), "Command remove_listener not found");
}

}  // namespace
}  // namespace vornex
