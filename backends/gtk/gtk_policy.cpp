// The hosted-app policy carried out in WebKitGTK: each engine signal becomes a question of
// platform/policy/hosted_policy.hpp, and the answer is done here. Nothing is decided in this file.
#include <chrono>
#include <vector>

#include "backends/gtk/gtk_notices.hpp"
#include "backends/gtk/gtk_platform.hpp"
#include "platform/policy/hosted_policy.hpp"

namespace vornex::gtk {

using Clock = std::chrono::steady_clock;

// What the policy needs to know of one main web view, and the popups it opened.
struct HostedView {
    GtkPlatform* platform = nullptr;
    // Points at the window while it lives and is set to null in on_window_destroy. This state can
    // outlive the window, because every PopupView holds a shared reference to it as its opener.
    NativeWindow* window = nullptr;
    // The start URL handed in by the setup. Navigation, popup and key decisions compare against
    // it, back_to_app loads it, and remembered permission answers are filed under its origin.
    url::Url app;
    std::string app_name;
    bool devtools = false;
    std::optional<std::array<std::uint8_t, 4>> background;
    // Not owned here. open_popup_window adds an entry and on_popup_window_destroy takes it out, so
    // the list holds just the popups whose window still exists.
    std::vector<GtkWidget*> popups;                     // their top-level windows
    // Empty while no question is pending. Set by the first close request that is not granted at
    // once; cleared when the probe script finishes or a new document commits.
    std::optional<Clock::time_point> close_unanswered;  // a close request the page has not taken
    // Null when no bar is shown, which is what keeps on_responsive_changed from stacking a second
    // one on the first.
    GtkWidget* unresponsive_bar = nullptr;
    hosted::PermissionAnswers permissions;
};

namespace {

// A popup of the shell: its opener's state, and the URL it was opened for.
struct PopupView {
    // Shared ownership: the popup's signal handlers get this object as a raw pointer, so it has to
    // stay alive as long as the popup view does, even after the opener's window is gone.
    std::shared_ptr<HostedView> opener;
    std::string url;
    bool by_script = false;  // window.open, not a link's target
    // Null until on_popup_ready accepts the popup, and null again once its window is destroyed.
    GtkWidget* window = nullptr;
};

// Key under which a popup view carries its PopupView. Having a value under this key is also the
// test for being a popup at all, so a main web view must not be given one.
constexpr const char* popup_key = "vornex-popup";

// The engine returns null for a view that has loaded nothing yet; building a std::string from null
// is undefined, so that case becomes an empty string.
std::string current_uri(WebKitWebView* view) {
    const char* uri = webkit_web_view_get_uri(view);
    return uri ? uri : "";
}

hosted::Trigger trigger_of(WebKitNavigationType type) {
    switch (type) {
        case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED:
            return hosted::Trigger::LinkClick;
        case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
        case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED:
            return hosted::Trigger::FormSubmission;
        case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD:
            return hosted::Trigger::BackForward;
        case WEBKIT_NAVIGATION_TYPE_RELOAD:
            return hosted::Trigger::Reload;
        // No default label, so a compiler can warn when the enum gains a value. A value not listed
        // still leaves the switch and ends up as Other.
        case WEBKIT_NAVIGATION_TYPE_OTHER:
            break;
    }
    return hosted::Trigger::Other;
}

// Collects the facts the policy asks about from the engine's action. The popup_shaped field is not
// filled in here, because the shape is unknown at this stage; on_create sets it itself.
hosted::Navigation navigation_of(WebKitWebView* view, WebKitNavigationAction* action, const std::string& url,
                                 const std::string& from, hosted::Target target, bool in_popup) {
    hosted::Navigation n;
    n.url = url;
    n.from = from;
    n.trigger = trigger_of(webkit_navigation_action_get_navigation_type(action));
    n.target = target;
    n.user_gesture = webkit_navigation_action_is_user_gesture(action);
    n.redirect = webkit_navigation_action_is_redirect(action);
    n.in_popup = in_popup;
    (void)view;
    return n;
}

// Both the request and its URI may be null, and either gives an empty string, so callers can
// compare and pass on the result without checks.
std::string request_uri(WebKitNavigationAction* action) {
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    return uri ? uri : "";
}

void open_popup_window(WebKitWebView* popup, PopupView& state);

gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
    // Popups connect this same handler with their opener's state, so a navigation inside a popup
    // is judged against the app of the window that opened it; in_popup tells the two cases apart.
    auto& hosted_view = *static_cast<HostedView*>(data);
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;  // responses: the engine's
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
    const std::string url = request_uri(action);
    // The address the view shows now, before the navigation takes effect, which makes it the page
    // the navigation comes from.
    const std::string from = current_uri(view);
    const bool in_popup = g_object_get_data(G_OBJECT(view), popup_key) != nullptr;
    switch (hosted::decide_navigation(hosted_view.app,
                                      navigation_of(view, action, url, from, hosted::Target::AnyFrame, in_popup))) {
        case hosted::NavigationDecision::Allow:
            webkit_policy_decision_use(decision);
            return TRUE;
        // The page itself stays where it is: the URL goes to the browser, then the break leads to
        // the ignore call below, which cancels the load in this view.
        case hosted::NavigationDecision::OpenInBrowser:
            open_in_system_browser(url);
            break;
        case hosted::NavigationDecision::OpenPopup:
        case hosted::NavigationDecision::Refuse:
            break;
    }
    // Every answer but Allow ends here. TRUE tells the engine the decision has been made, so its
    // default handler does not run and the navigation must be settled before returning.
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

// ---- Popups ---------------------------------------------------------------------------------

// WebKitGTK reports no window features as such: a window.open without a size gets its opener's
// size, a link's target its own default. A popup is a scripted window asked smaller than its opener.
bool popup_shaped(const PopupView& state, WebKitWebView* popup) {
    // Link targets are turned away before any measuring, because their size is the engine's
    // default and says nothing about what the page wanted.
    if (!state.by_script) return false;
    GdkRectangle geometry{};
    webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(popup), &geometry);
    GtkAllocation opener{};
    gtk_widget_get_allocation(GTK_WIDGET(state.opener->window->webview), &opener);
    // Slack for small differences that were not asked for. With an opener of 1200x800, a 1180x780
    // window is not a popup (1180 is not below 1168, nor 780 below 768), while 500x790 is one, as
    // a single smaller side is enough.
    constexpr int margin = 32;
    return geometry.width > 0 && geometry.height > 0 &&
           (geometry.width < opener.width - margin || geometry.height < opener.height - margin);
}

void forget_popup(HostedView& opener, GtkWidget* window) {
    std::erase(opener.popups, window);
}

void on_popup_close(WebKitWebView*, gpointer data) {
    auto& state = *static_cast<PopupView*>(data);
    // Not inside the engine's own signal: the window goes once the engine has returned.
    if (state.window)
        g_idle_add_full(
            G_PRIORITY_DEFAULT,
            +[](gpointer window) -> gboolean {
                gtk_widget_destroy(GTK_WIDGET(window));
                return G_SOURCE_REMOVE;
            },
            g_object_ref(state.window), g_object_unref);
}

// Runs while the popup view is still inside the window, so the PopupView it owns is still valid.
// Removing the entry here covers every way a popup can go: the user, the page, or close_popups.
void on_popup_window_destroy(GtkWidget* window, gpointer data) {
    auto& state = *static_cast<PopupView*>(data);
    forget_popup(*state.opener, window);
    state.window = nullptr;
}

void on_popup_ready(WebKitWebView* popup, gpointer data) {
    auto& state = *static_cast<PopupView*>(data);
    // Second question about the same popup. on_create assumed a popup shape in order to get a view
    // at all; now the real geometry is known and the answer may change to the browser or to
    // nothing.
    hosted::Navigation n;
    n.url = state.url;
    const std::string from = current_uri(state.opener->window->webview);
    n.from = from;
    n.target = hosted::Target::NewWindow;
    n.user_gesture = true;  // asked at creation, which the engine only offers on a gesture that passed
    n.popup_shaped = popup_shaped(state, popup);
    if (hosted::decide_navigation(state.opener->app, n) != hosted::NavigationDecision::OpenPopup) {
        // A tab-shaped window: the browser gets the URL and the popup goes before it is seen.
        if (hosted::decide_navigation(state.opener->app, n) == hosted::NavigationDecision::OpenInBrowser)
            open_in_system_browser(state.url);
        webkit_web_view_try_close(popup);
        gtk_widget_destroy(GTK_WIDGET(popup));
        return;
    }
    // The view has had no window up to now, so nothing was visible while its shape was being
    // checked.
    open_popup_window(popup, state);
}

void open_popup_window(WebKitWebView* popup, PopupView& state) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GdkRectangle geometry{};
    webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(popup), &geometry);
    // Each side falls back on its own when the page gave none: a request of 400 by 0 opens at
    // 400x600.
    gtk_window_set_default_size(GTK_WINDOW(window), geometry.width > 0 ? geometry.width : 500,
                                geometry.height > 0 ? geometry.height : 600);
    // Keeps the popup above its opener and lets the window manager treat the two as a group.
    gtk_window_set_transient_for(GTK_WINDOW(window), state.opener->window->window);
    gtk_window_set_title(GTK_WINDOW(window), state.opener->app_name.c_str());
    // From here the window holds the view, so destroying the window takes the view with it, and in
    // the end the PopupView attached to that view.
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(popup));
    state.window = window;
    // Registered before the destroy handler is connected and the window shown, so close_popups can
    // find it from the start.
    state.opener->popups.push_back(window);
    g_signal_connect(window, "destroy", G_CALLBACK(on_popup_window_destroy), &state);
    gtk_widget_show_all(window);
}

// Destroy notify of the data stored under popup_key: runs when the popup view is finalized and
// drops the popup's share of the opener's state.
void release_popup(gpointer data) {
    delete static_cast<PopupView*>(data);
}

// Answers the engine's request for a new view. Returning null means no window is made; returning a
// view hands it to the engine, which loads the URL and later emits "ready-to-show", where
// on_popup_ready takes over.
GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer data) {
    auto& hosted_view = *static_cast<HostedView*>(data);
    const std::string url = request_uri(action);
    const std::string from = current_uri(view);
    const bool in_popup = g_object_get_data(G_OBJECT(view), popup_key) != nullptr;
    // The window's shape is known once the popup is ready: asked as a popup first, checked then.
    auto n = navigation_of(view, action, url, from, hosted::Target::NewWindow, in_popup);
    n.popup_shaped = true;
    switch (hosted::decide_navigation(hosted_view.app, n)) {
        case hosted::NavigationDecision::OpenPopup:
            break;
        case hosted::NavigationDecision::OpenInBrowser:
            open_in_system_browser(url);
            // Nothing is created in this process: the browser has the URL, and the page's
            // window.open call gets no window back.
            return nullptr;
        case hosted::NavigationDecision::Allow:
        case hosted::NavigationDecision::Refuse:
            return nullptr;
    }
    // The popup shares the opener's web process and profile (so `window.opener` holds), but not
    // its content manager: no page script, no message handler, no bridge.
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    auto* popup = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", view, "user-content-manager",
                                               content, "settings", webkit_web_view_get_settings(view), nullptr));
    // The view took its own reference at construction, so this one, from
    // webkit_user_content_manager_new, is dropped to avoid a leak.
    g_object_unref(content);
    // Anything that is not a link click counts as scripted, so a form submitted into a new window
    // is also measured by its size in popup_shaped.
    auto* state = new PopupView{hosted_view.window->hosted, url, n.trigger != hosted::Trigger::LinkClick, nullptr};
    // The view owns the state from here on. The handlers connected below use it as a raw pointer,
    // which holds because it is freed only with the view.
    g_object_set_data_full(G_OBJECT(popup), popup_key, state, release_popup);
    g_signal_connect(popup, "ready-to-show", G_CALLBACK(on_popup_ready), state);
    g_signal_connect(popup, "close", G_CALLBACK(on_popup_close), state);
    // Popups go through the same navigation and creation handlers as the main view, so a popup
    // opened from a popup belongs to the same HostedView and is closed along with the others.
    g_signal_connect(popup, "decide-policy", G_CALLBACK(on_decide_policy), state->opener.get());
    g_signal_connect(popup, "create", G_CALLBACK(on_create), state->opener.get());
    return GTK_WIDGET(popup);
}

// ---- The document, the way back, the first paint --------------------------------------------

void close_popups(HostedView& hosted_view) {
    // Works on a copy: each destroy runs on_popup_window_destroy, which erases from
    // hosted_view.popups and would invalidate the iteration over the original.
    auto popups = hosted_view.popups;
    for (GtkWidget* window : popups) gtk_widget_destroy(window);
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    // Waits for the commit, the point where the new document replaces the old one. A load that
    // fails or is cancelled before that leaves the popups open.
    if (event != WEBKIT_LOAD_COMMITTED) return;
    auto& hosted_view = *static_cast<HostedView*>(data);
    // The opener went on to another document: its sign-in popups have no one left to answer.
    close_popups(hosted_view);
    // The pending close was put to the document that has just been replaced, so its waiting time
    // must not count against the new one.
    hosted_view.close_unanswered.reset();
}

void back_to_app(HostedView& hosted_view) {
    webkit_web_view_load_uri(hosted_view.window->webview, hosted_view.app.href().c_str());
}

gboolean on_key(GtkWidget*, GdkEventKey* event, gpointer data) {
    auto& hosted_view = *static_cast<HostedView*>(data);
    // Only Home is passed on by name; every other key gives an empty name. GDK_MOD1_MASK is
    // normally the Alt key.
    const hosted::KeyPress key{event->keyval == GDK_KEY_Home ? "Home" : "", (event->state & GDK_MOD1_MASK) != 0,
                               (event->state & GDK_CONTROL_MASK) != 0, (event->state & GDK_SHIFT_MASK) != 0};
    // FALSE lets the key travel on to the page, so Home keeps its usual effect there whenever the
    // policy does not claim it.
    if (!hosted::key_goes_back_to_app(hosted_view.app, current_uri(hosted_view.window->webview), key)) return FALSE;
    back_to_app(hosted_view);
    return TRUE;
}

void paint_background(HostedView& hosted_view) {
    auto colour = hosted::first_paint_background(hosted_view.background,
                                                 hosted_view.platform->current_theme(*hosted_view.window));
    // GdkRGBA wants components from 0 to 1 where the policy gives bytes: 255 becomes 1.0 and 51
    // becomes 0.2. The divisor is a double, so no integer division cuts the value to 0.
    GdkRGBA rgba{colour[0] / 255.0, colour[1] / 255.0, colour[2] / 255.0, colour[3] / 255.0};
    webkit_web_view_set_background_color(hosted_view.window->webview, &rgba);
}

// Repaints through current_theme, so a theme switch only changes the result where the policy's
// colour depends on the theme.
void on_theme_changed(GObject*, GParamSpec*, gpointer data) {
    paint_background(*static_cast<HostedView*>(data));
}

// ---- Context menu ---------------------------------------------------------------------------

hosted::MenuAction menu_action(WebKitContextMenuAction action) {
    using enum hosted::MenuAction;
    // Maps engine actions to the policy's smaller set. Several share one answer, such as video and
    // audio variants or play and pause, so the policy cannot treat those apart.
    switch (action) {
        case WEBKIT_CONTEXT_MENU_ACTION_COPY:
            return Copy;
        case WEBKIT_CONTEXT_MENU_ACTION_CUT:
            return Cut;
        case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
            return Paste;
        case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
            return PasteAsPlainText;
        case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
            return Delete;
        case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
            return SelectAll;
        case WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI:
            return InsertEmoji;
        case WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS:
            return InputMethods;
        case WEBKIT_CONTEXT_MENU_ACTION_UNICODE:
            return Unicode;
        case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
            return SpellingGuess;
        case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
            return NoGuessesFound;
        case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
            return IgnoreSpelling;
        case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
            return LearnSpelling;
        case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR:
            return IgnoreGrammar;
        case WEBKIT_CONTEXT_MENU_ACTION_FONT_MENU:
            return FontMenu;
        case WEBKIT_CONTEXT_MENU_ACTION_BOLD:
            return Bold;
        case WEBKIT_CONTEXT_MENU_ACTION_ITALIC:
            return Italic;
        case WEBKIT_CONTEXT_MENU_ACTION_UNDERLINE:
            return Underline;
        case WEBKIT_CONTEXT_MENU_ACTION_OUTLINE:
            return Outline;
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK:
            return OpenLink;
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW:
            return OpenLinkInNewWindow;
        case WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD:
            return CopyLinkAddress;
        case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK:
            return DownloadLink;
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW:
            return OpenImageInNewWindow;
        case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD:
            return CopyImage;
        case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_URL_TO_CLIPBOARD:
            return CopyImageAddress;
        case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK:
            return DownloadImage;
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW:
            return OpenFrameInNewWindow;
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW:
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW:
            return OpenMediaInNewWindow;
        case WEBKIT_CONTEXT_MENU_ACTION_COPY_VIDEO_LINK_TO_CLIPBOARD:
        case WEBKIT_CONTEXT_MENU_ACTION_COPY_AUDIO_LINK_TO_CLIPBOARD:
            return CopyMediaAddress;
        case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK:
        case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK:
            return DownloadMedia;
        case WEBKIT_CONTEXT_MENU_ACTION_MEDIA_PLAY:
        case WEBKIT_CONTEXT_MENU_ACTION_MEDIA_PAUSE:
            return MediaPlayPause;
        case WEBKIT_CONTEXT_MENU_ACTION_MEDIA_MUTE:
            return MediaMute;
        case WEBKIT_CONTEXT_MENU_ACTION_TOGGLE_MEDIA_CONTROLS:
            return MediaControls;
        case WEBKIT_CONTEXT_MENU_ACTION_TOGGLE_MEDIA_LOOP:
            return MediaLoop;
        case WEBKIT_CONTEXT_MENU_ACTION_ENTER_VIDEO_FULLSCREEN:
            return MediaFullscreen;
        case WEBKIT_CONTEXT_MENU_ACTION_GO_BACK:
            return Back;
        case WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD:
            return Forward;
        case WEBKIT_CONTEXT_MENU_ACTION_STOP:
            return Stop;
        case WEBKIT_CONTEXT_MENU_ACTION_RELOAD:
            return Reload;
        case WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT:
            return InspectElement;
        // Also takes in items without a stock action of their own, such as custom ones; whether
        // they stay is up to keeps_menu_item.
        default:
            return Other;
    }
}

void on_back_to_app(GSimpleAction*, GVariant*, gpointer data) {
    back_to_app(*static_cast<HostedView*>(data));
}

gboolean on_context_menu(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer data) {
    auto& hosted_view = *static_cast<HostedView*>(data);
    const hosted::MenuContext context{hosted_view.devtools};
    // Entries are gathered first and removed afterwards, because removing one changes the very
    // list the loop is walking.
    std::vector<WebKitContextMenuItem*> dropped;
    for (GList* item = webkit_context_menu_get_items(menu); item; item = item->next) {
        auto* entry = WEBKIT_CONTEXT_MENU_ITEM(item->data);
        // Separators are not put to the policy, so they stay even when all the items around them
        // are dropped.
        if (webkit_context_menu_item_is_separator(entry)) continue;
        if (!hosted::keeps_menu_item(menu_action(webkit_context_menu_item_get_stock_action(entry)), context))
            dropped.push_back(entry);
    }
    for (auto* entry : dropped) webkit_context_menu_remove(menu, entry);
    // Added after the filtering, so the shell's own entry is never judged by keeps_menu_item, and
    // it alone is enough to make the menu worth showing.
    if (hosted::away_from_app(hosted_view.app, current_uri(view))) {
        GSimpleAction* action = g_simple_action_new("back-to-app", nullptr);
        g_signal_connect(action, "activate", G_CALLBACK(on_back_to_app), &hosted_view);
        webkit_context_menu_prepend(
            menu, webkit_context_menu_item_new_from_gaction(G_ACTION(action),
                                                            std::string(hosted::back_to_app_label).c_str(), nullptr));
        // The menu item holds its own reference to the action, so the local one can go.
        g_object_unref(action);
    }
    // A menu left with separators only is not shown.
    for (GList* item = webkit_context_menu_get_items(menu); item; item = item->next)
        if (!webkit_context_menu_item_is_separator(WEBKIT_CONTEXT_MENU_ITEM(item->data))) return FALSE;
    // TRUE stops the engine from showing the menu; the FALSE inside the loop lets it appear with
    // the changes made above.
    return TRUE;
}

// ---- Permissions and notifications ----------------------------------------------------------

hosted::PermissionKind permission_kind(WebKitPermissionRequest* request) {
    using enum hosted::PermissionKind;
    if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return Notifications;
    if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) return Geolocation;
    if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) return ClipboardRead;
    if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
        auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
        const bool audio = webkit_user_media_permission_is_for_audio_device(media);
        const bool video = webkit_user_media_permission_is_for_video_device(media);
        // Tested before the single devices: a request for both would otherwise be reported as the
        // camera alone, and the question would leave out the microphone.
        if (audio && video) return CameraAndMicrophone;
        if (video) return Camera;
        if (audio) return Microphone;
    }
    // Kinds without a match here still reach decide_permission as Other, rather than being left to
    // the engine's default.
    return Other;
}

gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer data) {
    auto& hosted_view = *static_cast<HostedView*>(data);
    const auto kind = permission_kind(request);
    // WebKitGTK names no requesting frame: the request is judged by the top document, and a frame
    // of another origin needs the page's own `allow` attribute before the engine asks at all.
    const std::string from = current_uri(view);
    // Earlier answers are passed in as well, so the policy can settle a repeated request from what
    // was remembered instead of asking again.
    switch (hosted::decide_permission(hosted_view.app, from, kind, hosted_view.permissions)) {
        case hosted::PermissionDecision::Allow:
            webkit_permission_request_allow(request);
            return TRUE;
        case hosted::PermissionDecision::Deny:
            webkit_permission_request_deny(request);
            return TRUE;
        case hosted::PermissionDecision::Ask:
            break;
    }
    // The answer may arrive long after this handler has returned and the window has closed. The
    // weak pointer lets the callback skip remembering it in that case and does not keep the state
    // alive.
    std::weak_ptr<HostedView> weak = hosted_view.window->hosted;
    ask_permission(hosted_view.window->window, hosted::permission_question(kind, hosted_view.app_name), request,
                   [weak, kind](bool allowed) {
                       if (auto alive = weak.lock()) alive->permissions.remember(alive->app.origin(), kind, allowed);
                   });
    // The request counts as handled although no answer exists yet; otherwise the engine's default
    // handling would settle it before the user could reply.
    return TRUE;
}

void on_notification_clicked(WebKitNotification*, gpointer data) {
    gtk_window_present(static_cast<HostedView*>(data)->window->window);
}

gboolean on_show_notification(WebKitWebView*, WebKitNotification* notification, gpointer data) {
    // The engine shows it on the desktop; a click brings the window forward.
    g_signal_connect(notification, "clicked", G_CALLBACK(on_notification_clicked), data);
    // FALSE leaves the display to the engine's default handler; only the click is taken over.
    return FALSE;
}

// ---- A page that stops answering ------------------------------------------------------------

void on_responsive_changed(GObject*, GParamSpec*, gpointer data) {
    auto& hosted_view = *static_cast<HostedView*>(data);
    // The property notifies in both directions. When the page answers again the bar is taken down,
    // and clearing the pointer lets a later hang show a new one.
    if (webkit_web_view_get_is_web_process_responsive(hosted_view.window->webview)) {
        if (hosted_view.unresponsive_bar) gtk_widget_destroy(hosted_view.unresponsive_bar);
        hosted_view.unresponsive_bar = nullptr;
        return;
    }
    if (hosted_view.unresponsive_bar) return;
    // Weak for the same reason as with permissions: the user may press a button on the bar when
    // the state behind it has already gone.
    std::weak_ptr<HostedView> weak = hosted_view.window->hosted;
    hosted_view.unresponsive_bar = show_unresponsive_bar(*hosted_view.window, [weak](bool reload) {
        auto alive = weak.lock();
        if (!alive || !alive->window) return;
        alive->unresponsive_bar = nullptr;
        // The renderer ends; the shell hears it gone and starts the page over on its start URL.
        if (reload) webkit_web_view_terminate_web_process(alive->window->webview);
    });
}

// Called when the probe script finishes, whether with a value or an error. Either outcome clears
// the pending request, since what matters is that the question came back, not its result.
void on_close_answered(GObject* view, GAsyncResult* result, gpointer data) {
    auto* label = static_cast<std::string*>(data);
    GError* error = nullptr;
    if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error))
        g_object_unref(value);
    if (error) g_error_free(error);
    auto* platform = static_cast<GtkPlatform*>(g_object_get_data(view, "vornex-platform"));
    if (platform) {
        // Looks the window up again by label instead of keeping a pointer, because it may have
        // been closed and forgotten while the script was waiting.
        if (NativeWindow* w = platform->find_window(*label); w && w->hosted) w->hosted->close_unanswered.reset();
    }
    delete label;
}

// Runs before the window's own destroy handler forgets the window. The web process ends with its
// window, even while a script of its page keeps it busy.
void on_window_destroy(GtkWidget*, gpointer data) {
    auto& hosted_view = *static_cast<HostedView*>(data);
    WebKitWebView* view = hosted_view.window->webview;
    // Removes the handlers registered with this state from the view, so that closing the popups
    // and ending the web process below cannot call back into it.
    g_signal_handlers_disconnect_by_data(view, data);
    // The settings object is shared by the whole process and outlives the window, so a handler
    // left on it would fire on the next theme change with a stale pointer.
    g_signal_handlers_disconnect_by_data(gtk_settings_get_default(), data);
    close_popups(hosted_view);
    webkit_web_view_terminate_web_process(view);
    // Comes last, since the steps above still need the view. Popup states and callbacks that still
    // reach this object see from the null that the window has gone.
    hosted_view.window = nullptr;
}

}  // namespace

// Finds the native window behind a view: a main view directly, a popup through its opener. Gives
// null for a null view, an unknown one, or a popup whose opener's window is gone.
NativeWindow* window_of_view(GtkPlatform& platform, WebKitWebView* view) {
    if (!view) return nullptr;
    if (NativeWindow* w = platform.find_webview(view)) return w;
    auto* popup = static_cast<PopupView*>(g_object_get_data(G_OBJECT(view), popup_key));
    return popup ? popup->opener->window : nullptr;
}

bool closes_without_asking(NativeWindow& w) {
    // Without hosted-app state there is no policy to put the question to, so the close request
    // follows the usual path of asking the page.
    if (!w.hosted) return false;
    HostedView& hosted_view = *w.hosted;
    hosted::CloseRequest request;
    request.page_responsive = webkit_web_view_get_is_web_process_responsive(w.webview);
    // Counted from the first unanswered request. If that came at 0 s and the user tries again at 3
    // s, unanswered_for is 3.0, and the policy can weigh that together with the responsiveness.
    if (hosted_view.close_unanswered)
        request.unanswered_for = std::chrono::duration<double>(Clock::now() - *hosted_view.close_unanswered).count();
    if (hosted::decide_close(request) == hosted::CloseDecision::Close) return true;
    // Repeated attempts neither restart the clock nor queue another script; otherwise impatient
    // clicking would keep the waiting time near zero.
    if (!hosted_view.close_unanswered) {
        // The page has taken the request once a script queued after its delivery has run.
        hosted_view.close_unanswered = Clock::now();
        // Lets on_close_answered reach the platform from the view alone. The pointer is only
        // borrowed, so no destroy notify is set.
        g_object_set_data(G_OBJECT(w.webview), "vornex-platform", w.platform);
        // The script's value is irrelevant; it can only finish once the page's main thread is free
        // again. The label is copied to the heap, and on_close_answered deletes it.
        webkit_web_view_evaluate_javascript(w.webview, "0", -1, nullptr, nullptr, nullptr, on_close_answered,
                                            new std::string(w.label));
    }
    return false;
}

void apply_hosted_policy(NativeWindow& w, const WebviewSetup& setup) {
    auto hosted_view = std::make_shared<HostedView>();
    hosted_view->platform = w.platform;
    hosted_view->window = &w;
    hosted_view->app = setup.start_url;
    hosted_view->app_name = setup.app_name;
    hosted_view->devtools = setup.devtools;
    hosted_view->background = setup.background_color;
    // The window owns the state; the signal handlers below get the raw pointer. This must be set
    // before any of them can run, as on_create and the permission and unresponsive handlers read
    // window->hosted.
    w.hosted = hosted_view;
    HostedView* data = hosted_view.get();

    // A document that comes back from the page cache would keep state the shell has dropped.
    webkit_settings_set_enable_page_cache(webkit_web_view_get_settings(w.webview), FALSE);
    // Done before any signal is connected, so the view has its background from the start and not
    // only after the first theme change.
    paint_background(*data);
    g_signal_connect(gtk_settings_get_default(), "notify::gtk-application-prefer-dark-theme",
                     G_CALLBACK(on_theme_changed), data);

    g_signal_connect(w.webview, "decide-policy", G_CALLBACK(on_decide_policy), data);
    g_signal_connect(w.webview, "create", G_CALLBACK(on_create), data);
    g_signal_connect(w.webview, "load-changed", G_CALLBACK(on_load_changed), data);
    g_signal_connect(w.webview, "key-press-event", G_CALLBACK(on_key), data);
    g_signal_connect(w.webview, "context-menu", G_CALLBACK(on_context_menu), data);
    g_signal_connect(w.webview, "permission-request", G_CALLBACK(on_permission_request), data);
    g_signal_connect(w.webview, "show-notification", G_CALLBACK(on_show_notification), data);
    g_signal_connect(w.webview, "notify::is-web-process-responsive", G_CALLBACK(on_responsive_changed), data);
    // Ends what is set up here: on_window_destroy disconnects the view and settings handlers that
    // were given this same data pointer, so new connections on either object should use it too.
    g_signal_connect(w.window, "destroy", G_CALLBACK(on_window_destroy), data);
}

}  // namespace vornex::gtk
