// Channels: the channel argument, indexed and plain messages, and the channel-data queue.
#include <gtest/gtest.h>

#include "bridge/channel.hpp"
#include "bridge/channel_data.hpp"
#include "tests/integration/bridge_test_support.hpp"
#include "tests/support/expected_matchers.hpp"

namespace vornex::testing {
namespace {

// Checks how channel messages reach the page, by comparing the scripts the shell evaluates with
// expected text built by two helpers. Small messages are written straight into a callback script,
// while large ones wait in the channel-data queue and the script only fetches them by id. Indexed
// channels number their messages and send an end marker when released; plain reply channels do
// neither. Scripts are collected after the loop has been pumped or the channel released, and the
// last test fetches stored bodies over the scheme transport.
std::string run_callback(std::uint32_t id, std::string_view value) {
    return fmt::format("window['{}'].runCallback({}, {})", names::internals_object, id, value);
}

// Doubled braces are literal ones in the format string. The delivered text is a script expression
// that may use response, the fetched value: with "{ message: response, index: 2 }" the callback
// receives the fetched body wrapped with its index.
std::string fetch_script(std::uint32_t data_id, std::uint32_t callback, std::string_view delivered) {
    return fmt::format(
        "window['{0}'].invoke(\"{1}\", null, {{ headers: {{ \"{2}\": '{3}' }} }}).then((response) "
        "=> {4})"
        ".catch((e) => console.error(e))",
        names::internals_object, names::channel_fetch_command, names::channel_id_header, data_id,
        run_callback(callback, delivered));
}

// The prefix must open the string in exactly this case, and the rest must be a number from 0 to
// 4294967295, with an optional plus sign.
TEST(ChannelArgument, AcceptsOnlyThePrefixFollowedByAnId) {
    struct Case {
        Json value;
        std::optional<std::uint32_t> id;
    };
    const std::vector<Case> cases = {
        {"__CHANNEL__:7", 7},
        {"__CHANNEL__:+7", 7},
        {"__CHANNEL__:4294967295", 4294967295u},
        {"x__CHANNEL__:7", std::nullopt},
        {"__CHANNEL__:", std::nullopt},
        {"__CHANNEL__:a", std::nullopt},
        {"__CHANNEL__:-7", std::nullopt},
        {"__CHANNEL__:4294967296", std::nullopt},
        {"__channel__:7", std::nullopt},
    };
    for (const auto& c : cases) {
        auto read = ArgReader<ChannelArg>::read(c.value);
        // A case without an id expects a refusal, whose message quotes the rejected value.
        if (c.id) {
            ASSERT_TRUE(read) << c.value;
            EXPECT_EQ(read->callback_id, *c.id);
        } else {
            EXPECT_THAT(read, IsErrorWith(fmt::format(
                                  "invalid channel value `{}`, expected a string in the `__CHANNEL__:ID` format",
                                  c.value.get<std::string>())))
                << c.value;
        }
    }
    // Read through the argument list, the same failure also names the argument and the command.
    Json body{{"onEvent", "__CHANNEL__:x"}};
    EXPECT_THAT(Args("new", body).required<ChannelArg>("onEvent"),
                IsErrorWith("invalid args `onEvent` for command `new`: invalid channel value `__CHANNEL__:x`, "
                            "expected a string in the "
                            "`__CHANNEL__:ID` format"));
}

TEST(PageChannel, IndexedMessagesAreWrappedAndLargeOnesParked) {
    BridgeHarness h;
    // As JSON this is 8204 characters: 8200 letters, two quotes and two brackets. That is enough
    // to be parked, while the seven characters of the first message are sent inline.
    const Json large = Json::array({std::string(8200, 'x')});
    {
        // The inner block matters: leaving it destroys the channel, and that is what sends the end
        // marker.
        auto channel = h.open_channel(9, PageChannel::Flavour::Indexed);
        (void)channel->send(Json{{"a", 1}});
        (void)channel->send(Bytes{1, 2});
        (void)channel->send(large);
        (void)channel->send(Bytes(1024, 3));
    }
    h.platform().pump();
    auto scripts = h.platform().take_evaluated();
    // Four messages and the end marker.
    ASSERT_EQ(scripts.size(), 5u);
    EXPECT_EQ(scripts[0].script, run_callback(9, R"({ message: {"a":1}, index: 0 })"));
    EXPECT_EQ(scripts[1].script, run_callback(9, "{ message: new Uint8Array([1,2]).buffer, index: 1 }"));
    // Parked data has its own numbering. The messages with index 2 and 3 are the first two stored,
    // so they are fetched with ids 0 and 1.
    EXPECT_EQ(scripts[2].script, fetch_script(0, 9, "{ message: response, index: 2 }"));
    EXPECT_EQ(scripts[3].script, fetch_script(1, 9, "{ message: response, index: 3 }"));
    EXPECT_EQ(scripts[4].script, run_callback(9, "{ end: true, index: 4 }"));
    for (const auto& s : scripts) EXPECT_EQ(s.webview, "main");

    const auto page = current_page(h.shell().windows(), "main");
    // The scripts were never run by a page here, so both bodies are still queued, filed under
    // their id and the page they were meant for.
    EXPECT_EQ(h.shell().channel_data().take(0, page), Payload(large));
    EXPECT_EQ(h.shell().channel_data().take(1, page), Payload(Bytes(1024, 3)));
}

TEST(PageChannel, EndMarkerCarriesTheNumberOfMessagesSent) {
    BridgeHarness h;
    {
        auto channel = h.open_channel(4, PageChannel::Flavour::Indexed);
        // Messages take the indexes 0, 1 and 2, so the end marker's 3 is also the count, which
        // lets the page tell whether one is outstanding.
        for (int i = 0; i < 3; ++i) (void)channel->send(Json(i));
    }
    auto scripts = h.platform().take_evaluated();
    ASSERT_EQ(scripts.size(), 4u);
    EXPECT_EQ(scripts.back().script, run_callback(4, "{ end: true, index: 3 }"));
}

// Large replies are parked here as well, but the callback gets the bare response, and leaving the
// block adds no fourth script.
TEST(PageChannel, PlainReplyChannelsSendBareValuesAndNoEndMarker) {
    BridgeHarness h;
    {
        auto channel = h.open_channel(3, PageChannel::Flavour::PlainReply);
        (void)channel->send(Json{{"a", 1}});
        (void)channel->send(Bytes{5});
        (void)channel->send(Json::array({std::string(9000, 'y')}));
    }
    auto scripts = h.platform().take_evaluated();
    ASSERT_EQ(scripts.size(), 3u);
    EXPECT_EQ(scripts[0].script, run_callback(3, R"({"a":1})"));
    EXPECT_EQ(scripts[1].script, run_callback(3, "new Uint8Array([5]).buffer"));
    EXPECT_EQ(scripts[2].script, fetch_script(0, 3, "response"));
}

TEST(PageChannel, SendsFromWorkersReachThePageInOrderAndAReleaseAfterTheLoopIsHarmless) {
    BridgeHarness h;
    // Shared, because both the worker's job and the test hold the channel.
    std::shared_ptr<PageChannel> channel = h.open_channel(1, PageChannel::Flavour::Indexed);
    std::atomic<bool> sent{false};
    h.shell().workers().submit([&, channel] {
        for (int i = 0; i < 3; ++i) channel->send(Json(i));
        sent = true;
    });
    h.platform().pump_until([&] { return sent.load(); });
    // The wait above can stop as soon as the flag is set, so the loop is pumped once more for
    // messages still queued.
    h.platform().pump();
    auto scripts = h.platform().take_evaluated();
    // Three scripts and no end marker, as the test still holds the channel.
    ASSERT_EQ(scripts.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(scripts[i].script, run_callback(1, fmt::format("{{ message: {}, index: {} }}", i, i)));

    // The loop has ended: the end marker cannot be handed over, and nothing breaks.
    h.platform().exit(0);
    std::thread runner([&] { h.platform().run_event_loop(); });
    runner.join();
    // Moves the test's reference to another thread and drops it there; the lambda is mutable so
    // that it may reset its capture.
    std::thread releaser([channel = std::move(channel)]() mutable { channel.reset(); });
    releaser.join();
    EXPECT_TRUE(h.platform().take_evaluated().empty());
}

TEST(ChannelDataFetch, AnswersTheStoredBodyOnceByChannelIdHeader) {
    BridgeHarness h;
    auto& queue = h.shell().channel_data();
    const auto page = current_page(h.shell().windows(), "main");
    // Ids count up from 0. The last argument matches the size of the body: three bytes here, and
    // nine characters of JSON in the next call.
    EXPECT_EQ(queue.store(page, Bytes{1, 2, 3}, 3), 0u);
    EXPECT_EQ(queue.store(page, Json{{"k", "v"}}, 9), 1u);

    // Gives the reply status and body as a pair. No reply at all yields "none", which equals none
    // of the expected pairs.
    auto fetch = [&](std::optional<std::string> id) {
        auto request = h.scheme_request(fmt::format("plugin%3A{}%7Cfetch", names::channel_namespace));
        if (id) request.headers.set(names::channel_id_header, *id);
        auto response = h.send(std::move(request));
        return response ? std::make_pair(std::string(response->headers.get(names::response_header).value_or("")),
                                         body_text(*response))
                        : std::make_pair(std::string("none"), std::string());
    };
    EXPECT_EQ(fetch("0"), std::make_pair(std::string("ok"), std::string("\x01\x02\x03")));
    // The first fetch removed the entry, so asking again finds nothing.
    EXPECT_EQ(fetch("0"), std::make_pair(std::string("error"), Json(channel_data_not_found).dump()));
    EXPECT_EQ(fetch("+1"), std::make_pair(std::string("ok"), std::string(R"({"k":"v"})")));
    EXPECT_EQ(fetch(std::nullopt), std::make_pair(std::string("error"), Json(missing_channel_id).dump()));
    // A trailing space makes the id unreadable, which is reported like an absent header. Entry 1
    // is already gone by now, so this message also shows that the id is read before the queue is
    // searched.
    EXPECT_EQ(fetch("1 "), std::make_pair(std::string("error"), Json(missing_channel_id).dump()));
}

}  // namespace
}  // namespace vornex::testing
