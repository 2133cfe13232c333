/*
 * Plain value types that together hold one window's configuration, with a default for each setting
 * that has one. Choices such as what to load or how to prevent overflow are variants, so a spec
 * holds one form at a time. An empty optional leaves a value unstated, which stays distinct from
 * an explicit false or zero. The structs compare by value down through their nested members, and
 * to_json turns a whole spec back into written form.
 */
#pragma once
// One window and its web view, as the compiled-in configuration describes it. Sizes and
// positions are logical pixels.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "support/json.hpp"
#include "support/theme.hpp"
#include "support/url/url.hpp"

namespace vornex {

// What a web view loads: an external URL, a path of the application, or a custom-scheme URL.
struct ExternalUrl {
    url::Url url;
    bool operator==(const ExternalUrl&) const = default;
};
struct AppPath {
    std::string path;
    bool operator==(const AppPath&) const = default;
};
// Holds the same type as ExternalUrl, so the wrapper alone tells the two apart: the same address
// in each gives unequal WebviewUrl values.
struct CustomSchemeUrl {
    url::Url url;
    bool operator==(const CustomSchemeUrl&) const = default;
};
using WebviewUrl = std::variant<ExternalUrl, AppPath, CustomSchemeUrl>;

// Zero margins are still a margin: a PreventOverflow holding OverflowMargin{} equals neither true
// nor false.
struct OverflowMargin {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const OverflowMargin&) const = default;
};
using PreventOverflow = std::variant<bool, OverflowMargin>;

enum class TitleBarStyle { Visible, Transparent, Overlay };
enum class BackgroundThrottling { Disabled, Suspend, Throttle };
enum class ScrollBarStyle { Default, FluentOverlay };

struct LogicalPosition {
    double x = 0;
    double y = 0;
    bool operator==(const LogicalPosition&) const = default;
};

struct WindowEffects {
    std::vector<std::string> effects;
    std::optional<std::string> state;
    std::optional<double> radius;
    std::optional<std::array<std::uint8_t, 4>> color;
    bool operator==(const WindowEffects&) const = default;
};

// The generic title of a window whose description gives none.
inline constexpr std::string_view default_window_title = "Vornex window";

struct WindowSpec {
    std::string label = "main";
    bool create = true;
    WebviewUrl url = AppPath{"index.html"};
    std::optional<std::string> user_agent;
    bool drag_drop_enabled = true;
    bool center = false;
    // The two coordinates are separate optionals, so a reader has to cope with one being set
    // without the other.
    std::optional<double> x;
    std::optional<double> y;
    double width = 800;
    double height = 600;
    std::optional<double> min_width;
    std::optional<double> min_height;
    std::optional<double> max_width;
    std::optional<double> max_height;
    // Four cases: unset, false, true or a margin. An optional holding false still tests as set, so
    // look inside the variant too.
    std::optional<PreventOverflow> prevent_overflow;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    // The conversion is spelled out because std::string does not convert implicitly from a
    // string_view.
    std::string title = std::string(default_window_title);
    bool fullscreen = false;
    bool focus = true;
    bool focusable = true;
    bool transparent = false;
    bool maximized = false;
    bool visible = true;
    bool decorations = true;
    bool always_on_bottom = false;
    bool always_on_top = false;
    bool visible_on_all_workspaces = false;
    bool content_protected = false;
    bool skip_taskbar = false;
    std::optional<std::string> window_classname;
    std::optional<Theme> theme;
    TitleBarStyle title_bar_style = TitleBarStyle::Visible;
    std::optional<LogicalPosition> traffic_light_position;
    bool hidden_title = false;
    bool accept_first_mouse = false;
    std::optional<std::string> tabbing_identifier;
    std::optional<std::string> additional_browser_args;
    bool shadow = true;
    std::optional<WindowEffects> window_effects;
    bool incognito = false;
    std::optional<std::string> parent;
    std::optional<url::Url> proxy_url;
    bool zoom_hotkeys_enabled = false;
    bool browser_extensions_enabled = false;
    bool use_https_scheme = false;
    std::optional<bool> devtools;
    std::optional<std::array<std::uint8_t, 4>> background_color;
    std::optional<BackgroundThrottling> background_throttling;
    bool javascript_disabled = false;
    bool allow_link_preview = true;
    bool disable_input_accessory_view = false;
    std::optional<std::string> data_directory;
    std::optional<std::array<std::uint8_t, 16>> data_store_identifier;
    ScrollBarStyle scroll_bar_style = ScrollBarStyle::Default;

    // A new field is compared without a change here, as long as its type has operator==. Doubles
    // compare exactly, so a NaN makes a spec unequal to itself.
    bool operator==(const WindowSpec&) const = default;
};

// The spec as its description would be written, camel-case keys in table order; for audits and
// for the tests that pin the defaults.
Json to_json(const WindowSpec& spec);

}  // namespace vornex
