/*
 * Serves one HTTP request of the scheme from arrival to response. `serve` settles the method, the
 * key and the reading of the body, `read_request` turns headers and body into a `BridgeRequest`,
 * the router runs the call, and `reply` turns the result back into HTTP. A command's own error
 * travels with status 200 and a status word in a header; a request that cannot be read gets a 500
 * with plain text. The last parsed Origin is kept per thread, so that cache needs no lock.
 */
#include "bridge/scheme_transport.hpp"

#include "bridge/json_text.hpp"
#include "bridge/media_type.hpp"
#include "bridge/router.hpp"
#include "bridge/wire.hpp"
#include "support/format.hpp"
#include "support/limits.hpp"
#include "vornex/names.hpp"

namespace vornex::scheme {
namespace {

constexpr std::string_view json_type = "application/json";
constexpr std::string_view bytes_type = "application/octet-stream";
constexpr std::string_view text_type = "text/plain";
constexpr std::string_view unknown_content_type = "unknown content type";
constexpr std::string_view unreadable_url = "request URL is not a valid URL";

std::string missing_header(std::string_view name) {
    return fmt::format("missing {} header", name);
}
// "<Word> <what> header value must be a string" / "... must be a numeric string"
std::string header_not_text(std::string_view what) {
    return fmt::format("{} {} header value must be a string", names::shell_word_capitalised, what);
}
std::string header_not_numeric(std::string_view what) {
    return fmt::format("{} {} header value must be a numeric string", names::shell_word_capitalised, what);
}

Bytes to_bytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// A reply has at most four headers: its own two and the CORS pair.
SchemeResponse response_with(int status, Bytes body) {
    SchemeResponse response;
    response.status = status;
    response.headers.reserve(4);
    response.body = std::move(body);
    return response;
}

// The second header matters as much as the first: a browser hides custom response headers from a
// cross-origin page unless they are exposed, and the page could then not tell "ok" from "error",
// which share status 200.
SchemeResponse with_cors(SchemeResponse response) {
    response.headers.add("Access-Control-Allow-Origin", "*");
    response.headers.add("Access-Control-Expose-Headers", std::string(names::response_header));
    return response;
}

SchemeResponse content(int status, std::string_view type, Bytes body) {
    auto response = response_with(status, std::move(body));
    response.headers.add("Content-Type", std::string(type));
    return with_cors(std::move(response));
}

// The status is 200 for a failed command too; `status_word` carries the outcome.
SchemeResponse answered(std::string_view status_word, std::string_view type, Bytes body) {
    auto response = content(200, type, std::move(body));
    response.headers.add(std::string(names::response_header), std::string(status_word));
    return response;
}

// Every call from a page carries the same Origin: the last one parsed on this thread is kept.
std::optional<url::Url> parse_origin(std::string_view text) {
    struct LastOrigin {
        std::string text;
        std::optional<url::Url> parsed;
    };
    // The outer optional is empty until the first call on this thread. The inner one is empty when
    // the text is no valid URL, so a failed parse is remembered as well.
    thread_local std::optional<LastOrigin> last;
    if (!last || last->text != text) last = LastOrigin{std::string(text), url::parse(text)};
    // Returns a copy, which `read_request` may move from without emptying the cache.
    return last->parsed;
}

std::expected<std::uint32_t, std::string> read_id_header(const HttpHeaders& headers, std::string_view name,
                                                         std::string_view what) {
    // Missing, unreadable and non-numeric values each get their own message. Both "7" and "+7"
    // give 7.
    auto value = headers.get(name);
    if (!value) return std::unexpected(missing_header(name));
    if (!wire::is_visible_ascii(*value)) return std::unexpected(header_not_text(what));
    auto id = wire::parse_u32(*value);
    if (!id) return std::unexpected(header_not_numeric(what));
    return *id;
}

}  // namespace

// Stops at the first failure, with the body last: a request with no key and broken JSON is told
// about the key. On success the headers and the body have been moved out, so `request` cannot be
// read a second time.
std::expected<BridgeRequest, std::string> read_request(SchemeRequest& request) {
    BridgeRequest out;

    // 1. The command: the path without its leading '/', percent-decoded.
    auto command = wire::command_of_request_url(request.url);
    if (!command) return std::unexpected(std::string(unreadable_url));
    out.command = std::move(*command);

    // 2. The content type.
    std::optional<MediaType> type = MediaType{"application", "octet-stream"};
    // A missing Content-Type, or one that is not visible ASCII, leaves these defaults and the body
    // is taken as raw bytes. Only a readable header that does not parse is an error.
    std::string_view type_text = bytes_type;
    if (auto header = request.headers.get("Content-Type"); header && wire::is_visible_ascii(*header)) {
        type = parse_media_type(*header);
        if (!type) return std::unexpected(std::string(unknown_content_type));
        type_text = *header;
    }

    // 3. The invoke key.
    auto key = request.headers.get(names::invoke_key_header);
    if (!key) return std::unexpected(missing_header(names::invoke_key_header));
    if (!wire::is_visible_ascii(*key)) return std::unexpected(header_not_text("invoke key"));
    out.invoke_key = std::string(*key);

    // 4. The page's origin.
    auto origin = request.headers.get("Origin");
    if (!origin) return std::unexpected(missing_header("Origin"));
    if (!wire::is_visible_ascii(*origin)) return std::unexpected(std::string("Origin header value must be a string"));
    auto page = parse_origin(*origin);
    if (!page) return std::unexpected(std::string("Origin header is not a valid URL"));
    // An Origin header carries scheme, host and port, so this URL does not tell which page of the
    // origin made the call.
    out.page_url = std::move(*page);

    // 5. and 6. The callback ids.
    auto callback = read_id_header(request.headers, names::callback_header, "callback");
    if (!callback) return std::unexpected(callback.error());
    out.callback = *callback;
    auto error = read_id_header(request.headers, names::error_header, "error");
    if (!error) return std::unexpected(error.error());
    out.error = *error;

    // The calling document's token: optional, as callers other than the page script send none.
    if (auto token = request.headers.get(names::document_header)) {
        // A token that is present but malformed, an empty one included, fails the call instead of
        // counting as absent.
        if (!wire::is_document_token(*token)) return std::unexpected(invalid_document_token());
        out.document_token = std::string(*token);
    }

    // 7. The body.
    // The bound is decided here for every transport; a backend only stops reading at it.
    if (request.body_over_limit || request.body.size() > limits::request_body_bytes)
        return std::unexpected(body_too_large());
    // A body of exactly the limit still gets here. Raw bytes are handed on without being looked
    // at.
    if (type->is(bytes_type)) {
        out.body = std::move(request.body);
    } else if (type->is(json_type)) {
        if (request.body.empty()) {
            // Empty text is not valid JSON, so a call without arguments may send no body and is
            // read as `{}`.
            out.body = Json::object();
        } else {
            std::string_view text(reinterpret_cast<const char*>(request.body.data()), request.body.size());
            auto json = read_json(text);
            if (!json) return std::unexpected(json.error());
            out.body = std::move(*json);
        }
    } else {
        return std::unexpected(fmt::format("content type {} is not implemented", type_text));
    }
    // Moved only now, because the checks above read from these headers.
    out.headers = std::move(request.headers);
    return out;
}

SchemeResponse reply(Reply result) {
    if (result) {
        if (auto* bytes = std::get_if<Bytes>(&*result)) return answered("ok", bytes_type, std::move(*bytes));
        auto text = write_json(std::get<Json>(*result));
        if (text) return answered("ok", json_type, to_bytes(*text));
        // A result that cannot be written as JSON becomes an error and falls through to the error
        // reply below.
        result = fail(text.error());
    }
    // The lossy writer fits here because nothing is left to fall back on. The error goes out as a
    // JSON value, so plain error text arrives quoted.
    return answered("error", json_type, to_bytes(write_json_lossy(Json(result.error()))));
}

SchemeResponse failure(std::string_view message) {
    // Goes through `content` for its CORS pair, without which the page could not read the message.
    return content(500, text_type, to_bytes(message));
}

SchemeResponse preflight() {
    auto response = response_with(200, {});
    // The call's custom headers make a browser ask first, and it would hold back the POST without
    // this permission. POST itself needs no such entry.
    response.headers.add("Access-Control-Allow-Headers", "*");
    return with_cors(std::move(response));
}

SchemeResponse refused_preflight() {
    // Built without `content`, which would add the CORS pair. Lacking it, the browser fails the
    // preflight and does not send the call.
    auto response = response_with(403, to_bytes(preflight_refused));
    response.headers.add("Content-Type", std::string(text_type));
    return response;
}

std::string body_too_large() {
    return fmt::format("request body is larger than the limit of {} bytes", limits::request_body_bytes);
}

SchemeResponse dropped() {
    auto response = response_with(403, {});
    response.connection_failed = true;
    return response;
}

SchemeResponse method_not_allowed() {
    return content(405, text_type, to_bytes(only_post_and_options));
}

void serve(const Router& router, std::string_view webview, SchemeRequest request, SchemeResponder respond) {
    // No key is checked here: a browser's preflight lists the names of custom headers, not their
    // values.
    if (request.method == "OPTIONS") {
        auto origin = request.headers.get("Origin");
        // A missing, unreadable or unparsable Origin leaves `page` empty and ends in the same 403
        // as a foreign page.
        auto page = origin && wire::is_visible_ascii(*origin) ? parse_origin(*origin) : std::nullopt;
        return respond(page && router.is_app_page(*page) ? preflight() : refused_preflight());
    }
    if (request.method != "POST") return respond(method_not_allowed());
    // A wrong key is dropped before the body is read; a missing or unreadable one is reported by
    // the checks below, in their order, which end before the body too.
    if (auto key = request.headers.get(names::invoke_key_header); key && wire::is_visible_ascii(*key)) {
        if (!router.admits_key(*key)) return respond(dropped());
        // The reader is taken out of the request before it runs, so it runs once at most and is
        // not a member of the object it is filling.
        if (request.read_body) std::exchange(request.read_body, nullptr)(request);
    }
    auto call = read_request(request);
    if (!call) return respond(failure(call.error()));
    // Checked after parsing, so a malformed request to a closed window is told of its
    // malformation.
    if (!router.windows().window_of(webview)) return respond(failure(webview_gone));
    // `invoke` compares the key again. It is the one admitted above, so the call goes on and the
    // reply can run.
    router.invoke(webview, std::move(*call),
                  [respond = std::move(respond)](Reply result) { respond(reply(std::move(result))); });
}

}  // namespace vornex::scheme
