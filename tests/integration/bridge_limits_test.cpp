// What one page may make the shell hold or do: a caller without the key is dropped before its body
// is read, and every limit is answered with its own error instead of growing or stalling the shell.
#include <gtest/gtest.h>

#include "bridge/channel.hpp"
#include "bridge/channel_data.hpp"
#include "bridge/scheme_transport.hpp"
#include "events/listen_target.hpp"
#include "support/limits.hpp"
#include "tests/integration/bridge_test_support.hpp"
#include "tests/support/expected_matchers.hpp"

namespace vornex::testing {
namespace {

const std::string probe_path = "plugin%3Aprobe%7Creply";

TEST(BridgeLimits, AWrongKeyIsDroppedBeforeTheBodyIsRead) {
    BridgeHarness h;
    bool ran = false;
    h.probe->answer = [&](Invocation&) {
        ran = true;
        return ok(nullptr);
    };
    // A body that would fail to parse, or that is too large, earns a caller without the key no
    // answer at all, only the failed connection: the body is never looked at.
    auto unreadable = h.scheme_request(probe_path, "{not json");
    unreadable.headers.set(std::string(names::invoke_key_header), "wrong");
    auto oversized = h.scheme_request(probe_path, "");
    oversized.headers.set(std::string(names::invoke_key_header), "wrong");
    oversized.body_over_limit = true;
    for (auto* request : {&unreadable, &oversized}) {
        auto response = h.send(std::move(*request), "main", std::chrono::milliseconds(50));
        ASSERT_TRUE(response);
        EXPECT_TRUE(response->connection_failed);
        EXPECT_TRUE(response->body.empty());
    }
    EXPECT_FALSE(ran);

    // The page itself gets the reasons, in the order of the checks.
    auto too_large = h.scheme_request(probe_path, "");
    too_large.body_over_limit = true;
    auto response = h.send(std::move(too_large));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 500);
    EXPECT_EQ(body_text(*response), scheme::body_too_large());
    // A transport that hands over the whole body (the headless driver does) meets the same bound:
    // one byte past it is refused by the bound's message, not read as JSON.
    auto whole = h.scheme_request(probe_path, std::string(limits::request_body_bytes + 1, ' '));
    auto refused = h.send(std::move(whole));
    ASSERT_TRUE(refused);
    EXPECT_EQ(body_text(*refused), scheme::body_too_large());
    EXPECT_FALSE(ran);
}

TEST(BridgeLimits, JsonBodiesHaveAValueLimitAsWellAsADepthLimit) {
    BridgeHarness h;
    std::string many = "[0";
    many.reserve(2 * limits::json_elements + 8);
    for (std::size_t i = 1; i <= limits::json_elements; ++i) many += ",0";
    many += "]";
    auto response = h.send(h.scheme_request(probe_path, many));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 500);
    EXPECT_TRUE(body_text(*response).starts_with(fmt::format("more than {} values at line 1", limits::json_elements)))
        << body_text(*response);

    many.resize(many.size() - 5);  // two elements fewer: the array and its elements make the limit
    many += "]";
    response = h.send(h.scheme_request(probe_path, many));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 200);
}

TEST(BridgeLimits, PreflightsAreAnsweredForTheApplicationsPagesOnly) {
    BridgeHarness h;
    struct Case {
        std::optional<std::string> origin;
        int status;
    };
    const std::vector<Case> cases = {
        {"https://app.vornex.com", 200},
        {"https://evil.example", 403},
        {"http://vornex.localhost:8080", 403},
        {"null", 403},
        {std::nullopt, 403},
    };
    for (const auto& c : cases) {
        SchemeRequest request;
        request.method = "OPTIONS";
        request.url = "http://ipc.localhost/" + probe_path;
        if (c.origin) request.headers.add("Origin", *c.origin);
        auto response = h.send(std::move(request));
        ASSERT_TRUE(response);
        EXPECT_EQ(response->status, c.status) << c.origin.value_or("(none)");
        EXPECT_EQ(response->headers.get("Access-Control-Allow-Origin").has_value(), c.status == 200);
    }
}

TEST(BridgeLimits, APageHasABoundedNumberOfListeners) {
    BridgeHarness h;
    const Json listen{{"event", "e"}, {"target", ListenTarget{ListenTarget::Kind::Any, ""}.to_json()}, {"handler", 1}};
    for (std::size_t i = 0; i < limits::listeners_per_webview; ++i) {
        auto reply = h.call("plugin:event|listen", listen);
        ASSERT_TRUE(reply && reply->has_value()) << i;
    }
    h.platform().take_evaluated();
    auto refused = h.call("plugin:event|listen", listen);
    ASSERT_TRUE(refused && !refused->has_value());
    EXPECT_TRUE(refused->error().starts_with("too many event listeners")) << refused->error();
    EXPECT_TRUE(h.platform().take_evaluated().empty()) << "a refused listener is not recorded in the page either";

    // A new document starts with none.
    h.platform().delegate().on_document_started("main", "https://app.vornex.com/");
    EXPECT_TRUE(h.call("plugin:event|listen", listen)->has_value());
}

// A page that never fetches its large replies cannot make the shell keep them without end: once its
// web view has as many waiting as it may, the next one is refused, and the page hears why.
TEST(BridgeLimits, ParkedDataIsBoundedPerWebview) {
    BridgeHarness h;
    auto& queue = h.shell().channel_data();
    const auto page = current_page(h.shell().windows(), "main");
    for (std::size_t i = 0; i < limits::parked_messages_per_webview; ++i) ASSERT_TRUE(queue.store(page, Bytes{1}, 1));
    auto refused = queue.store(page, Bytes{1}, 1);
    EXPECT_THAT(refused, IsErrorWith(channel_data_full(limits::parked_messages_per_webview,
                                                       limits::parked_messages_per_webview)));
    EXPECT_TRUE(queue.store({"other", 1, {}}, Bytes{1}, 1)) << "another web view has its own allowance";
    EXPECT_FALSE(queue.store({"other", 1, {}}, Bytes{1}, limits::parked_bytes_per_webview));

    // A large reply on the post-message transport then fails the call with that reason.
    h.probe->answer = [](Invocation&) { return ok_bytes(Bytes(channel_bytes_threshold, 7)); };
    auto scripts = h.post(h.post_text(probe_command, Json::object(), nullptr, 11, 12));
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_TRUE(scripts[0].script.starts_with(fmt::format("window['{}'].runCallback(12, ", names::internals_object)))
        << scripts[0].script;
    EXPECT_NE(scripts[0].script.find("too much channel data"), std::string::npos);
}

}  // namespace
}  // namespace vornex::testing
