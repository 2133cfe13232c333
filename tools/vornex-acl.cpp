// Prints the permission catalogue and the resolved allow-list as JSON, for audits.
//   vornex-acl              both, as {"catalogue": ..., "allowed": [...keys...], "table": ...}
//   vornex-acl --allowed    the allowed command keys, one per line
#include <cstdio>
#include <iostream>
#include <string_view>

#include "manifest/app_manifest.hpp"

int main(int argc, char** argv) {
    using namespace vornex;
    const auto manifest = build_app_manifest(EmbeddedAssets{});
    const std::string_view mode = argc > 1 ? argv[1] : "";
    if (mode == "--allowed") {
        for (const auto& [key, grants] : manifest.access.allowed) std::cout << key << '\n';
        return 0;
    }
    if (!mode.empty()) {
        std::cerr << "usage: vornex-acl [--allowed]\n";
        return 2;
    }
    Json keys = Json::array();
    for (const auto& [key, grants] : manifest.access.allowed) keys.push_back(key);
    Json out{{"catalogue", to_json(manifest.catalogue)}, {"allowed", keys}, {"table", to_json(manifest.access)}};
    std::cout << out.dump(2) << '\n';
    return 0;
}
