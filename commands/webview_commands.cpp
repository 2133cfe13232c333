#include "commands/webview_commands.hpp"

#include <algorithm>
#include <functional>
#include <map>

namespace vornex {
namespace {

template <class Query>
Reply query_webview(const Invocation& call, Query query) {
    auto label = target_webview(call);
    if (!label) return fail(label.error());
    auto answer = call.shell.on_main(
        [&platform = call.shell.platform(), label = *label, query] { return query(platform, label); });
    if (!answer) return fail(answer.error());
    return ok(to_json(*answer));
}

Reply get_all_webviews(const Invocation& call) {
    Json list = Json::array();
    for (const auto& entry : call.shell.webviews()) list.push_back(to_json(entry));
    return ok(std::move(list));
}

using WebviewCommand = std::function<Reply(const Invocation&)>;

const std::map<std::string_view, WebviewCommand, std::less<>> webview_commands = {
    {"webview_position",
     [](const Invocation& call) {
         return query_webview(call, [](Platform& p, const std::string& v) { return p.webview_position(v); });
     }},
    {"webview_size",
     [](const Invocation& call) {
         return query_webview(call, [](Platform& p, const std::string& v) { return p.webview_size(v); });
     }},
    {"get_all_webviews", get_all_webviews},
};

}  // namespace

Json to_json(const WebviewEntry& entry) {
    return Json{{"window_label", entry.window_label}, {"label", entry.label}};
}

std::expected<std::string, std::string> target_webview(const Invocation& call) {
    auto label = call.args().optional<std::string>("label");
    if (!label) return std::unexpected(label.error());
    if (!*label || (*label)->empty()) return call.webview_label;
    const auto webviews = call.shell.webviews();
    if (std::ranges::none_of(webviews, [&](const WebviewEntry& entry) { return entry.label == **label; }))
        return std::unexpected(std::string(webview_not_found));
    return std::move(**label);
}

bool WebviewNamespace::handle(Invocation& call) {
    auto command = webview_commands.find(call.word);
    if (command == webview_commands.end()) return false;
    call.shell.workers().submit([call, &run = command->second] { call.respond(run(call)); });
    return true;
}

}  // namespace vornex
