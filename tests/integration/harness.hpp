#pragma once
// A whole shell on the headless platform, driven from the test thread (which plays the main
// thread). `call` sends one bridge call from a web view and waits for its reply.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "backends/headless/headless_platform.hpp"
#include "shell/builder.hpp"
#include "vornex/build_config.hpp"

namespace vornex::testing {

// The application's own origin for this build's frontend location.
inline url::Url app_page_url() {
    return *url::parse(build::frontend_location);
}

class HeadlessHarness {
public:
    explicit HeadlessHarness(AppManifest manifest = build_app_manifest(EmbeddedAssets{}),
                             std::optional<DevelopmentMode> development = std::nullopt) {
        if (development) builder_.development(std::move(*development));
        auto built = builder_.build(std::move(manifest), platform_);
        if (!built) throw std::runtime_error(built.error());
        shell_ = std::move(*built);
        platform_.take_evaluated();
    }

    Shell& shell() { return *shell_; }
    HeadlessPlatform& platform() { return platform_; }
    const std::string& invoke_key() const { return builder_.invoke_key().text(); }

    // Sends `command` with `body` and pumps the main thread until the reply; nothing when the call
    // got no reply within the timeout.
    std::optional<Reply> call(std::string command, Payload body = Json::object(), std::string webview = "main",
                              url::Url page = app_page_url(), std::optional<std::string> key = std::nullopt,
                              std::chrono::milliseconds timeout = std::chrono::milliseconds(3000)) {
        BridgeRequest request;
        request.command = std::move(command);
        request.page_url = std::move(page);
        request.body = std::move(body);
        request.invoke_key = key.value_or(invoke_key());
        auto reply = std::make_shared<std::optional<Reply>>();
        shell_->router().invoke(webview, std::move(request), [reply, this](Reply r) {
            // Replies may come from a worker; hand them to the main thread like a transport would.
            platform_.post([reply, r = std::move(r)]() mutable { *reply = std::move(r); });
        });
        platform_.pump_until([&] { return reply->has_value(); }, timeout);
        return *reply;
    }

    // The JSON ok value of a call, or the error text as a failed test.
    Json ok_json(std::string command, Json body = Json::object()) {
        auto reply = call(std::move(command), std::move(body));
        EXPECT_TRUE(reply && reply->has_value()) << (reply && !reply->has_value() ? reply->error() : "no reply");
        if (!reply || !reply->has_value()) return nullptr;
        const auto* json = std::get_if<Json>(&**reply);
        return json ? *json : Json(nullptr);
    }

    // The error text of a call ("" when it succeeded or got no reply, which fails the test).
    std::string error(std::string command, Payload body = Json::object()) {
        auto reply = call(std::move(command), std::move(body));
        EXPECT_TRUE(reply && !reply->has_value());
        return reply && !reply->has_value() ? reply->error() : std::string();
    }

private:
    HeadlessPlatform platform_;
    ShellBuilder builder_;
    std::unique_ptr<Shell> shell_;
};

}  // namespace vornex::testing
