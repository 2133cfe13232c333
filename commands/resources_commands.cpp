#include "commands/resources_commands.hpp"

#include "platform/resource_table.hpp"

namespace vornex {
namespace {

// The calling web view's table first, then its window's, then the application's; each table is
// searched (and locked) on its own.
Reply close(WindowRegistry& windows, const Invocation& call) {
    auto rid = call.args().required<ResourceId>("rid");
    if (!rid) return fail(rid.error());
    if (windows.webview_resources(call.webview_label)->close(*rid)) return ok(nullptr);
    if (windows.window_resources(call.window_label)->close(*rid)) return ok(nullptr);
    if (windows.app_resources().close(*rid)) return ok(nullptr);
    return fail(invalid_resource_id(*rid));
}

}  // namespace

CommandNamespace resources_namespace(WindowRegistry& windows) {
    return CommandNamespace({{"close", [&windows](Invocation& call) { return close(windows, call); }}});
}

}  // namespace vornex
