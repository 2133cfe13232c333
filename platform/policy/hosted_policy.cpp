#include "platform/policy/hosted_policy.hpp"

#include <algorithm>
#include <ranges>

namespace vornex::hosted {
namespace {

bool is_web_scheme(std::string_view scheme) {
    return scheme == "http" || scheme == "https";
}

bool same_origin(const url::Url& a, const url::Url& b) {
    const std::string origin = a.origin();
    return origin != "null" && origin == b.origin();
}

bool same_origin(const url::Url& a, std::string_view b) {
    auto parsed = url::parse(b);
    return parsed && same_origin(a, *parsed);
}

// The engine's empty documents: a new window's first one, the shell's own pages loaded as text.
bool is_blank(const url::Url& url) {
    return url.scheme == "about" && (url.opaque_path == "blank" || url.opaque_path == "srcdoc");
}

NavigationDecision new_window(const url::Url& app, const url::Url& to, const Navigation& n) {
    // A page may not open windows on its own: without the user's gesture nothing opens.
    if (!n.user_gesture) return NavigationDecision::Refuse;
    const bool from_app = !n.in_popup && same_origin(app, n.from);
    if (is_web_scheme(to.scheme) || is_blank(to)) {
        // A sign-in popup keeps its opener only as a window of the shell's own.
        if (from_app && (n.popup_shaped || is_blank(to))) return NavigationDecision::OpenPopup;
        return is_web_scheme(to.scheme) ? NavigationDecision::OpenInBrowser : NavigationDecision::Refuse;
    }
    return to.scheme == "mailto" ? NavigationDecision::OpenInBrowser : NavigationDecision::Refuse;
}

NavigationDecision main_frame(const url::Url& app, const url::Url& to, const Navigation& n) {
    if (is_blank(to)) return NavigationDecision::Allow;
    if (to.scheme == "mailto") return n.user_gesture ? NavigationDecision::OpenInBrowser : NavigationDecision::Refuse;
    // A dropped file, a data or blob document, the shell's own schemes: never the top document.
    if (!is_web_scheme(to.scheme)) return NavigationDecision::Refuse;
    if (same_origin(app, to) || n.in_popup) return NavigationDecision::Allow;
    // Sign-in flows leave the origin by script, form or redirect and come back the same way; a
    // link that a script clicks is the page's navigation, not one the user followed.
    if (n.redirect || n.trigger != Trigger::LinkClick || !n.user_gesture) return NavigationDecision::Allow;
    // A link within the foreign site the flow is on stays there; one to a third site is the user's
    // to open in the browser.
    if (!same_origin(app, n.from) && same_origin(to, n.from)) return NavigationDecision::Allow;
    return NavigationDecision::OpenInBrowser;
}

NavigationDecision subframe(const url::Url& to, const Navigation& n) {
    if (is_web_scheme(to.scheme) || to.scheme == "about" || to.scheme == "data" || to.scheme == "blob")
        return NavigationDecision::Allow;
    if (to.scheme == "mailto" && n.user_gesture) return NavigationDecision::OpenInBrowser;
    return NavigationDecision::Refuse;
}

}  // namespace

NavigationDecision decide_navigation(const url::Url& app, const Navigation& navigation) {
    auto to = url::parse(navigation.url);
    if (!to) return NavigationDecision::Refuse;
    switch (navigation.target) {
        case Target::NewWindow:
            return new_window(app, *to, navigation);
        case Target::Subframe:
            return subframe(*to, navigation);
        case Target::AnyFrame:
            if (to->scheme == "data" || to->scheme == "blob") return NavigationDecision::Allow;
            break;
        case Target::MainFrame:
            break;
    }
    return main_frame(app, *to, navigation);
}

bool opens_in_system_browser(std::string_view url) {
    auto parsed = url::parse(url);
    return parsed && (is_web_scheme(parsed->scheme) || parsed->scheme == "mailto");
}

bool away_from_app(const url::Url& app, std::string_view current_url) {
    auto current = url::parse(current_url);
    if (!current || is_blank(*current)) return false;
    return !same_origin(app, *current);
}

bool key_goes_back_to_app(const url::Url& app, std::string_view current_url, const KeyPress& key) {
    return key.alt && key.key == "Home" && away_from_app(app, current_url);
}

// ---- Downloads ------------------------------------------------------------------------------

std::string download_leaf(std::string_view suggested) {
    if (auto slash = suggested.find_last_of("/\\"); slash != std::string_view::npos) suggested.remove_prefix(slash + 1);
    std::string leaf;
    for (char c : suggested) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) continue;
        // What Windows refuses in a file name becomes a harmless character on every platform.
        leaf += std::string_view(R"(<>:"|?*)").find(c) == std::string_view::npos ? c : '_';
    }
    auto first = leaf.find_first_not_of('.');
    leaf.erase(0, first == std::string::npos ? leaf.size() : first);
    while (!leaf.empty() && (leaf.back() == '.' || leaf.back() == ' ')) leaf.pop_back();
    while (!leaf.empty() && leaf.front() == ' ') leaf.erase(0, 1);
    return leaf.empty() ? std::string("download") : leaf;
}

namespace {

// Where the counter goes: before the extension, a two-part one of a compressed archive included.
std::size_t stem_length(std::string_view leaf) {
    auto dot = leaf.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return leaf.size();
    auto before = leaf.substr(0, dot);
    if (auto inner = before.rfind('.'); inner != std::string_view::npos && inner > 0 && before.substr(inner) == ".tar")
        return inner;
    return dot;
}

}  // namespace

std::optional<std::string> unique_download_name(std::string_view leaf,
                                                const std::function<bool(std::string_view)>& taken) {
    const std::string name = download_leaf(leaf);
    if (!taken(name)) return name;
    const auto stem = stem_length(name);
    for (int n = 1; n < download_name_attempts; ++n) {
        std::string candidate = name.substr(0, stem) + " (" + std::to_string(n) + ")" + name.substr(stem);
        if (!taken(candidate)) return candidate;
    }
    return std::nullopt;
}

std::string download_notice(DownloadOutcome outcome, std::string_view file_name, std::string_view folder_name) {
    std::string file(file_name);
    switch (outcome) {
        case DownloadOutcome::Finished:
            return "Saved " + file + " in " + std::string(folder_name) + ".";
        case DownloadOutcome::Cancelled:
            return "The download of " + file + " was cancelled.";
        case DownloadOutcome::Failed:
            break;
    }
    return "Could not save " + file + ".";
}

// ---- Permissions ----------------------------------------------------------------------------

void PermissionAnswers::remember(std::string_view origin, PermissionKind kind, bool allowed) {
    auto it = std::ranges::find_if(entries_, [&](const Entry& e) { return e.origin == origin && e.kind == kind; });
    if (it != entries_.end())
        it->allowed = allowed;
    else
        entries_.push_back({std::string(origin), kind, allowed});
}

std::optional<bool> PermissionAnswers::answer(std::string_view origin, PermissionKind kind) const {
    auto it = std::ranges::find_if(entries_, [&](const Entry& e) { return e.origin == origin && e.kind == kind; });
    if (it == entries_.end()) return std::nullopt;
    return it->allowed;
}

PermissionDecision decide_permission(const url::Url& app, std::string_view requesting_url, PermissionKind kind,
                                     const PermissionAnswers& answers) {
    if (kind == PermissionKind::Other || !same_origin(app, requesting_url)) return PermissionDecision::Deny;
    if (auto known = answers.answer(app.origin(), kind))
        return *known ? PermissionDecision::Allow : PermissionDecision::Deny;
    return PermissionDecision::Ask;
}

std::string permission_question(PermissionKind kind, std::string_view app_name) {
    std::string_view what = "use this feature";
    switch (kind) {
        case PermissionKind::Notifications:
            what = "show notifications";
            break;
        case PermissionKind::Geolocation:
            what = "know your location";
            break;
        case PermissionKind::Camera:
            what = "use your camera";
            break;
        case PermissionKind::Microphone:
            what = "use your microphone";
            break;
        case PermissionKind::CameraAndMicrophone:
            what = "use your camera and microphone";
            break;
        case PermissionKind::ClipboardRead:
            what = "read what you copied";
            break;
        case PermissionKind::Other:
            break;
    }
    return "Allow " + std::string(app_name) + " to " + std::string(what) + "?";
}

// ---- A page that stops answering ------------------------------------------------------------

CloseDecision decide_close(const CloseRequest& request) {
    if (!request.page_responsive) return CloseDecision::Close;
    if (request.unanswered_for && *request.unanswered_for >= close_answer_seconds) return CloseDecision::Close;
    return CloseDecision::AskPage;
}

// ---- First paint ----------------------------------------------------------------------------

Rgba first_paint_background(const std::optional<Rgba>& window_background, Theme system_theme) {
    if (window_background) return *window_background;
    return system_theme == Theme::Dark ? dark_background : light_background;
}

// ---- Context menu ---------------------------------------------------------------------------

bool keeps_menu_item(MenuAction action, const MenuContext& context) {
    switch (action) {
        // "Open Link" would take the app's window to the link by another road than a click; the
        // link's own new-window item opens it where a followed link goes (the policy above).
        case MenuAction::OpenLink:
        // A window of the engine's own, on a URL that may be a blob or data: nothing to open.
        case MenuAction::OpenImageInNewWindow:
        case MenuAction::OpenFrameInNewWindow:
        case MenuAction::OpenMediaInNewWindow:
        case MenuAction::Stop:
        // Not offered alike on every platform.
        case MenuAction::InputMethods:
        case MenuAction::Unicode:
        case MenuAction::FontMenu:
        case MenuAction::Bold:
        case MenuAction::Italic:
        case MenuAction::Underline:
        case MenuAction::Outline:
        case MenuAction::Other:
            return false;
        case MenuAction::InspectElement:
            return context.devtools;
        default:
            return true;
    }
}

}  // namespace vornex::hosted
