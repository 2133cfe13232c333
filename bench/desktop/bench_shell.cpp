// The desktop shell of the benchmarks: the product program with its frontend at the benchmark
// server (named by VORNEX_E2E_FRONTEND, as for the end-to-end flavour, where the desktop runner
// serves its pages on a free port each run; http://localhost:7006/ without it, where the Windows
// wire test expects it) and one benchmark-only command, `plugin:bench|raw`, which answers raw bytes. The
// product's allow-list and namespaces stay as they are; only this program grants the command.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "bridge/invocation.hpp"
#include "platform/desktop_platform.hpp"
#include "shell/shell.hpp"
#include "src/lib/startup.hpp"

namespace {

constexpr std::string_view bench_namespace = "bench";
constexpr std::string_view raw_command = "plugin:bench|raw";
constexpr std::string_view default_frontend = "http://localhost:7006/";
constexpr std::string_view granted_like = "plugin:app|version";  // a local-page grant for `main`

// `raw {bytes}`: that many bytes, made afresh for every call as a handler would.
vornex::Reply raw(vornex::Invocation& call) {
    auto size = call.args().required<std::uint32_t>("bytes");
    if (!size) return vornex::fail(size.error());
    return vornex::ok_bytes(vornex::Bytes(*size, std::uint8_t{0x5a}));
}

}  // namespace

int main() {
    static const char* const named = std::getenv("VORNEX_E2E_FRONTEND");
    static const std::string_view bench_frontend = named && *named ? named : default_frontend;
    vornex::Startup startup;
    startup.make_platform = [] { return vornex::make_platform(); };
    startup.build_manifest = [](vornex::EmbeddedAssets assets) {
        auto texts = vornex::this_build_manifest_texts();
        texts.frontend_location = bench_frontend;
        auto manifest = vornex::build_app_manifest(std::move(assets), texts);
        manifest.access.allowed[std::string(raw_command)] = manifest.access.allowed.at(std::string(granted_like));
        return manifest;
    };
    startup.setup = [](vornex::Shell& shell) -> vornex::WindowResult<void> {
        shell.router().add(bench_namespace, vornex::CommandNamespace({{"raw", raw}}));
        return {};
    };
    vornex::run_application(std::move(startup));
}
