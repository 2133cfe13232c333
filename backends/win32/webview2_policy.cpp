#include "backends/win32/webview2_policy.hpp"

#include <shellapi.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <set>

#include "backends/win32/com.hpp"
#include "backends/win32/webview2_keys.hpp"
#include "backends/win32/win32_dpi.hpp"
#include "backends/win32/win32_text.hpp"
#include "platform/policy/hosted_policy.hpp"

namespace vornex::win32 {

using namespace webview2;

using Clock = std::chrono::steady_clock;

// A sign-in popup: a top-level window of the shell's, owned by the app's window, with a web view
// from the same environment that the runtime loads the page's `window.open` into.
struct Popup {
    HWND window = nullptr;
    ComRef<ICoreWebView2Controller> controller;
    ComRef<ICoreWebView2> webview;
    std::optional<EventRegistrationToken> close_token;
    std::optional<EventRegistrationToken> title_token;
    std::optional<EventRegistrationToken> starting_token;
    std::optional<EventRegistrationToken> new_window_token;
    ComRef<ICoreWebView2_11> webview11;
    std::optional<EventRegistrationToken> menu_token;
    std::optional<EventRegistrationToken> key_token;
};

// The settings that decide which of the browser's own keys a web view keeps.
WebviewSetup key_settings(const WebviewSetup& s) {
    WebviewSetup keys;
    keys.zoom_hotkeys = s.zoom_hotkeys;
    keys.devtools = s.devtools;
    keys.developer_keys = s.developer_keys;
    return keys;
}

struct HostedPolicy::State {
    State(const WebviewSetup& s, Win32Platform& p, HWND w)
        : app(s.start_url),
          app_name(s.app_name),
          background(s.background_color),
          devtools(s.devtools),
          incognito(s.incognito),
          keys(key_settings(s)),
          platform(p),
          window(w) {}
    url::Url app;
    std::string app_name;
    std::optional<std::array<std::uint8_t, 4>> background;
    bool devtools;
    bool incognito;
    WebviewSetup keys;
    Win32Platform& platform;
    HWND window;
    ComRef<ICoreWebView2> webview;
    ComRef<ICoreWebView2_4> webview4;
    std::optional<EventRegistrationToken> starting_token;
    std::optional<EventRegistrationToken> new_window_token;
    std::optional<EventRegistrationToken> download_token;
    std::optional<EventRegistrationToken> permission_token;
    std::optional<EventRegistrationToken> failure_token;
    // The sign-in popups this web view opened, and its own new documents, which close them.
    std::vector<std::shared_ptr<Popup>> popups;
    std::optional<EventRegistrationToken> content_token;
    ComRef<ICoreWebView2_11> webview11;
    std::optional<EventRegistrationToken> menu_token;
    // "Back to the App", made once and put into every menu shown away from the app.
    ComRef<ICoreWebView2ContextMenuItem> back_item;
    std::optional<EventRegistrationToken> back_token;
    // The paths given to downloads of this run, which no later one may take even before the
    // runtime creates the file.
    std::set<std::wstring> claimed;
    hosted::PermissionAnswers permissions;
    // The renderer stopped answering and has not answered since.
    bool unresponsive = false;
    bool asking_unresponsive = false;
    // When a close request was made that the page has not taken yet.
    std::optional<Clock::time_point> close_unanswered;
};

namespace {

// What a navigation and a new-window request both say: where to, from which page (`view`'s: the
// app's web view or one of its sign-in popups) and whether the user asked for it; nothing when the
// runtime names no URI. The navigation the core is asked about views these strings.
struct Request {
    std::string to;
    std::string from;
    bool user = false;
};

template <class Args>
std::optional<Request> read_request(ICoreWebView2* view, Args* args) {
    CoString uri;
    if (FAILED(args->get_Uri(uri.put()))) return std::nullopt;
    BOOL user = FALSE;
    args->get_IsUserInitiated(&user);
    CoString source;
    if (view) view->get_Source(source.put());
    return Request{narrow(uri.get()), narrow(source.get()), user != FALSE};
}

hosted::Navigation navigation_of(const Request& request, bool in_popup) {
    hosted::Navigation n;
    n.url = request.to;
    n.from = request.from;
    n.user_gesture = request.user;
    n.in_popup = in_popup;
    return n;
}

// `in_popup`: `view` is one of the app's sign-in popups.
void on_starting(HostedPolicy::State& state, ICoreWebView2* view, ICoreWebView2NavigationStartingEventArgs* args,
                 bool in_popup) {
    const auto request = read_request(view, args);
    if (!request) return;
    hosted::Navigation n = navigation_of(*request, in_popup);
    BOOL redirected = FALSE;
    args->get_IsRedirected(&redirected);
    // NavigationStarting is the main frame's alone; the runtime tells a user's navigation (a link
    // followed, an address typed) from a script's, not a link from a form.
    n.target = hosted::Target::MainFrame;
    n.trigger = n.user_gesture ? hosted::Trigger::LinkClick : hosted::Trigger::Other;
    n.redirect = redirected;
    switch (hosted::decide_navigation(state.app, n)) {
        case hosted::NavigationDecision::Allow:
            return;
        case hosted::NavigationDecision::OpenInBrowser:
            open_in_system_browser(request->to);
            break;
        case hosted::NavigationDecision::OpenPopup:
        case hosted::NavigationDecision::Refuse:
            break;
    }
    args->put_Cancel(TRUE);
}

// The runtime says a window is expected to be a popup by showing none of its bars; a size asked for
// counts too, for runtimes before that.
bool popup_shaped(ICoreWebView2NewWindowRequestedEventArgs* args) {
    ComRef<ICoreWebView2WindowFeatures> features;
    if (FAILED(args->get_WindowFeatures(features.put())) || !features) return false;
    BOOL has_size = FALSE;
    BOOL toolbar = TRUE;
    features->get_HasSize(&has_size);
    features->get_ShouldDisplayToolbar(&toolbar);
    return has_size || !toolbar;
}

bool open_popup(const std::shared_ptr<HostedPolicy::State>& state, ICoreWebView2NewWindowRequestedEventArgs* args);

void on_new_window(const std::shared_ptr<HostedPolicy::State>& state, ICoreWebView2* view,
                   ICoreWebView2NewWindowRequestedEventArgs* args, bool in_popup) {
    const auto request = read_request(view, args);
    if (!request) return;
    hosted::Navigation n = navigation_of(*request, in_popup);
    n.target = hosted::Target::NewWindow;
    n.popup_shaped = popup_shaped(args);
    switch (hosted::decide_navigation(state->app, n)) {
        case hosted::NavigationDecision::OpenPopup:
            // A window of the shell's own; where it cannot be made, the runtime's popup (the same
            // profile, `window.opener` kept, no bridge) rather than none.
            if (!open_popup(state, args)) return;
            break;
        case hosted::NavigationDecision::OpenInBrowser:
            open_in_system_browser(request->to);
            break;
        case hosted::NavigationDecision::Allow:
        case hosted::NavigationDecision::Refuse:
            break;
    }
    args->put_Handled(TRUE);
}

// ---- Sign-in popups ---------------------------------------------------------------------------

// The size a popup gets when the page asked for none, or the runtime does not say.
constexpr int popup_default_width = 500;
constexpr int popup_default_height = 600;
constexpr wchar_t popup_class_name[] = L"VornexSignInPopup";

void close_popup(HostedPolicy::State& state, std::shared_ptr<Popup> popup) {
    if (popup->webview) {
        if (popup->close_token) popup->webview->remove_WindowCloseRequested(*popup->close_token);
        if (popup->title_token) popup->webview->remove_DocumentTitleChanged(*popup->title_token);
        if (popup->starting_token) popup->webview->remove_NavigationStarting(*popup->starting_token);
        if (popup->new_window_token) popup->webview->remove_NewWindowRequested(*popup->new_window_token);
    }
    if (popup->webview11 && popup->menu_token) popup->webview11->remove_ContextMenuRequested(*popup->menu_token);
    popup->webview11.reset();
    if (popup->controller && popup->key_token) popup->controller->remove_AcceleratorKeyPressed(*popup->key_token);
    if (popup->controller) popup->controller->Close();
    popup->webview.reset();
    popup->controller.reset();
    // Its window procedure lets go of its link as the window goes.
    if (HWND window = std::exchange(popup->window, nullptr); window && IsWindow(window)) DestroyWindow(window);
    std::erase(state.popups, popup);
}

// Closes from the popup's own queue: never inside the runtime's handler that asked for it.
void close_popup_later(const Popup& popup) {
    if (popup.window) PostMessageW(popup.window, WM_CLOSE, 0, 0);
}

// What the popup's window procedure reaches: its state and its entry.
struct PopupLink {
    std::weak_ptr<HostedPolicy::State> state;
    std::weak_ptr<Popup> popup;
};

LRESULT CALLBACK popup_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* link = reinterpret_cast<PopupLink*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
        case WM_SIZE:
            if (auto popup = link ? link->popup.lock() : nullptr; popup && popup->controller) {
                RECT client{};
                GetClientRect(window, &client);
                popup->controller->put_Bounds(client);
            }
            return 0;
        case WM_CLOSE:
            if (link) {
                auto state = link->state.lock();
                auto popup = link->popup.lock();
                if (state && popup) {
                    close_popup(*state, popup);  // destroys the window
                    return 0;
                }
            }
            DestroyWindow(window);
            return 0;
        case WM_NCDESTROY:
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            delete link;
            break;
        default:
            break;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

bool register_popup_class() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = popup_procedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = popup_class_name;
    return RegisterClassExW(&wc) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// The window's outer frame for the client size and place the page asked for (the runtime's
// features; 100 pixels at least, as the runtime clamps them), or the default size where it says
// nothing.
RECT popup_frame(ICoreWebView2NewWindowRequestedEventArgs* args, DWORD style, HWND opener, bool& placed) {
    LONG width = popup_default_width;
    LONG height = popup_default_height;
    LONG left = 0;
    LONG top = 0;
    placed = false;
    ComRef<ICoreWebView2WindowFeatures> features;
    if (SUCCEEDED(args->get_WindowFeatures(features.put())) && features) {
        BOOL has_size = FALSE;
        BOOL has_position = FALSE;
        UINT32 w = 0, h = 0, x = 0, y = 0;
        if (SUCCEEDED(features->get_HasSize(&has_size)) && has_size && SUCCEEDED(features->get_Width(&w)) &&
            SUCCEEDED(features->get_Height(&h))) {
            width = static_cast<LONG>(std::clamp<UINT32>(w, 100, 16384));
            height = static_cast<LONG>(std::clamp<UINT32>(h, 100, 16384));
        }
        if (SUCCEEDED(features->get_HasPosition(&has_position)) && has_position && SUCCEEDED(features->get_Left(&x)) &&
            SUCCEEDED(features->get_Top(&y))) {
            left = static_cast<LONG>(std::min<UINT32>(x, 16384));
            top = static_cast<LONG>(std::min<UINT32>(y, 16384));
            placed = true;
        }
    }
    // The page's sizes are CSS pixels, and so is the default: the opener's scale makes them the
    // window's pixels, as the page sees its own window at that scale.
    const UINT dpi = opener ? dpi_of_window(opener) : default_dpi;
    const double scale = scale_of(dpi);
    const SIZE client{static_cast<LONG>(width * scale + 0.5), static_cast<LONG>(height * scale + 0.5)};
    RECT frame = window_rect_for_client(client, style, 0, false, dpi);
    OffsetRect(&frame, left, top);
    return frame;
}

void title_popup(const Popup& popup) {
    CoString title;
    // Until the page names itself the window keeps the app's name.
    if (popup.webview && popup.window && SUCCEEDED(popup.webview->get_DocumentTitle(title.put())) && !title.empty())
        SetWindowTextW(popup.window, title.get());
}

UINT32 keep_menu_items(ICoreWebView2ContextMenuItemCollection& items, const hosted::MenuContext& context);

// The popup's menu keeps what the app's keeps; it never offers "Back to the App": its page is meant
// to be elsewhere, and closing the window is the way back.
void on_popup_context_menu(const HostedPolicy::State& state, ICoreWebView2ContextMenuRequestedEventArgs* args) {
    ComRef<ICoreWebView2ContextMenuItemCollection> items;
    if (FAILED(args->get_MenuItems(items.put())) || !items) return;
    if (keep_menu_items(*items.get(), hosted::MenuContext{state.devtools}) == 0) args->put_Handled(TRUE);
}

// A key in the popup: the browser's keys the app's web view keeps, and nothing else of the
// browser's; the app's menu accelerators and its way back are the app window's alone.
void on_popup_key(const HostedPolicy::State& state, ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
    COREWEBVIEW2_KEY_EVENT_KIND kind{};
    UINT code = 0;
    if (FAILED(args->get_KeyEventKind(&kind)) || FAILED(args->get_VirtualKey(&code))) return;
    if (kind != COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN && kind != COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN) return;
    auto accelerator = accelerator_of(code, held_modifiers());
    if (!accelerator || !browser_key_kept(*accelerator, state.keys)) return;
    auto one =
        ComRef<ICoreWebView2AcceleratorKeyPressedEventArgs>::share(args)
            .query<ICoreWebView2AcceleratorKeyPressedEventArgs2>(IID_ICoreWebView2AcceleratorKeyPressedEventArgs2);
    if (one) one->put_IsBrowserAcceleratorKeyEnabled(TRUE);
}

// The popup's context menu and keys, filtered as the app's are, where the runtime offers the
// interfaces; an older one keeps its defaults there.
void filter_popup_menu_and_keys(const std::shared_ptr<HostedPolicy::State>& state, const std::shared_ptr<Popup>& popup,
                                const ComRef<ICoreWebView2Settings>& settings) {
    if (auto keys = settings.query<ICoreWebView2Settings3>(IID_ICoreWebView2Settings3))
        keys->put_AreBrowserAcceleratorKeysEnabled(FALSE);
    std::weak_ptr<HostedPolicy::State> weak = state;
    EventRegistrationToken token{};
    auto key = make_handler<ICoreWebView2AcceleratorKeyPressedEventHandler,
                            IID_ICoreWebView2AcceleratorKeyPressedEventHandler>(
        [weak](ICoreWebView2Controller*, ICoreWebView2AcceleratorKeyPressedEventArgs* args) -> HRESULT {
            if (auto self = weak.lock(); self && args) on_popup_key(*self, args);
            return S_OK;
        });
    if (SUCCEEDED(popup->controller->add_AcceleratorKeyPressed(key.get(), &token))) popup->key_token = token;
    popup->webview11 = popup->webview.query<ICoreWebView2_11>(IID_ICoreWebView2_11);
    if (!popup->webview11) return;
    auto menu =
        make_handler<ICoreWebView2ContextMenuRequestedEventHandler, IID_ICoreWebView2ContextMenuRequestedEventHandler>(
            [weak](ICoreWebView2*, ICoreWebView2ContextMenuRequestedEventArgs* args) -> HRESULT {
                if (auto self = weak.lock(); self && args) on_popup_context_menu(*self, args);
                return S_OK;
            });
    if (SUCCEEDED(popup->webview11->add_ContextMenuRequested(menu.get(), &token))) popup->menu_token = token;
}

// The popup's web view is ready: no page script, no host object, no messages, no requests of the
// shell's schemes: the page there cannot reach the shell. Its navigations follow the popup's rules.
void fill_popup(const std::shared_ptr<HostedPolicy::State>& state, const std::shared_ptr<Popup>& popup,
                ICoreWebView2NewWindowRequestedEventArgs* request) {
    ComRef<ICoreWebView2Settings> settings;
    if (SUCCEEDED(popup->webview->get_Settings(settings.put())) && settings) {
        settings->put_AreHostObjectsAllowed(FALSE);
        settings->put_IsWebMessageEnabled(FALSE);
        settings->put_IsStatusBarEnabled(FALSE);
        settings->put_AreDevToolsEnabled(state->devtools ? TRUE : FALSE);
    }
    filter_popup_menu_and_keys(state, popup, settings);
    RECT client{};
    GetClientRect(popup->window, &client);
    popup->controller->put_Bounds(client);
    popup->controller->put_IsVisible(TRUE);
    // The runtime loads the page's window into this web view; `window.opener` stays the app's.
    request->put_NewWindow(popup->webview.get());
    request->put_Handled(TRUE);

    std::weak_ptr<HostedPolicy::State> weak = state;
    std::weak_ptr<Popup> weak_popup = popup;
    auto close =
        make_handler<ICoreWebView2WindowCloseRequestedEventHandler, IID_ICoreWebView2WindowCloseRequestedEventHandler>(
            [weak_popup](ICoreWebView2*, IUnknown*) -> HRESULT {
                if (auto p = weak_popup.lock()) close_popup_later(*p);
                return S_OK;
            });
    EventRegistrationToken token{};
    if (SUCCEEDED(popup->webview->add_WindowCloseRequested(close.get(), &token))) popup->close_token = token;
    auto title =
        make_handler<ICoreWebView2DocumentTitleChangedEventHandler, IID_ICoreWebView2DocumentTitleChangedEventHandler>(
            [weak_popup](ICoreWebView2*, IUnknown*) -> HRESULT {
                if (auto p = weak_popup.lock()) title_popup(*p);
                return S_OK;
            });
    if (SUCCEEDED(popup->webview->add_DocumentTitleChanged(title.get(), &token))) popup->title_token = token;
    auto starting =
        make_handler<ICoreWebView2NavigationStartingEventHandler, IID_ICoreWebView2NavigationStartingEventHandler>(
            [weak](ICoreWebView2* view, ICoreWebView2NavigationStartingEventArgs* args) -> HRESULT {
                if (auto self = weak.lock(); self && args) on_starting(*self, view, args, true);
                return S_OK;
            });
    if (SUCCEEDED(popup->webview->add_NavigationStarting(starting.get(), &token))) popup->starting_token = token;
    auto new_window =
        make_handler<ICoreWebView2NewWindowRequestedEventHandler, IID_ICoreWebView2NewWindowRequestedEventHandler>(
            [weak](ICoreWebView2* view, ICoreWebView2NewWindowRequestedEventArgs* args) -> HRESULT {
                if (auto self = weak.lock(); self && args) on_new_window(self, view, args, true);
                return S_OK;
            });
    if (SUCCEEDED(popup->webview->add_NewWindowRequested(new_window.get(), &token))) popup->new_window_token = token;
    title_popup(*popup);
}

// Takes the request's deferral, makes the window and a controller for it from the app's
// environment, and completes the request once the web view is there. False, with nothing
// changed, where the runtime offers no way to do so.
bool open_popup(const std::shared_ptr<HostedPolicy::State>& state, ICoreWebView2NewWindowRequestedEventArgs* args) {
    auto second = state->webview.query<ICoreWebView2_2>(IID_ICoreWebView2_2);
    ComRef<ICoreWebView2Environment> environment;
    if (!second || FAILED(second->get_Environment(environment.put())) || !environment) return false;
    if (!register_popup_class()) return false;
    ComRef<ICoreWebView2Deferral> deferral;
    if (FAILED(args->GetDeferral(deferral.put())) || !deferral) return false;

    const DWORD style = WS_OVERLAPPEDWINDOW;
    bool placed = false;
    const RECT frame = popup_frame(args, style, state->window, placed);
    const std::wstring title = widen(state->app_name);
    HWND window = CreateWindowExW(0, popup_class_name, title.c_str(), style, placed ? frame.left : CW_USEDEFAULT,
                                  placed ? frame.top : CW_USEDEFAULT, frame.right - frame.left,
                                  frame.bottom - frame.top, state->window, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!window) {
        // No window to put it in: the page's request opens nothing.
        args->put_Handled(TRUE);
        deferral->Complete();
        return true;
    }
    auto popup = std::make_shared<Popup>();
    popup->window = window;
    state->popups.push_back(popup);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new PopupLink{state, popup}));
    ShowWindow(window, SW_SHOWNORMAL);

    auto request = ComRef<ICoreWebView2NewWindowRequestedEventArgs>::share(args);
    std::weak_ptr<HostedPolicy::State> weak = state;
    std::weak_ptr<Popup> weak_popup = popup;
    auto created = make_handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                                IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
        [weak, weak_popup, request, deferral](HRESULT result, ICoreWebView2Controller* made) -> HRESULT {
            auto self = weak.lock();
            auto p = weak_popup.lock();
            ComRef<ICoreWebView2> view;
            if (self && p && SUCCEEDED(result) && made && SUCCEEDED(made->get_CoreWebView2(view.put())) && view) {
                p->controller = ComRef<ICoreWebView2Controller>::share(made);
                p->webview = std::move(view);
                fill_popup(self, p, request.get());
            } else {
                // The popup went (or the app's web view) before its web view came, or none came.
                if (made) made->Close();
                request->put_Handled(TRUE);
                if (self && p) close_popup(*self, p);
            }
            deferral->Complete();
            return S_OK;
        });
    // The popup shares its opener's profile, which the runtime requires: a private one too.
    HRESULT result = E_NOINTERFACE;
    if (state->incognito) {
        auto with_options = environment.query<ICoreWebView2Environment10>(IID_ICoreWebView2Environment10);
        ComRef<ICoreWebView2ControllerOptions> options;
        if (with_options && SUCCEEDED(with_options->CreateCoreWebView2ControllerOptions(options.put())) && options &&
            SUCCEEDED(options->put_IsInPrivateModeEnabled(TRUE)))
            result = with_options->CreateCoreWebView2ControllerWithOptions(window, options.get(), created.get());
    } else {
        result = environment->CreateCoreWebView2Controller(window, created.get());
    }
    if (FAILED(result)) {
        args->put_Handled(TRUE);
        close_popup(*state, popup);
        deferral->Complete();
    }
    return true;
}

void close_every_popup(HostedPolicy::State& state) {
    for (auto& popup : std::vector(state.popups)) close_popup(state, popup);
}

// ---- Questions --------------------------------------------------------------------------------

// The questions are modal message boxes. Each runs from a message of its own (a one-shot thread
// timer), so that neither the runtime's handler nor the other main-thread tasks of a batch wait
// for the user's answer.
std::map<UINT_PTR, std::function<void()>>& waiting_questions() {
    static std::map<UINT_PTR, std::function<void()>> questions;
    return questions;
}

void CALLBACK ask_now(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    auto found = waiting_questions().find(id);
    if (found == waiting_questions().end()) return;
    auto question = std::move(found->second);
    waiting_questions().erase(found);
    question();
}

bool ask_later(std::function<void()> question) {
    const UINT_PTR id = SetTimer(nullptr, 0, 0, ask_now);
    if (!id) return false;
    waiting_questions()[id] = std::move(question);
    return true;
}

// ---- Downloads ------------------------------------------------------------------------------

// The user's Downloads folder; the profile folder when the system names none.
std::string downloads_folder(Win32Platform& platform) {
    if (auto folder = platform.system_folder(SystemFolder::Downloads); folder && !folder->empty()) return *folder;
    if (auto profile = platform.system_folder(SystemFolder::Profile); profile && !profile->empty()) return *profile;
    return ".";
}

bool path_taken(const std::wstring& path) {
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    // A path that cannot be looked at (access denied, a device name) is not free either.
    const DWORD error = GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

// The runtime's own choice of path carries the suggested name as its last component; the runtime
// would overwrite a file there, so the shell always gives a free one. Its download dialog stays:
// it is what says where the file went and how the download ended.
void on_download(HostedPolicy::State& state, ICoreWebView2DownloadStartingEventArgs* args) {
    CoString proposed;
    std::wstring suggested;
    if (SUCCEEDED(args->get_ResultFilePath(proposed.put())) && proposed.get()) suggested = proposed.get();
    if (const auto slash = suggested.find_last_of(L"\\/"); slash != std::wstring::npos) suggested.erase(0, slash + 1);
    const std::string folder = downloads_folder(state.platform);
    const auto in_folder = [&](std::string_view name) { return widen(folder + "\\" + std::string(name)); };
    const auto leaf = hosted::unique_download_name(narrow(suggested), [&](std::string_view name) {
        const std::wstring path = in_folder(name);
        return state.claimed.contains(path) || path_taken(path);
    });
    if (!leaf) {
        args->put_Cancel(TRUE);
        return;
    }
    const std::wstring path = in_folder(*leaf);
    if (FAILED(args->put_ResultFilePath(path.c_str()))) {
        // The runtime's own path might replace a file: nothing is saved rather than that.
        args->put_Cancel(TRUE);
        return;
    }
    state.claimed.insert(path);
}

// ---- Permissions ----------------------------------------------------------------------------

hosted::PermissionKind permission_kind(COREWEBVIEW2_PERMISSION_KIND kind) {
    using enum hosted::PermissionKind;
    switch (kind) {
        case COREWEBVIEW2_PERMISSION_KIND_MICROPHONE:
            return Microphone;
        case COREWEBVIEW2_PERMISSION_KIND_CAMERA:
            return Camera;
        case COREWEBVIEW2_PERMISSION_KIND_GEOLOCATION:
            return Geolocation;
        case COREWEBVIEW2_PERMISSION_KIND_NOTIFICATIONS:
            return Notifications;
        case COREWEBVIEW2_PERMISSION_KIND_CLIPBOARD_READ:
            return ClipboardRead;
        default:
            return Other;
    }
}

void on_permission(const std::shared_ptr<HostedPolicy::State>& state, ICoreWebView2PermissionRequestedEventArgs* args) {
    // Answers last for this run only: none is kept in the runtime's profile.
    ComRef<ICoreWebView2PermissionRequestedEventArgs3> once;
    if (SUCCEEDED(args->QueryInterface(IID_ICoreWebView2PermissionRequestedEventArgs3,
                                       reinterpret_cast<void**>(once.put()))) &&
        once)
        once->put_SavesInProfile(FALSE);
    CoString uri;
    COREWEBVIEW2_PERMISSION_KIND raw{};
    if (FAILED(args->get_Uri(uri.put())) || FAILED(args->get_PermissionKind(&raw))) {
        args->put_State(COREWEBVIEW2_PERMISSION_STATE_DENY);
        return;
    }
    const auto kind = permission_kind(raw);
    switch (hosted::decide_permission(state->app, narrow(uri.get()), kind, state->permissions)) {
        case hosted::PermissionDecision::Allow:
            args->put_State(COREWEBVIEW2_PERMISSION_STATE_ALLOW);
            return;
        case hosted::PermissionDecision::Deny:
            args->put_State(COREWEBVIEW2_PERMISSION_STATE_DENY);
            return;
        case hosted::PermissionDecision::Ask:
            break;
    }
    // The question is modal: it is asked after the runtime's handler has returned, the request
    // held open by its deferral.
    ComRef<ICoreWebView2Deferral> deferral;
    if (FAILED(args->GetDeferral(deferral.put())) || !deferral) {
        args->put_State(COREWEBVIEW2_PERMISSION_STATE_DENY);
        return;
    }
    auto request = ComRef<ICoreWebView2PermissionRequestedEventArgs>::share(args);
    std::weak_ptr<HostedPolicy::State> weak = state;
    const bool posted = ask_later([weak, request, deferral, kind] {
        bool allowed = false;
        if (auto self = weak.lock()) {
            // A request of the same kind may have been answered while this one waited.
            if (auto earlier = self->permissions.answer(self->app.origin(), kind)) {
                allowed = *earlier;
            } else {
                const std::wstring question = widen(hosted::permission_question(kind, self->app_name));
                const std::wstring title = widen(self->app_name);
                allowed = MessageBoxW(self->window, question.c_str(), title.c_str(),
                                      MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
                self->permissions.remember(self->app.origin(), kind, allowed);
            }
        }
        request->put_State(allowed ? COREWEBVIEW2_PERMISSION_STATE_ALLOW : COREWEBVIEW2_PERMISSION_STATE_DENY);
        deferral->Complete();
    });
    if (!posted) {
        args->put_State(COREWEBVIEW2_PERMISSION_STATE_DENY);
        deferral->Complete();
    }
}

// ---- A page that stops answering ------------------------------------------------------------

// Runs a script that only a renderer that answers can run: its completion clears what `mark`
// waits for.
void probe(const std::shared_ptr<HostedPolicy::State>& state) {
    if (!state->webview) return;
    std::weak_ptr<HostedPolicy::State> weak = state;
    auto answered =
        make_handler<ICoreWebView2ExecuteScriptCompletedHandler, IID_ICoreWebView2ExecuteScriptCompletedHandler>(
            [weak](HRESULT result, LPCWSTR) -> HRESULT {
                auto self = weak.lock();
                if (!self || FAILED(result)) return S_OK;
                self->unresponsive = false;
                self->close_unanswered.reset();
                return S_OK;
            });
    state->webview->ExecuteScript(L"0", answered.get());
}

// The user is asked whether to wait or to start the page over on the start URL; the runtime
// reports the same hang again every few seconds, which asks nothing more.
void on_unresponsive(const std::shared_ptr<HostedPolicy::State>& state) {
    state->unresponsive = true;
    if (state->asking_unresponsive) return;
    state->asking_unresponsive = true;
    std::weak_ptr<HostedPolicy::State> weak = state;
    const bool posted = ask_later([weak] {
        auto self = weak.lock();
        if (!self) return;
        // A message box names no buttons of its own: the policy's two words say which is which.
        const std::wstring text =
            widen(std::string(hosted::unresponsive_notice) + "\n\nYes: " + std::string(hosted::unresponsive_reload) +
                  "\nNo: " + std::string(hosted::unresponsive_wait));
        const std::wstring title = widen(self->app_name);
        const int answer =
            MessageBoxW(self->window, text.c_str(), title.c_str(), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
        self->asking_unresponsive = false;
        if (!self->unresponsive || !self->webview) return;
        if (answer == IDYES) {
            self->unresponsive = false;
            self->webview->Navigate(widen(self->app.href()).c_str());
        } else {
            probe(self);
        }
    });
    if (!posted) state->asking_unresponsive = false;
}

// ---- The way back and the context menu -------------------------------------------------------

void back_to_app(HostedPolicy::State& state) {
    if (state.webview) state.webview->Navigate(widen(state.app.href()).c_str());
}

// The runtime's items by their `Name` (its English label in lower camel case, the same in every
// language), as the core names what they do. Names not listed are items the core does not know:
// they go, as on Linux.
struct MenuName {
    std::wstring_view name;
    hosted::MenuAction action;
};
constexpr MenuName menu_names[] = {
    {L"back", hosted::MenuAction::Back},
    {L"forward", hosted::MenuAction::Forward},
    {L"reload", hosted::MenuAction::Reload},
    {L"stop", hosted::MenuAction::Stop},
    {L"inspectElement", hosted::MenuAction::InspectElement},
    {L"cut", hosted::MenuAction::Cut},
    {L"copy", hosted::MenuAction::Copy},
    {L"paste", hosted::MenuAction::Paste},
    {L"pasteAsPlainText", hosted::MenuAction::PasteAsPlainText},
    {L"delete", hosted::MenuAction::Delete},
    {L"selectAll", hosted::MenuAction::SelectAll},
    {L"emoji", hosted::MenuAction::InsertEmoji},
    {L"spellCheck", hosted::MenuAction::SpellingGuess},
    {L"openLinkInNewWindow", hosted::MenuAction::OpenLinkInNewWindow},
    {L"copyLinkLocation", hosted::MenuAction::CopyLinkAddress},
    {L"saveLinkAs", hosted::MenuAction::DownloadLink},
    {L"openImageInNewWindow", hosted::MenuAction::OpenImageInNewWindow},
    {L"copyImage", hosted::MenuAction::CopyImage},
    {L"copyImageLocation", hosted::MenuAction::CopyImageAddress},
    {L"saveImageAs", hosted::MenuAction::DownloadImage},
    {L"copyVideoLocation", hosted::MenuAction::CopyMediaAddress},
    {L"copyAudioLocation", hosted::MenuAction::CopyMediaAddress},
    {L"saveVideoAs", hosted::MenuAction::DownloadMedia},
    {L"saveAudioAs", hosted::MenuAction::DownloadMedia},
    {L"loop", hosted::MenuAction::MediaLoop},
    {L"showAllControls", hosted::MenuAction::MediaControls},
};

hosted::MenuAction menu_action(std::wstring_view name) {
    for (const auto& entry : menu_names)
        if (entry.name == name) return entry.action;
    return hosted::MenuAction::Other;
}

bool is_separator(const ComRef<ICoreWebView2ContextMenuItem>& item) {
    COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND kind{};
    return SUCCEEDED(item->get_Kind(&kind)) && kind == COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_SEPARATOR;
}

// Drops the items the core does not keep, then the separators left at either end or after
// another; answers how many items are left. Walks from the end: a removal moves the later ones.
UINT32 keep_menu_items(ICoreWebView2ContextMenuItemCollection& items, const hosted::MenuContext& context) {
    UINT32 count = 0;
    if (FAILED(items.get_Count(&count))) return 0;
    for (UINT32 index = count; index-- > 0;) {
        ComRef<ICoreWebView2ContextMenuItem> item;
        if (FAILED(items.GetValueAtIndex(index, item.put())) || !item) continue;
        if (is_separator(item)) continue;
        CoString name;
        const bool named = SUCCEEDED(item->get_Name(name.put())) && !name.empty();
        if (!named || !hosted::keeps_menu_item(menu_action(name.get()), context)) items.RemoveValueAtIndex(index);
    }
    if (FAILED(items.get_Count(&count))) return 0;
    bool after_item = false;  // an item (not a separator) stands before this index
    for (UINT32 index = 0; index < count;) {
        ComRef<ICoreWebView2ContextMenuItem> item;
        if (FAILED(items.GetValueAtIndex(index, item.put())) || !item) return count;
        const bool separator = is_separator(item);
        if (separator && !after_item && SUCCEEDED(items.RemoveValueAtIndex(index))) {
            --count;
            continue;
        }
        after_item = !separator;
        ++index;
    }
    // A trailing separator: the loop above left at most one.
    if (count > 0) {
        ComRef<ICoreWebView2ContextMenuItem> last;
        if (SUCCEEDED(items.GetValueAtIndex(count - 1, last.put())) && last && is_separator(last) &&
            SUCCEEDED(items.RemoveValueAtIndex(count - 1)))
            --count;
    }
    return count;
}

// The item is made from the web view's environment the first time a menu needs it; a runtime
// without ICoreWebView2Environment9 shows its menu without it.
ICoreWebView2ContextMenuItem* back_item(const std::shared_ptr<HostedPolicy::State>& state) {
    if (state->back_item) return state->back_item.get();
    auto second = state->webview.query<ICoreWebView2_2>(IID_ICoreWebView2_2);
    ComRef<ICoreWebView2Environment> environment;
    if (!second || FAILED(second->get_Environment(environment.put())) || !environment) return nullptr;
    auto ninth = environment.query<ICoreWebView2Environment9>(IID_ICoreWebView2Environment9);
    ComRef<ICoreWebView2ContextMenuItem> item;
    const std::wstring label = widen(std::string(hosted::back_to_app_label));
    if (!ninth ||
        FAILED(ninth->CreateContextMenuItem(label.c_str(), nullptr, COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_COMMAND,
                                            item.put())) ||
        !item)
        return nullptr;
    std::weak_ptr<HostedPolicy::State> weak = state;
    auto selected =
        make_handler<ICoreWebView2CustomItemSelectedEventHandler, IID_ICoreWebView2CustomItemSelectedEventHandler>(
            [weak](ICoreWebView2ContextMenuItem*, IUnknown*) -> HRESULT {
                if (auto self = weak.lock()) back_to_app(*self);
                return S_OK;
            });
    EventRegistrationToken token{};
    if (FAILED(item->add_CustomItemSelected(selected.get(), &token))) return nullptr;
    state->back_token = token;
    state->back_item = std::move(item);
    return state->back_item.get();
}

// The runtime shows what the collection holds once the handler returns: the items the core keeps,
// "Back to the App" first while the main frame is away from the app, nothing when nothing is left.
void on_context_menu(const std::shared_ptr<HostedPolicy::State>& state,
                     ICoreWebView2ContextMenuRequestedEventArgs* args) {
    ComRef<ICoreWebView2ContextMenuItemCollection> items;
    if (FAILED(args->get_MenuItems(items.put())) || !items) return;
    UINT32 left = keep_menu_items(*items.get(), hosted::MenuContext{state->devtools});
    CoString source;
    if (state->webview) state->webview->get_Source(source.put());
    if (hosted::away_from_app(state->app, narrow(source.get())))
        if (auto* back = back_item(state); back && SUCCEEDED(items->InsertValueAtIndex(0, back))) ++left;
    if (left == 0) args->put_Handled(TRUE);
}

}  // namespace

void open_in_system_browser(const std::string& url) {
    if (!hosted::opens_in_system_browser(url)) return;
    const std::wstring target = widen(url::parse(url)->href());
    ShellExecuteW(nullptr, L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

HostedPolicy::HostedPolicy(const WebviewSetup& setup, Win32Platform& platform, HWND window)
    : state_(std::make_shared<State>(setup, platform, window)) {}

HostedPolicy::~HostedPolicy() {
    detach();
}

HRESULT HostedPolicy::attach(ICoreWebView2* webview, ICoreWebView2Controller* controller, Theme theme) {
    state_->webview = ComRef<ICoreWebView2>::share(webview);
    // An older runtime has no default background: the page's own first paint is all there is.
    ComRef<ICoreWebView2Controller2> painted;
    if (SUCCEEDED(controller->QueryInterface(IID_ICoreWebView2Controller2, reinterpret_cast<void**>(painted.put()))) &&
        painted) {
        const auto colour = hosted::first_paint_background(state_->background, theme);
        painted->put_DefaultBackgroundColor(COREWEBVIEW2_COLOR{colour[3], colour[0], colour[1], colour[2]});
    }
    std::weak_ptr<State> weak = state_;
    auto starting =
        make_handler<ICoreWebView2NavigationStartingEventHandler, IID_ICoreWebView2NavigationStartingEventHandler>(
            [weak](ICoreWebView2* view, ICoreWebView2NavigationStartingEventArgs* args) -> HRESULT {
                if (auto state = weak.lock(); state && args) on_starting(*state, view, args, false);
                return S_OK;
            });
    EventRegistrationToken token{};
    if (HRESULT result = webview->add_NavigationStarting(starting.get(), &token); FAILED(result)) return result;
    state_->starting_token = token;
    auto new_window =
        make_handler<ICoreWebView2NewWindowRequestedEventHandler, IID_ICoreWebView2NewWindowRequestedEventHandler>(
            [weak](ICoreWebView2* view, ICoreWebView2NewWindowRequestedEventArgs* args) -> HRESULT {
                if (auto state = weak.lock(); state && args) on_new_window(state, view, args, false);
                return S_OK;
            });
    if (HRESULT result = webview->add_NewWindowRequested(new_window.get(), &token); FAILED(result)) return result;
    state_->new_window_token = token;
    auto permission =
        make_handler<ICoreWebView2PermissionRequestedEventHandler, IID_ICoreWebView2PermissionRequestedEventHandler>(
            [weak](ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs* args) -> HRESULT {
                if (auto state = weak.lock(); state && args) on_permission(state, args);
                return S_OK;
            });
    if (HRESULT result = webview->add_PermissionRequested(permission.get(), &token); FAILED(result)) return result;
    state_->permission_token = token;
    auto failed = make_handler<ICoreWebView2ProcessFailedEventHandler, IID_ICoreWebView2ProcessFailedEventHandler>(
        [weak](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) -> HRESULT {
            COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
            auto state = weak.lock();
            if (!state || !args || FAILED(args->get_ProcessFailedKind(&kind))) return S_OK;
            if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE) on_unresponsive(state);
            // A new renderer answers again.
            if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED) state->unresponsive = false;
            return S_OK;
        });
    if (HRESULT result = webview->add_ProcessFailed(failed.get(), &token); FAILED(result)) return result;
    state_->failure_token = token;
    // Runtimes before downloads were offered save them where their own dialog asks.
    if (SUCCEEDED(webview->QueryInterface(IID_ICoreWebView2_4, reinterpret_cast<void**>(state_->webview4.put()))) &&
        state_->webview4) {
        auto download =
            make_handler<ICoreWebView2DownloadStartingEventHandler, IID_ICoreWebView2DownloadStartingEventHandler>(
                [weak](ICoreWebView2*, ICoreWebView2DownloadStartingEventArgs* args) -> HRESULT {
                    if (auto state = weak.lock(); state && args) on_download(*state, args);
                    return S_OK;
                });
        if (HRESULT result = state_->webview4->add_DownloadStarting(download.get(), &token); FAILED(result))
            return result;
        state_->download_token = token;
    }
    // The opener went on to another document: its sign-in popups have no one left to answer.
    auto content = make_handler<ICoreWebView2ContentLoadingEventHandler, IID_ICoreWebView2ContentLoadingEventHandler>(
        [weak](ICoreWebView2*, ICoreWebView2ContentLoadingEventArgs*) -> HRESULT {
            if (auto state = weak.lock())
                for (const auto& popup : state->popups) close_popup_later(*popup);
            return S_OK;
        });
    if (HRESULT result = webview->add_ContentLoading(content.get(), &token); FAILED(result)) return result;
    state_->content_token = token;
    // Runtimes before ICoreWebView2_11 show their own default menu.
    state_->webview11 = state_->webview.query<ICoreWebView2_11>(IID_ICoreWebView2_11);
    if (state_->webview11) {
        auto menu = make_handler<ICoreWebView2ContextMenuRequestedEventHandler,
                                 IID_ICoreWebView2ContextMenuRequestedEventHandler>(
            [weak](ICoreWebView2*, ICoreWebView2ContextMenuRequestedEventArgs* args) -> HRESULT {
                if (auto state = weak.lock(); state && args) on_context_menu(state, args);
                return S_OK;
            });
        if (HRESULT result = state_->webview11->add_ContextMenuRequested(menu.get(), &token); FAILED(result))
            return result;
        state_->menu_token = token;
    }
    return S_OK;
}

bool HostedPolicy::takes_key(const Accelerator& accelerator, bool repeated) {
    State& state = *state_;
    if (!state.webview || accelerator.key != Key::Home) return false;
    CoString source;
    state.webview->get_Source(source.put());
    const hosted::KeyPress key{"Home", accelerator.mods.has(Modifier::Alt), accelerator.mods.has(Modifier::Ctrl),
                               accelerator.mods.has(Modifier::Shift)};
    if (!hosted::key_goes_back_to_app(state.app, narrow(source.get()), key)) return false;
    // A held key loads the start URL once.
    if (!repeated) back_to_app(state);
    return true;
}

bool HostedPolicy::closes_without_asking() {
    State& state = *state_;
    if (!state.webview) return false;
    hosted::CloseRequest request;
    request.page_responsive = !state.unresponsive;
    if (state.close_unanswered)
        request.unanswered_for = std::chrono::duration<double>(Clock::now() - *state.close_unanswered).count();
    if (hosted::decide_close(request) == hosted::CloseDecision::Close) return true;
    if (!state.close_unanswered) {
        // The page has taken the request once a script queued after its delivery has run.
        state.close_unanswered = Clock::now();
        probe(state_);
    }
    return false;
}

void HostedPolicy::detach() {
    close_every_popup(*state_);
    if (state_->webview && state_->content_token) state_->webview->remove_ContentLoading(*state_->content_token);
    state_->content_token.reset();
    if (state_->webview && state_->starting_token) state_->webview->remove_NavigationStarting(*state_->starting_token);
    if (state_->webview && state_->new_window_token)
        state_->webview->remove_NewWindowRequested(*state_->new_window_token);
    if (state_->webview && state_->permission_token)
        state_->webview->remove_PermissionRequested(*state_->permission_token);
    if (state_->webview && state_->failure_token) state_->webview->remove_ProcessFailed(*state_->failure_token);
    if (state_->webview4 && state_->download_token) state_->webview4->remove_DownloadStarting(*state_->download_token);
    state_->starting_token.reset();
    state_->new_window_token.reset();
    state_->permission_token.reset();
    state_->failure_token.reset();
    state_->download_token.reset();
    state_->webview4.reset();
    if (state_->webview11 && state_->menu_token) state_->webview11->remove_ContextMenuRequested(*state_->menu_token);
    if (state_->back_item && state_->back_token) state_->back_item->remove_CustomItemSelected(*state_->back_token);
    state_->menu_token.reset();
    state_->back_token.reset();
    state_->back_item.reset();
    state_->webview11.reset();
    state_->webview.reset();
}

}  // namespace vornex::win32
