// The menu commands that change a window or the application. They run on the main thread, posted
// from the dispatch (RunsOn::MainThreadLater); call_on_main there runs the platform call at once
// and words its failure as the window layer's runtime error.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "commands/menu/menu_namespace.hpp"
#include "commands/menu/menu_replies.hpp"
#include "platform/main_thread.hpp"
#include "support/arg_fields.hpp"
#include "support/limits.hpp"

namespace vornex {
namespace {

// "at" of `popup`: {"Physical": {"x": int, "y": int}} or {"Logical": {"x": number, "y": number}}.
struct MenuPosition {
    // When true, x and y still have to be multiplied by the window's scale factor; when false they
    // are pixels already.
    bool logical = false;
    double x = 0;
    double y = 0;
};

// The label bytes that showing `menu` builds, every place of a shared submenu counted; refused once
// past their bound. The walk ends there, and the entry bound keeps it short anyway.
std::expected<void, std::string> fits_on_screen(const MenuNode& menu) {
    std::size_t bytes = 0;
    std::vector<std::shared_ptr<MenuNode>> pending = menu.children();
    while (!pending.empty()) {
        auto node = std::move(pending.back());
        pending.pop_back();
        bytes += node->text().size();
        if (bytes > limits::menu_label_bytes_shown)
            return std::unexpected(menu_replies::menu_error(
                fmt::format("a menu can show at most {} bytes of labels, every place of a shared submenu counted",
                            limits::menu_label_bytes_shown)));
        for (auto& child : node->children()) pending.push_back(std::move(child));
    }
    return {};
}

}  // namespace

// The unnamed namespace closes before this and reopens after it, because an explicit
// specialization has to stand in a namespace that encloses its template.
template <>
struct ArgReader<MenuPosition> {
    static std::expected<MenuPosition, std::string> read(const Json& value) {
        auto refuse = [&] { return std::unexpected(invalid_type(value, "a Physical or Logical position")); };
        // Exactly one key is required, so an object holding both forms is refused, and begin()
        // below can be nothing but the form that was recognised.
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
        // Whole 32-bit numbers fit a double exactly, so a physical point passes through to_pixel
        // at scale 1.0 unchanged.
        auto x = ArgReader<std::int32_t>::read(point.at("x"));
        auto y = ArgReader<std::int32_t>::read(point.at("y"));
        if (!x || !y) return refuse();
        return MenuPosition{false, double(*x), double(*y)};
    }
};

namespace {

// Rounds halves away from zero, so 10.5 at scale 1.5 gives 15.75 and then 16. Clamping comes
// before the cast, since casting a double outside the int32 range is undefined behaviour.
std::int32_t to_pixel(double value) {
    constexpr double low = std::numeric_limits<std::int32_t>::min();
    constexpr double high = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(std::round(value), low, high));
}

// The named window, or the caller's when none is named; nothing when no window has that label.
std::optional<std::string> chosen_window(const MenuCall& mc, const std::optional<std::string>& label) {
    auto chosen = mc.menus.services().windows.find_window(label.value_or(mc.call.window_label));
    if (!chosen) return std::nullopt;
    return std::move(*chosen);
}

// The menu the platform answered as replaced, filed for the page.
Reply previous_menu(const MenuCall& mc, const std::expected<std::shared_ptr<MenuNode>, std::string>& previous) {
    // Three outcomes: an error text becomes a failing reply, a null pointer means no menu was
    // replaced and answers null, and a node is filed in the caller's resource table.
    if (!previous) return fail(previous.error());
    return *previous ? menu::file_menu(*mc.table, *previous) : ok(nullptr);
}

// "window" is the label of the window to act in; the caller's when absent.
struct PopupArgs {
    ResourceId rid = 0;
    MenuKind kind = MenuKind::Menu;
    std::optional<std::string> window;
    std::optional<MenuPosition> at;
};
constexpr ArgFields popup_args{arg::required("rid", &PopupArgs::rid), arg::required("kind", &PopupArgs::kind),
                               arg::optional("window", &PopupArgs::window), arg::optional("at", &PopupArgs::at)};

struct WindowMenuArgs {
    ResourceId rid = 0;
    std::optional<std::string> window;
};
constexpr ArgFields window_menu_args{arg::required("rid", &WindowMenuArgs::rid),
                                     arg::optional("window", &WindowMenuArgs::window)};

struct AppMenuArgs {
    ResourceId rid = 0;
};
constexpr ArgFields app_menu_args{arg::required("rid", &AppMenuArgs::rid)};

}  // namespace

namespace menu {

// Every argument is read before the window is looked for.
Reply popup(MenuCall& mc) {
    auto in = popup_args.read(mc.args);
    if (!in) return fail(std::move(in.error()));

    auto window = chosen_window(mc, in->window);
    if (!window) return ok(nullptr);
    if (in->kind != MenuKind::Menu && in->kind != MenuKind::Submenu)
        return fail(std::string(menu_replies::unexpected_kind));
    auto menu = mc.table->get<MenuNode>(in->rid, resource_kind_of(in->kind));
    if (!menu) return fail(menu.error());
    if (auto fits = fits_on_screen(**menu); !fits) return fail(fits.error());
    Platform& platform = mc.menus.services().platform;
    auto shown = call_on_main(platform, [&]() -> WindowResult<void> {
        std::optional<PixelPoint> point;
        if (const auto& at = in->at) {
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
    return shown ? ok(nullptr) : fail(shown.error());
}

Reply set_as_window_menu(MenuCall& mc) {
    auto in = window_menu_args.read(mc.args);
    if (!in) return fail(std::move(in.error()));

    auto window = chosen_window(mc, in->window);
    if (!window) return ok(nullptr);
    auto menu = mc.table->get<MenuNode>(in->rid, ResourceKind::Menu);
    if (!menu) return fail(menu.error());
    if (auto fits = fits_on_screen(**menu); !fits) return fail(fits.error());
    Platform& platform = mc.menus.services().platform;
    return previous_menu(mc, call_on_main(platform, [&] { return platform.set_window_menu(*window, *menu); }));
}

Reply set_as_app_menu(MenuCall& mc) {
    auto in = app_menu_args.read(mc.args);
    if (!in) return fail(std::move(in.error()));
    auto menu = mc.table->get<MenuNode>(in->rid, ResourceKind::Menu);
    if (!menu) return fail(menu.error());
    if (auto fits = fits_on_screen(**menu); !fits) return fail(fits.error());
    Platform& platform = mc.menus.services().platform;
    return previous_menu(mc, call_on_main(platform, [&] { return platform.set_app_menu(*menu); }));
}

}  // namespace menu
}  // namespace vornex
