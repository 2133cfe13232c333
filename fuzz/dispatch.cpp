// Arbitrary bodies through the bridge into every granted handler: a whole shell on the headless
// platform, with its real invoke key and allow-list, called from the application's own page in
// the window `main`, as the page script would call it.
//
// The input:
//   byte 0  the command: one of the allow-list's keys (in their sorted order), or the channel-data
//           fetch command, which needs no grant;
//   byte 1  bits 0-1 the transport: 0 a scheme request with a JSON body, 1 a scheme request with
//           raw bytes, 2 a post-message, 3 a post-message that says custom-protocol IPC is
//           blocked (so byte and container replies come inline); bits 2-7 the channel-data id
//           that a scheme request carries in its header;
//   rest    the body. In the JSON forms, `@0` to `@7` stand for the resource ids of objects made
//           when the shell was built (two images, then a Menu, Submenu, MenuItem, Check, Icon and
//           Predefined entry) and `#0` to `#7` for the menu ids of the menu entries, so that the
//           handlers that work on an existing object are reached at all.
//
// Every call with the right key must be answered (a scheme request exactly once) within the wait
// below, and a JSON reply must read back as JSON. The shell is rebuilt every VORNEX_FUZZ_REBUILD_EVERY inputs
// (default below; 1 makes every input independent of the ones before it), which bounds what
// calls leave behind (listeners, filed resources, parked data, installed menus).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backends/headless/headless_platform.hpp"
#include "bridge/json_text.hpp"
#include "shell/builder.hpp"
#include "support/format.hpp"
#include "vornex/build_config.hpp"
#include "vornex/names.hpp"

namespace {

using namespace vornex;
using namespace std::chrono_literals;

// Long enough for a worker-pool command on a loaded machine; a call still unanswered after it
// counts as a hang.
constexpr auto reply_wait = 10s;
constexpr long default_rebuild_every = 500;
constexpr std::string_view webview = "main";
// Callback ids the handlers never hand out, so that a reply script is told from an event's.
constexpr std::uint32_t callback_id = 3141592653;
constexpr std::uint32_t error_id = 2718281828;

[[noreturn]] void finding(std::string_view what) {
    std::fprintf(stderr, "dispatch: %.*s\n", static_cast<int>(what.size()), what.data());
    std::abort();
}

// VORNEX_FUZZ_VERBOSE=1 prints each call and the start of its reply, to see what a corpus reaches.
bool verbose() {
    static const bool on = std::getenv("VORNEX_FUZZ_VERBOSE") != nullptr;
    return on;
}

void trace(std::string_view command, std::string_view reply) {
    if (!verbose()) return;
    std::fprintf(stderr, "%.*s -> %.*s\n", static_cast<int>(command.size()), command.data(),
                 static_cast<int>(std::min<std::size_t>(reply.size(), 160)), reply.data());
}

long rebuild_every() {
    const char* text = std::getenv("VORNEX_FUZZ_REBUILD_EVERY");
    const long value = text ? std::strtol(text, nullptr, 10) : default_rebuild_every;
    return value > 0 ? value : default_rebuild_every;
}

// encodeURIComponent, as the page script writes the command into the request URL.
std::string encode_component(std::string_view text) {
    std::string out;
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        const bool plain = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
                           std::string_view("-_.!~*'()").find(c) != std::string_view::npos;
        if (plain)
            out.push_back(c);
        else
            out += fmt::format("%{:02X}", b);
    }
    return out;
}

std::string json_string(std::string_view text) {
    return write_json_lossy(Json(text));
}

struct Fixture {
    ResourceId rid = 0;
    std::string menu_id;
};

// One shell and the objects filed in its main web view's table.
class Session {
public:
    Session(ShellBuilder& builder, const AppManifest& manifest) {
        auto built = builder.build(manifest, platform_);
        if (!built) finding("the shell did not build: " + built.error());
        shell_ = std::move(*built);
        page_ = *url::parse(build::frontend_location);
        origin_ = page_.origin();
        key_ = builder.invoke_key().text();

        fixtures_.push_back(make_image(R"({"rgba":[255,0,0,255],"width":1,"height":1})"));
        fixtures_.push_back(make_image(R"({"rgba":[1,2,3],"width":1,"height":1})"));
        for (std::string_view options :
             {R"({"kind":"Menu","options":{"items":[{"text":"a","id":"a"}]},"handler":"__CHANNEL__:1"})",
              R"({"kind":"Submenu","options":{"text":"s","items":[{"text":"b"}]},"handler":"__CHANNEL__:1"})",
              R"({"kind":"MenuItem","options":{"text":"i","accelerator":"Ctrl+Q"},"handler":"__CHANNEL__:1"})",
              R"({"kind":"Check","options":{"text":"c","checked":true},"handler":"__CHANNEL__:1"})",
              R"({"kind":"Icon","options":{"text":"n","icon":"Add"},"handler":"__CHANNEL__:1"})",
              R"({"kind":"Predefined","options":{"item":"Copy"},"handler":"__CHANNEL__:1"})"})
            fixtures_.push_back(make_menu(options));
        platform_.take_evaluated();
    }

    // The keys a page may call, and the one it may always call.
    std::vector<std::string> commands() const {
        std::vector<std::string> keys;
        for (const auto& [key, grants] : shell_->manifest().access.allowed) keys.push_back(key);
        keys.emplace_back(names::channel_fetch_command);
        return keys;
    }

    // Replaces `@N` and `#N` with fixture N's resource id and menu id.
    std::string substitute(std::string_view body) const {
        std::string out;
        out.reserve(body.size());
        for (std::size_t i = 0; i < body.size(); ++i) {
            const char c = body[i];
            if ((c == '@' || c == '#') && i + 1 < body.size() && body[i + 1] >= '0' &&
                static_cast<std::size_t>(body[i + 1] - '0') < fixtures_.size()) {
                const auto& fixture = fixtures_[static_cast<std::size_t>(body[i + 1] - '0')];
                out += c == '@' ? std::to_string(fixture.rid) : fixture.menu_id;
                ++i;
            } else {
                out.push_back(c);
            }
        }
        return out;
    }

    void scheme_call(const std::string& command, std::string_view content_type, std::string_view body,
                     unsigned channel_id) {
        SchemeRequest request;
        request.method = "POST";
        request.url = "http://ipc.localhost/" + encode_component(command);
        request.headers.add("Content-Type", std::string(content_type));
        request.headers.add(std::string(names::invoke_key_header), key_);
        request.headers.add("Origin", origin_);
        request.headers.add(std::string(names::callback_header), std::to_string(callback_id));
        request.headers.add(std::string(names::error_header), std::to_string(error_id));
        request.headers.add(std::string(names::channel_id_header), std::to_string(channel_id));
        request.body.assign(body.begin(), body.end());

        struct Answer {
            std::mutex lock;
            int count = 0;
            std::optional<SchemeResponse> response;
        };
        auto answer = std::make_shared<Answer>();
        platform_.delegate().on_scheme_request(webview, std::move(request), [this, answer](SchemeResponse r) {
            {
                std::lock_guard guard(answer->lock);
                ++answer->count;
                answer->response = std::move(r);
            }
            platform_.post([] {});  // wakes the waiting loop when a worker answers
        });
        const bool answered = platform_.pump_until(
            [&] {
                std::lock_guard guard(answer->lock);
                return answer->count > 0;
            },
            reply_wait);
        if (!answered) finding("a scheme request got no reply: " + command);
        platform_.pump();
        std::lock_guard guard(answer->lock);
        if (answer->count != 1) finding("a scheme request got more than one reply: " + command);
        check_reply(command, *answer->response);
        const auto& response = *answer->response;
        trace(command, std::string_view(reinterpret_cast<const char*>(response.body.data()), response.body.size()));
    }

    void post_call(const std::string& command, std::string_view payload, bool ipc_blocked) {
        std::string message = fmt::format(R"({{"cmd":{},"callback":{},"error":{},"payload":{},"options":{},{}:{}}})",
                                          json_string(command), callback_id, error_id, payload,
                                          ipc_blocked ? R"({"customProtocolIpcBlocked":true})" : "null",
                                          json_string(names::invoke_key_field), json_string(key_));
        platform_.delegate().on_post_message(webview, page_.href(), std::move(message));
        const std::string callback_call = fmt::format("runCallback({},", callback_id);
        const std::string error_call = fmt::format("runCallback({},", error_id);
        int replies = 0;
        auto count = [&] {
            for (const auto& script : platform_.take_evaluated()) {
                if (script.webview != webview) continue;
                const auto& text = script.script;
                if (text.find(callback_call) != std::string::npos || text.find(error_call) != std::string::npos ||
                    text.starts_with("console.error(")) {
                    ++replies;
                    trace(command, text);
                }
            }
            return replies > 0;
        };
        // A listener that the input registered under the same handler id may look like a second
        // reply, so only a missing one counts.
        if (!platform_.pump_until(count, reply_wait)) finding("a post-message got no reply: " + command);
    }

    void settle() {
        platform_.pump();
        platform_.take_evaluated();
    }

private:
    // A JSON reply must read back as the JSON it is.
    static void check_reply(const std::string& command, const SchemeResponse& response) {
        if (response.status != 200) return;
        if (response.headers.get("Content-Type") != "application/json") return;
        const std::string_view text(reinterpret_cast<const char*>(response.body.data()), response.body.size());
        if (Json::parse(text, nullptr, /*allow_exceptions=*/false).is_discarded())
            finding("a JSON reply does not read back: " + command);
    }

    // Calls `command` with a JSON body and answers the JSON value of its ok reply.
    std::optional<Json> ok_json(const std::string& command, std::string_view body) {
        BridgeRequest request;
        request.command = command;
        request.page_url = page_;
        request.invoke_key = key_;
        request.body = Json::parse(body);
        auto reply = std::make_shared<std::optional<Reply>>();
        shell_->router().invoke(webview, std::move(request), [this, reply](Reply r) {
            platform_.post([reply, r = std::move(r)]() mutable { *reply = std::move(r); });
        });
        platform_.pump_until([&] { return reply->has_value(); }, reply_wait);
        if (!*reply || !**reply) finding("a fixture was refused: " + command + " " + std::string(body));
        return std::get<Json>(***reply);
    }

    Fixture make_image(std::string_view body) { return {ok_json("plugin:image|new", body)->get<ResourceId>(), ""}; }
    Fixture make_menu(std::string_view body) {
        auto filed = *ok_json("plugin:menu|new", body);
        return {filed.at(0).get<ResourceId>(), filed.at(1).get<std::string>()};
    }

    HeadlessPlatform platform_;
    std::unique_ptr<Shell> shell_;
    url::Url page_;
    std::string origin_;
    std::string key_;
    std::vector<Fixture> fixtures_;
};

struct State {
    ShellBuilder builder;  // one invoke key for the process
    AppManifest manifest = build_app_manifest(EmbeddedAssets{});
    std::unique_ptr<Session> session;
    std::vector<std::string> commands;
    long every = rebuild_every();
    long since_rebuild = 0;

    Session& current() {
        if (!session || since_rebuild >= every) {
            session.reset();
            session = std::make_unique<Session>(builder, manifest);
            since_rebuild = 0;
        }
        ++since_rebuild;
        return *session;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    static State state;
    Session& session = state.current();
    if (state.commands.empty()) state.commands = session.commands();

    const std::string& command = state.commands[data[0] % state.commands.size()];
    const unsigned transport = data[1] & 3U;
    const unsigned channel_id = data[1] >> 2;
    const std::string_view body(reinterpret_cast<const char*>(data + 2), size - 2);

    switch (transport) {
        case 0:
            session.scheme_call(command, "application/json", session.substitute(body), channel_id);
            break;
        case 1:
            session.scheme_call(command, "application/octet-stream", body, channel_id);
            break;
        default:
            session.post_call(command, session.substitute(body), transport == 3);
            break;
    }
    session.settle();
    return 0;
}
