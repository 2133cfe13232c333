/*
 * Connects each built-in namespace to the parts of the shell it works on, and adds them to the
 * router one by one. The namespaces share the same platform, window registry and channel data, so
 * what one of them changes there is seen by the others. It needs a shell whose event loop has been
 * created, and build calls it before any window of the manifest exists.
 */
#include "shell/builtin.hpp"

#include "bridge/channel_data.hpp"
#include "commands/app_commands.hpp"
#include "commands/image_commands.hpp"
#include "commands/menu/menu_namespace.hpp"
#include "commands/path_commands.hpp"
#include "commands/resources_commands.hpp"
#include "commands/webview_commands.hpp"
#include "commands/window_commands.hpp"
#include "events/event_namespace.hpp"
#include "shell/shell.hpp"
#include "vornex/names.hpp"

namespace vornex {

void register_builtin_namespaces(Shell& shell) {
    Router& router = shell.router();
    Platform& platform = shell.platform();
    WindowRegistry& windows = shell.windows();
    router.add(path_namespace_name,
               path_namespace(path_rules_for(platform.path_style()), platform, shell.manifest().identifier));
    router.add(event_namespace_name, event_namespace({platform, shell.listeners(), windows}));
    router.add(window_namespace_name, window_namespace({platform, windows}));
    router.add(webview_namespace_name, webview_namespace({platform, windows}));
    router.add(app_namespace_name, app_namespace(shell.manifest()));
    router.add(resources_namespace_name, resources_namespace(windows));
    router.add(image_namespace_name, image_namespace(windows));
    // Both callbacks capture the shell by reference, so they must not be called once it is gone.
    router.add(menu_namespace_name,
               menu_namespace(
                   {platform, windows, shell.channel_data(), shell.manifest().package,
                    [&shell](MenuActivation activation) { shell.listen_for_menu_activations(std::move(activation)); },
                    [&shell](DocumentGone gone) { shell.listen_for_documents_gone(std::move(gone)); }}));
    router.add(names::channel_namespace, channel_data_namespace(shell.channel_data(), windows));
}

}  // namespace vornex
