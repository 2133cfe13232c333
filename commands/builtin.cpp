/*
 * Registers the built-in command namespaces with a shell, each under its fixed name and as a newly
 * made shared object. Most need nothing from the shell; two are built from its state.
 */
#include "commands/builtin.hpp"

#include <memory>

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
    // The path rules are picked once, here, from the platform's path style, so the shell must
    // already be able to give its platform.
    shell.register_namespace("path", std::make_shared<PathNamespace>(path_rules_for(shell.platform().path_style())));
    shell.register_namespace("event", std::make_shared<EventNamespace>());
    shell.register_namespace("window", std::make_shared<WindowNamespace>());
    shell.register_namespace("webview", std::make_shared<WebviewNamespace>());
    shell.register_namespace("app", std::make_shared<AppNamespace>());
    shell.register_namespace(std::string(resources_namespace_name), std::make_shared<ResourcesNamespace>());
    shell.register_namespace(std::string(image_namespace_name), std::make_shared<ImageNamespace>());
    shell.register_namespace(std::string(menu_namespace_name), std::make_shared<MenuNamespace>());
    // Built on the shell's own channel data, so it works with what the shell holds there.
    shell.register_namespace(std::string(names::channel_namespace),
                             std::make_shared<ChannelDataNamespace>(shell.channel_data()));
}

}  // namespace vornex
