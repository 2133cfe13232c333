/*
 * Reports the outcome of the web view's navigations to a `StartLoadWatch` and acts on its answers.
 * The starting handler notes a navigation's URI under its id; the completed handler takes it back
 * and reports a success, or a failure translated by `load_error` and `status_text`. When the watch
 * answers a failure with a page, that page is shown and `plan_retry` arms a timer for the time the
 * watch gives. `on_timer` then loads the start URL again, and the result comes back through the
 * same two handlers. `attach` fills the shared `State`, `detach` empties it.
 */
#include "backends/win32/webview2_unreachable.hpp"

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <string>

#include "backends/win32/com.hpp"
#include "backends/win32/win32_text.hpp"
#include "platform/offline/start_load_watch.hpp"
#include "support/format.hpp"

namespace vornex::win32 {

using namespace webview2;
using Clock = StartLoadWatch::Clock;

// Held by `UnreachablePage` through a shared pointer; the event handlers hold it weakly and the
// timer table by plain address, so `detach` must clear the table's entry before the state dies.
struct UnreachablePage::State {
    explicit State(const WebviewSetup& setup) : watch(setup.start_url, setup.app_name) {}

    StartLoadWatch watch;
    ComRef<ICoreWebView2> webview;
    HWND window = nullptr;
    // True just while `timers()` has an entry for this state; `plan_retry` and `stop_timer` change
    // the two together.
    bool timer = false;
    std::map<UINT64, std::string> started;  // navigation id → its URI, until it completes
    // Each token is empty until its handler is registered, which tells `detach` what there is to
    // remove.
    std::optional<EventRegistrationToken> starting_token;
    std::optional<EventRegistrationToken> completed_token;
};

namespace {

// Sorts the runtime's status into the core's kinds of failure, so that several statuses share one
// answer: a reset and an aborted connection are both `ConnectionLost`.
LoadError load_error(COREWEBVIEW2_WEB_ERROR_STATUS status) {
    switch (status) {
        case COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED:
            return LoadError::HostNotFound;
        case COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED:
            return LoadError::NoNetwork;
        case COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT:
        case COREWEBVIEW2_WEB_ERROR_STATUS_SERVER_UNREACHABLE:
            return LoadError::Refused;
        case COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT:
            return LoadError::TimedOut;
        case COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED:
        case COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_RESET:
        case COREWEBVIEW2_WEB_ERROR_STATUS_ERROR_HTTP_INVALID_SERVER_RESPONSE:
            return LoadError::ConnectionLost;
        case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_COMMON_NAME_IS_INCORRECT:
        case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED:
        case COREWEBVIEW2_WEB_ERROR_STATUS_CLIENT_CERTIFICATE_CONTAINS_ERRORS:
        case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_REVOKED:
        case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID:
            return LoadError::InsecureConnection;
        case COREWEBVIEW2_WEB_ERROR_STATUS_REDIRECT_FAILED:
        case COREWEBVIEW2_WEB_ERROR_STATUS_UNEXPECTED_ERROR:
            return LoadError::Other;
        // A cancelled or replaced navigation; an answer that asks for credentials, or an HTTP error
        // page (unknown status), came from the server itself.
        case COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED:
        case COREWEBVIEW2_WEB_ERROR_STATUS_VALID_AUTHENTICATION_CREDENTIALS_REQUIRED:
        case COREWEBVIEW2_WEB_ERROR_STATUS_VALID_PROXY_AUTHENTICATION_REQUIRED:
        case COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN:
            return LoadError::Interrupted;
    }
    // Reached by a value that no case names, such as one that a newer runtime adds.
    return LoadError::Other;
}

// The engine's words for the page's technical detail: the status's name in the runtime's API.
std::string status_text(COREWEBVIEW2_WEB_ERROR_STATUS status) {
    // The statuses that `load_error` calls `Interrupted` have no entry and read "UNKNOWN"; the
    // number in brackets still tells them apart. A timeout reads "WebView2 navigation failed:
    // TIMEOUT (7)".
    static const std::map<int, const char*> names{
        {COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_COMMON_NAME_IS_INCORRECT, "CERTIFICATE_COMMON_NAME_IS_INCORRECT"},
        {COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED, "CERTIFICATE_EXPIRED"},
        {COREWEBVIEW2_WEB_ERROR_STATUS_CLIENT_CERTIFICATE_CONTAINS_ERRORS, "CLIENT_CERTIFICATE_CONTAINS_ERRORS"},
        {COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_REVOKED, "CERTIFICATE_REVOKED"},
        {COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID, "CERTIFICATE_IS_INVALID"},
        {COREWEBVIEW2_WEB_ERROR_STATUS_SERVER_UNREACHABLE, "SERVER_UNREACHABLE"},
        {COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT, "TIMEOUT"},
        {COREWEBVIEW2_WEB_ERROR_STATUS_ERROR_HTTP_INVALID_SERVER_RESPONSE, "ERROR_HTTP_INVALID_SERVER_RESPONSE"},
        {COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED, "CONNECTION_ABORTED"},
        {COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_RESET, "CONNECTION_RESET"},
        {COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED, "DISCONNECTED"},
        {COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT, "CANNOT_CONNECT"},
        {COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED, "HOST_NAME_NOT_RESOLVED"},
        {COREWEBVIEW2_WEB_ERROR_STATUS_REDIRECT_FAILED, "REDIRECT_FAILED"},
        {COREWEBVIEW2_WEB_ERROR_STATUS_UNEXPECTED_ERROR, "UNEXPECTED_ERROR"},
    };
    auto name = names.find(status);
    return fmt::format("WebView2 navigation failed: {} ({})", name == names.end() ? "UNKNOWN" : name->second,
                       static_cast<int>(status));
}

// A window timer calls back with the window and its id; the id is the state's address.
std::map<UINT_PTR, UnreachablePage::State*>& timers() {
    static std::map<UINT_PTR, UnreachablePage::State*> all;
    return all;
}

// States alive at the same time have different addresses, so their timers cannot collide even on
// one window.
UINT_PTR timer_id(UnreachablePage::State& state) {
    return reinterpret_cast<UINT_PTR>(&state);
}

// Leaves the watch alone: only the timer goes, and `plan_retry` can arm a new one from the same
// due time.
void stop_timer(UnreachablePage::State& state) {
    if (!state.timer) return;
    KillTimer(state.window, timer_id(state));
    timers().erase(timer_id(state));
    state.timer = false;
}

void CALLBACK on_timer(HWND, UINT, UINT_PTR id, DWORD);

// (Re)plans the one retry timer from the watch.
void plan_retry(UnreachablePage::State& state) {
    stop_timer(state);
    auto due = state.watch.retry_due();
    // Without a due time or, after `detach`, without a window, the old timer stays stopped and
    // none replaces it.
    if (!due || !state.window) return;
    // Rounded up, so that the timer does not fire a fraction of a millisecond early: 1500.2 ms
    // become 1501. An overdue retry gives a negative count, which the maximum below raises before
    // the cast to UINT would turn it into a huge wait.
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(*due - Clock::now()).count();
    // A window timer fires no sooner than USER_TIMER_MINIMUM.
    if (SetTimer(state.window, timer_id(state), static_cast<UINT>(std::max<decltype(wait)>(wait, USER_TIMER_MINIMUM)),
                 on_timer) == 0)
        return;
    // Entered only once the timer exists; if SetTimer fails, `timer` stays false and there is
    // nothing to stop.
    timers()[timer_id(state)] = &state;
    state.timer = true;
}

void CALLBACK on_timer(HWND, UINT, UINT_PTR id, DWORD) {
    // KillTimer does not take back a WM_TIMER that is already queued, so a call may come for a
    // stopped timer or a state that is gone. The id is therefore looked up and not cast back to a
    // pointer.
    auto found = timers().find(id);
    if (found == timers().end()) return;
    UnreachablePage::State& state = *found->second;
    // A window timer repeats until it is killed; a retry needs it once.
    stop_timer(state);
    if (!state.watch.retry_now(Clock::now())) {
        plan_retry(state);
        return;
    }
    if (state.webview) state.webview->Navigate(widen(state.watch.start_url().href()).c_str());
}

// A navigation whose id or URI cannot be read is not noted, and `on_completed` then ignores its
// end.
void on_starting(UnreachablePage::State& state, ICoreWebView2NavigationStartingEventArgs* args) {
    UINT64 id = 0;
    CoString uri;
    if (FAILED(args->get_NavigationId(&id)) || FAILED(args->get_Uri(uri.put()))) return;
    // A redirect raises the event again with the same id, so the entry is overwritten and holds
    // the latest URI.
    state.started[id] = narrow(uri.get());
}

void on_completed(UnreachablePage::State& state, ICoreWebView2NavigationCompletedEventArgs* args) {
    UINT64 id = 0;
    BOOL success = FALSE;
    auto status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
    if (FAILED(args->get_NavigationId(&id)) || FAILED(args->get_IsSuccess(&success))) return;
    // If this call fails, the status keeps its initial UNKNOWN, which counts as `Interrupted`.
    args->get_WebErrorStatus(&status);
    auto started = state.started.find(id);
    if (started == state.started.end()) return;
    // Moved out first, because the erase destroys the entry.
    const std::string uri = std::move(started->second);
    state.started.erase(started);

    if (success) {
        state.watch.load_finished(uri);
        // NavigateToString raises navigation events too, so a success here may be that of the page
        // shown for a failure. The planned retry is dropped only when the watch itself has stopped
        // watching.
        if (!state.watch.watching()) stop_timer(state);
        return;
    }
    auto page = state.watch.load_failed(uri, load_error(status), status_text(status), Clock::now());
    if (!page) return;  // the engine's own error page stands
    state.webview->NavigateToString(widen(*page).c_str());
    // After `load_failed`, since the due time is read from the watch that has just been told of
    // the failure.
    plan_retry(state);
}

}  // namespace

UnreachablePage::UnreachablePage(const WebviewSetup& setup) : state_(std::make_shared<State>(setup)) {}

UnreachablePage::~UnreachablePage() {
    detach();
}

HRESULT UnreachablePage::attach(ICoreWebView2* webview, HWND window) {
    state_->webview = ComRef<ICoreWebView2>::share(webview);
    state_->window = window;
    // With nothing to watch no handler is registered, and `detach` finds both tokens empty.
    if (!state_->watch.watching()) return S_OK;
    // The web view owns the handlers and the state holds the web view; a strong pointer in the
    // handlers would close that circle and keep all of them alive.
    std::weak_ptr<State> weak = state_;
    auto starting =
        make_handler<ICoreWebView2NavigationStartingEventHandler, IID_ICoreWebView2NavigationStartingEventHandler>(
            [weak](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) -> HRESULT {
                if (auto state = weak.lock(); state && args) on_starting(*state, args);
                return S_OK;
            });
    auto completed =
        make_handler<ICoreWebView2NavigationCompletedEventHandler, IID_ICoreWebView2NavigationCompletedEventHandler>(
            [weak](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) -> HRESULT {
                if (auto state = weak.lock(); state && args) on_completed(*state, args);
                return S_OK;
            });
    EventRegistrationToken token{};
    if (HRESULT result = webview->add_NavigationStarting(starting.get(), &token); FAILED(result)) return result;
    // Stored before the second registration, so that `detach` can remove this handler even if the
    // next one fails.
    state_->starting_token = token;
    if (HRESULT result = webview->add_NavigationCompleted(completed.get(), &token); FAILED(result)) return result;
    state_->completed_token = token;
    return S_OK;
}

// The order matters: KillTimer needs the window and the removals need the web view, so both are
// cleared last. A second call, as from the destructor, finds nothing left to do.
void UnreachablePage::detach() {
    State& state = *state_;
    stop_timer(state);
    if (state.webview) {
        if (state.starting_token) state.webview->remove_NavigationStarting(*state.starting_token);
        if (state.completed_token) state.webview->remove_NavigationCompleted(*state.completed_token);
    }
    state.starting_token.reset();
    state.completed_token.reset();
    state.webview.reset();
    state.window = nullptr;
}

}  // namespace vornex::win32
