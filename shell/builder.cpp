/*
 * Builds a shell in a fixed order and runs its event loop, handing back the first error as text. A
 * failed build destroys the shell with it.
 */
#include "shell/builder.hpp"

#include "shell/builtin.hpp"

namespace vornex {

// The default step succeeds without doing anything, so `build` can call `setup_` unconditionally.
ShellBuilder::ShellBuilder() : key_(InvokeKey::generate()), setup_([](Shell&) -> WindowResult<void> { return {}; }) {}

ShellBuilder& ShellBuilder::setup(SetupStep step) {
    setup_ = std::move(step);
    return *this;
}

ShellBuilder& ShellBuilder::development(DevelopmentMode mode) {
    development_ = std::move(mode);
    return *this;
}

std::expected<std::unique_ptr<Shell>, std::string> ShellBuilder::build(AppManifest manifest, Platform& platform) {
    auto shell = std::make_unique<Shell>(std::move(manifest), platform, key_);
    if (auto loop = platform.create_event_loop(*shell); !loop) return std::unexpected(loop.error());
    // Namespaces and development mode come before the windows, because each web view's page
    // scripts are put together from both while it is created.
    register_builtin_namespaces(*shell);
    if (development_) shell->enable_development(*development_);
    if (auto windows = shell->create_windows(); !windows) return std::unexpected(windows.error());
    if (auto setup = setup_(*shell); !setup) return std::unexpected(setup.error());
    return shell;
}

std::expected<int, std::string> ShellBuilder::run(AppManifest manifest, Platform& platform) {
    auto shell = build(std::move(manifest), platform);
    if (!shell) return std::unexpected(shell.error());
    // `shell` stays owned here until the loop returns.
    auto status = platform.run_event_loop();
    if (!status) return std::unexpected(status.error());
    return *status;
}

}  // namespace vornex
