#pragma once
// The seam between the portable core and an operating system. A backend translates these calls
// to its toolkit and reports what happens through `PlatformDelegate`; it never formats a reply
// text or decides an access question.
//
// Threads: `post` and `is_main_thread` may be called from any thread; everything else runs on
// the main thread (the one that runs the event loop), and the delegate is called there too.
#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "manifest/app_manifest.hpp"
#include "platform/geometry.hpp"
#include "support/http_headers.hpp"
#include "support/payload.hpp"
#include "support/url/url.hpp"

namespace vornex {

class MenuNode;

// A failure of the window layer, as its own message.
template <class T>
using WindowResult = std::expected<T, std::string>;

// One request to the `ipc` scheme, and its reply. The responder may be called from any thread.
struct SchemeRequest {
    std::string method;
    std::string url;
    HttpHeaders headers;
    Bytes body;                    // at most limits::request_body_bytes; the backend stops reading there
    bool body_over_limit = false;  // the body went on past the limit and was not kept
    // A backend that can leave the body unread until the shell has looked at the headers sets
    // this: it fills `body` and `body_over_limit`, and runs at most once, on the main thread.
    std::function<void(SchemeRequest&)> read_body;
};
struct SchemeResponse {
    int status = 200;
    HttpHeaders headers;
    Bytes body;
    // End the request as the engine ends one whose connection failed: the page learns nothing
    // else. A backend that has no such ending sends the reply as it is (which then carries no CORS
    // header, so a page's fetch fails all the same).
    bool connection_failed = false;
};
using SchemeResponder = std::function<void(SchemeResponse)>;
// The word of the response header with which a backend answers a call it could not read whole
// (its engine showed it without its Origin or its body): the page sends that call again through
// the post-message channel, and every later one too.
inline constexpr std::string_view resend_by_post_message = "resend";

enum class Frame { Inner, Outer };
enum class WindowFlag {
    Fullscreen,
    Minimized,
    Maximized,
    Focused,
    Decorated,
    Resizable,
    Maximizable,
    Minimizable,
    Closable,
    Visible,
    Enabled,
    AlwaysOnTop,
};

enum class DragKind { Enter, Over, Drop, Leave };
struct DragEvent {
    DragKind kind = DragKind::Enter;
    std::vector<std::string> paths;  // Enter and Drop
    PixelPointF position;            // all but Leave
};

// What a backend needs to open one window. Sizes and positions are logical pixels, scaled by the
// monitor the window opens on.
struct WindowSetup {
    std::string label;
    std::string title;
    double width = 800;
    double height = 600;
    std::optional<double> x;  // both or neither: where the system places it otherwise
    std::optional<double> y;
    bool center = false;
    std::optional<double> min_width;
    std::optional<double> min_height;
    std::optional<double> max_width;
    std::optional<double> max_height;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    bool decorations = true;
    bool always_on_top = false;
    bool always_on_bottom = false;
    bool visible_on_all_workspaces = false;
    bool skip_taskbar = false;
    bool visible = true;
    bool focus = true;  // take the focus when shown
    bool focusable = true;
    bool fullscreen = false;
    bool maximized = false;
    std::optional<Theme> theme;  // fixed; the system's when none
    bool drag_drop = true;       // file drops are reported
};

// The setup of a window that `spec` describes.
WindowSetup window_setup(const WindowSpec& spec);

// The proxy that a web view's traffic goes through.
struct ProxyServer {
    enum class Kind { Http, Socks5 };
    Kind kind = Kind::Http;
    std::string host;  // as a URL writes it: "proxy.example", "10.0.0.1", "[::1]"
    std::optional<std::uint16_t> port;
};

// Everything a backend needs to create one web view.
struct WebviewSetup {
    std::string label;
    std::string window_label;
    url::Url start_url;
    std::vector<std::string> page_scripts;  // run in order at the start of every document
    // For a backend whose line to the host runs through a script world of the shell's own
    // (HostLine::WebkitScriptWorld): the script that runs there, before any of `page_scripts`.
    std::string host_world_script;
    // The spec's data folder; when none, the backend uses its per-user data folder joined with
    // the application identifier.
    std::optional<std::string> data_directory;
    std::string app_identifier;
    std::string app_name;  // the program's name, as pages of the shell's own show it
    // The browser process's options, for a backend whose engine takes a command line (WebView2):
    // the window's own text, used verbatim in place of the backend's defaults when it gives one.
    std::optional<std::string> browser_args;
    std::optional<ProxyServer> proxy;
    bool autoplay = true;  // media may start playing without a user gesture
    bool zoom_hotkeys = false;
    bool javascript = true;
    bool devtools = false;
    // The dev flavour's keys: F5/Ctrl+R reload the page, F12/Ctrl+Shift+I open the inspector
    // (see platform/developer_keys.hpp).
    bool developer_keys = false;
    // The dev flavour's console line: the backend registers the page-world message handler named
    // by page_console_handler() and hands what arrives there to on_page_console.
    bool page_console = false;
    bool incognito = false;
    bool drag_drop = true;
    std::optional<std::string> user_agent;
    // What the web view shows before its first paint (RGBA); the system theme's colour when none.
    std::optional<std::array<std::uint8_t, 4>> background_color;
};

// What the platform reports, on the main thread.
class PlatformDelegate {
public:
    virtual ~PlatformDelegate() = default;
    virtual void on_scheme_request(std::string_view webview, SchemeRequest request, SchemeResponder respond) = 0;
    // `document_url` is the URL of the document that posted, as the engine reports it; a backend
    // that cannot tell which document sent a message does not report it.
    virtual void on_post_message(std::string_view webview, std::string_view document_url, std::string message) = 0;
    // A new document committed in the web view's main frame (not a navigation within the same
    // document), before any of its scripts ran.
    virtual void on_document_started(std::string_view webview, std::string_view url) = 0;
    // The web view's renderer ended (crashed, was killed, ran out of memory): its page is gone.
    virtual void on_renderer_gone(std::string_view webview) = 0;
    virtual void on_window_resized(std::string_view window, PixelSize size) = 0;
    virtual void on_window_moved(std::string_view window, PixelPoint position) = 0;
    // Answers whether the window may close.
    virtual bool on_close_requested(std::string_view window) = 0;
    virtual void on_window_destroyed(std::string_view window) = 0;
    virtual void on_focus_changed(std::string_view window, bool focused) = 0;
    virtual void on_scale_changed(std::string_view window, double scale_factor, PixelSize size) = 0;
    virtual void on_theme_changed(std::string_view window, Theme theme) = 0;
    virtual void on_window_drag(std::string_view window, const DragEvent& event) = 0;
    virtual void on_webview_drag(std::string_view webview, const DragEvent& event) = 0;
    virtual void on_menu_item_activated(std::string_view item_id) = 0;
    // A console message, uncaught error or unhandled rejection that a web view's page reported
    // through the page-console handler (only web views set up with `page_console`), as the text
    // that arrived. `document_url` is the web view's current URL.
    virtual void on_page_console(std::string_view /*webview*/, std::string_view /*document_url*/,
                                 std::string_view /*message*/) {}
};

// How the page reaches the shell's URL schemes: WebView2 serves scheme N at http(s)://N.localhost/,
// WebKitGTK at N://localhost/.
enum class SchemeUrlForm { LocalhostSubdomain, SchemeOfItsOwn };

// How the page's messages reach the host: WebView2's chrome.webview messages, or events of the
// document that a script in the shell's own WebKit script world forwards to a message handler.
enum class HostLine { Webview2Messages, WebkitScriptWorld };

// What the page script must know of a backend's web view: its line to the host (the bridge picks
// the script that drives it) and the form of the shell's scheme URLs.
struct WebviewGlue {
    HostLine host_line = HostLine::Webview2Messages;
    SchemeUrlForm scheme_urls = SchemeUrlForm::LocalhostSubdomain;
};

// Which path rules the `path` commands and the page's path separators follow.
enum class PathStyle { Windows, Posix };

// The operating system's folders that the `path` commands resolve against. The known folders
// carry their Windows names; a backend maps them to its own conventions.
enum class SystemFolder {
    Music,
    LocalAppData,
    RoamingAppData,
    Documents,
    Downloads,
    Pictures,
    Public,
    Videos,
    Desktop,
    Profile,
    Templates,
    Temp,        // the user's temporary folder
    Executable,  // the folder that holds the running executable
    Current,     // the process's current folder
    // Folders that Windows does not have.
    UserCache,    // the per-user cache folder (XDG_CACHE_HOME)
    UserRuntime,  // the per-user runtime folder (XDG_RUNTIME_DIR)
};

class Platform {
public:
    virtual ~Platform() = default;

    // The operating-system name the page script reports ("windows", "linux").
    virtual std::string_view os_name() const = 0;
    virtual PathStyle path_style() const = 0;
    virtual WebviewGlue webview_glue() const = 0;

    // Start-up, in this order. `create_event_loop` also makes the process DPI aware.
    virtual WindowResult<void> create_event_loop(PlatformDelegate& delegate) = 0;
    virtual WindowResult<void> create_window(const WindowSetup& window, const WebviewSetup& webview,
                                             const RgbaImage& icon) = 0;
    // Runs until the last window is gone or `exit` is called; answers the exit code. A backend
    // whose web views are created asynchronously (WebView2) ends the loop with the failure when a
    // creation fails after `create_window` returned, and start-up fails with it just as with a
    // failed `create_window`.
    virtual WindowResult<int> run_event_loop() = 0;
    virtual void exit(int code) = 0;

    // Any thread. False when the event loop has ended and the task will never run.
    virtual bool post(std::function<void()> task) = 0;
    virtual bool is_main_thread() const = 0;

    virtual WindowResult<void> evaluate_script(std::string_view webview, std::string script) = 0;
    // Loads `url` as a new document in the web view.
    virtual WindowResult<void> navigate(std::string_view webview, const url::Url& url) = 0;

    virtual WindowResult<double> scale_factor(std::string_view window) = 0;
    virtual WindowResult<PixelPoint> position(std::string_view window, Frame frame) = 0;
    virtual WindowResult<PixelSize> size(std::string_view window, Frame frame) = 0;
    virtual WindowResult<bool> flag(std::string_view window, WindowFlag flag) = 0;
    virtual WindowResult<std::string> title(std::string_view window) = 0;
    virtual WindowResult<Theme> theme(std::string_view window) = 0;
    virtual WindowResult<void> set_maximized(std::string_view window, bool maximized) = 0;

    virtual WindowResult<std::optional<MonitorInfo>> current_monitor(std::string_view window) = 0;
    virtual WindowResult<std::optional<MonitorInfo>> primary_monitor() = 0;
    virtual WindowResult<std::vector<MonitorInfo>> available_monitors() = 0;
    virtual WindowResult<PixelPointF> cursor_position() = 0;

    virtual WindowResult<PixelPoint> webview_position(std::string_view webview) = 0;
    virtual WindowResult<PixelSize> webview_size(std::string_view webview) = 0;

    // Menus, from the portable model (platform/menu_model.hpp), which the backend reads on
    // the main thread and keeps alive while it shows a menu. A platform without menus keeps these
    // defaults, which refuse.
    //
    // Installs `menu` as the window's menu bar; answers the menu it replaced, or null.
    virtual WindowResult<std::shared_ptr<MenuNode>> set_window_menu(std::string_view window,
                                                                    std::shared_ptr<MenuNode> menu) {
        (void)window, (void)menu;
        return std::unexpected(std::string(menus_unsupported));
    }
    // Installs `menu` as the application's menu; answers the previous one, or null.
    virtual WindowResult<std::shared_ptr<MenuNode>> set_app_menu(std::shared_ptr<MenuNode> menu) {
        (void)menu;
        return std::unexpected(std::string(menus_unsupported));
    }
    // Shows `menu` as a context menu of the window, at `at` (physical pixels from the client
    // area's top left) or, when none, at the cursor.
    virtual WindowResult<void> popup_menu(std::string_view window, std::shared_ptr<MenuNode> menu,
                                          std::optional<PixelPoint> at) {
        (void)window, (void)menu, (void)at;
        return std::unexpected(std::string(menus_unsupported));
    }
    // A node's label, state, icon, shortcut or children changed; a backend that shows it redraws.
    virtual void menu_changed(const std::shared_ptr<MenuNode>& node) { (void)node; }

    static constexpr std::string_view menus_unsupported = "this platform has no menus";

    // Any thread, answered on the calling one: the path commands run inside the dispatch. The
    // error is the operating system's message.
    virtual WindowResult<std::string> system_folder(SystemFolder folder) = 0;
};

}  // namespace vornex
