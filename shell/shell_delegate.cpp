// What the shell does with the platform's reports. The bridge transports and the built-in events
// plug in here.
#include "shell/shell.hpp"

namespace vornex {

void Shell::on_scheme_request(std::string_view, SchemeRequest, SchemeResponder respond) {
    SchemeResponse response;
    response.status = 500;
    response.headers.set("Content-Type", "text/plain");
    std::string_view text = "the scheme transport is not available";
    response.body.assign(text.begin(), text.end());
    respond(std::move(response));
}

void Shell::on_post_message(std::string_view, std::string_view, std::string) {}
void Shell::on_window_resized(std::string_view, PixelSize) {}
void Shell::on_window_moved(std::string_view, PixelPoint) {}
bool Shell::on_close_requested(std::string_view) { return true; }
void Shell::on_focus_changed(std::string_view, bool) {}
void Shell::on_scale_changed(std::string_view, double, PixelSize) {}
void Shell::on_theme_changed(std::string_view, Theme) {}
void Shell::on_window_drag(std::string_view, const DragEvent&) {}
void Shell::on_webview_drag(std::string_view, const DragEvent&) {}
void Shell::on_menu_item_activated(std::string_view) {}

}  // namespace vornex
