#include "commands/resources_commands.hpp"

#include "commands/resource_table.hpp"
#include "shell/shell.hpp"

namespace vornex {
namespace {

// The calling web view's table first, then its window's, then the application's; each table is
// searched (and locked) on its own.
Reply close(const Invocation& call) {
    auto rid = call.args().required<ResourceId>("rid");
    if (!rid) return fail(rid.error());
    if (call.shell.webview_resources(call.webview_label)->close(*rid)) return ok(nullptr);
    if (call.shell.window_resources(call.window_label)->close(*rid)) return ok(nullptr);
    if (call.shell.app_resources().close(*rid)) return ok(nullptr);
    return fail(invalid_resource_id(*rid));
}

}  // namespace

bool ResourcesNamespace::handle(Invocation& call) {
    if (call.word != "close") return false;
    call.respond(close(call));
    return true;
}

}  // namespace vornex
