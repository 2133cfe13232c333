#pragma once
// Channels: a stream of values from the shell to one page callback.
//
// A page passes a channel as the string "__CHANNEL__:<callback id>" (written by its
// serialisation hook); `ArgReader<ChannelArg>` reads it, and a handler opens a `PageChannel` on
// the calling web view to send to it.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/page_calls.hpp"
#include "bridge/reply.hpp"
#include "support/args.hpp"

namespace vornex {

class Platform;
class ChannelDataQueue;
class WindowRegistry;

struct ChannelArg {
    std::uint32_t callback_id = 0;
    bool operator==(const ChannelArg&) const = default;
};

template <>
struct ArgReader<ChannelArg> {
    // "invalid channel value `{}`, expected a string in the `__CHANNEL__:ID` format"
    static std::expected<ChannelArg, std::string> read(const Json& value);
};

class PageChannel {
public:
    enum class Flavour { Indexed, PlainReply };

    // Sends to one callback of the document `page`; once that document has gone, nothing more is
    // sent (the end marker included).
    PageChannel(Platform& platform, const WindowRegistry& windows, ChannelDataQueue& queue, PageTarget page,
                std::uint32_t callback_id, Flavour flavour);
    // An indexed channel sends its end marker when released.
    ~PageChannel();
    PageChannel(const PageChannel&) = delete;
    PageChannel& operator=(const PageChannel&) = delete;

    // Any thread. Fails when a large message cannot be parked (the web view has too much waiting):
    // the message is not sent.
    std::expected<void, std::string> send(Payload message);
    // Sends JSON that is already written as text.
    std::expected<void, std::string> send_json_text(std::string json_text);
    std::uint32_t callback_id() const { return callback_id_; }
    const PageTarget& page() const { return page_; }

private:
    // Wraps `value` (a JavaScript expression) as this channel's message and evaluates it.
    void deliver(std::string_view value, std::optional<std::uint32_t> index);
    // Parks a large message (`size` bytes) in the channel-data queue; the page fetches it.
    std::expected<void, std::string> park(Payload body, std::size_t size, std::optional<std::uint32_t> index);
    std::optional<std::uint32_t> take_index();

    // A channel may be released while the shell goes: it holds only what it sends through.
    Platform& platform_;
    const WindowRegistry& windows_;
    ChannelDataQueue& queue_;
    PageTarget page_;
    std::uint32_t callback_id_;
    Flavour flavour_;
    std::atomic<std::uint32_t> next_index_{0};
};

// Channel messages below these sizes go to the page in the script itself.
inline constexpr std::size_t channel_json_threshold = 8'192;
inline constexpr std::size_t channel_bytes_threshold = 1'024;

}  // namespace vornex
