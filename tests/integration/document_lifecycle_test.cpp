// What a page was given belongs to its document: a reload, a navigation or a renderer that dies
// takes listeners, channels, parked data and late replies with it, and only the document's own
// origin may fetch its parked data.
#include <gtest/gtest.h>

#include "bridge/channel.hpp"
#include "bridge/channel_data.hpp"
#include "events/emit.hpp"
#include "events/listen_target.hpp"
#include "tests/integration/bridge_test_support.hpp"

namespace vornex::testing {
namespace {

constexpr std::string_view next_page = "https://app.vornex.com/next";

class DocumentHarness : public BridgeHarness {
public:
    std::uint32_t listen_for_close() {
        const ListenTarget window{ListenTarget::Kind::Window, "main"};
        auto reply = call("plugin:event|listen", Json{{"event", builtin_event::name(builtin_event::close_requested)},
                                                      {"target", window.to_json()},
                                                      {"handler", 7}});
        EXPECT_TRUE(reply && reply->has_value());
        return std::get<Json>(**reply).get<std::uint32_t>();
    }

    // Parks a message too large to go in a script, for the current document of main.
    std::uint32_t park() {
        (void)open_channel(3, PageChannel::Flavour::PlainReply)->send(Bytes(channel_bytes_threshold, 1));
        platform().take_evaluated();
        return parked_++;
    }

    // The fetch of `data_id` by a page of `origin` in main: the reply status and body.
    std::pair<std::string, std::string> fetch(std::uint32_t data_id, std::string origin = "https://app.vornex.com") {
        auto request = scheme_request(fmt::format("plugin%3A{}%7Cfetch", names::channel_namespace));
        request.headers.set(names::channel_id_header, std::to_string(data_id));
        request.headers.set("Origin", origin);
        auto response = send(std::move(request));
        if (!response) return {"none", ""};
        return {std::string(response->headers.get(names::response_header).value_or("")), body_text(*response)};
    }

    bool close_allowed() { return platform().delegate().on_close_requested("main"); }

private:
    std::uint32_t parked_ = 0;
};

const auto not_found = std::make_pair(std::string("error"), Json(channel_data_not_found).dump());

TEST(Documents, ANewDocumentDropsWhatTheOldOneWasGiven) {
    DocumentHarness h;
    h.listen_for_close();
    const auto parked = h.park();
    auto channel = h.open_channel(4, PageChannel::Flavour::Indexed);
    ASSERT_FALSE(h.close_allowed()) << "the page's listener keeps the window open";
    h.platform().take_evaluated();

    h.platform().delegate().on_document_started("main", next_page);

    EXPECT_TRUE(h.close_allowed()) << "a listener of a gone document vetoes nothing";
    (void)channel->send(Json("late"));
    channel.reset();
    h.platform().delegate().on_window_resized("main", {10, 10});
    h.platform().pump();
    EXPECT_TRUE(h.platform().take_evaluated().empty()) << "nothing of the old document reaches the new one";
    EXPECT_EQ(h.fetch(parked), not_found);
    EXPECT_EQ(h.shell().windows().document("main")->url.href(), next_page);
}

TEST(Documents, AReplyToADocumentThatWentIsDropped) {
    DocumentHarness h;
    h.probe->answer = [&](Invocation&) {
        // The page navigates away while its call is being served.
        h.platform().delegate().on_document_started("main", next_page);
        return ok(Json{{"secret", "for the old page"}});
    };
    EXPECT_TRUE(h.post(h.post_text(probe_command, Json::object())).empty());

    h.probe->answer = [](Invocation&) { return ok(Json("fine")); };
    auto scripts = h.post(h.post_text(probe_command, Json::object()));
    ASSERT_EQ(scripts.size(), 1u) << "the new document's own calls are answered";
}

TEST(Documents, ParkedDataGoesOnlyToItsDocumentAtItsOrigin) {
    DocumentHarness h;
    const auto parked = h.park();
    // A frame of another origin inside the page, whatever key it holds, finds nothing...
    EXPECT_EQ(h.fetch(parked, "https://evil.example"), not_found);
    EXPECT_EQ(h.fetch(parked, "http://vornex.localhost:8080"), not_found);
    // ...and the entry stays for the page it was parked for.
    EXPECT_EQ(h.fetch(parked).first, "ok");
    EXPECT_EQ(h.fetch(parked), not_found);
}

TEST(Documents, ARendererThatDiesTakesItsDocumentAndTheWebviewStartsOver) {
    DocumentHarness h;
    h.listen_for_close();
    const auto parked = h.park();
    const auto before = h.shell().windows().document("main")->id;
    ASSERT_FALSE(h.close_allowed());

    h.platform().delegate().on_renderer_gone("main");

    ASSERT_EQ(h.platform().navigations().size(), 1u);
    EXPECT_EQ(h.platform().navigations()[0].second, app_page_url().href()) << "reloaded at its start URL";
    EXPECT_NE(h.shell().windows().document("main")->id, before);
    EXPECT_TRUE(h.close_allowed()) << "the window can be closed while the page comes back";
    EXPECT_EQ(h.fetch(parked), not_found);
    // A renderer report for a web view that is not there changes nothing.
    h.platform().delegate().on_renderer_gone("ghost");
    EXPECT_EQ(h.platform().navigations().size(), 1u);
}

}  // namespace
}  // namespace vornex::testing
