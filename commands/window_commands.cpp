#include "commands/window_commands.hpp"

#include <functional>
#include <map>
#include <utility>

#include "shell/shell.hpp"

namespace vornex {
namespace {

Json answer_json(double value) {
    return value;
}
Json answer_json(bool value) {
    return value;
}
Json answer_json(const std::string& value) {
    return value;
}
Json answer_json(Theme theme) {
    return theme_name(theme);
}
Json answer_json(const PixelPoint& point) {
    return to_json(point);
}
Json answer_json(const PixelPointF& point) {
    return to_json(point);
}
Json answer_json(const PixelSize& size) {
    return to_json(size);
}
Json answer_json(const std::optional<MonitorInfo>& monitor) {
    return monitor ? to_json(*monitor) : Json(nullptr);
}
Json answer_json(const std::vector<MonitorInfo>& monitors) {
    Json list = Json::array();
    for (const auto& monitor : monitors) list.push_back(to_json(monitor));
    return list;
}

// Resolves the target window, then runs `query(platform, label)` on the main thread.
template <class Query>
Reply query_window(const Invocation& call, Query query) {
    auto label = target_window(call);
    if (!label) return fail(label.error());
    auto answer = call.shell.on_main(
        [&platform = call.shell.platform(), label = *label, query] { return query(platform, label); });
    if (!answer) return fail(answer.error());
    return ok(answer_json(*answer));
}

Reply monitor_from_point(const Invocation& call) {
    auto label = target_window(call);
    if (!label) return fail(label.error());
    Args args = call.args();
    auto x = args.required<double>("x");
    if (!x) return fail(x.error());
    auto y = args.required<double>("y");
    if (!y) return fail(y.error());
    auto monitors = call.shell.on_main([&platform = call.shell.platform()] { return platform.available_monitors(); });
    if (!monitors) return fail(monitors.error());
    return ok(answer_json(monitor_containing(*monitors, *x, *y)));
}

// Three separate questions to the main thread; the first failure ends the call.
Reply internal_toggle_maximize(const Invocation& call) {
    auto label = target_window(call);
    if (!label) return fail(label.error());
    Platform& platform = call.shell.platform();
    auto resizable =
        call.shell.on_main([&platform, label = *label] { return platform.flag(label, WindowFlag::Resizable); });
    if (!resizable) return fail(resizable.error());
    if (!*resizable) return ok(nullptr);
    auto maximized =
        call.shell.on_main([&platform, label = *label] { return platform.flag(label, WindowFlag::Maximized); });
    if (!maximized) return fail(maximized.error());
    auto toggled = call.shell.on_main(
        [&platform, label = *label, restore = *maximized] { return platform.set_maximized(label, !restore); });
    if (!toggled) return fail(toggled.error());
    return ok(nullptr);
}

using WindowCommand = std::function<Reply(const Invocation&)>;

WindowCommand ask(auto query) {
    return [query](const Invocation& call) { return query_window(call, query); };
}

const std::map<std::string_view, WindowCommand, std::less<>>& window_commands() {
    static const auto commands = [] {
        std::map<std::string_view, WindowCommand, std::less<>> table = {
            {"scale_factor", ask([](Platform& p, const std::string& w) { return p.scale_factor(w); })},
            {"inner_position", ask([](Platform& p, const std::string& w) { return p.position(w, Frame::Inner); })},
            {"outer_position", ask([](Platform& p, const std::string& w) { return p.position(w, Frame::Outer); })},
            {"inner_size", ask([](Platform& p, const std::string& w) { return p.size(w, Frame::Inner); })},
            {"outer_size", ask([](Platform& p, const std::string& w) { return p.size(w, Frame::Outer); })},
            {"title", ask([](Platform& p, const std::string& w) { return p.title(w); })},
            {"theme", ask([](Platform& p, const std::string& w) { return p.theme(w); })},
            {"current_monitor", ask([](Platform& p, const std::string& w) { return p.current_monitor(w); })},
            {"primary_monitor", ask([](Platform& p, const std::string&) { return p.primary_monitor(); })},
            {"available_monitors", ask([](Platform& p, const std::string&) { return p.available_monitors(); })},
            {"cursor_position", ask([](Platform& p, const std::string&) { return p.cursor_position(); })},
            {"monitor_from_point", monitor_from_point},
            {"internal_toggle_maximize", internal_toggle_maximize},
            {"get_all_windows", [](const Invocation& call) { return ok(call.shell.window_labels()); }},
        };
        const std::pair<std::string_view, WindowFlag> flags[] = {
            {"is_fullscreen", WindowFlag::Fullscreen},   {"is_minimized", WindowFlag::Minimized},
            {"is_maximized", WindowFlag::Maximized},     {"is_focused", WindowFlag::Focused},
            {"is_decorated", WindowFlag::Decorated},     {"is_resizable", WindowFlag::Resizable},
            {"is_maximizable", WindowFlag::Maximizable}, {"is_minimizable", WindowFlag::Minimizable},
            {"is_closable", WindowFlag::Closable},       {"is_visible", WindowFlag::Visible},
            {"is_enabled", WindowFlag::Enabled},         {"is_always_on_top", WindowFlag::AlwaysOnTop},
        };
        for (auto [word, flag] : flags)
            table.emplace(word, ask([flag](Platform& p, const std::string& w) { return p.flag(w, flag); }));
        return table;
    }();
    return commands;
}

}  // namespace

std::expected<std::string, std::string> target_window(const Invocation& call) {
    auto label = call.args().optional<std::string>("label");
    if (!label) return std::unexpected(label.error());
    if (!*label || (*label)->empty()) return call.window_label;
    if (!call.shell.has_window(**label)) return std::unexpected(std::string(window_not_found));
    return std::move(**label);
}

std::optional<MonitorInfo> monitor_containing(const std::vector<MonitorInfo>& monitors, double x, double y) {
    for (const auto& monitor : monitors)
        if (PixelRect{monitor.position, monitor.size}.contains(x, y)) return monitor;
    return std::nullopt;
}

bool WindowNamespace::handle(Invocation& call) {
    auto command = window_commands().find(call.word);
    if (command == window_commands().end()) return false;
    call.shell.workers().submit([call, &run = command->second] { call.respond(run(call)); });
    return true;
}

}  // namespace vornex
