// The desktop program: the start-up routine on the platform that the build selects (GTK +
// WebKitGTK on Linux, Win32 + WebView2 on Windows).
#include <cstdio>
#include <cstdlib>

#include "platform/desktop_platform.hpp"
#include "src/lib/dev_flavour.hpp"
#include "src/lib/startup.hpp"

int main() {
    vornex::Startup startup;
    startup.make_platform = [] { return vornex::make_platform(); };
#if defined(VORNEX_E2E_FLAVOUR)
    // The end-to-end flavour of the same program: only the frontend location differs, so that
    // the tests can serve the pages themselves, each run on a port of its own. This flavour alone
    // reads it from the environment.
    static const char* const frontend = std::getenv("VORNEX_E2E_FRONTEND");
    if (frontend == nullptr || *frontend == '\0') {
        std::fputs("vornex-e2e: VORNEX_E2E_FRONTEND must name the frontend's URL\n", stderr);
        return 2;
    }
    startup.build_manifest = [](vornex::EmbeddedAssets assets) {
        auto texts = vornex::this_build_manifest_texts();
        texts.frontend_location = frontend;
        return vornex::build_app_manifest(std::move(assets), texts);
    };
#endif
#if defined(VORNEX_DEV_FLAVOUR)
    // The developer's build: its page from VORNEX_DEV_URL, developer tools, console on the terminal.
    vornex::use_dev_flavour(startup);
#endif
    vornex::run_application(std::move(startup));
}
