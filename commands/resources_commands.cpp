#include "commands/resources_commands.hpp"

#include "platform/resource_table.hpp"
#include "support/arg_fields.hpp"

namespace vornex {
namespace {

struct CloseArgs {
    ResourceId rid = 0;
};
constexpr ArgFields close_args{arg::required("rid", &CloseArgs::rid)};

// The calling web view's table first, then its window's, then the application's; each table is
// searched (and locked) on its own.
Reply close(WindowRegistry& windows, const Invocation& call) {
    auto in = close_args.read(call.args());
    if (!in) return fail(std::move(in.error()));
    const ResourceId rid = in->rid;
    if (windows.webview_resources(call.webview_label)->close(rid)) return ok(nullptr);
    if (windows.window_resources(call.window_label)->close(rid)) return ok(nullptr);
    if (windows.app_resources().close(rid)) return ok(nullptr);
    return fail(invalid_resource_id(rid));
}

}  // namespace

CommandNamespace resources_namespace(WindowRegistry& windows) {
    return CommandNamespace({{"close", [&windows](Invocation& call) { return close(windows, call); }}});
}

}  // namespace vornex
