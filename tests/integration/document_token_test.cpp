// Answers go only to the document that asked: every script the shell evaluates for a call carries
// the caller's document token and is guarded by it, on both transports, for replies, channel
// messages, listener records and event deliveries alike.
#include <gtest/gtest.h>

#include "bridge/channel_data.hpp"
#include "bridge/json_text.hpp"
#include "bridge/page_calls.hpp"
#include "bridge/post_message.hpp"
#include "bridge/scheme_transport.hpp"
#include "bridge/wire.hpp"
#include "tests/integration/bridge_test_support.hpp"

namespace vornex::testing {
namespace {

const std::string own_token = "0123456789abcdef0123456789abcdef";
const std::string other_token = "fedcba9876543210fedcba9876543210";

// The guard as the page meets it: the check of the internals object, called with the token.
std::string guard_of(std::string_view token) {
    return fmt::format("if (window['{}'].{}('{}')) {{ ", names::internals_object, names::document_check, token);
}

std::string post_with_token(const BridgeHarness& h, std::string_view command, const Json& payload,
                            std::string_view token) {
    auto message = Json::parse(h.post_text(command, payload));
    message[std::string(names::document_field)] = token;
    return message.dump();
}

SchemeRequest scheme_with_token(const BridgeHarness& h, std::string path, std::string body, std::string_view token) {
    auto request = h.scheme_request(std::move(path), std::move(body));
    request.headers.set(std::string(names::document_header), std::string(token));
    return request;
}

TEST(DocumentToken, EveryScriptOfACallIsGuardedByItsCallersToken) {
    BridgeHarness h;

    // A reply on the post-message transport, and a large one through a reply channel, whose fetch
    // script is guarded too.
    h.probe->answer = [](Invocation&) { return ok(Json{{"secret", "SECRET/0"}}); };
    auto replied = h.post(post_with_token(h, probe_command, Json::object(), own_token));
    h.probe->answer = [](Invocation&) { return ok(Json{{"pad", std::string(channel_json_threshold, 'x')}}); };
    auto parked = h.post(post_with_token(h, probe_command, Json::object(), own_token));
    // A listener record and an event delivery.
    auto listen = h.send(scheme_with_token(h, "plugin%3Aevent%7Clisten",
                                           R"({"event":"secret","target":{"kind":"Any"},"handler":7})", own_token));
    ASSERT_TRUE(listen);
    auto listened = h.platform().take_evaluated();
    ASSERT_TRUE(h.send(h.scheme_request("plugin%3Aevent%7Cemit", R"({"event":"secret","payload":"SECRET/1"})")));
    auto delivered = h.platform().take_evaluated();

    for (const auto& [what, scripts] : std::vector<std::pair<std::string, std::vector<EvaluatedScript>>>{
             {"reply", replied}, {"parked reply", parked}, {"listen", listened}, {"delivery", delivered}}) {
        ASSERT_EQ(scripts.size(), 1u) << what;
        EXPECT_TRUE(scripts[0].script.starts_with(guard_of(own_token))) << what << ": " << scripts[0].script;
    }
    EXPECT_NE(replied[0].script.find("SECRET/0"), std::string::npos);
    EXPECT_NE(delivered[0].script.find("SECRET/1"), std::string::npos);
}

TEST(DocumentToken, ListenersOfTwoDocumentsGetADeliveryEachUnderTheirOwnToken) {
    BridgeHarness h;
    for (const auto& token : {own_token, other_token}) {
        ASSERT_TRUE(h.send(scheme_with_token(h, "plugin%3Aevent%7Clisten",
                                             R"({"event":"e","target":{"kind":"Any"},"handler":7})", token)));
    }
    (void)h.platform().take_evaluated();
    ASSERT_TRUE(h.send(h.scheme_request("plugin%3Aevent%7Cemit", R"({"event":"e"})")));
    auto delivered = h.platform().take_evaluated();
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_TRUE(delivered[0].script.starts_with(guard_of(own_token)));
    EXPECT_TRUE(delivered[1].script.starts_with(guard_of(other_token)));
}

// A caller that sends no token (anything but the page script) is answered as before.
TEST(DocumentToken, ACallWithoutATokenIsAnsweredUnguarded) {
    BridgeHarness h;
    auto scripts = h.post(h.post_text(probe_command, Json::object()));
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_EQ(scripts[0].script, run_callback_script(1, "null"));
}

TEST(DocumentToken, AMalformedTokenIsRefusedOnEitherTransport) {
    BridgeHarness h;
    bool ran = false;
    h.probe->answer = [&](Invocation&) { return ran = true, ok(nullptr); };
    for (const Json& token : {Json(""), Json("a'b"), Json(std::string(wire::max_document_token + 1, 'a')), Json(7)}) {
        auto message = Json::parse(h.post_text(probe_command, Json::object()));
        message[std::string(names::document_field)] = token;
        auto scripts = h.post(message.dump());
        ASSERT_EQ(scripts.size(), 1u) << token;
        EXPECT_EQ(scripts[0].script, console_error_script(post_message_error(invalid_document_token()))) << token;
    }
    auto refused = h.send(scheme_with_token(h, "plugin%3Aprobe%7Creply", "{}", "a b"));
    ASSERT_TRUE(refused);
    EXPECT_EQ(body_text(*refused), invalid_document_token());
    EXPECT_FALSE(ran);
    EXPECT_TRUE(wire::is_document_token(std::string(wire::max_document_token, 'Z')));
    EXPECT_TRUE(wire::is_document_token("A-z_09"));
}

// Until the shell hears of a new document, only the token tells two documents apart: parked data
// goes to the document whose token it was parked for.
TEST(DocumentToken, ParkedDataIsHandedOnlyToItsOwnersToken) {
    BridgeHarness h;
    auto& queue = h.shell().channel_data();
    auto id = queue.store(current_page(h.shell().windows(), "main", own_token), Bytes{1, 2}, 2);
    ASSERT_TRUE(id);
    auto fetch = [&](std::string_view token) {
        auto request = scheme_with_token(h, fmt::format("plugin%3A{}%7Cfetch", names::channel_namespace), "{}", token);
        request.headers.set(std::string(names::channel_id_header), std::to_string(*id));
        auto response = h.send(std::move(request));
        return response ? body_text(*response) : std::string("no reply");
    };
    EXPECT_EQ(fetch(other_token), write_json_lossy(Json(std::string(channel_data_not_found))));
    EXPECT_EQ(fetch(own_token), std::string("\x01\x02"));
}

}  // namespace
}  // namespace vornex::testing
