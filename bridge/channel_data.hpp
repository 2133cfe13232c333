#pragma once
// Large channel messages wait here until the page fetches them with the channel-data fetch command.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "bridge/invocation.hpp"
#include "bridge/reply.hpp"

namespace vornex {

class ChannelDataQueue {
public:
    // Stores `body` under the next data id (one counter from 0 for every channel; wraps at 2^32).
    std::uint32_t store(Payload body);
    // Removes and answers the entry of `id`.
    std::optional<Payload> take(std::uint32_t id);

private:
    std::atomic<std::uint32_t> next_id_{0};
    std::mutex lock_;
    std::unordered_map<std::uint32_t, Payload> entries_;
};

inline constexpr std::string_view missing_channel_id = "missing channel id header";
inline constexpr std::string_view channel_data_not_found = "data not found";

// The namespace of the channel-data fetch command. It needs no grant: the router lets it through.
CommandNamespace channel_data_namespace(ChannelDataQueue& queue);

}  // namespace vornex
