/*
 * Stores the listeners of each web view by event and picks the receivers of an emission. Each
 * method here holds the one lock from start to end. `emit` runs its callback under that lock and
 * the mutex is not recursive, so a callback must not call any of these methods on the same
 * registry.
 */
#include "events/listener_registry.hpp"

#include <algorithm>

namespace vornex {

void ListenerRegistry::add(std::string_view webview, std::string_view event, PageListener listener) {
    std::lock_guard guard(lock_);
    // `try_emplace` creates a missing level and leaves an existing one alone, so first and later
    // listeners take the same path. Listeners stay in the order they were added.
    auto by_webview = webviews_.try_emplace(std::string(webview)).first;
    by_webview->second.try_emplace(std::string(event)).first->second.push_back(std::move(listener));
}

void ListenerRegistry::remove(std::string_view webview, std::string_view event, std::uint32_t id) {
    std::lock_guard guard(lock_);
    auto by_webview = webviews_.find(webview);
    if (by_webview == webviews_.end()) return;
    auto& by_event = by_webview->second;
    auto found = by_event.find(event);
    if (found == by_event.end()) return;
    std::erase_if(found->second, [&](const PageListener& l) { return l.id == id; });
    // Dropping the empty entry keeps event names no longer used from piling up; the web view's own
    // entry stays until `remove_webview`.
    if (found->second.empty()) by_event.erase(found);
}

void ListenerRegistry::remove_webview(std::string_view webview) {
    std::lock_guard guard(lock_);
    if (auto found = webviews_.find(webview); found != webviews_.end()) webviews_.erase(found);
}

std::size_t ListenerRegistry::count(std::string_view webview) const {
    std::lock_guard guard(lock_);
    auto found = webviews_.find(webview);
    if (found == webviews_.end()) return 0;
    std::size_t total = 0;
    // Summed afresh at each call: two listeners of one event and three of another give 5.
    for (const auto& [event, listeners] : found->second) total += listeners.size();
    return total;
}

bool ListenerRegistry::has_window_listener(std::string_view event, std::string_view window) const {
    std::lock_guard guard(lock_);
    for (const auto& [webview, by_event] : webviews_) {
        auto found = by_event.find(event);
        if (found == by_event.end()) continue;
        // `Any` and `AnyLabel` listeners do not count, even with a matching label. Every web view
        // is searched, as a page may listen to another's window.
        bool aimed = std::ranges::any_of(found->second, [&](const PageListener& l) {
            auto kind = l.target.kind;
            return (kind == ListenTarget::Kind::Window || kind == ListenTarget::Kind::WebviewWindow) &&
                   l.target.label == window;
        });
        if (aimed) return true;
    }
    return false;
}

void ListenerRegistry::emit(std::string_view event, const std::vector<std::string>& webviews, const EventFilter* filter,
                            const Deliver& deliver) const {
    std::lock_guard guard(lock_);
    for (const auto& webview : webviews) {
        auto by_webview = webviews_.find(webview);
        if (by_webview == webviews_.end()) continue;
        auto found = by_webview->second.find(event);
        if (found == by_webview->second.end()) continue;
        // A web view's listeners nearly always belong to one document; those of an older one wait
        // only until the shell hears that it has gone.
        std::vector<std::string_view> tokens;
        // The tokens are views into the stored listeners, which cannot change while the lock is
        // held.
        for (const auto& listener : found->second)
            if (std::ranges::find(tokens, listener.document_token) == tokens.end())
                tokens.push_back(listener.document_token);
        // If listeners 1 and 3 share one token and 2 has another, `deliver` runs with `[1,3]` and
        // then with `[2]`. A document whose listeners all fail the filter gets no call.
        for (auto token : tokens) {
            std::vector<std::uint32_t> ids;
            for (const auto& listener : found->second)
                if (listener.document_token == token && (!filter || filter->passes(listener.target)))
                    ids.push_back(listener.id);
            if (!ids.empty()) deliver(webview, token, ids);
        }
    }
}

}  // namespace vornex
