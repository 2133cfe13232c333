#pragma once
// Shared pieces of the bridge tests: a probe namespace whose answer a test sets, a shell whose
// allow-list grants it, and requests as the page script sends them on either transport.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "bridge/channel.hpp"
#include "support/format.hpp"
#include "tests/integration/harness.hpp"
#include "vornex/names.hpp"

namespace vornex::testing {

// "plugin:probe|reply" answers whatever `answer` gives; it sees the call as a handler does.
struct Probe {
    std::function<Reply(Invocation&)> answer = [](Invocation&) { return ok(nullptr); };
};

inline constexpr std::string_view probe_command = "plugin:probe|reply";

inline AppManifest manifest_with_probe() {
    auto manifest = build_app_manifest(EmbeddedAssets{});
    // The same grant as a command the page may call: local pages in the window main.
    manifest.access.allowed[std::string(probe_command)] = manifest.access.allowed.at("plugin:event|emit");
    return manifest;
}

class BridgeHarness : public HeadlessHarness {
public:
    BridgeHarness() : HeadlessHarness(manifest_with_probe()), probe(std::make_shared<Probe>()) {
        shell().router().add(
            "probe", CommandNamespace({{"reply", [probe = probe](Invocation& call) { return probe->answer(call); }}}));
    }

    // A channel to a callback of the current document of `webview`.
    std::unique_ptr<PageChannel> open_channel(std::uint32_t callback, PageChannel::Flavour flavour,
                                              std::string_view webview = "main") {
        return std::make_unique<PageChannel>(platform(), shell().windows(), shell().channel_data(),
                                             current_page(shell().windows(), webview), callback, flavour);
    }

    // The headers of a well-formed JSON call from the application's page.
    HttpHeaders call_headers() const {
        HttpHeaders headers;
        headers.add("Content-Type", "application/json");
        headers.add(std::string(names::invoke_key_header), invoke_key());
        headers.add("Origin", "https://app.vornex.com");
        headers.add(std::string(names::callback_header), "1");
        headers.add(std::string(names::error_header), "2");
        return headers;
    }

    SchemeRequest scheme_request(std::string encoded_command, std::string body = "{}") const {
        SchemeRequest request;
        request.method = "POST";
        request.url = "http://ipc.localhost/" + encoded_command;
        request.headers = call_headers();
        request.body.assign(body.begin(), body.end());
        return request;
    }

    // Sends one scheme request from `webview` and waits for its reply (nothing when none came).
    std::optional<SchemeResponse> send(SchemeRequest request, std::string webview = "main",
                                       std::chrono::milliseconds wait = std::chrono::milliseconds(3000)) {
        auto response = std::make_shared<std::optional<SchemeResponse>>();
        auto mutex = std::make_shared<std::mutex>();
        platform().delegate().on_scheme_request(webview, std::move(request), [this, response, mutex](SchemeResponse r) {
            {
                std::lock_guard guard(*mutex);
                *response = std::move(r);
            }
            // A reply from a worker wakes the waiting loop.
            platform().post([] {});
        });
        platform().pump_until(
            [&] {
                std::lock_guard guard(*mutex);
                return response->has_value();
            },
            wait);
        std::lock_guard guard(*mutex);
        return *response;
    }

    // A post-message call as the page script writes it.
    std::string post_text(std::string_view command, const Json& payload, const Json& options = nullptr,
                          std::uint32_t callback = 1, std::uint32_t error = 2) const {
        Json message{{"cmd", command}, {"callback", callback}, {"error", error}, {"payload", payload}};
        if (!options.is_null()) message["options"] = options;
        message[std::string(names::invoke_key_field)] = invoke_key();
        return message.dump();
    }

    // Posts `text` from the application's page in `webview`; answers the scripts evaluated until
    // the shell went quiet.
    std::vector<EvaluatedScript> post(const std::string& text, std::string webview = "main") {
        platform().delegate().on_post_message(webview, "https://app.vornex.com/", text);
        platform().pump_until([] { return false; }, std::chrono::milliseconds(20));
        return platform().take_evaluated();
    }

    std::shared_ptr<Probe> probe;
};

inline std::string body_text(const SchemeResponse& response) {
    return std::string(response.body.begin(), response.body.end());
}

}  // namespace vornex::testing
