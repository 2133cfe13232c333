#pragma once
// Large channel messages wait here until the page fetches them with the channel-data fetch command.
// Each belongs to the document it was parked for: only a call of that document, from its own
// origin, may fetch it, and it goes when the document does.
#include <atomic>
#include <cstdint>
#include <expected>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "bridge/invocation.hpp"
#include "bridge/page_calls.hpp"
#include "bridge/reply.hpp"

namespace vornex {

class ChannelDataQueue {
public:
    // Stores `body` (`size` bytes as the page will receive it) for `owner` under the next data id
    // (one counter from 0 for every channel; wraps at 2^32). Refused when the web view already has
    // as many messages, or as many bytes, waiting as it may.
    std::expected<std::uint32_t, std::string> store(const PageTarget& owner, Payload body, std::size_t size);
    // Removes and answers the entry of `id` when it belongs to `requester`; any other caller finds
    // nothing, and the entry stays for its owner.
    std::optional<Payload> take(std::uint32_t id, const PageTarget& requester);
    // Drops every entry of `webview`: its document has gone.
    void drop_webview(std::string_view webview);

private:
    struct Entry {
        PageTarget owner;
        Payload body;
        std::size_t size = 0;
    };
    struct Usage {
        std::size_t messages = 0;
        std::size_t bytes = 0;
    };
    void release(const Entry& entry);  // lock held

    std::atomic<std::uint32_t> next_id_{0};
    std::mutex lock_;
    std::unordered_map<std::uint32_t, Entry> entries_;
    std::unordered_map<std::string, Usage> usage_;
};

inline constexpr std::string_view missing_channel_id = "missing channel id header";
inline constexpr std::string_view channel_data_not_found = "data not found";

// "too much channel data is waiting to be fetched: ..."
std::string channel_data_full(std::size_t messages, std::size_t bytes);

// The namespace of the channel-data fetch command. It needs no grant: the router lets it through,
// and the queue hands an entry only to the document it was parked for.
CommandNamespace channel_data_namespace(ChannelDataQueue& queue, const WindowRegistry& windows);

}  // namespace vornex
