// The menu commands that change a window or the application: they run on the worker pool and
// hand the menu work to the main thread.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "commands/menu/menu_namespace.hpp"
#include "commands/menu/menu_replies.hpp"
#include "shell/shell.hpp"

namespace vornex {
namespace {

// "at" of `popup`: {"Physical": {"x": int, "y": int}} or {"Logical": {"x": number, "y": number}}.
struct MenuPosition {
    bool logical = false;
    double x = 0;
    double y = 0;
};

}  // namespace

template <>
struct ArgReader<MenuPosition> {
    static std::expected<MenuPosition, std::string> read(const Json& value) {
        auto refuse = [&] { return std::unexpected(invalid_type(value, "a Physical or Logical position")); };
        if (!value.is_object() || value.size() != 1) return refuse();
        const bool logical = value.contains("Logical");
        if (!logical && !value.contains("Physical")) return refuse();
        const Json& point = value.begin().value();
        if (!point.is_object() || !point.contains("x") || !point.contains("y")) return refuse();
        if (logical) {
            auto x = ArgReader<double>::read(point.at("x"));
            auto y = ArgReader<double>::read(point.at("y"));
            if (!x || !y) return refuse();
            return MenuPosition{true, *x, *y};
        }
        auto x = ArgReader<std::int32_t>::read(point.at("x"));
        auto y = ArgReader<std::int32_t>::read(point.at("y"));
        if (!x || !y) return refuse();
        return MenuPosition{false, double(*x), double(*y)};
    }
};

namespace {

std::int32_t to_pixel(double value) {
    constexpr double low = std::numeric_limits<std::int32_t>::min();
    constexpr double high = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(std::round(value), low, high));
}

// What a worker needs of the call once the dispatch has returned.
struct Job {
    Shell* shell;
    std::shared_ptr<ResourceTable> table;
    std::string caller_window;
    Responder respond;

    // The named window, or the caller's when none is named; nothing when no window has that label.
    std::optional<std::string> window(const std::optional<std::string>& label) const {
        std::string chosen = label.value_or(caller_window);
        if (!shell->has_window(chosen)) return std::nullopt;
        return chosen;
    }

    // The menu the platform answered as replaced, filed for the page.
    void answer_previous(const std::expected<std::shared_ptr<MenuNode>, std::string>& previous) const {
        if (!previous) return respond(fail(previous.error()));
        respond(ok(*previous ? menu::file_menu(*table, *previous) : Json(nullptr)));
    }
};

void popup(const Job& job, ResourceId rid, MenuKind kind, std::optional<std::string> label,
           std::optional<MenuPosition> at) {
    auto window = job.window(label);
    if (!window) return job.respond(ok(nullptr));
    if (kind != MenuKind::Menu && kind != MenuKind::Submenu)
        return job.respond(fail(std::string(menu_replies::unexpected_kind)));
    auto menu = job.table->get<MenuNode>(rid, resource_kind_of(kind));
    if (!menu) return job.respond(fail(menu.error()));
    Platform& platform = job.shell->platform();
    auto shown = job.shell->on_main([&]() -> WindowResult<void> {
        std::optional<PixelPoint> point;
        if (at) {
            double scale = 1.0;
            if (at->logical) {
                auto factor = platform.scale_factor(*window);
                if (!factor) return std::unexpected(factor.error());
                scale = *factor;
            }
            point = PixelPoint{to_pixel(at->x * scale), to_pixel(at->y * scale)};
        }
        return platform.popup_menu(*window, *menu, point);
    });
    job.respond(shown ? ok(nullptr) : fail(shown.error()));
}

void set_as_window_menu(const Job& job, ResourceId rid, std::optional<std::string> label) {
    auto window = job.window(label);
    if (!window) return job.respond(ok(nullptr));
    auto menu = job.table->get<MenuNode>(rid, ResourceKind::Menu);
    if (!menu) return job.respond(fail(menu.error()));
    Platform& platform = job.shell->platform();
    job.answer_previous(job.shell->on_main([&] { return platform.set_window_menu(*window, *menu); }));
}

void set_as_app_menu(const Job& job, ResourceId rid) {
    auto menu = job.table->get<MenuNode>(rid, ResourceKind::Menu);
    if (!menu) return job.respond(fail(menu.error()));
    Platform& platform = job.shell->platform();
    job.answer_previous(job.shell->on_main([&] { return platform.set_app_menu(*menu); }));
}

// Reads the call's arguments and answers the task for the worker pool.
std::expected<std::function<void()>, std::string> window_task(MenuCall& mc) {
    const std::string_view word = mc.call.word;
    Job job{&mc.call.shell, mc.table, mc.call.window_label, mc.call.respond};
    auto rid = mc.args.required<ResourceId>("rid");
    if (!rid) return std::unexpected(rid.error());
    if (word == "set_as_app_menu") return [job, rid = *rid] { set_as_app_menu(job, rid); };

    std::optional<MenuKind> kind;
    if (word == "popup") {
        auto read = mc.args.required<MenuKind>("kind");
        if (!read) return std::unexpected(read.error());
        kind = *read;
    }
    auto window = mc.args.optional<std::string>("window");
    if (!window) return std::unexpected(window.error());
    if (word == "set_as_window_menu")
        return [job, rid = *rid, window = *window] { set_as_window_menu(job, rid, window); };

    auto at = mc.args.optional<MenuPosition>("at");
    if (!at) return std::unexpected(at.error());
    return [job, rid = *rid, kind = *kind, window = *window, at = *at] { popup(job, rid, kind, window, at); };
}

}  // namespace

namespace menu {

bool handle_window_command(MenuCall& mc) {
    const std::string_view word = mc.call.word;
    if (word != "popup" && word != "set_as_window_menu" && word != "set_as_app_menu") return false;
    auto task = window_task(mc);
    if (!task) {
        mc.call.respond(fail(task.error()));
        return true;
    }
    mc.call.shell.workers().submit(std::move(*task));
    return true;
}

}  // namespace menu
}  // namespace vornex
