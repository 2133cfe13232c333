/*
 * Checks what is shown and what is retried when the application's start page cannot be loaded. A
 * load error is mapped to a reason, or to none for an interruption, and the reason is rendered
 * into an HTML page together with texts from outside, which are escaped. The watch joins the two:
 * a failed load yields the page and plans a retry, `retry_now` uses that plan up once it is due,
 * and a finished load from the application's origin ends the watching. The current time is passed
 * into the calls that need it, so no test has to wait.
 */
#include "platform/offline/start_load_watch.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vornex {
namespace {

using Clock = StartLoadWatch::Clock;
using std::chrono::seconds;

// The epoch of the clock serves as the start. Only the distances from it matter to the tests.
const Clock::time_point t0{};

// The parse result is dereferenced unchecked, so callers must pass a valid URL.
StartLoadWatch watch_of(std::string_view start = "https://app.example/") {
    return StartLoadWatch(*url::parse(start), "Vornex");
}

bool contains(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

TEST(UnreachablePage, EachLoadErrorHasItsReasonAndAnInterruptionNone) {
    // A host name that cannot be resolved counts as having no network, and an error of no known
    // kind counts as a server that is not answering. Only an interruption has no reason, and so
    // gives no page.
    struct Case {
        LoadError error;
        std::optional<UnreachableReason> reason;
    } cases[] = {
        {LoadError::HostNotFound, UnreachableReason::NoNetwork},
        {LoadError::NoNetwork, UnreachableReason::NoNetwork},
        {LoadError::Refused, UnreachableReason::ServerNotAnswering},
        {LoadError::TimedOut, UnreachableReason::ServerNotAnswering},
        {LoadError::ConnectionLost, UnreachableReason::ServerNotAnswering},
        {LoadError::Other, UnreachableReason::ServerNotAnswering},
        {LoadError::InsecureConnection, UnreachableReason::NotSecure},
        {LoadError::Interrupted, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(unreachable_reason(c.error), c.reason) << static_cast<int>(c.error);
}

TEST(UnreachablePage, SaysWhyInTheUsersWordsAndFoldsTheDetailAway) {
    struct Case {
        UnreachableReason reason;
        std::string_view says;
    } cases[] = {
        {UnreachableReason::NoNetwork, "is not connected to the internet"},
        {UnreachableReason::ServerNotAnswering, "its server is not answering"},
        {UnreachableReason::NotSecure, "the connection is not secure"},
    };
    for (const auto& c : cases) {
        UnreachablePageInputs inputs{"Vornex", c.reason, "https://app.example/", "engine text", "https://app.example/",
                                     5};
        std::string page = render_unreachable_page(inputs);
        EXPECT_TRUE(contains(page, c.says)) << page;
        EXPECT_TRUE(contains(page, "Vornex could not be reached because"));
        EXPECT_TRUE(contains(page, ">Try again</button>"));
        EXPECT_TRUE(contains(page, "<summary>Technical details</summary>"));
        // The picture is embedded in the page as a data URL, since the page is shown when the
        // network may be out of reach.
        EXPECT_TRUE(contains(page, "src=\"data:image/png;base64,iVBORw0KGgo"));
        // None of these inputs contains braces, so any that remain come from the template.
        EXPECT_FALSE(contains(page, "{{")) << "a hole left unfilled";
    }
}

TEST(UnreachablePage, WhatComesFromOutsideIsEscaped) {
    // Each outside text carries characters that mean something in HTML, and the engine's text also
    // looks like a hole of the template. Filling the holes one after another over the whole page
    // would replace that `{{style}}` as well.
    UnreachablePageInputs inputs{"A&B",
                                 UnreachableReason::ServerNotAnswering,
                                 "https://app.example/?q=<script>alert(1)</script>",
                                 "said \"{{style}}\" & <b>",
                                 "https://app.example/\"><script>",
                                 10};
    std::string page = render_unreachable_page(inputs);
    EXPECT_TRUE(contains(page, "<title>A&amp;B</title>"));
    EXPECT_TRUE(contains(page, "?q=&lt;script&gt;alert(1)&lt;/script&gt;"));
    EXPECT_TRUE(contains(page, "said &quot;{{style}}&quot; &amp; &lt;b&gt;")) << "a value is not filled in again";
    // The escaped quote keeps the URL inside its attribute; a bare one would end the attribute and
    // let the rest be read as markup.
    EXPECT_TRUE(contains(page, "data-start-url=\"https://app.example/&quot;&gt;&lt;script&gt;\""));
    EXPECT_TRUE(contains(page, "data-retry-seconds=\"10\""));
}

TEST(StartLoadWatch, ShowsThePageOnlyForFailedLoadsOfTheAppsOriginBeforeItLoaded) {
    auto watch = watch_of();
    EXPECT_FALSE(watch.load_failed("https://cdn.example/app.js", LoadError::Refused, "", t0)) << "another origin";
    EXPECT_FALSE(watch.load_failed("https://app.example/", LoadError::Interrupted, "", t0));
    // Neither of the ignored failures may leave a retry planned.
    EXPECT_FALSE(watch.retry_due());

    // 443 is the default port of https, so this is the application's origin although it is spelled
    // differently and has another path. The page shows the address as it was given, port included.
    auto page = watch.load_failed("https://app.example:443/deep/link", LoadError::HostNotFound, "no such host", t0);
    ASSERT_TRUE(page);
    EXPECT_TRUE(contains(*page, "no such host"));
    EXPECT_TRUE(contains(*page, "https://app.example:443/deep/link"));

    // Showing the page is itself a load that finishes. If it counted as success, the watch would
    // end before the application was ever reached.
    watch.load_finished("about:blank");  // the page itself
    EXPECT_TRUE(watch.watching());
    // This also drops the retry planned by the failure above, so the much later `retry_now` at 60
    // seconds finds nothing to do.
    watch.load_finished("https://app.example/");
    EXPECT_FALSE(watch.watching());
    EXPECT_FALSE(watch.retry_due());
    EXPECT_FALSE(watch.load_failed("https://app.example/next", LoadError::Refused, "", t0 + seconds(9)))
        << "a later navigation is the application's business";
    EXPECT_FALSE(watch.retry_now(t0 + seconds(60)));
}

TEST(StartLoadWatch, OnlyPagesFromTheNetworkAreWatched) {
    // Plain http to the local machine is watched like any network address; the application's own
    // scheme is not, whatever the error.
    EXPECT_TRUE(watch_of("http://localhost:7006/").watching());
    auto local = watch_of("vornex://localhost/index.html");
    EXPECT_FALSE(local.watching());
    EXPECT_FALSE(local.load_failed("vornex://localhost/index.html", LoadError::Other, "", t0));
}

TEST(StartLoadWatch, RetriesByItselfWithWaitsThatDoubleUpToAMinute) {
    auto watch = watch_of();
    std::vector<seconds::rep> waits;
    Clock::time_point now = t0;
    for (int i = 0; i < 7; ++i) {
        ASSERT_TRUE(watch.load_failed("https://app.example/", LoadError::TimedOut, "", now));
        auto due = *watch.retry_due();
        // The wait is measured from the failure and not from the previous retry. The first failure
        // at 0 is due at 5, the next at 6 is due at 16, and the one at 17 is due at 37.
        waits.push_back(std::chrono::duration_cast<seconds>(due - now).count());
        // Asking a second too early is refused but keeps the plan, so the call at the due time
        // still succeeds.
        EXPECT_FALSE(watch.retry_now(due - seconds(1)));
        EXPECT_TRUE(watch.retry_now(due));
        EXPECT_FALSE(watch.retry_now(due)) << "one retry per failure";
        now = due + seconds(1);
    }
    // The fifth doubling step would give 80 seconds; the cap holds it and the later ones at 60.
    EXPECT_EQ(waits, (std::vector<seconds::rep>{5, 10, 20, 40, 60, 60, 60}));
}

TEST(StartLoadWatch, ANetworkThatComesBackRetriesSoonButNeverWithinTheShortestWait) {
    auto watch = watch_of();
    watch.network_changed(true, t0);
    EXPECT_FALSE(watch.retry_due()) << "nothing to retry before a failure";

    // Failures without a retry in between still lengthen the wait, through 5, 10 and 20 to 40
    // seconds, and the last plan replaces the earlier ones.
    for (int i = 0; i < 4; ++i) watch.load_failed("https://app.example/", LoadError::HostNotFound, "", t0);
    EXPECT_EQ(*watch.retry_due(), t0 + seconds(40));
    // Losing the network leaves the plan alone; only its return brings the retry forward.
    watch.network_changed(false, t0 + seconds(1));
    EXPECT_EQ(*watch.retry_due(), t0 + seconds(40));

    // The failure was at 0 and the shortest wait is 5 seconds, so the retry moves from 40 to 5. A
    // second report one second later does not move it again.
    watch.network_changed(true, t0 + seconds(2));
    EXPECT_EQ(*watch.retry_due(), t0 + seconds(5)) << "not sooner than the shortest wait after the failure";
    watch.network_changed(true, t0 + seconds(3));
    EXPECT_EQ(*watch.retry_due(), t0 + seconds(5));
    EXPECT_TRUE(watch.retry_now(t0 + seconds(5)));

    // The waits start over after the network came back.
    watch.load_failed("https://app.example/", LoadError::HostNotFound, "", t0 + seconds(6));
    // 6 plus the shortest wait of 5 gives 11. Without the reset the fifth failure in a row would
    // have waited 60 seconds.
    EXPECT_EQ(*watch.retry_due(), t0 + seconds(11));
    watch.network_changed(true, t0 + seconds(30));
    EXPECT_EQ(*watch.retry_due(), t0 + seconds(11)) << "an earlier plan stands";
}

}  // namespace
}  // namespace vornex
