#pragma once
// One call from the page, the same record for both transports.
#include <cstdint>
#include <string>

#include "bridge/reply.hpp"
#include "support/http_headers.hpp"
#include "support/url/url.hpp"

namespace vornex {

struct BridgeRequest {
    std::string command;
    std::uint32_t callback = 0;
    std::uint32_t error = 0;
    url::Url page_url;
    Payload body;
    HttpHeaders headers;
    std::string invoke_key;
    // The token of the calling document, as its page script sent it; empty when the call carried
    // none. Every script that answers the call runs only in a document holding this token.
    std::string document_token;
};

// "<Word> document token must be 1 to 64 letters, digits, '-' or '_'"
std::string invalid_document_token();

}  // namespace vornex
