#pragma once
// Watches one web view's way to its application, from creation until a main-frame load of the
// application's origin (the start URL's origin) has finished without failing. Until then, a failed
// main-frame load of that origin (the start URL's, a retry's, a redirect's within the origin, or
// one that broke off after its document began to show) is the shell's business: the web view shows
// the unreachable page instead of the engine's error, and the shell tries again by itself. Once the
// application is there, the watch ends for good: later navigations and their failures, like the
// failures of sub-resources, are the application's business.
//
// A backend reports what its engine says and carries out the answers; the watch decides. Main
// thread only; time is passed in, so that the rules can be tested without waiting.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "platform/offline/unreachable_page.hpp"
#include "support/url/url.hpp"

namespace vornex {

class StartLoadWatch {
public:
    using Clock = std::chrono::steady_clock;

    // No retry, automatic or for a returning network, comes sooner than this after a failure;
    // each failure in a row doubles the wait up to the longest.
    static constexpr std::chrono::seconds shortest_wait{5};
    static constexpr std::chrono::seconds longest_wait{60};

    StartLoadWatch(url::Url start_url, std::string app_name);

    const url::Url& start_url() const { return start_url_; }
    // False once the application has loaded, and for a start URL that is not http(s).
    bool watching() const { return watching_; }

    // A load in the main frame failed. Answers the page to show in its place, or nothing when the
    // engine's own handling stands: the watch has ended, the URL is of another origin, or the
    // error is no failure to reach the application.
    std::optional<std::string> load_failed(std::string_view url, LoadError error, std::string_view error_text,
                                           Clock::time_point now);
    // A main-frame load of `url` finished without failing (the unreachable page's own included).
    void load_finished(std::string_view url);
    // The system's network became available or went away.
    void network_changed(bool available, Clock::time_point now);

    // When the backend should wake to call `retry_now`; nothing while no retry is planned.
    std::optional<Clock::time_point> retry_due() const { return retry_due_; }
    // Answers whether to load the start URL now; the plan is used up when it answers true.
    bool retry_now(Clock::time_point now);

    // How long the n-th failure in a row (from 1) waits before the next automatic retry.
    static Clock::duration wait_after(int failures);

private:
    bool of_the_app(std::string_view url) const;

    url::Url start_url_;
    std::string app_origin_;
    std::string app_name_;
    bool watching_ = true;
    int failures_in_a_row_ = 0;
    std::optional<Clock::time_point> last_failure_;
    std::optional<Clock::time_point> retry_due_;
};

}  // namespace vornex
