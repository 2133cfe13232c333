// The decision and dispatch step through the whole shell: what the page sees for refused and
// unknown calls, whatever handlers exist.
#include <gtest/gtest.h>

#include "access/replies.hpp"
#include "tests/integration/harness.hpp"
#include "tests/support/expected_matchers.hpp"
#include "vornex/names.hpp"

namespace vornex {
namespace {

using testing::HeadlessHarness;

// The rows cover several wordings. An access refusal repeats the whole command string, while a
// not-found answer for a `plugin:` command names only the plugin or the part after the bar.
// Matching is case-sensitive: `Inner_size` is refused, and `PLUGIN:` is not taken as the plugin
// prefix, so that string is looked up whole. The empty command leaves two spaces in its reply.
TEST(Authorisation, RefusesWhatTheAllowListDoesNotGrant) {
    HeadlessHarness h;
    struct Case {
        std::string command;
        std::string reply;
    } cases[] = {
        {"plugin:window|set_title", "Command plugin:window|set_title not allowed by ACL"},
        {"plugin:log|log", "Command plugin:log|log not allowed by ACL"},
        {"plugin:nope|x", "Command plugin:nope|x not allowed by ACL"},
        {"plugin:window", "Command plugin:window not allowed by ACL"},
        {"plugin:window|inner_size|more", "Command plugin:window|inner_size|more not allowed by ACL"},
        {"plugin:window|Inner_size", "Command plugin:window|Inner_size not allowed by ACL"},
        {"PLUGIN:window|inner_size", "Command PLUGIN:window|inner_size not found"},
        {"get_user", "Command get_user not found"},
        {"", "Command  not found"},
        {"plugin:tray|set_tooltip", "plugin tray not found"},
        {"plugin:webview|internal_toggle_devtools", "Command internal_toggle_devtools not found"},
        {"plugin:app|register_listener", "Command register_listener not found"},
    };
    for (const auto& c : cases) EXPECT_EQ(h.error(c.command), c.reply) << c.command;
}

TEST(Authorisation, RefusesEveryOtherOrigin) {
    HeadlessHarness h;
    // Each address misses the application's origin in one way: another host, `http` for `https`, a
    // port other than the default 443, a subdomain, and the application's host placed before `@`,
    // where it is only user information and the real host is `evil.com`.
    for (const char* page : {"https://evil.com/", "http://app.vornex.com/", "https://app.vornex.com:444/",
                             "https://sub.app.vornex.com/", "https://app.vornex.com@evil.com/"}) {
        auto reply = h.call("plugin:app|name", Json::object(), "main", *url::parse(page));
        // Requires an answer that is an error. Silence would fail here too, unlike in the
        // wrong-key test below.
        ASSERT_TRUE(reply && !reply->has_value()) << page;
        EXPECT_THAT(*reply, IsErrorWith(replies::not_allowed("plugin:app|name"))) << page;
    }
}

TEST(Authorisation, NeverRefusesTheChannelDataFetch) {
    HeadlessHarness h;
    auto reply =
        h.call(std::string(names::channel_fetch_command), Json(nullptr), "main", *url::parse("https://evil.com/"));
    ASSERT_TRUE(reply && !reply->has_value());
    // The fetch still fails, but for its own reason. Only the access refusal is ruled out, so the
    // wording of that other error is left free.
    EXPECT_NE(reply->error(), replies::not_allowed(names::channel_fetch_command));
}

TEST(Authorisation, GrantsOnlyTheWindowLabelledMain) {
    auto manifest = build_app_manifest(EmbeddedAssets{});
    // A copy, not a reference, because the `push_back` below may move the vector's storage.
    // Everything but the label stays equal to the first window, which leaves the label as the only
    // ground for refusal.
    WindowSpec second = manifest.windows[0];
    // Begins with `main`, so a check that compared only the start of the label would let it
    // through.
    second.label = "main2";
    manifest.windows.push_back(second);
    HeadlessHarness h(std::move(manifest));
    auto reply = h.call("plugin:app|name", Json::object(), "main2");
    ASSERT_TRUE(reply && !reply->has_value());
    EXPECT_THAT(*reply, IsErrorWith(replies::not_allowed("plugin:app|name")));
}

TEST(Authorisation, DropsACallWithAWrongInvokeKey) {
    HeadlessHarness h;
    ::testing::internal::CaptureStderr();
    // `set_title` with the right key is answered with an access refusal, as the first test shows,
    // so getting no reply here means the key is checked earlier. Silence can be seen only by
    // waiting, and 200 ms bounds that wait.
    auto reply = h.call("plugin:window|set_title", Json::object(), "main", testing::app_page_url(), "wrong-key",
                        std::chrono::milliseconds(200));
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(reply.has_value());
    EXPECT_NE(err.find("wrong invoke key"), std::string::npos);
    // The log line may report the mismatch but must contain neither the real key nor the one the
    // caller sent.
    EXPECT_EQ(err.find(h.invoke_key()), std::string::npos);
    EXPECT_EQ(err.find("wrong-key"), std::string::npos);
}

}  // namespace
}  // namespace vornex
