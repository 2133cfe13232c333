#pragma once
// Channels: a stream of values from the shell to one page callback.
//
// A page passes a channel as the string "__CHANNEL__:<callback id>" (written by its
// serialisation hook); `ArgReader<ChannelArg>` reads it, and a handler opens a `PageChannel` on
// the calling web view to send to it.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "bridge/reply.hpp"
#include "support/args.hpp"

namespace vornex {

class Shell;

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

    PageChannel(Shell& shell, std::string webview, std::uint32_t callback_id, Flavour flavour);
    // An indexed channel sends its end marker when released.
    ~PageChannel();
    PageChannel(const PageChannel&) = delete;
    PageChannel& operator=(const PageChannel&) = delete;

    // Any thread.
    void send(Payload message);
    std::uint32_t callback_id() const { return callback_id_; }

private:
    Shell& shell_;
    std::string webview_;
    std::uint32_t callback_id_;
    Flavour flavour_;
    std::atomic<std::uint32_t> next_index_{0};
};

}  // namespace vornex
