#pragma once
// Composes the shell: the invoke key is made when the builder is, and `run` builds the
// application from a manifest and runs its event loop.
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "bridge/invoke_key.hpp"
#include "shell/shell.hpp"

namespace vornex {

using SetupStep = std::function<WindowResult<void>(Shell&)>;

class ShellBuilder {
public:
    ShellBuilder();

    ShellBuilder& setup(SetupStep step);
    // The dev flavour's extras (Shell::enable_development); the release program sets none.
    ShellBuilder& development(DevelopmentMode mode);
    const InvokeKey& invoke_key() const { return key_; }

    // The event loop created, the built-in namespaces registered, the manifest's windows created
    // and the set-up step run: a shell ready to run, or the error that stopped building.
    std::expected<std::unique_ptr<Shell>, std::string> build(AppManifest manifest, Platform& platform);
    // Builds, then runs the event loop; answers its exit code.
    std::expected<int, std::string> run(AppManifest manifest, Platform& platform);

private:
    InvokeKey key_;
    SetupStep setup_;
    std::optional<DevelopmentMode> development_;
};

}  // namespace vornex
