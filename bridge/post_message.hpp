#pragma once
// The post-message transport: the page posts one JSON text per call through the web view's host
// message channel, and the shell answers by evaluating a script in that page.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "bridge/bridge_request.hpp"

namespace vornex {

class ChannelDataQueue;
class Platform;
class Router;

struct PostMessage {
    BridgeRequest request;
    bool custom_protocol_ipc_blocked = false;
};

// Reads the message text; the error is the reader's description of the fault (a member missing
// or of the wrong type, an invalid header). The page URL is left for the caller.
std::expected<PostMessage, std::string> read_post_message(std::string_view text);

// "JSON error: " and the reader's description.
std::string post_message_error(std::string_view reason);
// The reason given for a message longer than a call body may be.
std::string message_too_large(std::size_t size);

// The whole transport for one message from `webview`, sent by the document at `document_url`.
// Main thread; the reply may come from any thread.
void serve_post_message(const Router& router, Platform& platform, ChannelDataQueue& channel_data,
                        std::string_view webview, std::string_view document_url, std::string_view text);

}  // namespace vornex
