#include "commands/builtin.hpp"

#include <memory>

#include "bridge/channel_data.hpp"
#include "events/event_namespace.hpp"
#include "shell/shell.hpp"
#include "vornex/names.hpp"

namespace vornex {

void register_builtin_namespaces(Shell& shell) {
    shell.register_namespace("event", std::make_shared<EventNamespace>());
    shell.register_namespace(std::string(names::channel_namespace),
                             std::make_shared<ChannelDataNamespace>(shell.channel_data()));
}

}  // namespace vornex
