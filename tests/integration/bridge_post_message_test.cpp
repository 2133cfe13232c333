// The post-message transport: reading messages, and replies as scripts that run page callbacks.
#include <gtest/gtest.h>

#include <regex>

#include "bridge/post_message.hpp"
#include "tests/integration/bridge_test_support.hpp"

namespace vornex::testing {
namespace {

// Builds the script expected for a direct reply. `value` is pasted in as JavaScript source, so
// strings must arrive already quoted: id 2 with `"nope"` ends in `runCallback(2, "nope")`.
std::string run_callback(std::uint32_t id, std::string_view value) {
    return fmt::format("window['{}'].runCallback({}, {})", names::internals_object, id, value);
}

// A JSON object whose text is exactly `size` bytes.
Json object_of_size(std::size_t size) {
    // This object dumps to 8 bytes, `{"a":""}`, and each added `x` needs no escaping and so adds
    // exactly one. Size 8191 therefore gets 8183 of them. `size` must be at least 8, since the
    // unsigned subtraction would wrap below that.
    Json value{{"a", ""}};
    value["a"] = std::string(size - value.dump().size(), 'x');
    return value;
}

TEST(PostMessage, UnreadableMessagesAreAnsweredOnlyByAConsoleError) {
    BridgeHarness h;
    bool called = false;
    // The comma operator sets the flag first and then returns the second operand as the reply.
    h.probe->answer = [&](Invocation&) { return called = true, ok(nullptr); };
    const std::string key(names::invoke_key_field);
    // Starts from a message that would be accepted and applies one change, so the expected reason
    // can come only from that change. The `{` and `[]` rows bypass it because they are not altered
    // call messages.
    auto message = [&](std::function<void(Json&)> change) {
        auto text = Json::parse(h.post_text(probe_command, Json::object()));
        change(text);
        return text.dump();
    };
    struct Case {
        std::string text;
        std::string reason;
    };
    // Even rows whose callback ids are intact, such as the one without `cmd`, expect the console
    // error and not a call of the error callback. The header rows show that names and values are
    // checked separately: a space spoils a name, a line break spoils a value.
    const std::vector<Case> cases = {
        {"{",
         "[json.exception.parse_error.101] parse error at line 1, column 2: syntax error while "
         "parsing object key - "
         "unexpected end of input; expected string literal"},
        {"[]", "invalid type: sequence, expected a call message object"},
        {message([](Json& m) { m.erase("cmd"); }), "missing field `cmd`"},
        {message([](Json& m) { m["cmd"] = 5; }), "invalid type: integer `5`, expected a string"},
        {message([](Json& m) { m["callback"] = -1; }), "invalid value: integer `-1`, expected u32"},
        {message([](Json& m) { m["error"] = "2"; }), "invalid type: string \"2\", expected u32"},
        {message([](Json& m) { m.erase("payload"); }), "missing field `payload`"},
        {message([&](Json& m) { m.erase(key); }), "missing field `" + key + "`"},
        {message([](Json& m) { m["options"] = 3; }), "invalid type: integer `3`, expected an options object"},
        {message([](Json& m) {
             m["options"] = {{"headers", {{"bad name", "v"}}}};
         }),
         "invalid header `bad name`: not a valid header name"},
        {message([](Json& m) {
             m["options"] = {{"headers", {{"X-Ok", "line\nbreak"}}}};
         }),
         "invalid header `X-Ok`: not a valid header value"},
        {message([](Json& m) {
             m["options"] = {{"headers", {{"X-Ok", 1}}}};
         }),
         "invalid type: integer `1`, expected a string"},
        {message([](Json& m) {
             m["options"] = {{"customProtocolIpcBlocked", "yes"}};
         }),
         "invalid type: string \"yes\", expected a boolean"},
    };
    for (const auto& c : cases) {
        auto scripts = h.post(c.text);
        ASSERT_EQ(scripts.size(), 1u) << c.text;
        // Dumping the reason as a JSON string quotes and escapes it for the script. Some reasons
        // contain double quotes themselves, as in `string "2"`, and would otherwise end the
        // literal early.
        EXPECT_EQ(scripts[0].script, "console.error(" + Json(post_message_error(c.reason)).dump() + ")") << c.text;
    }
    EXPECT_FALSE(called);
}

TEST(PostMessage, ReadsTheCallAsTheHandlerSeesIt) {
    BridgeHarness h;
    std::optional<HttpHeaders> headers;
    Payload body;
    // The handler copies what it needs, because the checks run after the call has finished.
    h.probe->answer = [&](Invocation& call) {
        headers = call.headers;
        body = call.body;
        return ok(nullptr);
    };
    auto scripts = h.post(h.post_text(probe_command, Json{{"n", 1}}, Json{{"headers", {{"X-Thing", "a b"}}}}));
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_EQ(scripts[0].script, run_callback(1, "null"));
    // Sent as `X-Thing` and read as `x-thing`: header lookup ignores case.
    EXPECT_EQ(headers->get("x-thing"), "a b");
    EXPECT_EQ(body, Payload(Json{{"n", 1}}));
}

// The sender's URL is read afresh whenever it changes, also between calls of one thread.
TEST(PostMessage, EachCallIsJudgedByTheUrlOfTheDocumentThatPostedIt) {
    BridgeHarness h;
    std::vector<std::string> seen;
    h.probe->answer = [&](Invocation& call) {
        seen.push_back(call.page_url.href());
        return ok(nullptr);
    };
    // Callback 2 is the error callback in messages built with default ids, and 1 the success
    // callback. Only the start is fixed, as the refusal's wording is not the subject here.
    const std::string refused = "window['" + std::string(names::internals_object) + "'].runCallback(2, ";
    struct Case {
        std::string document_url;
        std::string seen;  // the page URL the command saw; empty when the call was refused
    };
    // The order matters. Accepted and refused documents alternate, so a verdict or URL kept from
    // the previous call would show up in the next row. The first row is repeated to cover an
    // unchanged URL, and the last returns to it after text that cannot be parsed.
    const std::vector<Case> cases = {
        {"https://app.vornex.com/", "https://app.vornex.com/"},
        {"https://app.vornex.com/", "https://app.vornex.com/"},
        {"https://elsewhere.example/", ""},
        {"https://app.vornex.com/next", "https://app.vornex.com/next"},
        {"not a URL", ""},
        {"https://app.vornex.com/", "https://app.vornex.com/"},
    };
    // One text serves all rows, which leaves the document URL as the only thing that varies.
    const auto text = h.post_text(probe_command, Json::object());
    for (const auto& c : cases) {
        seen.clear();
        h.platform().delegate().on_post_message("main", c.document_url, text);
        // The condition is never true, so this pumps for the whole 20 ms. Stopping at the first
        // script would miss a surplus one, which the size check below is there to catch.
        h.platform().pump_until([] { return false; }, std::chrono::milliseconds(20));
        auto scripts = h.platform().take_evaluated();
        ASSERT_EQ(scripts.size(), 1u) << c.document_url;
        if (c.seen.empty()) {
            EXPECT_TRUE(seen.empty()) << c.document_url;
            EXPECT_TRUE(scripts[0].script.starts_with(refused)) << c.document_url << ": " << scripts[0].script;
        } else {
            // Comparing the whole list also proves that the command ran exactly once.
            EXPECT_EQ(seen, std::vector<std::string>{c.seen}) << c.document_url;
            EXPECT_EQ(scripts[0].script, run_callback(1, "null")) << c.document_url;
        }
    }
}

TEST(PostMessage, RepliesDirectlyOrThroughAPlainReplyChannel) {
    BridgeHarness h;
    // The two sides of the byte threshold: 1023 bytes are written into the script, 1024 are parked
    // for the page to fetch.
    const Bytes small_bytes(1023, 7), large_bytes(1024, 7);
    const Json just_small = object_of_size(8191), just_large = object_of_size(8192);
    // Far above the 8192 bytes at which an object is parked, yet expected inline: the size rule
    // does not apply to a plain string.
    const std::string long_string(20000, 's');
    const Json blocked{{"customProtocolIpcBlocked", true}};
    // Doubled braces are how the format string writes literal ones. The id is put between single
    // quotes, so comparing up to here matches the complete number and not just its first digits.
    auto fetch_of = [](std::uint32_t data_id) {
        return fmt::format("window['{}'].invoke(\"{}\", null, {{ headers: {{ \"{}\": '{}' }} }})",
                           names::internals_object, names::channel_fetch_command, names::channel_id_header, data_id);
    };
    struct Case {
        std::string name;
        Reply answer;
        Json options;
        std::string expected_start;  // the whole script, or the start of a fetch script
    };
    // The ids in `fetch_of(0)` and `fetch_of(1)` follow the order of the two parked rows and need
    // the data counter to start at 0. Adding a parked row before them, or swapping them, shifts
    // the numbers. The `blocked` rows park nothing: bytes become a plain number array and the
    // 8192-byte object goes inline.
    const std::vector<Case> cases = {
        {"error", fail("nope"), nullptr, run_callback(2, R"("nope")")},
        {"number", ok(5), nullptr, run_callback(1, "5")},
        {"long string is direct", ok(long_string), nullptr, run_callback(1, Json(long_string).dump())},
        {"object under threshold", ok(just_small), nullptr, run_callback(1, just_small.dump())},
        {"object at threshold is fetched", ok(just_large), nullptr, fetch_of(0)},
        {"bytes under threshold", ok_bytes(small_bytes), nullptr,
         run_callback(1, "new Uint8Array(" + Json(small_bytes).dump() + ").buffer")},
        {"bytes at threshold are fetched", ok_bytes(large_bytes), nullptr, fetch_of(1)},
        {"blocked scheme: bytes as numbers", ok_bytes(small_bytes), blocked, run_callback(1, Json(small_bytes).dump())},
        {"blocked scheme: large object direct", ok(just_large), blocked, run_callback(1, just_large.dump())},
    };
    for (const auto& c : cases) {
        h.probe->answer = [&](Invocation&) { return c.answer; };
        auto scripts = h.post(h.post_text(probe_command, Json::object(), c.options));
        ASSERT_EQ(scripts.size(), 1u) << c.name;
        EXPECT_EQ(scripts[0].script.substr(0, c.expected_start.size()), c.expected_start) << c.name;
        // A direct reply must match to its last character. Fetch scripts start with the same
        // object but call `invoke`, so they skip this and are compared only by their start.
        if (c.expected_start.starts_with("window['" + std::string(names::internals_object) + "'].runCallback")) {
            EXPECT_EQ(scripts[0].script, c.expected_start) << c.name;
        }
    }
}

TEST(PostMessage, FetchedDataIsRemovedOnFirstFetch) {
    BridgeHarness h;
    // Above 8192, so the reply is parked, and also above 10240, so the fetched value comes back
    // wrapped in `JSON.parse`. The text holds no backslash or single quote, so it needs no
    // escaping below.
    const Json large = object_of_size(12000);
    h.probe->answer = [&](Invocation&) { return ok(large); };
    auto parked = h.post(h.post_text(probe_command, Json::object()));
    ASSERT_EQ(parked.size(), 1u);
    // The data id comes from the process-wide counter: read it from the fetch script.
    std::smatch id;
    const std::regex id_header(std::string(names::channel_id_header) + R"(['"]?\s*:\s*['"](\d+))");
    // The match refers to positions inside `parked[0].script`, so `parked` must stay alive and
    // unchanged until `id` has been read.
    ASSERT_TRUE(std::regex_search(parked[0].script, id, id_header)) << parked[0].script;

    // The page fetches that data id by post-message too: the fetch reply never goes through a channel.
    auto fetch = h.post_text(names::channel_fetch_command, nullptr,
                             Json{{"headers", {{names::channel_id_header, id[1].str()}}}}, 5, 6);
    auto first = h.post(fetch);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].script, run_callback(5, "JSON.parse('" + large.dump() + "')"));
    // The very same message again: the first fetch took the entry, so this one runs the error
    // callback, id 6.
    auto second = h.post(fetch);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].script, run_callback(6, R"("data not found")"));
}

TEST(PostMessage, ChannelIdHeaderMustBeADecimalU32) {
    BridgeHarness h;
    // The last value is 2^32, one more than the largest u32, 4294967295. Unusable values get the
    // same answer as an absent header, which the call after the loop checks.
    for (auto value : {"", "x", "-1", "4294967296"}) {
        auto fetch =
            h.post_text(names::channel_fetch_command, nullptr, Json{{"headers", {{names::channel_id_header, value}}}});
        auto scripts = h.post(fetch);
        ASSERT_EQ(scripts.size(), 1u) << value;
        EXPECT_EQ(scripts[0].script, run_callback(2, R"("missing channel id header")")) << value;
    }
    auto scripts = h.post(h.post_text(names::channel_fetch_command, nullptr));
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_EQ(scripts[0].script, run_callback(2, R"("missing channel id header")"));
}

TEST(PostMessage, LargeReplyValuesAreEmbeddedThroughJsonParse) {
    BridgeHarness h;
    // With the scheme blocked, large objects are sent inline. Without this option these values,
    // all above 8192 bytes, would be parked and the embedding would not be seen.
    const Json blocked{{"customProtocolIpcBlocked", true}};
    struct Case {
        Json value;
        bool parsed;
    };
    Json quoted = object_of_size(10241);
    // Keeps the member at 10233 characters: 10231 `q`, a single quote and a backslash. Dumping
    // doubles the backslash, so the text is 10242 bytes and still over the limit for direct
    // embedding.
    quoted["a"] = std::string(quoted["a"].get<std::string>().size() - 2, 'q') + "'\\";
    const std::vector<Case> cases = {{object_of_size(10240), false}, {object_of_size(10241), true}, {quoted, true}};
    for (const auto& c : cases) {
        h.probe->answer = [&](Invocation&) { return ok(c.value); };
        auto scripts = h.post(h.post_text(probe_command, Json::object(), blocked));
        ASSERT_EQ(scripts.size(), 1u);
        std::string text = c.value.dump(), escaped;
        for (char ch : text) {
            // The text sits inside a single-quoted JavaScript string, which removes one layer of
            // escaping before `JSON.parse` removes the other. The dumped `\\` therefore becomes
            // four backslashes, and the quote, which JSON leaves alone, gains one.
            if (ch == '\\' || ch == '\'') escaped.push_back('\\');
            escaped.push_back(ch);
        }
        // The boundary lies between 10240 bytes, embedded as an object literal, and 10241, passed
        // through `JSON.parse`.
        EXPECT_EQ(scripts[0].script, run_callback(1, c.parsed ? "JSON.parse('" + escaped + "')" : text));
    }
}

TEST(PostMessage, AGoneWebviewGetsNothing) {
    BridgeHarness h;
    EXPECT_TRUE(h.post(h.post_text(probe_command, Json::object()), "elsewhere").empty());
    // An unreadable message normally earns a console error, but with no web view of that label
    // there is nowhere to run it.
    EXPECT_TRUE(h.post("not json", "elsewhere").empty());
}

}  // namespace
}  // namespace vornex::testing
