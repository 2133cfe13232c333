/*
 * Copies the native window's options out of a manifest window spec, field by field, with no
 * defaults or checks of its own.
 */
#include "platform/platform.hpp"

namespace vornex {

// An option added to both structs reaches the platform only when it is copied here as well. The
// drag-and-drop switch also goes to the web view through `Shell::webview_setup`, so both sides are
// told the same value.
WindowSetup window_setup(const WindowSpec& spec) {
    WindowSetup setup;
    setup.label = spec.label;
    setup.title = spec.title;
    setup.width = spec.width;
    setup.height = spec.height;
    setup.x = spec.x;
    setup.y = spec.y;
    setup.center = spec.center;
    setup.min_width = spec.min_width;
    setup.min_height = spec.min_height;
    setup.max_width = spec.max_width;
    setup.max_height = spec.max_height;
    setup.resizable = spec.resizable;
    setup.maximizable = spec.maximizable;
    setup.minimizable = spec.minimizable;
    setup.closable = spec.closable;
    setup.decorations = spec.decorations;
    setup.always_on_top = spec.always_on_top;
    setup.always_on_bottom = spec.always_on_bottom;
    setup.visible_on_all_workspaces = spec.visible_on_all_workspaces;
    setup.skip_taskbar = spec.skip_taskbar;
    setup.visible = spec.visible;
    setup.focus = spec.focus;
    setup.focusable = spec.focusable;
    setup.fullscreen = spec.fullscreen;
    setup.maximized = spec.maximized;
    setup.theme = spec.theme;
    setup.drag_drop = spec.drag_drop_enabled;
    return setup;
}

}  // namespace vornex
