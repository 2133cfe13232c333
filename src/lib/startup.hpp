#pragma once
// The program's entry path: build the manifest on a dedicated start-up thread, hand it to the
// shell, run the event loop, and end the process with its status.
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "manifest/app_manifest.hpp"
#include "platform/platform.hpp"
#include "shell/builder.hpp"

namespace vornex {

inline constexpr std::size_t startup_stack_size = 8 * 1024 * 1024;
inline constexpr int startup_failure_status = 101;

// Runs `job` on a new thread with that stack size and name, and joins it. Answers the system
// error when the thread cannot be created.
using RunOnThread = std::function<std::expected<void, std::error_code>(std::size_t stack_size, const std::string& name,
                                                                       std::function<void()> job)>;
std::expected<void, std::error_code> run_on_new_thread(std::size_t stack_size, const std::string& name,
                                                       std::function<void()> job);

// What the start-up routine composes. Each member is a seam that tests can replace.
struct Startup {
    RunOnThread run_on_thread = run_on_new_thread;
    std::function<AppManifest(EmbeddedAssets)> build_manifest = [](EmbeddedAssets assets) {
        return build_app_manifest(std::move(assets));
    };
    std::function<std::unique_ptr<Platform>()> make_platform;
    SetupStep setup = [](Shell&) -> WindowResult<void> { return {}; };
    // Set only by the dev flavour.
    std::optional<DevelopmentMode> development;
};

// Never returns: the process ends with the event loop's status, or with 101 and a message on
// standard error when starting fails.
[[noreturn]] void run_application(Startup startup);

}  // namespace vornex
