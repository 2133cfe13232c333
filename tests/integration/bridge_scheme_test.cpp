// The scheme transport end to end: request checks, reply forms, CORS, and the invoke key.
#include <gtest/gtest.h>

#include "support/diagnostics.hpp"

#include "bridge/scheme_transport.hpp"
#include "tests/integration/bridge_test_support.hpp"

namespace vornex::testing {
namespace {

// Drives the scheme transport through a headless shell and compares whole replies, status, headers
// and body, with exact text. A test takes a well-formed request from the harness, changes it as
// the case needs, sends it and pumps the loop until a reply or a timeout. Three outcomes are told
// apart: a refusal before the command runs (500 or 405, plain text), a command's reply (200, with
// a header saying ok or error), and a failed connection for a wrong key. Commands are observed
// through the probe, whose answer each test sets before sending.
const std::string key_header(names::invoke_key_header);
const std::string callback_header(names::callback_header);
const std::string error_header(names::error_header);
// Several refusal messages begin with this word, so the expected texts below are built from it and
// from the header names rather than spelled out.
const std::string word(names::shell_word_capitalised);
std::string missing(std::string_view header) {
    return fmt::format("missing {} header", header);
}

// Checked on refusals as well as on replies: without the allowed origin a cross-origin page cannot
// read the answer at all, and without the exposed header its script cannot see whether the command
// succeeded.
void expect_cors(const SchemeResponse& response) {
    EXPECT_EQ(response.headers.get("Access-Control-Allow-Origin"), "*");
    EXPECT_EQ(response.headers.get("Access-Control-Expose-Headers"), names::response_header);
}

// One way to spoil a request that would otherwise be accepted. The message is the entire response
// body, not a fragment of it.
struct CheckCase {
    std::string name;
    std::function<void(SchemeRequest&)> change;
    std::string message;
};

// Each case starts from a valid request, so the change is the only reason for refusal. The last
// two cases break more than one thing to pin down which check comes first.
TEST(SchemeTransport, EachRequestCheckRefusesWithItsMessageInOrder) {
    // The inner lambda captures copies, because it runs long after this call's parameters are
    // gone.
    auto set = [](std::string header, std::string value) {
        return [=](SchemeRequest& r) { r.headers.set(header, value); };
    };
    // Rebuilds the header list without the named one, ignoring ASCII case and keeping the others
    // in their order.
    auto drop = [](std::string header) {
        return [=](SchemeRequest& r) {
            // The new list is complete before it is assigned, so the loop never walks a list that
            // is being replaced.
            r.headers = [&] {
                HttpHeaders kept;
                for (const auto& [n, v] : r.headers.entries())
                    if (!iequals_ascii(n, header)) kept.add(n, v);
                return kept;
            }();
        };
    };
    // Number cases sit at the edges: 4294967296 is 2^32, one more than 32 bits hold, and a lone
    // plus sign has no digits. A document token of 65 characters is too long. Of 200 opening
    // brackets the 129th is refused, so 128 levels are still within the limit.
    const std::vector<CheckCase> cases = {
        {"unparsable content type", set("Content-Type", "json"), "unknown content type"},
        {"empty content type", set("Content-Type", ""), "unknown content type"},
        {"unknown media type", set("Content-Type", "text/csv"), "content type text/csv is not implemented"},
        {"no key", drop(key_header), missing(key_header)},
        {"key not visible ascii", set(key_header, "k\x7f"), word + " invoke key header value must be a string"},
        {"no origin", drop("Origin"), "missing Origin header"},
        {"origin not ascii", set("Origin", "https://\xC3\xA9.com"), "Origin header value must be a string"},
        {"origin null", set("Origin", "null"), "Origin header is not a valid URL"},
        {"origin relative", set("Origin", "/app"), "Origin header is not a valid URL"},
        {"no callback", drop(callback_header), missing(callback_header)},
        {"callback control byte", set(callback_header, "1\x01"), word + " callback header value must be a string"},
        {"callback negative", set(callback_header, "-1"), word + " callback header value must be a numeric string"},
        {"callback empty", set(callback_header, ""), word + " callback header value must be a numeric string"},
        {"callback sign alone", set(callback_header, "+"), word + " callback header value must be a numeric string"},
        {"callback space", set(callback_header, " 12"), word + " callback header value must be a numeric string"},
        {"callback over u32", set(callback_header, "4294967296"),
         word + " callback header value must be a numeric string"},
        {"no error id", drop(error_header), missing(error_header)},
        {"error id not ascii", set(error_header, "\xC3\xA9"), word + " error header value must be a string"},
        {"error id letters", set(error_header, "12a"), word + " error header value must be a numeric string"},
        {"document token empty", set(std::string(names::document_header), ""), invalid_document_token()},
        {"document token quote", set(std::string(names::document_header), "ab'c"), invalid_document_token()},
        {"document token too long", set(std::string(names::document_header), std::string(65, 'a')),
         invalid_document_token()},
        {"bad json",
         [](SchemeRequest& r) {
             // The brace opens an object, so the parser wants a quoted key next and stops at x,
             // which is column 2 in the message.
             r.body = {'{', 'x'};
         },
         "[json.exception.parse_error.101] parse error at line 1, column 2: syntax error while "
         "parsing object key - "
         "invalid literal; last read: '{x'; expected string literal"},
        {"json nested too deep", [](SchemeRequest& r) { r.body.assign(200, '['); },
         "recursion limit exceeded at line 1, column 129"},
        // The first failing check wins: the key is checked before the origin and the ids.
        {"several faults",
         [&](SchemeRequest& r) {
             // Three headers go at once, yet only the missing key is reported: checking stops at
             // the first failure.
             drop(key_header)(r);
             drop("Origin")(r);
             drop(error_header)(r);
         },
         missing(key_header)},
        {"content type before key",
         [&](SchemeRequest& r) {
             // Here the key is missing too, but the content type is reported, which puts that
             // check ahead of the key check.
             drop(key_header)(r);
             set("Content-Type", "a b")(r);
         },
         "unknown content type"},
    };
    BridgeHarness h;
    for (const auto& c : cases) {
        // A fresh request per case keeps one case's damage out of the next, while the harness
        // itself is shared.
        auto request = h.scheme_request("plugin%3Aprobe%7Creply");
        c.change(request);
        auto response = h.send(std::move(request));
        ASSERT_TRUE(response) << c.name;
        EXPECT_EQ(response->status, 500) << c.name;
        EXPECT_EQ(response->headers.get("Content-Type"), "text/plain") << c.name;
        // This header marks the outcome of a command. Its absence tells the page that the request
        // was refused before any command answered.
        EXPECT_FALSE(response->headers.get(names::response_header)) << c.name;
        EXPECT_EQ(body_text(*response), c.message) << c.name;
        expect_cors(*response);
    }
}

// The probe copies out the call it receives, so the comparison is with what a handler gets after
// decoding, not with what was sent.
TEST(SchemeTransport, ReadsCommandIdsAndBodyAsTheHandlerSeesThem) {
    BridgeHarness h;
    std::optional<std::string> command;
    Payload body;
    // The copies keep their values until the next call overwrites them. Neighbouring cases that
    // reach the handler expect different bodies, so a value left over from the previous case would
    // fail the comparison.
    h.probe->answer = [&](Invocation& call) {
        command = call.command;
        body = call.body;
        return ok(nullptr);
    };
    struct Case {
        std::string name;
        std::function<void(SchemeRequest&)> change;
        Payload expected_body;
    };
    const std::vector<Case> cases = {
        {"json",
         [](SchemeRequest& r) {
             // The bytes [1] arrive as a parsed array holding the number 1, not as three bytes.
             r.body = {'[', '1', ']'};
         },
         Json::array({1})},
        {"empty json body is an object", [](SchemeRequest& r) { r.body.clear(); }, Json::object()},
        {"media type case and parameters",
         [](SchemeRequest& r) {
             // The media type is matched without regard to case and its parameters are ignored, so
             // this still counts as JSON and the body becomes the number 7.
             r.headers.set("Content-Type", "Application/JSON; charset=utf-8");
             r.body = {'7'};
         },
         Json(7)},
        {"no content type is raw",
         [](SchemeRequest& r) {
             // The exact comparison is enough here, since the harness adds the header with this
             // same spelling.
             r.headers = [&] {
                 HttpHeaders k;
                 for (auto& [n, v] : r.headers.entries())
                     if (n != "Content-Type") k.add(n, v);
                 return k;
             }();
             // The body is valid JSON on purpose: if it were parsed, the handler would see an
             // empty object instead of these two bytes.
             r.body = {'{', '}'};
         },
         Bytes{'{', '}'}},
        {"non-ascii content type is raw",
         [](SchemeRequest& r) {
             // A value that is not ASCII is treated like an absent header, giving a raw body,
             // whereas a readable but malformed value such as "json" is refused.
             r.headers.set("Content-Type", "application/json\xC3\xA9");
             r.body = {1, 2};
         },
         Bytes{1, 2}},
        {"octet stream",
         [](SchemeRequest& r) {
             r.headers.set("Content-Type", "application/octet-stream");
             // Zero and 255 show that raw bytes pass through without being cut at a NUL or checked
             // as text.
             r.body = {0, 255};
         },
         Bytes{0, 255}},
        {"callback with plus",
         [](SchemeRequest& r) {
             // A leading plus is accepted when digits follow it; the refusal cases above cover the
             // sign alone.
             r.headers.set(callback_header, "+12");
             r.body.clear();
         },
         Json::object()},
        // A backend that leaves the body unread has it read once the key matched.
        {"body read late",
         [](SchemeRequest& r) {
             // The body is emptied first, so the expected array can only have come from the late
             // read.
             r.body.clear();
             r.read_body = [](SchemeRequest& into) { into.body = {'[', '2', ']'}; };
         },
         Json::array({2})},
        {"body read late, over the bound",
         [](SchemeRequest& r) { r.read_body = [](SchemeRequest& into) { into.body_over_limit = true; }; }, Json()},
    };
    for (const auto& c : cases) {
        auto request = h.scheme_request("plugin%3Aprobe%7Creply");
        c.change(request);
        auto response = h.send(std::move(request));
        ASSERT_TRUE(response) << c.name;
        // A null JSON body in the table is a marker, not an expectation: it means the body
        // exceeded the limit, so the handler's copies are not looked at.
        if (c.expected_body == Payload(Json())) {
            EXPECT_EQ(body_text(*response), scheme::body_too_large()) << c.name;
            continue;
        }
        EXPECT_EQ(response->status, 200) << c.name << ": " << body_text(*response);
        EXPECT_EQ(command, probe_command) << c.name;
        EXPECT_EQ(body, c.expected_body) << c.name;
    }
}

// The last part of the URL is percent-decoded into the command name: %3A becomes a colon and %7C a
// bar.
TEST(SchemeTransport, DecodesTheCommandPath) {
    BridgeHarness h;
    struct Case {
        std::string path;
        std::string reply;
    };
    // Bytes that are not UTF-8 become U+FFFD, written here as EF BF BD. %FF gives one, and the
    // cut-off sequence %E2%82 gives one for both bytes. The altered name then matches no grant. An
    // empty path is an empty command, hence the two spaces in its message.
    const std::vector<Case> cases = {
        {"plugin%3Aevent%7Clisten",
         "invalid args `event` for command `listen`: command listen missing required key event"},
        {"plugin%3Aevent%7Clisten%FF", "Command plugin:event|listen\xEF\xBF\xBD not allowed by ACL"},
        {"plugin%3Aevent%7Clis%E2%82ten", "Command plugin:event|lis\xEF\xBF\xBDten not allowed by ACL"},
        {"", "Command  not found"},
    };
    for (const auto& c : cases) {
        auto response = h.send(h.scheme_request(c.path));
        ASSERT_TRUE(response) << c.path;
        // Errors travel as JSON strings, so the expected text is dumped to gain its quotes and
        // escapes.
        EXPECT_EQ(body_text(*response), Json(c.reply).dump()) << c.path;
        EXPECT_EQ(response->headers.get(names::response_header), "error") << c.path;
    }
}

TEST(SchemeTransport, RawBodyFailsAKeyedArgument) {
    BridgeHarness h;
    // The body would parse as JSON; only the content type set next makes it raw, and raw bytes
    // have no keys to look an argument up by.
    auto request = h.scheme_request("plugin%3Aevent%7Cemit", "{}");
    request.headers.set("Content-Type", "application/octet-stream");
    auto response = h.send(std::move(request));
    ASSERT_TRUE(response);
    EXPECT_EQ(body_text(*response), Json("invalid args `event` for command `emit`: command emit "
                                         "expected a value for key event but the IPC "
                                         "call used a bytes payload")
                                        .dump());
}

TEST(SchemeTransport, RepliesCarryStatusTypeAndReplyStatusHeader) {
    BridgeHarness h;
    struct Case {
        std::string name;
        Reply answer;
        std::string type;
        std::string status;
        std::string body;
    };
    // The byte body needs an explicit length because its first byte is NUL. In the last case the
    // handler answers ok, but its string cannot be written as JSON, so the page gets an error
    // carrying the serialiser's message.
    const std::vector<Case> cases = {
        {"json", ok(Json{{"width", 1280}}), "application/json", "ok", R"({"width":1280})"},
        {"bytes", ok_bytes(Bytes{0, 1, 255}), "application/octet-stream", "ok", std::string("\x00\x01\xff", 3)},
        {"error", fail("no luck"), "application/json", "error", R"("no luck")"},
        {"unwritable json", ok(Json("\xFF")), "application/json", "error",
         Json("[json.exception.type_error.316] invalid UTF-8 byte at index 0: 0xFF").dump()},
    };
    for (const auto& c : cases) {
        // The lambda refers to the loop's case, which works because the send below waits for the
        // reply within the same iteration.
        h.probe->answer = [&](Invocation&) { return c.answer; };
        auto response = h.send(h.scheme_request("plugin%3Aprobe%7Creply"));
        ASSERT_TRUE(response) << c.name;
        // A failed command also gives 200; success and failure differ in the reply header checked
        // below.
        EXPECT_EQ(response->status, 200) << c.name;
        EXPECT_EQ(response->headers.get("Content-Type"), c.type) << c.name;
        EXPECT_EQ(response->headers.get(names::response_header), c.status) << c.name;
        EXPECT_EQ(body_text(*response), c.body) << c.name;
        expect_cors(*response);
    }
}

TEST(SchemeTransport, MethodsOtherThanPostAreAnsweredWithoutACall) {
    BridgeHarness h;
    bool called = false;
    // The comma expression records the call and then returns an ordinary success.
    h.probe->answer = [&](Invocation&) { return called = true, ok(nullptr); };

    // Apart from its method this request is complete and carries a valid key, so the method alone
    // decides the outcome.
    auto preflight = h.scheme_request("plugin%3Aprobe%7Creply");
    preflight.method = "OPTIONS";
    auto response = h.send(std::move(preflight));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->headers.get("Access-Control-Allow-Headers"), "*");
    // A preflight answer has only headers, so there is no body for a type to describe.
    EXPECT_FALSE(response->headers.get("Content-Type"));
    EXPECT_TRUE(response->body.empty());
    expect_cors(*response);

    auto get = h.scheme_request("plugin%3Aprobe%7Creply");
    get.method = "GET";
    response = h.send(std::move(get));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 405);
    EXPECT_EQ(response->headers.get("Content-Type"), "text/plain");
    EXPECT_EQ(body_text(*response), scheme::only_post_and_options);
    expect_cors(*response);
    // Checked after both sends, so it covers the preflight and the GET.
    EXPECT_FALSE(called);
}

TEST(SchemeTransport, AGoneWebviewGetsTheReferenceFailure) {
    BridgeHarness h;
    // The request itself is valid; only the label of the webview it is said to come from differs.
    auto response = h.send(h.scheme_request("plugin%3Aprobe%7Creply"), "elsewhere");
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 500);
    EXPECT_EQ(body_text(*response), scheme::webview_gone);
}

// Sends the wrong key over both transports, then makes ordinary calls, and searches the replies,
// evaluated scripts and diagnostics for the real key.
TEST(SchemeTransport, AWrongKeyIsDroppedAndNoKeyIsEverWrittenOutsideThePageScript) {
    BridgeHarness h;
    bool called = false;
    bool body_read = false;
    h.probe->answer = [&](Invocation&) { return called = true, ok(nullptr); };
    const std::string wrong_key = "wrongwrongwrongwrong";

    ::testing::internal::CaptureStderr();
    auto request = h.scheme_request("plugin%3Aprobe%7Creply");
    request.headers.set(names::invoke_key_header, wrong_key);
    // Supplying a late reader makes an attempt to read the body visible.
    request.read_body = [&](SchemeRequest&) { body_read = true; };
    auto response = h.send(std::move(request), "main", std::chrono::milliseconds(200));
    auto post_scripts = h.post([&] {
        // Starts from a valid message and replaces just the key, so nothing else can be why it is
        // dropped.
        auto text = Json::parse(h.post_text(probe_command, Json::object()));
        text[std::string(names::invoke_key_field)] = wrong_key;
        return text.dump();
    }());
    // Calls that do get replies, refused and allowed, on both transports.
    std::vector<std::string> replies;
    for (auto path : {"plugin%3Aevent%7Clisten", "plugin%3Awindow%7Cset_title", "plugin%3Aevent%7Cemit"}) {
        auto answered = h.send(h.scheme_request(path, R"({"event":"x"})"));
        ASSERT_TRUE(answered);
        replies.push_back(body_text(*answered));
    }
    for (const auto& s : h.post(h.post_text("plugin:event|listen", Json::object()))) replies.push_back(s.script);
    // Has to come before the capture is ended on the next line, since text written later would be
    // missing from it.
    EXPECT_TRUE(diagnostics_written(std::chrono::seconds(5)));
    auto diagnostics = ::testing::internal::GetCapturedStderr();

    // The request is still ended, as a failed connection with nothing of the shell in it, so the
    // engine lets go of it; its body is never read.
    ASSERT_TRUE(response);
    EXPECT_TRUE(response->connection_failed);
    EXPECT_TRUE(response->headers.entries().empty());
    EXPECT_TRUE(response->body.empty());
    EXPECT_FALSE(body_read);
    EXPECT_TRUE(post_scripts.empty());
    EXPECT_FALSE(called);
    // The first wrong key is logged; the next ones only as a count, later.
    EXPECT_EQ(std::count(diagnostics.begin(), diagnostics.end(), '\n'), 1) << diagnostics;
    for (const auto& text : replies) EXPECT_EQ(text.find(h.invoke_key()), std::string::npos) << text;
    EXPECT_EQ(diagnostics.find(h.invoke_key()), std::string::npos);
    EXPECT_EQ(diagnostics.find(wrong_key), std::string::npos);

    auto scripts = h.shell().page_scripts("main");
    int carrying = 0;
    // Each script containing the key adds one, as the comparison yields true or false.
    for (const auto& script : scripts) carrying += script.find(h.invoke_key()) != std::string::npos;
    // None would leave the page without the key its calls must carry; more than one would spread
    // it further than needed.
    EXPECT_EQ(carrying, 1);
}

}  // namespace
}  // namespace vornex::testing
