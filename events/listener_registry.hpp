#pragma once
// The shell's table of page listeners: web view label → event name → listeners. One lock guards
// it, held for the whole of one emission.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "events/listen_target.hpp"

namespace vornex {

struct PageListener {
    std::uint32_t id = 0;
    ListenTarget target;
    // The token of the document that listens: deliveries run only in that document.
    std::string document_token;
};

class ListenerRegistry {
public:
    // Unique for the life of the process; never reused.
    std::uint32_t next_listener_id() { return next_id_.fetch_add(1); }

    void add(std::string_view webview, std::string_view event, PageListener listener);
    // Removes the listener `id` of `event` that `webview` holds; a page cannot take away another
    // web view's listeners, whose ids it may well guess.
    void remove(std::string_view webview, std::string_view event, std::uint32_t id);
    void remove_webview(std::string_view webview);
    // The listeners that `webview` holds, of every event.
    std::size_t count(std::string_view webview) const;

    // True when a listener of `event` aims at the window `window` itself (Window or WebviewWindow).
    bool has_window_listener(std::string_view event, std::string_view window) const;

    // One emission: for each of `webviews` that has listeners of `event` passing `filter` (all
    // when none), `deliver(webview, token, ids)` runs while the lock is held, once for each
    // document token among them.
    using Deliver = std::function<void(const std::string& webview, std::string_view document_token,
                                       const std::vector<std::uint32_t>& ids)>;
    void emit(std::string_view event, const std::vector<std::string>& webviews, const EventFilter* filter,
              const Deliver& deliver) const;

private:
    using Listeners = std::vector<PageListener>;
    using ByEvent = std::map<std::string, Listeners, std::less<>>;

    std::atomic<std::uint32_t> next_id_{0};
    mutable std::mutex lock_;
    std::map<std::string, ByEvent, std::less<>> webviews_;
};

}  // namespace vornex
