/*
 * Answers a page's questions about windows, monitors and the cursor, and flips a window between
 * maximized and restored. `window_namespace` builds the table of command words. A plain question
 * becomes an entry through `ask`, whose handler runs `query_window`: find the target label, put
 * the query to the platform by `call_on_main`, and turn the result into JSON with the matching
 * `answer_json`. Commands that take more arguments or need several steps have handlers of their
 * own. Each step that can fail ends the call with its error text.
 */
#include "commands/window_commands.hpp"

#include <utility>

#include "platform/main_thread.hpp"
#include "support/arg_fields.hpp"
#include "vornex/page_scripts.hpp"

namespace vornex {
namespace {

// "label" names the window a command acts on; the caller's when absent or empty.
struct TargetArgs {
    std::optional<std::string> label;
};
constexpr ArgFields target_args{arg::optional("label", &TargetArgs::label)};

// Both fields are declared required, unlike the label above, so the zeros are just starting
// values.
struct PointArgs {
    double x = 0;
    double y = 0;
};
constexpr ArgFields point_args{arg::required("x", &PointArgs::x), arg::required("y", &PointArgs::y)};

// One overload for each type a query yields; the compiler picks it inside `query_window`. A new
// result type needs its overload here, ahead of that template, or the call there will not find it.
// A bare `const char*` would pick the `bool` overload, so text has to arrive as `std::string`.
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
// An empty optional becomes null in a successful reply: asking `monitor_from_point` about a spot
// outside the monitors is no error.
Json answer_json(const std::optional<MonitorInfo>& monitor) {
    return monitor ? to_json(*monitor) : Json(nullptr);
}
Json answer_json(const std::vector<MonitorInfo>& monitors) {
    // Starts as an array so that an empty list gives `[]`; a default-built Json would stay null.
    Json list = Json::array();
    for (const auto& monitor : monitors) list.push_back(to_json(monitor));
    return list;
}

// Resolves the target window, then runs `query(platform, label)` on the main thread.
template <class Query>
Reply query_window(const WindowServices& services, const Invocation& call, Query query) {
    auto label = target_window(services.windows, call);
    if (!label) return fail(label.error());
    // The closure copies the label and the query, so it does not lean on this function's locals.
    // The platform is held by reference and must outlive the call.
    auto answer = call_on_main(
        services.platform, [&platform = services.platform, label = *label, query] { return query(platform, label); });
    if (!answer) return fail(answer.error());
    return ok(answer_json(*answer));
}

Reply monitor_from_point(const WindowServices& services, Invocation& call) {
    // The label plays no part in the answer, but one that does not resolve still fails the call
    // before the point is read.
    auto label = target_window(services.windows, call);
    if (!label) return fail(label.error());
    auto point = point_args.read(call.args());
    if (!point) return fail(std::move(point.error()));
    // Only fetching the list goes through `call_on_main`; the search for the point runs here on
    // the returned list.
    auto monitors =
        call_on_main(services.platform, [&platform = services.platform] { return platform.available_monitors(); });
    if (!monitors) return fail(monitors.error());
    return ok(answer_json(monitor_containing(*monitors, point->x, point->y)));
}

// Three separate questions to the main thread; the first failure ends the call.
Reply internal_toggle_maximize(const WindowServices& services, Invocation& call) {
    auto label = target_window(services.windows, call);
    if (!label) return fail(label.error());
    Platform& platform = services.platform;
    auto resizable =
        call_on_main(platform, [&platform, label = *label] { return platform.flag(label, WindowFlag::Resizable); });
    if (!resizable) return fail(resizable.error());
    // A window that cannot be resized is left as it is, and the call still succeeds with null.
    if (!*resizable) return ok(nullptr);
    auto maximized =
        call_on_main(platform, [&platform, label = *label] { return platform.flag(label, WindowFlag::Maximized); });
    if (!maximized) return fail(maximized.error());
    // `restore` is the state just read: a maximized window gives true and so `set_maximized(label,
    // false)`, a normal one gives false and so `set_maximized(label, true)`.
    auto toggled = call_on_main(platform, [&platform, label = *label, restore = *maximized] {
        return platform.set_maximized(label, !restore);
    });
    if (!toggled) return fail(toggled.error());
    return ok(nullptr);
}

// Answers from the registry alone, with no label read and no `call_on_main`.
Reply get_all_windows(const WindowServices& services, Invocation&) {
    return ok(services.windows.window_labels());
}

// A command that asks the platform one question about the target window.
Command ask(const WindowServices& services, std::string_view word, auto query) {
    // `services` is copied into the handler, but it is only a pair of references: the handler may
    // outlive `window_namespace`, not the platform or the registry.
    return {word, [services, query](Invocation& call) { return query_window(services, call, query); }, RunsOn::Worker};
}

}  // namespace

// The caller's own label is returned as it stands, without a lookup, while a named one goes
// through `find_window`, whose error reaches the page. So `{}` and `{"label":""}` both mean the
// calling window.
std::expected<std::string, std::string> target_window(const WindowRegistry& windows, const Invocation& call) {
    auto in = target_args.read(call.args());
    if (!in) return std::unexpected(std::move(in.error()));
    if (!in->label || in->label->empty()) return call.window_label;
    return windows.find_window(*in->label);
}

// The first match in list order wins where monitors overlap. With two 1920x1080 monitors at (0,0)
// and (1920,0), the point (2000,50) misses the first and returns the second.
std::optional<MonitorInfo> monitor_containing(const std::vector<MonitorInfo>& monitors, double x, double y) {
    for (const auto& monitor : monitors)
        if (PixelRect{monitor.position, monitor.size}.contains(x, y)) return monitor;
    return std::nullopt;
}

CommandNamespace window_namespace(WindowServices services) {
    const WindowServices& s = services;
    // The queries for the primary monitor, the monitor list and the cursor ignore `w`, yet pass
    // through `ask` like the others, so a label that does not resolve fails them too.
    std::vector<Command> commands = {
        ask(s, "scale_factor", [](Platform& p, const std::string& w) { return p.scale_factor(w); }),
        ask(s, "inner_position", [](Platform& p, const std::string& w) { return p.position(w, Frame::Inner); }),
        ask(s, "outer_position", [](Platform& p, const std::string& w) { return p.position(w, Frame::Outer); }),
        ask(s, "inner_size", [](Platform& p, const std::string& w) { return p.size(w, Frame::Inner); }),
        ask(s, "outer_size", [](Platform& p, const std::string& w) { return p.size(w, Frame::Outer); }),
        ask(s, "title", [](Platform& p, const std::string& w) { return p.title(w); }),
        ask(s, "theme", [](Platform& p, const std::string& w) { return p.theme(w); }),
        ask(s, "current_monitor", [](Platform& p, const std::string& w) { return p.current_monitor(w); }),
        ask(s, "primary_monitor", [](Platform& p, const std::string&) { return p.primary_monitor(); }),
        ask(s, "available_monitors", [](Platform& p, const std::string&) { return p.available_monitors(); }),
        ask(s, "cursor_position", [](Platform& p, const std::string&) { return p.cursor_position(); }),
        {"monitor_from_point", with(s, monitor_from_point), RunsOn::Worker},
        {"internal_toggle_maximize", with(s, internal_toggle_maximize), RunsOn::Worker},
        {"get_all_windows", with(s, get_all_windows), RunsOn::Worker},
    };
    // These words differ only in the flag they read, so a further yes-or-no question needs just
    // one more row.
    const std::pair<std::string_view, WindowFlag> flags[] = {
        {"is_fullscreen", WindowFlag::Fullscreen},   {"is_minimized", WindowFlag::Minimized},
        {"is_maximized", WindowFlag::Maximized},     {"is_focused", WindowFlag::Focused},
        {"is_decorated", WindowFlag::Decorated},     {"is_resizable", WindowFlag::Resizable},
        {"is_maximizable", WindowFlag::Maximizable}, {"is_minimizable", WindowFlag::Minimizable},
        {"is_closable", WindowFlag::Closable},       {"is_visible", WindowFlag::Visible},
        {"is_enabled", WindowFlag::Enabled},         {"is_always_on_top", WindowFlag::AlwaysOnTop},
    };
    // `flag` is captured by value because the loop variable is gone when the handler runs; `word`
    // views a string literal, which lives as long as the program.
    for (auto [word, flag] : flags)
        commands.push_back(ask(s, word, [flag](Platform& p, const std::string& w) { return p.flag(w, flag); }));
    // The drag-region script: a press on an element marked as one drags the window, a double press
    // toggles maximize through this namespace.
    return CommandNamespace(std::move(commands), std::string(page_scripts::drag_region));
}

}  // namespace vornex
