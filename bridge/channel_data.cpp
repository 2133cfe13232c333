#include "bridge/channel_data.hpp"

#include "bridge/wire.hpp"
#include "vornex/names.hpp"

namespace vornex {

std::uint32_t ChannelDataQueue::store(Payload body) {
    std::uint32_t id = next_id_.fetch_add(1, std::memory_order_relaxed);
    std::lock_guard guard(lock_);
    entries_.insert_or_assign(id, std::move(body));
    return id;
}

std::optional<Payload> ChannelDataQueue::take(std::uint32_t id) {
    std::lock_guard guard(lock_);
    auto it = entries_.find(id);
    if (it == entries_.end()) return std::nullopt;
    Payload body = std::move(it->second);
    entries_.erase(it);
    return body;
}

namespace {

Reply fetch(ChannelDataQueue& queue, const Invocation& call) {
    auto header = call.headers.get(names::channel_id_header);
    std::optional<std::uint32_t> id;
    if (header && wire::is_visible_ascii(*header)) id = wire::parse_u32(*header);
    if (!id) return fail(std::string(missing_channel_id));
    auto body = queue.take(*id);
    return body ? Reply(std::move(*body)) : fail(std::string(channel_data_not_found));
}

}  // namespace

CommandNamespace channel_data_namespace(ChannelDataQueue& queue) {
    return CommandNamespace({{"fetch", [&queue](Invocation& call) { return fetch(queue, call); }}});
}

}  // namespace vornex
