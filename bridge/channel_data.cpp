/*
 * Holds large channel messages under numeric ids until the page's fetch command collects them.
 * Storing checks the web view's limits on messages and bytes, then files the entry; fetching
 * checks the caller's document and origin, then moves the body out. One mutex guards both the
 * entries and the per-web-view totals, which must change together, or a web view would be refused
 * too early or too late.
 */
#include "bridge/channel_data.hpp"

#include "bridge/wire.hpp"
#include "support/format.hpp"
#include "support/limits.hpp"
#include "vornex/names.hpp"

namespace vornex {

// The last two figures are what already waits, without the refused message.
std::string channel_data_full(std::size_t messages, std::size_t bytes) {
    return fmt::format(
        "too much channel data is waiting to be fetched: a web view may have {} messages or {} bytes waiting, and has "
        "{} messages of {} bytes",
        limits::parked_messages_per_webview, limits::parked_bytes_per_webview, messages, bytes);
}

std::expected<std::uint32_t, std::string> ChannelDataQueue::store(const PageTarget& owner, Payload body,
                                                                  std::size_t size) {
    std::lock_guard guard(lock_);
    // Creates an empty record for a web view with nothing waiting, which is why the refusal below
    // erases it again.
    auto& usage = usage_[owner.webview];
    // Testing `size` against the limit first keeps the subtraction from wrapping below zero. With
    // a limit of 100 and a size of 60, 40 bytes waiting pass and 41 are refused.
    if (usage.messages >= limits::parked_messages_per_webview || size > limits::parked_bytes_per_webview ||
        usage.bytes > limits::parked_bytes_per_webview - size) {
        auto refused = channel_data_full(usage.messages, usage.bytes);
        if (usage.messages == 0) usage_.erase(owner.webview);
        return std::unexpected(std::move(refused));
    }
    // Counted before an old entry is released below: if both belong to one web view, its record
    // can't drop to zero and be erased while the new entry needs it.
    ++usage.messages;
    usage.bytes += size;
    std::uint32_t id = next_id_.fetch_add(1, std::memory_order_relaxed);
    // After 2^32 ids the counter meets an entry that was never fetched: that one goes.
    if (auto old = entries_.find(id); old != entries_.end()) {
        release(old->second);
        entries_.erase(old);
    }
    entries_.emplace(id, Entry{owner, std::move(body), size});
    return id;
}

// Reads the entry's owner and size, so callers release before erasing it. Records that reach zero
// go, leaving only web views with something waiting.
void ChannelDataQueue::release(const Entry& entry) {
    auto usage = usage_.find(entry.owner.webview);
    if (usage == usage_.end()) return;
    --usage->second.messages;
    usage->second.bytes -= entry.size;
    if (usage->second.messages == 0) usage_.erase(usage);
}

std::optional<Payload> ChannelDataQueue::take(std::uint32_t id, const PageTarget& requester) {
    std::lock_guard guard(lock_);
    auto it = entries_.find(id);
    if (it == entries_.end()) return std::nullopt;
    const auto& owner = it->second.owner;
    if (owner.webview != requester.webview || owner.document != requester.document) return std::nullopt;
    // The shell learns of a new document late: until then only the owner's token tells them apart.
    if (!owner.token.empty() && owner.token != requester.token) return std::nullopt;
    // Moving the body leaves the owner and size intact for `release`.
    Payload body = std::move(it->second.body);
    release(it->second);
    entries_.erase(it);
    return body;
}

void ChannelDataQueue::drop_webview(std::string_view webview) {
    std::lock_guard guard(lock_);
    std::erase_if(entries_, [&](const auto& entry) { return entry.second.owner.webview == webview; });
    // The whole record goes at once, since none of the web view's entries remain to be released
    // singly.
    if (auto usage = usage_.find(std::string(webview)); usage != usage_.end()) usage_.erase(usage);
}

namespace {

// A header that is absent, not visible ASCII or not a 32-bit number gets the same missing-id
// error. Failures after that share one answer, so a caller can't tell another document's id from
// an unused one. A successful fetch removes the entry, so repeating it finds nothing.
Reply fetch(ChannelDataQueue& queue, const WindowRegistry& windows, const Invocation& call) {
    auto header = call.headers.get(names::channel_id_header);
    std::optional<std::uint32_t> id;
    if (header && wire::is_visible_ascii(*header)) id = wire::parse_u32(*header);
    if (!id) return fail(std::string(missing_channel_id));
    // Only the document's own origin: a frame of another origin inside it gets nothing.
    auto document = windows.document(call.webview_label);
    if (!document || document->id != call.document || !same_origin(document->url, call.page_url))
        return fail(std::string(channel_data_not_found));
    auto body = queue.take(*id, page_of(call));
    return body ? Reply(std::move(*body)) : fail(std::string(channel_data_not_found));
}

}  // namespace

// The handler keeps references, so the queue and registry must outlive the namespace. With no
// `RunsOn` given, it runs on the main thread inside the dispatch.
CommandNamespace channel_data_namespace(ChannelDataQueue& queue, const WindowRegistry& windows) {
    return CommandNamespace({{"fetch", [&queue, &windows](Invocation& call) { return fetch(queue, windows, call); }}});
}

}  // namespace vornex
