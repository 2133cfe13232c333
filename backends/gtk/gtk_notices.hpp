#pragma once
// What the shell shows the user on its own and hands to the desktop: the permission question, the
// bars in the window (a download's outcome, a page that stopped answering), and the system's
// browser or file manager.
#include <functional>
#include <string>
#include <string_view>

#include "backends/gtk/gtk_platform.hpp"

namespace vornex::gtk {

// Hands `url` to the desktop's default program (xdg-open); only http, https and mailto go.
void open_in_system_browser(const std::string& url);
// Shows `folder` in the desktop's file manager.
void open_folder(const std::string& folder);

// A modal question over `window`; the request is answered with the user's choice (closing the
// question denies), and `answered` hears it.
void ask_permission(GtkWindow* window, const std::string& question, WebKitPermissionRequest* request,
                    std::function<void(bool allowed)> answered);

// The bar offering to wait for the page or reload it; `chosen` hears true for reload. Answers the
// bar, which goes when chosen.
GtkWidget* show_unresponsive_bar(NativeWindow& window, std::function<void(bool reload)> chosen);

// A bar telling where a download went, with a button that shows the folder when it was saved.
void show_download_notice(NativeWindow& window, const std::string& text, const std::string& folder, bool saved);

// The window a web view's happenings are told in: its own, or the opener's for a popup.
NativeWindow* window_of_view(GtkPlatform& platform, WebKitWebView* view);

}  // namespace vornex::gtk
