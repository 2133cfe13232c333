/*
 * Writes a window specification as one JSON object with camelCase keys. Fields that need a choice,
 * such as the overflow margin, theme and effects, are worked out into local values first, and the
 * object is then put together in a single expression. An unset optional is written as null, so its
 * key is present either way and "not set" can be told from false or zero.
 */
#include "manifest/window_spec.hpp"

namespace vornex {
namespace {

template <class T>
Json optional_json(const std::optional<T>& value) {
    // Both branches are made Json because the conditional operator needs a common type. T must be
    // something Json can be built from.
    return value ? Json(*value) : Json(nullptr);
}

// The single key names the kind of address: "app" carries a path, the other two a serialised URL.
// The last line takes whatever is left to be a custom scheme, so a new alternative in the variant
// needs its own test before it, or std::get throws.
Json url_json(const WebviewUrl& url) {
    if (const auto* app = std::get_if<AppPath>(&url)) return Json{{"app", app->path}};
    if (const auto* external = std::get_if<ExternalUrl>(&url)) return Json{{"external", external->url.href()}};
    return Json{{"customScheme", std::get<CustomSchemeUrl>(url).url.href()}};
}

}  // namespace

Json to_json(const WindowSpec& s) {
    Json overflow = nullptr;
    // Three outcomes: null when unset, true or false when a flag was given, and an object with
    // width and height when a margin was given. A flag of false is therefore not the same as null.
    if (s.prevent_overflow) {
        if (const auto* flag = std::get_if<bool>(&*s.prevent_overflow))
            overflow = *flag;
        else {
            const auto& margin = std::get<OverflowMargin>(*s.prevent_overflow);
            overflow = Json{{"width", margin.width}, {"height", margin.height}};
        }
    }
    Json theme = nullptr;
    // Only Dark is tested, so a further theme value would be written as "light".
    if (s.theme) theme = *s.theme == Theme::Dark ? "dark" : "light";
    // Indexed below by the enum's numeric value, so the names must stay in the order the
    // enumerators are declared. A reordered enum would give wrong names without an error, and an
    // added one would read past the end.
    const char* title_bar[] = {"Visible", "Transparent", "Overlay"};
    Json traffic = nullptr;
    if (s.traffic_light_position)
        traffic = Json{{"x", s.traffic_light_position->x}, {"y", s.traffic_light_position->y}};
    Json effects = nullptr;
    if (s.window_effects)
        effects = Json{{"effects", s.window_effects->effects},
                       {"state", optional_json(s.window_effects->state)},
                       {"radius", optional_json(s.window_effects->radius)},
                       {"color", optional_json(s.window_effects->color)}};
    Json throttling = nullptr;
    if (s.background_throttling) {
        // The same rule holds here: one name for each enumerator, in declaration order.
        const char* names[] = {"disabled", "suspend", "throttle"};
        throttling = names[static_cast<int>(*s.background_throttling)];
    }
    // A field added to WindowSpec does not show up here by itself; it needs its own line, with
    // optional_json if it may be unset. URLs go out through href() as text, and the scroll bar
    // style has two names, with anything but Default written as "fluentOverlay".
    return Json{
        {"label", s.label},
        {"create", s.create},
        {"url", url_json(s.url)},
        {"userAgent", optional_json(s.user_agent)},
        {"dragDropEnabled", s.drag_drop_enabled},
        {"center", s.center},
        {"x", optional_json(s.x)},
        {"y", optional_json(s.y)},
        {"width", s.width},
        {"height", s.height},
        {"minWidth", optional_json(s.min_width)},
        {"minHeight", optional_json(s.min_height)},
        {"maxWidth", optional_json(s.max_width)},
        {"maxHeight", optional_json(s.max_height)},
        {"preventOverflow", overflow},
        {"resizable", s.resizable},
        {"maximizable", s.maximizable},
        {"minimizable", s.minimizable},
        {"closable", s.closable},
        {"title", s.title},
        {"fullscreen", s.fullscreen},
        {"focus", s.focus},
        {"focusable", s.focusable},
        {"transparent", s.transparent},
        {"maximized", s.maximized},
        {"visible", s.visible},
        {"decorations", s.decorations},
        {"alwaysOnBottom", s.always_on_bottom},
        {"alwaysOnTop", s.always_on_top},
        {"visibleOnAllWorkspaces", s.visible_on_all_workspaces},
        {"contentProtected", s.content_protected},
        {"skipTaskbar", s.skip_taskbar},
        {"windowClassname", optional_json(s.window_classname)},
        {"theme", theme},
        {"titleBarStyle", title_bar[static_cast<int>(s.title_bar_style)]},
        {"trafficLightPosition", traffic},
        {"hiddenTitle", s.hidden_title},
        {"acceptFirstMouse", s.accept_first_mouse},
        {"tabbingIdentifier", optional_json(s.tabbing_identifier)},
        {"additionalBrowserArgs", optional_json(s.additional_browser_args)},
        {"shadow", s.shadow},
        {"windowEffects", effects},
        {"incognito", s.incognito},
        {"parent", optional_json(s.parent)},
        {"proxyUrl", s.proxy_url ? Json(s.proxy_url->href()) : Json(nullptr)},
        {"zoomHotkeysEnabled", s.zoom_hotkeys_enabled},
        {"browserExtensionsEnabled", s.browser_extensions_enabled},
        {"useHttpsScheme", s.use_https_scheme},
        {"devtools", optional_json(s.devtools)},
        {"backgroundColor", optional_json(s.background_color)},
        {"backgroundThrottling", throttling},
        {"javascriptDisabled", s.javascript_disabled},
        {"allowLinkPreview", s.allow_link_preview},
        {"disableInputAccessoryView", s.disable_input_accessory_view},
        {"dataDirectory", optional_json(s.data_directory)},
        {"dataStoreIdentifier", optional_json(s.data_store_identifier)},
        {"scrollBarStyle", s.scroll_bar_style == ScrollBarStyle::Default ? "default" : "fluentOverlay"},
    };
}

}  // namespace vornex
