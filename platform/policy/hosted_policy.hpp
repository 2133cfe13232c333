#pragma once
// What the shell does with the web platform around the hosted page: where a navigation may go, what
// a request for a new window opens, where a download is saved, which permission requests are put
// to the user, when a close request no longer waits for the page, what the window shows before the
// first paint, and which of the engine's context-menu items stay. Decided here once; each backend
// turns its engine's signals into these questions and carries out the answers.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry.hpp"
#include "support/url/url.hpp"

namespace vornex::hosted {

// ---- Navigation and new windows ------------------------------------------------------------

// How a navigation started, as the engine reports it.
enum class Trigger {
    LinkClick,       // the user followed a link (the engine saw a click on an anchor)
    FormSubmission,  // a form was submitted
    BackForward,     // the history was walked
    Reload,
    Other,  // script (`location = ...`, `window.open`), a redirect, the shell's own loads
};

enum class Target {
    MainFrame,  // the web view's top document
    Subframe,
    NewWindow,  // `target=_blank`, `window.open`
    // The main frame or a subframe: an engine that does not say which (WebKitGTK). Frames may
    // hold data and blob documents; everything else is judged as for the main frame.
    AnyFrame,
};

struct Navigation {
    std::string_view url;   // where it goes, as the engine reports it
    std::string_view from;  // the main frame's current document ("" before the first one)
    Trigger trigger = Trigger::Other;
    Target target = Target::MainFrame;
    bool user_gesture = false;  // started by a click or key press of the user
    bool redirect = false;      // the server answered the navigation with a redirect
    bool popup_shaped = false;  // a new window asked for with a size or without browser bars
    bool in_popup = false;      // the web view is a sign-in popup of the shell, not the app's
};

enum class NavigationDecision {
    Allow,          // the engine goes on
    OpenInBrowser,  // the system's browser (or mail program) gets the URL; the web view stays
    OpenPopup,      // a popup window of the shell, sharing the profile, with no bridge
    Refuse,         // nothing happens
};

// `app` is the application's start URL; only its origin counts.
NavigationDecision decide_navigation(const url::Url& app, const Navigation& navigation);

// Whether the system's browser or mail program may be handed `url`: http, https and mailto only.
bool opens_in_system_browser(std::string_view url);

// Whether the main frame shows a document away from the application, so that the user is
// offered the way back (a key and a context-menu item).
bool away_from_app(const url::Url& app, std::string_view current_url);

// A key pressed in the web view: `key` as the accelerators name it ("Home", "Left", "F5", "k").
struct KeyPress {
    std::string_view key;
    bool alt = false;
    bool control = false;
    bool shift = false;
};

// Whether `key` takes the main frame back to the start URL: Alt+Home (with or without Ctrl and
// Shift), while the main frame shows `current_url` away from the application. The way back on the
// keyboard; it leaves the browser's own keys (Alt+Left) as they are.
bool key_goes_back_to_app(const url::Url& app, std::string_view current_url, const KeyPress& key);

// ---- Downloads ------------------------------------------------------------------------------

// The file name a download is saved under, from the name the server or page suggested: the last
// path component, without control characters, characters Windows refuses, or leading dots and
// trailing dots and spaces; "download" when nothing is left.
std::string download_leaf(std::string_view suggested);

// The first of "name.ext", "name (1).ext", "name (2).ext", ... that `taken` does not claim (the
// file exists, or another download is saving there). Nothing after `download_name_attempts`.
inline constexpr int download_name_attempts = 10000;
std::optional<std::string> unique_download_name(std::string_view leaf,
                                                const std::function<bool(std::string_view)>& taken);

enum class DownloadOutcome { Finished, Failed, Cancelled };
// What the window tells the user: "Saved report.csv in Downloads.", "Could not save report.csv.".
std::string download_notice(DownloadOutcome outcome, std::string_view file_name, std::string_view folder_name);

// ---- Permissions ----------------------------------------------------------------------------

enum class PermissionKind {
    Notifications,
    Geolocation,
    Camera,
    Microphone,
    CameraAndMicrophone,
    ClipboardRead,
    Other,  // anything else an engine may ask (pointer lock, device lists, media keys, ...)
};

enum class PermissionDecision { Ask, Allow, Deny };

// Answers given by the user in this run, per origin and kind; nothing is kept on disk.
class PermissionAnswers {
public:
    void remember(std::string_view origin, PermissionKind kind, bool allowed);
    std::optional<bool> answer(std::string_view origin, PermissionKind kind) const;

private:
    struct Entry {
        std::string origin;
        PermissionKind kind;
        bool allowed;
    };
    std::vector<Entry> entries_;
};

// Requests of the application's own origin are asked once per run; every other origin is denied.
PermissionDecision decide_permission(const url::Url& app, std::string_view requesting_url, PermissionKind kind,
                                     const PermissionAnswers& answers);

// The question put to the user: "Allow Vornex to show notifications?".
std::string permission_question(PermissionKind kind, std::string_view app_name);

// ---- A page that stops answering ------------------------------------------------------------

// How long a close request waits for the page to take it before a further one closes anyway.
inline constexpr double close_answer_seconds = 3.0;

struct CloseRequest {
    bool page_responsive = true;  // as the engine judges its renderer
    // Seconds since an earlier close request that the page has not taken yet, if there is one.
    std::optional<double> unanswered_for;
};

enum class CloseDecision {
    AskPage,  // the shell's close-requested event, with its veto
    Close,    // the window closes now, whatever the page's listeners
};

CloseDecision decide_close(const CloseRequest& request);

// The texts of the bar shown while the page does not answer.
inline constexpr std::string_view unresponsive_notice = "The page is not responding.";
inline constexpr std::string_view unresponsive_wait = "Wait";
inline constexpr std::string_view unresponsive_reload = "Reload";

// ---- First paint ----------------------------------------------------------------------------

using Rgba = std::array<std::uint8_t, 4>;
inline constexpr Rgba light_background = {0xff, 0xff, 0xff, 0xff};
inline constexpr Rgba dark_background = {0x20, 0x20, 0x20, 0xff};

// The window's own background colour when it has one, otherwise the system theme's.
Rgba first_paint_background(const std::optional<Rgba>& window_background, Theme system_theme);

// ---- Context menu ---------------------------------------------------------------------------

// The engine's context-menu items, by what they do.
enum class MenuAction {
    // Editing and selection.
    Copy,
    Cut,
    Paste,
    PasteAsPlainText,
    Delete,
    SelectAll,
    InsertEmoji,
    InputMethods,
    Unicode,
    SpellingGuess,
    NoGuessesFound,
    IgnoreSpelling,
    LearnSpelling,
    IgnoreGrammar,
    FontMenu,
    Bold,
    Italic,
    Underline,
    Outline,
    // Links, images, media.
    OpenLink,
    OpenLinkInNewWindow,
    CopyLinkAddress,
    DownloadLink,
    OpenImageInNewWindow,
    CopyImage,
    CopyImageAddress,
    DownloadImage,
    OpenFrameInNewWindow,
    OpenMediaInNewWindow,
    CopyMediaAddress,
    DownloadMedia,
    MediaPlayPause,
    MediaMute,
    MediaControls,
    MediaLoop,
    MediaFullscreen,
    // The page.
    Back,
    Forward,
    Stop,
    Reload,
    InspectElement,
    Other,  // anything an engine adds that is not named here
};

struct MenuContext {
    bool devtools = false;  // the window allows the inspector
};

// Whether an item of the engine's menu stays: each one kept does in this shell what it says, the
// same on every platform. Items that would open a window of the engine's own go.
bool keeps_menu_item(MenuAction action, const MenuContext& context);

// The item the shell adds while the main frame is away from the application.
inline constexpr std::string_view back_to_app_label = "Back to the App";

}  // namespace vornex::hosted
