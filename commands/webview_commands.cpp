#include "commands/webview_commands.hpp"

#include "platform/main_thread.hpp"
#include "support/arg_fields.hpp"

namespace vornex {
namespace {

// "label" names the web view a command acts on; the caller's when absent or empty.
struct TargetArgs {
    std::optional<std::string> label;
};
constexpr ArgFields target_args{arg::optional("label", &TargetArgs::label)};

// The closure gets its own copies of the label and the query, and only the platform by reference.
// A label that cannot be settled and a failed main-thread call both end as a failed reply.
template <class Query>
Reply query_webview(const WebviewServices& services, const Invocation& call, Query query) {
    auto label = target_webview(services.windows, call);
    if (!label) return fail(label.error());
    auto answer = call_on_main(
        services.platform, [&platform = services.platform, label = *label, query] { return query(platform, label); });
    if (!answer) return fail(answer.error());
    return ok(to_json(*answer));
}

Reply webview_position(const WebviewServices& services, Invocation& call) {
    return query_webview(services, call, [](Platform& p, const std::string& v) { return p.webview_position(v); });
}

Reply webview_size(const WebviewServices& services, Invocation& call) {
    return query_webview(services, call, [](Platform& p, const std::string& v) { return p.webview_size(v); });
}

Reply get_all_webviews(const WebviewServices& services, Invocation&) {
    Json list = Json::array();
    for (const auto& entry : services.windows.webviews()) list.push_back(to_json(entry));
    return ok(std::move(list));
}

}  // namespace

Json to_json(const WebviewEntry& entry) {
    return Json{{"window_label", entry.window_label}, {"label", entry.label}};
}

std::expected<std::string, std::string> target_webview(const WindowRegistry& windows, const Invocation& call) {
    auto in = target_args.read(call.args());
    if (!in) return std::unexpected(std::move(in.error()));
    if (!in->label || in->label->empty()) return call.webview_label;
    return windows.find_webview(*in->label);
}

// The services are references inside a struct, so the platform and the registry must outlive the
// namespace built here.
CommandNamespace webview_namespace(WebviewServices services) {
    return CommandNamespace({
        {"webview_position", with(services, webview_position), RunsOn::Worker},
        {"webview_size", with(services, webview_size), RunsOn::Worker},
        {"get_all_webviews", with(services, get_all_webviews), RunsOn::Worker},
    });
}

}  // namespace vornex
