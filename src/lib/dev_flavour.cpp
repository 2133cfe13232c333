/*
 * Rewires a Startup so that its manifest takes the frontend from the environment when the variable
 * is set, every window gets developer tools, and console lines go to the diagnostics. The variable
 * is read when run_application calls the replaced build step, not when the step is installed.
 */
#include "src/lib/dev_flavour.hpp"

#include <cstdlib>

#include "support/diagnostics.hpp"
#include "support/format.hpp"
#include "vornex/build_config.hpp"

namespace vornex {

std::expected<std::string, std::string> dev_frontend_location(const char* value) {
    if (value == nullptr || *value == '\0') return std::string(build::frontend_location);
    auto parsed = url::parse(value);
    if (!parsed || (parsed->scheme != "http" && parsed->scheme != "https") || !parsed->host)
        return std::unexpected(fmt::format("{}=\"{}\" is not an http or https URL (for example http://localhost:5173/)",
                                           dev_url_variable, value));
    return parsed->href();
}

void use_dev_flavour(Startup& startup) {
    startup.build_manifest = [](EmbeddedAssets assets) {
        auto frontend = dev_frontend_location(std::getenv(dev_url_variable));
        // Thrown inside the build step, where run_application catches it and ends the process with
        // status 101.
        if (!frontend) throw ManifestError(frontend.error());
        auto texts = this_build_manifest_texts();
        texts.frontend_location = *frontend;
        auto manifest = build_app_manifest(std::move(assets), texts);
        for (auto& window : manifest.windows) window.devtools = true;
        return manifest;
    };
    startup.development = DevelopmentMode{[](std::string line) { diagnostic(std::move(line)); }};
}

}  // namespace vornex
