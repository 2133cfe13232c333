#include "platform/offline/start_load_watch.hpp"

#include <algorithm>

namespace vornex {

StartLoadWatch::StartLoadWatch(url::Url start_url, std::string app_name)
    : start_url_(std::move(start_url)), app_origin_(start_url_.origin()), app_name_(std::move(app_name)) {
    // Only a page that comes over the network can be out of reach.
    watching_ = start_url_.scheme == "http" || start_url_.scheme == "https";
}

bool StartLoadWatch::of_the_app(std::string_view url) const {
    auto parsed = url::parse(url);
    return parsed && parsed->origin() == app_origin_;
}

StartLoadWatch::Clock::duration StartLoadWatch::wait_after(int failures) {
    Clock::duration wait = shortest_wait;
    for (int i = 1; i < failures && wait < longest_wait; ++i) wait *= 2;
    return std::min<Clock::duration>(wait, longest_wait);
}

std::optional<std::string> StartLoadWatch::load_failed(std::string_view url, LoadError error,
                                                       std::string_view error_text, Clock::time_point now) {
    if (!watching_ || !of_the_app(url)) return std::nullopt;
    auto reason = unreachable_reason(error);
    if (!reason) return std::nullopt;

    ++failures_in_a_row_;
    last_failure_ = now;
    const Clock::duration wait = wait_after(failures_in_a_row_);
    retry_due_ = now + wait;

    UnreachablePageInputs page;
    page.app_name = app_name_;
    page.reason = *reason;
    page.url = std::string(url);
    page.error_text = std::string(error_text);
    page.start_url = start_url_.href();
    page.retry_seconds = static_cast<int>(std::chrono::ceil<std::chrono::seconds>(wait).count());
    return render_unreachable_page(page);
}

void StartLoadWatch::load_finished(std::string_view url) {
    if (!watching_ || !of_the_app(url)) return;
    watching_ = false;
    retry_due_.reset();
}

void StartLoadWatch::network_changed(bool available, Clock::time_point now) {
    // Only a web view that shows the page has anything to retry.
    if (!watching_ || !retry_due_ || !available) return;
    // The network is back: try at once, but never sooner than the shortest wait after the last
    // failure, and start the waits over.
    failures_in_a_row_ = 0;
    Clock::time_point soonest = last_failure_ ? *last_failure_ + shortest_wait : now;
    retry_due_ = std::min(*retry_due_, std::max(now, soonest));
}

bool StartLoadWatch::retry_now(Clock::time_point now) {
    if (!watching_ || !retry_due_ || now < *retry_due_) return false;
    retry_due_.reset();
    return true;
}

}  // namespace vornex
