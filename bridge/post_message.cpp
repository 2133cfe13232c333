/*
 * Carries one posted call from its JSON text to the script that answers it. serve_post_message
 * checks the size, has read_post_message turn the text into a request, and gives that to the
 * router with a callback that ends in answer. A message that cannot be read is reported on the
 * page's console; once a call is routed, its result or error goes to one of the two callback ids
 * it named. The target page is fixed before routing, so a late reply can be matched against the
 * document that asked.
 */
#include "bridge/post_message.hpp"

#include <algorithm>
#include <memory>
#include <optional>

#include "bridge/channel.hpp"
#include "bridge/json_text.hpp"
#include "bridge/page_calls.hpp"
#include "bridge/router.hpp"
#include "bridge/wire.hpp"
#include "support/args.hpp"
#include "support/format.hpp"
#include "support/http_headers.hpp"
#include "support/limits.hpp"
#include "vornex/names.hpp"

namespace vornex {
namespace {

// A page whose URL the web view could not report is judged as having no origin of its own.
constexpr std::string_view unknown_document_url = "about:blank";

// A page posts all its calls from one document URL: the last one read on this thread is kept,
// and one that does not parse is judged as having no origin of its own.
const url::Url& document_url_of(std::string_view text) {
    struct LastUrl {
        std::string text;
        url::Url parsed;
    };
    // The returned reference points into this per-thread slot, so the next call on the thread with
    // a different text replaces what it refers to. The slot is keyed by the original text even
    // when that did not parse, so a repeated bad URL is not parsed again.
    thread_local std::optional<LastUrl> last;
    if (!last || last->text != text) {
        auto parsed = url::parse(text);
        last = LastUrl{std::string(text), parsed ? std::move(*parsed) : *url::parse(unknown_document_url)};
    }
    return last->parsed;
}

std::string missing_field(std::string_view name) {
    return fmt::format("missing field `{}`", name);
}

// The empty check is needed because `all_of` is true for an empty range.
bool is_header_name(std::string_view name) {
    return !name.empty() && std::ranges::all_of(name, is_token_char);
}
// Field content: visible characters, space, tab and non-ASCII bytes; no control characters.
bool is_header_value(std::string_view value) {
    return std::ranges::all_of(value, [](char c) {
        // Where `char` is signed, a non-ASCII byte such as 0xC3 is negative and would fail the
        // 0x20 test; as unsigned it is 195 and passes. An empty value passes too.
        auto b = static_cast<unsigned char>(c);
        return b == '\t' || (b >= 0x20 && b != 0x7F);
    });
}

template <class T>
std::expected<T, std::string> field(const Json& message, std::string_view name) {
    // A missing member and a member of the wrong type give different messages; a member that is
    // present but null goes to the reader of `T`, which decides.
    auto it = message.find(name);
    if (it == message.end()) return std::unexpected(missing_field(name));
    return ArgReader<T>::read(*it);
}

// Stops at the first bad header. The headers are gathered in a local, so the caller gets either
// all of them or an error.
std::expected<HttpHeaders, std::string> read_headers(const Json& headers) {
    if (!headers.is_object()) return std::unexpected(invalid_type(headers, "a map of header names to values"));
    HttpHeaders out;
    for (const auto& [name, value] : headers.items()) {
        if (!value.is_string()) return std::unexpected(invalid_type(value, "a string"));
        if (!is_header_name(name))
            return std::unexpected(fmt::format("invalid header `{}`: not a valid header name", name));
        const auto& text = value.get_ref<const std::string&>();
        if (!is_header_value(text))
            return std::unexpected(fmt::format("invalid header `{}`: not a valid header value", name));
        out.add(name, text);
    }
    return out;
}

// Null counts as absent for the options and for both members read here, and other members are
// ignored. The headers are stored before the flag is read, so after an error `out` may be half
// filled and must be dropped, as read_post_message does.
std::expected<void, std::string> read_options(const Json& options, PostMessage& out) {
    if (options.is_null()) return {};
    if (!options.is_object()) return std::unexpected(invalid_type(options, "an options object"));
    if (auto headers = options.find("headers"); headers != options.end() && !headers->is_null()) {
        auto read = read_headers(*headers);
        if (!read) return std::unexpected(read.error());
        out.request.headers = std::move(*read);
    }
    if (auto blocked = options.find("customProtocolIpcBlocked"); blocked != options.end() && !blocked->is_null()) {
        auto read = ArgReader<bool>::read(*blocked);
        if (!read) return std::unexpected(read.error());
        out.custom_protocol_ipc_blocked = *read;
    }
    return {};
}

// Answers a post-message call by script (the reply steps of the transport), in the document that
// sent it only.
void answer(Platform& platform, const WindowRegistry& windows, ChannelDataQueue& channel_data, const PageTarget& page,
            const PostMessage& message, Reply result) {
    const auto& request = message.request;
    // If either condition fails, bytes and containers go straight into the callback script instead
    // of through a channel.
    const bool channels_may_carry =
        request.command != names::channel_fetch_command && !message.custom_protocol_ipc_blocked;
    auto send = [&](std::uint32_t id, std::string_view value) {
        (void)hand_script(platform, windows, page, run_callback_script(id, value));
    };
    // Written lossily, so an error text with ill-formed UTF-8 still reaches the page instead of
    // failing in its turn.
    auto send_error = [&](std::string_view error) { send(request.error, embed_json(write_json_lossy(Json(error)))); };
    auto reply_channel = [&] {
        return PageChannel(platform, windows, channel_data, page, request.callback, PageChannel::Flavour::PlainReply);
    };
    if (!result) return send(request.error, embed_json(write_json_lossy(Json(result.error()))));

    if (auto* bytes = std::get_if<Bytes>(&*result)) {
        if (channels_may_carry) {
            if (auto sent = reply_channel().send(std::move(*bytes)); !sent) send_error(sent.error());
            return;
        }
        return send(request.callback, embed_json(Json(*bytes).dump()));
    }
    // The strict writer is used for results: a string that is not UTF-8 turns the reply into an
    // error rather than silently changing the data.
    auto text = write_json(std::get<Json>(*result));
    if (!text) return send_error(text.error());
    // The first character is enough to tell, since the serializer writes no leading whitespace. A
    // string value `{a` starts with a quote in its JSON text, so it counts as a scalar and goes
    // directly to the callback.
    bool container = !text->empty() && (text->front() == '{' || text->front() == '[');
    if (container && channels_may_carry) {
        if (auto sent = reply_channel().send_json_text(std::move(*text)); !sent) send_error(sent.error());
        return;
    }
    send(request.callback, embed_json(*text));
}

}  // namespace

std::string post_message_error(std::string_view reason) {
    return fmt::format("JSON error: {}", reason);
}

// Members are checked in a fixed order and the first fault is the one reported. Members not looked
// up here are ignored.
std::expected<PostMessage, std::string> read_post_message(std::string_view text) {
    auto json = read_json(text);
    if (!json) return std::unexpected(json.error());
    if (!json->is_object()) return std::unexpected(invalid_type(*json, "a call message object"));
    PostMessage out;
    auto& request = out.request;

    auto cmd = field<std::string>(*json, "cmd");
    if (!cmd) return std::unexpected(cmd.error());
    request.command = std::move(*cmd);
    auto callback = field<std::uint32_t>(*json, "callback");
    if (!callback) return std::unexpected(callback.error());
    request.callback = *callback;
    auto error = field<std::uint32_t>(*json, "error");
    if (!error) return std::unexpected(error.error());
    request.error = *error;
    auto payload = json->find("payload");
    // The payload must be present but may be any JSON value, null included.
    if (payload == json->end()) return std::unexpected(missing_field("payload"));
    if (auto options = json->find("options"); options != json->end()) {
        if (auto read = read_options(*options, out); !read) return std::unexpected(read.error());
    }
    auto key = field<std::string>(*json, names::invoke_key_field);
    if (!key) return std::unexpected(key.error());
    request.invoke_key = std::move(*key);
    // A call may leave the token out, but null is refused, unlike null options. The type test must
    // come first because `get_ref` throws on a non-string. The format check matters because
    // in_document puts the token between single quotes in a script without escaping it.
    if (auto token = json->find(names::document_field); token != json->end()) {
        if (!token->is_string() || !wire::is_document_token(token->get_ref<const std::string&>()))
            return std::unexpected(invalid_document_token());
        request.document_token = token->get<std::string>();
    }
    // Moved out last, once no check remains that could fail; `payload` still points into `json`,
    // which nothing has changed since the lookup.
    request.body = std::move(*payload);
    return out;
}

std::string message_too_large(std::size_t size) {
    return fmt::format("the message has {} bytes, more than the limit of {}", size, limits::request_body_bytes);
}

void serve_post_message(const Router& router, Platform& platform, ChannelDataQueue& channel_data,
                        std::string_view webview, std::string_view document_url, std::string_view text) {
    const auto& windows = router.windows();
    // A web view that the registry does not know has its message dropped without an answer.
    if (!windows.window_of(webview)) return;
    // The size is tested before parsing, so an oversized text costs no parse; a text of exactly
    // the limit is still read.
    auto message = text.size() > limits::request_body_bytes
                       ? std::expected<PostMessage, std::string>(std::unexpected(message_too_large(text.size())))
                       : read_post_message(text);
    // Without a readable message there are no callback ids to rely on and no token, so the fault
    // goes to the console of the document the registry now holds for this web view.
    if (!message) {
        (void)hand_script(platform, windows, current_page(windows, webview),
                          console_error_script(post_message_error(message.error())));
        return;
    }
    // Taken before the call is routed: if the page navigates while the handler works, the document
    // id no longer matches and hand_script drops the reply.
    const auto page = current_page(windows, webview, message->request.document_token);
    message->request.page_url = document_url_of(document_url);

    // Holds just the fields that answer reads, copied before the request is moved into the router;
    // the body and headers are not kept for the reply.
    auto shared = std::make_shared<PostMessage>();
    shared->request.command = message->request.command;
    shared->request.callback = message->request.callback;
    shared->request.error = message->request.error;
    shared->custom_protocol_ipc_blocked = message->custom_protocol_ipc_blocked;
    // `platform`, `windows` and `channel_data` are captured by reference and must outlive every
    // pending reply, while `page` and `shared` are owned by the callback.
    router.invoke(webview, std::move(message->request),
                  [&platform, &windows, &channel_data, page, shared](Reply result) {
                      answer(platform, windows, channel_data, page, *shared, std::move(result));
                  });
}

}  // namespace vornex
