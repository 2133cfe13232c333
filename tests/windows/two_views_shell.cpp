// The product program with a second window, `side`, for the WebView2 host's checks: its web view
// keeps no browsing data and asks for browser options of its own, on the same data folder as
// `main`'s. Everything else is the product's.
#include <utility>

#include "platform/desktop_platform.hpp"
#include "src/lib/startup.hpp"

int main() {
    vornex::Startup startup;
    startup.make_platform = [] { return vornex::make_platform(); };
    startup.build_manifest = [](vornex::EmbeddedAssets assets) {
        auto manifest = vornex::build_app_manifest(std::move(assets), vornex::this_build_manifest_texts());
        vornex::WindowSpec side = manifest.windows.front();
        side.label = "side";
        side.incognito = true;
        side.additional_browser_args = "--lang=fr";
        manifest.windows.push_back(std::move(side));
        return manifest;
    };
    vornex::run_application(std::move(startup));
}
