#include "backends/win32/webview2_policy.hpp"

#include <shellapi.h>

#include "backends/win32/com.hpp"
#include "backends/win32/win32_text.hpp"
#include "platform/policy/hosted_policy.hpp"

namespace vornex::win32 {

using namespace webview2;

struct HostedPolicy::State {
    explicit State(const WebviewSetup& s) : app(s.start_url), background(s.background_color) {}
    url::Url app;
    std::optional<std::array<std::uint8_t, 4>> background;
    ComRef<ICoreWebView2> webview;
    std::optional<EventRegistrationToken> starting_token;
    std::optional<EventRegistrationToken> new_window_token;
};

namespace {

void on_starting(HostedPolicy::State& state, ICoreWebView2NavigationStartingEventArgs* args) {
    CoString uri;
    if (FAILED(args->get_Uri(uri.put()))) return;
    BOOL user = FALSE;
    BOOL redirected = FALSE;
    args->get_IsUserInitiated(&user);
    args->get_IsRedirected(&redirected);
    CoString source;
    if (state.webview) state.webview->get_Source(source.put());
    const std::string to = narrow(uri.get());
    const std::string from = narrow(source.get());
    hosted::Navigation n;
    n.url = to;
    n.from = from;
    // NavigationStarting is the main frame's alone; the runtime tells a user's navigation (a link
    // followed, an address typed) from a script's, not a link from a form.
    n.target = hosted::Target::MainFrame;
    n.trigger = user ? hosted::Trigger::LinkClick : hosted::Trigger::Other;
    n.user_gesture = user;
    n.redirect = redirected;
    switch (hosted::decide_navigation(state.app, n)) {
        case hosted::NavigationDecision::Allow:
            return;
        case hosted::NavigationDecision::OpenInBrowser:
            open_in_system_browser(to);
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

void on_new_window(HostedPolicy::State& state, ICoreWebView2NewWindowRequestedEventArgs* args) {
    CoString uri;
    if (FAILED(args->get_Uri(uri.put()))) return;
    BOOL user = FALSE;
    args->get_IsUserInitiated(&user);
    CoString source;
    if (state.webview) state.webview->get_Source(source.put());
    const std::string to = narrow(uri.get());
    const std::string from = narrow(source.get());
    hosted::Navigation n;
    n.url = to;
    n.from = from;
    n.target = hosted::Target::NewWindow;
    n.user_gesture = user;
    n.popup_shaped = popup_shaped(args);
    switch (hosted::decide_navigation(state.app, n)) {
        case hosted::NavigationDecision::OpenPopup:
            // The runtime's own popup: the profile shared, `window.opener` kept, no page script and
            // no bridge. It does not close with its opener's next document (not yet ours).
            return;
        case hosted::NavigationDecision::OpenInBrowser:
            open_in_system_browser(to);
            break;
        case hosted::NavigationDecision::Allow:
        case hosted::NavigationDecision::Refuse:
            break;
    }
    args->put_Handled(TRUE);
}

}  // namespace

void open_in_system_browser(const std::string& url) {
    if (!hosted::opens_in_system_browser(url)) return;
    const std::wstring target = widen(url::parse(url)->href());
    ShellExecuteW(nullptr, L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

HostedPolicy::HostedPolicy(const WebviewSetup& setup) : state_(std::make_shared<State>(setup)) {}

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
            [weak](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) -> HRESULT {
                if (auto state = weak.lock(); state && args) on_starting(*state, args);
                return S_OK;
            });
    EventRegistrationToken token{};
    if (HRESULT result = webview->add_NavigationStarting(starting.get(), &token); FAILED(result)) return result;
    state_->starting_token = token;
    auto new_window =
        make_handler<ICoreWebView2NewWindowRequestedEventHandler, IID_ICoreWebView2NewWindowRequestedEventHandler>(
            [weak](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) -> HRESULT {
                if (auto state = weak.lock(); state && args) on_new_window(*state, args);
                return S_OK;
            });
    if (HRESULT result = webview->add_NewWindowRequested(new_window.get(), &token); FAILED(result)) return result;
    state_->new_window_token = token;
    return S_OK;
}

void HostedPolicy::detach() {
    if (state_->webview && state_->starting_token) state_->webview->remove_NavigationStarting(*state_->starting_token);
    if (state_->webview && state_->new_window_token)
        state_->webview->remove_NewWindowRequested(*state_->new_window_token);
    state_->starting_token.reset();
    state_->new_window_token.reset();
    state_->webview.reset();
}

}  // namespace vornex::win32
