/*
 * Turns values from the shell into scripts that call one page callback. A small message is written
 * into the script itself; a larger one is parked in the channel-data queue, and its script fetches
 * it by id before calling the callback. The two routes can finish in a different order, so an
 * indexed channel numbers its messages from one atomic counter, and the end marker sent on
 * destruction carries the final count.
 */
#include "bridge/channel.hpp"

#include "bridge/channel_data.hpp"
#include "bridge/json_text.hpp"
#include "bridge/page_calls.hpp"
#include "bridge/wire.hpp"
#include "support/format.hpp"
#include "vornex/names.hpp"

namespace vornex {
namespace {

constexpr std::string_view channel_prefix = "__CHANNEL__:";

std::string invalid_channel(std::string_view received) {
    return fmt::format("invalid channel value `{}`, expected a string in the `__CHANNEL__:ID` format", received);
}

// Reserves four characters a byte, three digits and a comma, plus the brackets. Bytes 1 and 255
// give "[1,255]"; no bytes give "[]".
std::string byte_array(const Bytes& bytes) {
    std::string out = "[";
    out.reserve(bytes.size() * 4 + 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i) out.push_back(',');
        out += std::to_string(bytes[i]);
    }
    out.push_back(']');
    return out;
}

std::string indexed_message(std::string_view value, std::uint32_t index) {
    return fmt::format("{{ message: {}, index: {} }}", value, index);
}

// `count` is the first index not taken: after messages 0, 1 and 2 the marker says 3, and a channel
// that sent nothing says 0.
std::string end_marker(std::uint32_t count) {
    return fmt::format("{{ end: true, index: {} }}", count);
}

}  // namespace

// "__CHANNEL__:7" gives callback id 7. A wrong prefix and a rest that is no 32-bit number fail
// with the same text, which quotes the whole value.
std::expected<ChannelArg, std::string> ArgReader<ChannelArg>::read(const Json& value) {
    if (!value.is_string()) return std::unexpected(invalid_type(value, "a string in the `__CHANNEL__:ID` format"));
    std::string_view text = value.get_ref<const std::string&>();
    if (!text.starts_with(channel_prefix)) return std::unexpected(invalid_channel(text));
    auto id = wire::parse_u32(text.substr(channel_prefix.size()));
    if (!id) return std::unexpected(invalid_channel(text));
    return ChannelArg{*id};
}

PageChannel::PageChannel(Platform& platform, const WindowRegistry& windows, ChannelDataQueue& queue, PageTarget page,
                         std::uint32_t callback_id, Flavour flavour)
    : platform_(platform),
      windows_(windows),
      queue_(queue),
      page_(std::move(page)),
      callback_id_(callback_id),
      flavour_(flavour) {}

PageChannel::~PageChannel() {
    if (flavour_ != Flavour::Indexed) return;
    (void)hand_script(platform_, windows_, page_, run_callback_script(callback_id_, end_marker(next_index_.load())));
}

// The atomic step gives concurrent senders distinct indices. Once taken, an index counts towards
// the end marker, even if its message is then refused.
std::optional<std::uint32_t> PageChannel::take_index() {
    if (flavour_ != Flavour::Indexed) return std::nullopt;
    return next_index_.fetch_add(1);
}

std::expected<void, std::string> PageChannel::send(Payload message) {
    if (auto* bytes = std::get_if<Bytes>(&message)) {
        if (bytes->size() < channel_bytes_threshold) {
            deliver(fmt::format("new Uint8Array({}).buffer", byte_array(*bytes)), take_index());
            return {};
        }
        // Read before the move: `bytes` points into `message`, which is emptied when passed on.
        const auto size = bytes->size();
        return park(std::move(message), size, take_index());
    }
    auto text = write_json(std::get<Json>(message));
    // No index has been taken yet, so a value that can't be written leaves no gap in the
    // numbering. The caller gets success; the error goes to the page's console.
    if (!text) {
        (void)hand_script(platform_, windows_, page_, console_error_script(text.error()));
        return {};
    }
    if (text->size() < channel_json_threshold) {
        deliver(embed_json_text(*text), take_index());
        return {};
    }
    // The text served to measure the message; what is parked is the JSON value.
    return park(std::move(message), text->size(), take_index());
}

std::expected<void, std::string> PageChannel::send_json_text(std::string json_text) {
    if (json_text.size() < channel_json_threshold) {
        deliver(embed_json_text(json_text), take_index());
        return {};
    }
    // The text was written by the shell itself, so it reads back without a depth limit.
    const auto size = json_text.size();
    return park(Payload(Json::parse(json_text)), size, take_index());
}

void PageChannel::deliver(std::string_view value, std::optional<std::uint32_t> index) {
    auto message = index ? indexed_message(value, *index) : std::string(value);
    (void)hand_script(platform_, windows_, page_, run_callback_script(callback_id_, message));
}

std::expected<void, std::string> PageChannel::park(Payload body, std::size_t size, std::optional<std::uint32_t> index) {
    // Stored before the script is handed over, so the id is already in the queue when the page
    // asks for it.
    auto data_id = queue_.store(page_, std::move(body), size);
    if (!data_id) {
        // An indexed message keeps its place: the page hears of the loss instead of waiting for it.
        if (index) (void)hand_script(platform_, windows_, page_, console_error_script(data_id.error()));
        return std::unexpected(data_id.error());
    }
    // `response` is the parameter of the script's `then` function, not a string: index 3 gives `{
    // message: response, index: 3 }`.
    auto fetched = index ? indexed_message("response", *index) : std::string("response");
    auto script = fmt::format(
        "window['{0}'].invoke({1}, null, {{ headers: {{ {2}: '{3}' }} }})"
        ".then((response) => {4})"
        ".catch((e) => console.error(e))",
        names::internals_object, write_json_lossy(Json(names::channel_fetch_command)),
        write_json_lossy(Json(names::channel_id_header)), *data_id, run_callback_script(callback_id_, fetched));
    (void)hand_script(platform_, windows_, page_, std::move(script));
    return {};
}

}  // namespace vornex
