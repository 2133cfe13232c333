// The program's web views: WebView2, loaded from the installed runtime.
//
// Creation is asynchronous and runs on the main thread's message loop: environment, then
// controller, then settings, handlers and the page scripts one after another, and the start URL
// last, so that no document loads before every page script is in place. The window exists and the
// loop runs meanwhile; a failure on the way ends the run through `Win32Platform::fail_run`.
#include <windows.h>
// The shell headers use the types that windows.h declares.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "backends/win32/com.hpp"
#include "backends/win32/webview2_abi.hpp"
#include "backends/win32/webview2_developer.hpp"
#include "backends/win32/webview2_keys.hpp"
#include "backends/win32/webview2_loader.hpp"
#include "backends/win32/webview2_policy.hpp"
#include "backends/win32/webview2_requests.hpp"
#include "backends/win32/webview2_runtime.hpp"
#include "backends/win32/webview2_unreachable.hpp"
#include "backends/win32/win32_drop.hpp"
#include "backends/win32/win32_platform.hpp"
#include "backends/win32/win32_streams.hpp"
#include "backends/win32/win32_text.hpp"
#include "platform/main_thread.hpp"
#include "support/diagnostics.hpp"
#include "support/format.hpp"
#include "support/limits.hpp"
#include "vornex/names.hpp"

namespace vornex::win32 {
namespace {

using namespace webview2;

// The reason phrase of the statuses the shell answers with.
const wchar_t* reason_phrase(int status) {
    switch (status) {
        case 200:
            return L"OK";
        case 204:
            return L"No Content";
        case 400:
            return L"Bad Request";
        case 403:
            return L"Forbidden";
        case 404:
            return L"Not Found";
        case 405:
            return L"Method Not Allowed";
        case 413:
            return L"Payload Too Large";
        case 500:
            return L"Internal Server Error";
        default:
            return L"";
    }
}

// A header line may not carry a line break of its own: it would start another header.
std::string header_text(std::string_view text) {
    std::string clean(text);
    std::erase_if(clean, [](char c) { return c == '\r' || c == '\n'; });
    return clean;
}

// The response's headers as WebView2 takes them: "Name: value" lines joined by CRLF.
std::wstring header_block(const HttpHeaders& headers) {
    std::string block;
    for (const auto& [name, value] : headers.entries()) {
        if (!block.empty()) block += "\r\n";
        block += header_text(name);
        block += ": ";
        block += header_text(value);
    }
    return widen(block);
}

// A body stream whose size is known to be zero. A stream that cannot say is read.
bool known_empty(IStream* stream) {
    STATSTG stat{};
    return SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME)) && stat.cbSize.QuadPart == 0;
}

HttpHeaders request_headers(ICoreWebView2WebResourceRequest* request) {
    HttpHeaders headers;
    ComRef<ICoreWebView2HttpRequestHeaders> all;
    ComRef<ICoreWebView2HttpHeadersCollectionIterator> at;
    if (FAILED(request->get_Headers(all.put())) || !all || FAILED(all->GetIterator(at.put())) || !at) return headers;
    BOOL has = FALSE;
    while (SUCCEEDED(at->get_HasCurrentHeader(&has)) && has) {
        CoString name;
        CoString value;
        if (SUCCEEDED(at->GetCurrentHeader(name.put(), value.put())))
            headers.add(narrow(name.get()), narrow(value.get()));
        BOOL more = FALSE;
        if (FAILED(at->MoveNext(&more)) || !more) break;
    }
    return headers;
}

// A request held open by its deferral until the shell answers it. Whatever still holds it when
// the web view is gone releases the runtime's objects without answering.
struct PendingRequest {
    ComRef<ICoreWebView2WebResourceRequestedEventArgs> args;
    ComRef<ICoreWebView2Deferral> deferral;
};

class WebView2Host final : public WebviewHost {
public:
    WebView2Host(const WebviewSetup& setup, Win32Platform& platform, WebView2Runtime runtime)
        : state_(std::make_shared<State>(setup, platform, std::move(runtime))) {}
    ~WebView2Host() override { state_->close(); }

    WindowResult<void> attach(HWND window) override {
        state_->parent = window;
        return state_->start();
    }
    void set_bounds(const RECT& bounds) override {
        state_->bounds = bounds;
        if (state_->controller) state_->controller->put_Bounds(bounds);
    }
    void window_moved() override {
        if (state_->controller) state_->controller->NotifyParentWindowPositionChanged();
    }
    void take_focus() override {
        if (state_->controller) state_->controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
    }
    void close() override { state_->close(); }
    bool closes_without_asking() override { return state_->hosted && state_->hosted->closes_without_asking(); }
    WindowResult<void> navigate(const url::Url& url) override {
        // Before the web view exists, its start URL is what it will load.
        if (!state_->webview) return {};
        const HRESULT result = state_->webview->Navigate(widen(url.href()).c_str());
        if (FAILED(result)) return std::unexpected(hresult_message(result));
        return {};
    }
    WindowResult<void> evaluate_script(std::string script) override {
        // Before the first document there is no page to run in; the start URL replaces whatever
        // would have run, as it does on any engine.
        if (!state_->webview) return {};
        const HRESULT result = state_->webview->ExecuteScript(widen(script).c_str(), nullptr);
        if (FAILED(result)) return std::unexpected(hresult_message(result));
        return {};
    }

private:
    struct State : std::enable_shared_from_this<State> {
        State(const WebviewSetup& s, Win32Platform& p, WebView2Runtime r)
            : setup(s), platform(p), runtime(std::move(r)) {}

        WindowResult<void> start();
        void on_environment(ICoreWebView2Environment* created);
        void create_private_controller(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler);
        void on_controller(ICoreWebView2Controller* created);
        void take_focus_if_active();
        void apply_newer_settings(const ComRef<ICoreWebView2Settings>& settings);
        void listen_to_keys();
        void on_key(ICoreWebView2AcceleratorKeyPressedEventArgs* args);
        void add_script(std::size_t index);
        void navigate();
        void on_resource_requested(ICoreWebView2WebResourceRequestedEventArgs* args);
        SchemeResponder respond_later(std::shared_ptr<PendingRequest> pending);
        void answer(PendingRequest& pending, SchemeResponse response);
        HRESULT add_scheme_filter(const wchar_t* filter);
        void on_message(ICoreWebView2WebMessageReceivedEventArgs* args);
        void on_content_loading();
        void on_process_failed(ICoreWebView2ProcessFailedEventArgs* args);
        // Creation failed at `step`: the run ends with the runtime's reason.
        void fail(std::string_view step, HRESULT result);
        void start_over();
        void environment_failed(HRESULT result);
        // Lets go of the runtime's objects, the controller closed first.
        void release_engine();
        void close();

        WebviewSetup setup;
        Win32Platform& platform;
        WebView2Runtime runtime;
        HWND parent = nullptr;
        RECT bounds{};
        bool closed = false;
        ComRef<ICoreWebView2Environment> environment;
        ComRef<ICoreWebView2Controller> controller;
        ComRef<ICoreWebView2> webview;
        std::optional<EventRegistrationToken> message_token;
        std::optional<EventRegistrationToken> request_token;
        std::optional<EventRegistrationToken> content_token;
        std::optional<EventRegistrationToken> failure_token;
        std::optional<EventRegistrationToken> key_token;
        int environment_attempts = 0;
        bool told_of_options = false;  // the note that the folder's environment has other options
        WebviewDropTargets drop_targets;
        std::optional<UnreachablePage> unreachable;
        std::optional<HostedPolicy> hosted;
    };

    std::shared_ptr<State> state_;
};

WindowResult<void> WebView2Host::State::start() {
    EnvironmentInputs inputs;
    inputs.browser_arguments = widen(webview2_browser_arguments(setup));
    // Browsing data lives below the user's Local AppData, in a folder named like the application;
    // the runtime creates it. When that folder cannot be found the runtime picks its own.
    if (setup.data_directory) {
        inputs.data_folder = widen(*setup.data_directory);
    } else if (auto local = platform.system_folder(SystemFolder::LocalAppData)) {
        inputs.data_folder = widen(*local + "\\" + setup.app_identifier);
    }
    // What the user or an administrator set for WebView2 programs, as the runtime's loader applies it.
    if (auto folder = webview2_override(L"UserDataFolder")) inputs.data_folder = *folder;
    if (auto more = webview2_override(L"AdditionalBrowserArguments")) inputs.browser_arguments += L" " + *more;
    std::weak_ptr<State> weak = weak_from_this();
    // Every web view on the data folder shares its environment (see share_environment).
    auto ready = [weak](HRESULT result, ICoreWebView2Environment* made, bool same_options) {
        auto self = weak.lock();
        if (!self || self->closed) {
            // The window went while the runtime worked: the environment has no use here.
            if (SUCCEEDED(result)) leave_environment(made);
            return;
        }
        if (FAILED(result) || !made) {
            self->environment_failed(FAILED(result) ? result : E_POINTER);
            return;
        }
        self->environment_attempts = 0;
        if (!same_options && !std::exchange(self->told_of_options, true))
            diagnostic(
                fmt::format("{}: web view '{}' shares the browser process of its data folder, started "
                            "with the options of the web view that came first; its own browser options "
                            "are not used",
                            names::shell_word, self->setup.label));
        self->on_environment(made);
    };
    const HRESULT started = share_environment(runtime, inputs, std::move(ready));
    if (FAILED(started))
        return std::unexpected(fmt::format("the WebView2 runtime {} could not start: {}", narrow(runtime.version),
                                           hresult_message(started)));
    return {};
}

void WebView2Host::State::on_environment(ICoreWebView2Environment* created) {
    environment = ComRef<ICoreWebView2Environment>::share(created);
    std::weak_ptr<State> weak = weak_from_this();
    auto handler = make_handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                                IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
        [weak](HRESULT result, ICoreWebView2Controller* made) -> HRESULT {
            auto self = weak.lock();
            if (!self || self->closed) {
                // The window went while the runtime worked: the new web view has no place.
                if (made) made->Close();
                return S_OK;
            }
            if (FAILED(result) || !made) {
                self->fail("create the web view", FAILED(result) ? result : E_POINTER);
                return S_OK;
            }
            self->on_controller(made);
            return S_OK;
        });
    if (setup.incognito) {
        create_private_controller(handler.get());
        return;
    }
    const HRESULT result = environment->CreateCoreWebView2Controller(parent, handler.get());
    if (FAILED(result)) fail("create the web view", result);
}

// A web view that keeps no browsing data: the runtime's private mode, which only a controller made
// with options has. A runtime without it would keep the browsing data that the window promises not
// to, so the run ends instead, with the reason.
void WebView2Host::State::create_private_controller(
    ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
    auto with_options = environment.query<ICoreWebView2Environment10>(IID_ICoreWebView2Environment10);
    if (!with_options) {
        if (!closed)
            platform.fail_run(
                fmt::format("WebView2 could not create the private web view '{}': the runtime {} has no "
                            "private mode (it came with version 101); nothing was opened that would "
                            "keep browsing data",
                            setup.label, narrow(runtime.version)));
        return;
    }
    ComRef<ICoreWebView2ControllerOptions> options;
    HRESULT result = with_options->CreateCoreWebView2ControllerOptions(options.put());
    if (SUCCEEDED(result) && !options) result = E_POINTER;
    if (SUCCEEDED(result)) result = options->put_IsInPrivateModeEnabled(TRUE);
    if (FAILED(result)) {
        fail("set up the private web view", result);
        return;
    }
    result = with_options->CreateCoreWebView2ControllerWithOptions(parent, options.get(), handler);
    if (FAILED(result)) fail("create the web view", result);
}

void WebView2Host::State::on_controller(ICoreWebView2Controller* created) {
    controller = ComRef<ICoreWebView2Controller>::share(created);
    if (HRESULT result = controller->get_CoreWebView2(webview.put()); FAILED(result) || !webview) {
        fail("reach the web view", FAILED(result) ? result : E_POINTER);
        return;
    }
    controller->put_Bounds(bounds);
    controller->put_IsVisible(TRUE);
    take_focus_if_active();
    // File drops over the page are the web view's drag events, with their paths, not the page's.
    if (setup.drag_drop) drop_targets = take_over_webview_drops(parent, setup.label, platform.delegate());

    ComRef<ICoreWebView2Settings> settings;
    if (SUCCEEDED(webview->get_Settings(settings.put())) && settings) {
        settings->put_IsStatusBarEnabled(FALSE);
        settings->put_IsZoomControlEnabled(setup.zoom_hotkeys ? TRUE : FALSE);
        settings->put_AreDevToolsEnabled(setup.devtools ? TRUE : FALSE);
        settings->put_IsScriptEnabled(setup.javascript ? TRUE : FALSE);
        settings->put_IsWebMessageEnabled(TRUE);
        settings->put_AreHostObjectsAllowed(FALSE);
        apply_newer_settings(settings);
    }
    listen_to_keys();

    std::weak_ptr<State> weak = weak_from_this();
    auto messages =
        make_handler<ICoreWebView2WebMessageReceivedEventHandler, IID_ICoreWebView2WebMessageReceivedEventHandler>(
            [weak](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) -> HRESULT {
                if (auto self = weak.lock(); self && !self->closed && args) self->on_message(args);
                return S_OK;
            });
    EventRegistrationToken token{};
    if (SUCCEEDED(webview->add_WebMessageReceived(messages.get(), &token))) message_token = token;

    // A new document of the main frame, and the end of its renderer: what the page was given goes
    // with it.
    auto content = make_handler<ICoreWebView2ContentLoadingEventHandler, IID_ICoreWebView2ContentLoadingEventHandler>(
        [weak](ICoreWebView2*, ICoreWebView2ContentLoadingEventArgs*) -> HRESULT {
            if (auto self = weak.lock(); self && !self->closed) self->on_content_loading();
            return S_OK;
        });
    if (SUCCEEDED(webview->add_ContentLoading(content.get(), &token))) content_token = token;
    auto failures = make_handler<ICoreWebView2ProcessFailedEventHandler, IID_ICoreWebView2ProcessFailedEventHandler>(
        [weak](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) -> HRESULT {
            if (auto self = weak.lock(); self && !self->closed && args) self->on_process_failed(args);
            return S_OK;
        });
    if (SUCCEEDED(webview->add_ProcessFailed(failures.get(), &token))) failure_token = token;

    auto requests =
        make_handler<ICoreWebView2WebResourceRequestedEventHandler, IID_ICoreWebView2WebResourceRequestedEventHandler>(
            [weak](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) -> HRESULT {
                if (auto self = weak.lock(); self && !self->closed && args) self->on_resource_requested(args);
                return S_OK;
            });
    if (HRESULT result = webview->add_WebResourceRequested(requests.get(), &token); FAILED(result)) {
        fail("listen to the web view's requests", result);
        return;
    }
    request_token = token;
    for (const std::wstring& filter : webview2_request_filters()) {
        if (HRESULT result = add_scheme_filter(filter.c_str()); FAILED(result)) {
            fail("listen to the web view's requests", result);
            return;
        }
    }
    // Where navigations may go, and the colour before the first paint.
    const NativeWindow* window = platform.find_window(setup.window_label);
    const Theme theme = window ? platform.current_theme(*window) : Theme::Light;
    if (HRESULT result = hosted.emplace(setup, platform, parent).attach(webview.get(), controller.get(), theme);
        FAILED(result)) {
        fail("listen to the web view's navigations", result);
        return;
    }
    // Our own page in place of the engine's error while the application cannot be reached.
    if (HRESULT result = unreachable.emplace(setup).attach(webview.get(), parent); FAILED(result)) {
        fail("listen to the web view's navigations", result);
        return;
    }
    add_script(0);
}

// The window took the focus (WM_SETFOCUS) before the web view existed, and gets no other: the web
// view takes it now, as it does on every later activation.
void WebView2Host::State::take_focus_if_active() {
    if (GetActiveWindow() == parent || GetFocus() == parent)
        controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
}

// Settings of runtimes newer than the first: an older runtime goes without them.
void WebView2Host::State::apply_newer_settings(const ComRef<ICoreWebView2Settings>& settings) {
    if (auto agent = settings.query<ICoreWebView2Settings2>(IID_ICoreWebView2Settings2); agent && setup.user_agent)
        agent->put_UserAgent(widen(*setup.user_agent).c_str());
    // The browser's own keys are off, as on WebKitGTK; on_key lets through the ones the spec keeps.
    if (auto keys = settings.query<ICoreWebView2Settings3>(IID_ICoreWebView2Settings3))
        keys->put_AreBrowserAcceleratorKeysEnabled(FALSE);
}

void WebView2Host::State::listen_to_keys() {
    std::weak_ptr<State> weak = weak_from_this();
    auto keys = make_handler<ICoreWebView2AcceleratorKeyPressedEventHandler,
                             IID_ICoreWebView2AcceleratorKeyPressedEventHandler>(
        [weak](ICoreWebView2Controller*, ICoreWebView2AcceleratorKeyPressedEventArgs* args) -> HRESULT {
            if (auto self = weak.lock(); self && !self->closed && args) self->on_key(args);
            return S_OK;
        });
    EventRegistrationToken token{};
    if (SUCCEEDED(controller->add_AcceleratorKeyPressed(keys.get(), &token))) key_token = token;
}

// The runtime waits for this handler: it decides at once and posts the menu command.
void WebView2Host::State::on_key(ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
    COREWEBVIEW2_KEY_EVENT_KIND kind{};
    UINT code = 0;
    if (FAILED(args->get_KeyEventKind(&kind)) || FAILED(args->get_VirtualKey(&code))) return;
    if (kind != COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN && kind != COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN) return;
    auto accelerator = accelerator_of(code, held_modifiers());
    if (!accelerator) return;
    COREWEBVIEW2_PHYSICAL_KEY_STATUS status{};
    const bool repeated = SUCCEEDED(args->get_PhysicalKeyStatus(&status)) && status.WasKeyDown;
    // The way back to the app, while the main frame is elsewhere.
    if (hosted && hosted->takes_key(*accelerator, repeated)) {
        args->put_Handled(TRUE);
        return;
    }
    if (HMENU bar = GetMenu(parent)) {
        if (auto command = menu_command_for(bar, *accelerator)) {
            args->put_Handled(TRUE);
            // A held key repeats; the menu item runs once.
            if (repeated) return;
            PostMessageW(parent, WM_COMMAND, MAKEWPARAM(*command, 0), 0);
            return;
        }
    }
    if (browser_key_kept(*accelerator, setup)) {
        auto one =
            ComRef<ICoreWebView2AcceleratorKeyPressedEventArgs>::share(args)
                .query<ICoreWebView2AcceleratorKeyPressedEventArgs2>(IID_ICoreWebView2AcceleratorKeyPressedEventArgs2);
        if (one) one->put_IsBrowserAcceleratorKeyEnabled(TRUE);
    }
}

// The page scripts go in one after another, in order; the start URL follows the last.
void WebView2Host::State::add_script(std::size_t index) {
    if (index == setup.page_scripts.size()) {
        navigate();
        return;
    }
    std::weak_ptr<State> weak = weak_from_this();
    auto added = make_handler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
                              IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
        [weak, index](HRESULT result, LPCWSTR) -> HRESULT {
            auto self = weak.lock();
            if (!self || self->closed) return S_OK;
            if (FAILED(result)) {
                self->fail("install the page script", result);
                return S_OK;
            }
            self->add_script(index + 1);
            return S_OK;
        });
    const HRESULT result =
        webview->AddScriptToExecuteOnDocumentCreated(top_document_only(setup.page_scripts[index]).c_str(), added.get());
    if (FAILED(result)) fail("install the page script", result);
}

void WebView2Host::State::navigate() {
    const HRESULT result = webview->Navigate(widen(setup.start_url.href()).c_str());
    if (FAILED(result)) fail("open the start page", result);
}

void WebView2Host::State::on_resource_requested(ICoreWebView2WebResourceRequestedEventArgs* args) {
    // Whatever the host intercepts it answers: a request completed without a response of ours
    // would go on to the network, with whatever the page put in it.
    PendingRequest now{ComRef<ICoreWebView2WebResourceRequestedEventArgs>::share(args), {}};
    ComRef<ICoreWebView2WebResourceRequest> request;
    if (FAILED(args->get_Request(request.put())) || !request) return answer(now, unanswered_call());
    SchemeRequest core;
    CoString method;
    CoString uri;
    request->get_Method(method.put());
    request->get_Uri(uri.put());
    core.method = narrow(method.get());
    core.url = narrow(uri.get());
    core.headers = request_headers(request.get());
    // The body is read only once the shell has looked at the headers: a call with a wrong key is
    // dropped before up to limits::request_body_bytes of it are copied. A stream that says it is
    // empty is no body at all (the runtime may show one for a POST whose body it left out).
    ComRef<IStream> content;
    if (SUCCEEDED(request->get_Content(content.put())) && content && !known_empty(content.get())) {
        core.read_body = [content = std::move(content)](SchemeRequest& into) {
            auto body = read_all(content.get(), limits::request_body_bytes);
            if (body) {
                into.body = std::move(*body);
            } else if (body.error() == HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE)) {
                into.body_over_limit = true;
            }
            // A stream that fails to read leaves the body empty, which the core reports as the
            // call's own error.
        };
    }
    switch (route_request(core)) {
        case RequestRoute::Asset:
            return answer(now, asset_not_found());
        case RequestRoute::Incomplete:
            return answer(now, incomplete_call());
        case RequestRoute::Shell:
            break;
    }

    // The shell may answer from any thread and at any time; the runtime's objects are touched on
    // the main thread only, and only while this web view lives.
    auto pending = std::make_shared<PendingRequest>(std::move(now));
    args->GetDeferral(pending->deferral.put());
    platform.delegate().on_scheme_request(setup.label, std::move(core), respond_later(pending));
}

SchemeResponder WebView2Host::State::respond_later(std::shared_ptr<PendingRequest> pending) {
    // The core may let go of a call without answering it; the last copy of the responder then
    // answers it for the core, on the main thread.
    struct Answer {
        std::weak_ptr<State> owner;
        std::shared_ptr<PendingRequest> pending;
        Win32Platform* main = nullptr;
        bool given = false;
        void give(SchemeResponse response) {
            if (std::exchange(given, true)) return;
            (void)run_on_main(
                *main,
                [owner = owner, pending = pending, response = std::move(response)]() mutable -> WindowResult<void> {
                    if (auto self = owner.lock(); self && !self->closed) self->answer(*pending, std::move(response));
                    return {};
                });
        }
        Answer(std::weak_ptr<State> o, std::shared_ptr<PendingRequest> p, Win32Platform& m)
            : owner(std::move(o)), pending(std::move(p)), main(&m) {}
        Answer(const Answer&) = delete;
        Answer& operator=(const Answer&) = delete;
        ~Answer() { give(unanswered_call()); }
    };
    auto once = std::make_shared<Answer>(weak_from_this(), std::move(pending), platform);
    return [once](SchemeResponse response) { once->give(std::move(response)); };
}

// The plain filter is not raised for requests of service and shared workers, which then go to the
// network (the scheme's host name is a loopback one): where the runtime can, the filter names
// every source kind. An older runtime has only the plain filter, so a worker of a page there
// reaches whatever listens on loopback port 80, never the shell.
HRESULT WebView2Host::State::add_scheme_filter(const wchar_t* filter) {
    if (auto sources = webview.query<ICoreWebView2_22>(IID_ICoreWebView2_22)) {
        return sources->AddWebResourceRequestedFilterWithRequestSourceKinds(
            filter, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL,
            COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_DOCUMENT |
                COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_SHARED_WORKER |
                COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_SERVICE_WORKER);
    }
    return webview->AddWebResourceRequestedFilter(filter, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
}

void WebView2Host::State::answer(PendingRequest& pending, SchemeResponse response) {
    // A request of a browser process that has gone has no one to answer.
    if (!pending.args || !environment) {
        pending.deferral.reset();
        pending.args.reset();
        return;
    }
    ComRef<ICoreWebView2WebResourceResponse> reply;
    auto body = make_bytes_stream(std::move(response.body));
    const HRESULT made =
        environment->CreateWebResourceResponse(body.get(), response.status, reason_phrase(response.status),
                                               header_block(response.headers).c_str(), reply.put());
    if (SUCCEEDED(made) && reply) pending.args->put_Response(reply.get());
    if (pending.deferral) pending.deferral->Complete();
    pending.deferral.reset();
    pending.args.reset();
}

void WebView2Host::State::on_message(ICoreWebView2WebMessageReceivedEventArgs* args) {
    CoString source;
    CoString message;
    if (FAILED(args->get_Source(source.put()))) return;
    // The page script posts strings; anything else is not a call.
    if (FAILED(args->TryGetWebMessageAsString(message.put()))) return;
    std::string document = narrow(source.get());
    std::string text = narrow(message.get());
    // The dev flavour's console reports share the channel with the page script's calls.
    if (auto report = page_console_report(setup, document, text)) {
        platform.delegate().on_page_console(setup.label, document, *report);
        return;
    }
    platform.delegate().on_post_message(setup.label, document, std::move(text));
}

void WebView2Host::State::on_content_loading() {
    CoString source;
    if (FAILED(webview->get_Source(source.put()))) return;
    platform.delegate().on_document_started(setup.label, narrow(source.get()));
}

// The main frame's renderer ending loses the page, and the browser process ending loses the web
// view with it; the runtime restarts the other processes by itself, and a renderer that stops
// answering may come back.
void WebView2Host::State::on_process_failed(ICoreWebView2ProcessFailedEventArgs* args) {
    COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
    if (FAILED(args->get_ProcessFailedKind(&kind))) return;
    const bool browser_gone = kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED;
    if (!browser_gone && kind != COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED) return;
    // Neither the reload nor a new web view may start inside the runtime's handler.
    std::weak_ptr<State> weak = weak_from_this();
    platform.post([weak, browser_gone] {
        auto self = weak.lock();
        if (!self || self->closed) return;
        if (browser_gone) self->start_over();
        self->platform.delegate().on_renderer_gone(self->setup.label);
    });
}

// The runtime's browser process may fail to come up once (a start racing an update, a busy
// machine); the same request is tried again a few times. A failure that says what is wrong is
// final at once.
void WebView2Host::State::environment_failed(HRESULT result) {
    constexpr int attempts = 3;
    if (!environment_creation_may_succeed_later(result) || ++environment_attempts >= attempts) {
        fail("create the web view environment", result);
        return;
    }
    std::weak_ptr<State> weak = weak_from_this();
    platform.post([weak] {
        auto self = weak.lock();
        if (!self || self->closed) return;
        if (auto started = self->start(); !started) self->platform.fail_run(started.error());
    });
}

// Every object of the old browser process is dead: a new environment and web view, made as at the
// start, with the page scripts and then the start URL.
void WebView2Host::State::start_over() {
    // Whoever comes first after the exit makes the folder's next environment; the old one is
    // let go of before.
    forget_environment(environment.get());
    release_engine();
    if (auto started = start(); !started) platform.fail_run(started.error());
}

void WebView2Host::State::fail(std::string_view step, HRESULT result) {
    if (closed) return;
    platform.fail_run(fmt::format("WebView2 could not {}: {}", step, hresult_message(result)));
}

void WebView2Host::State::close() {
    if (closed) return;
    closed = true;
    release_engine();
}

void WebView2Host::State::release_engine() {
    if (webview) {
        if (request_token) webview->remove_WebResourceRequested(*request_token);
        if (message_token) webview->remove_WebMessageReceived(*message_token);
        if (content_token) webview->remove_ContentLoading(*content_token);
        if (failure_token) webview->remove_ProcessFailed(*failure_token);
    }
    if (controller && key_token) controller->remove_AcceleratorKeyPressed(*key_token);
    key_token.reset();
    release_webview_drops(drop_targets);
    if (unreachable) unreachable->detach();
    if (hosted) hosted->detach();
    if (controller) controller->Close();
    webview.reset();
    controller.reset();
    leave_environment(environment.get());
    environment.reset();
    request_token.reset();
    message_token.reset();
    content_token.reset();
    failure_token.reset();
}

}  // namespace

WebviewFactory webview2_factory() {
    return [](const WebviewSetup& setup, Win32Platform& platform) -> WindowResult<std::unique_ptr<WebviewHost>> {
        // The dev program's lines reach the terminal it was started from, this failure's included.
        if (setup.page_console) write_to_parent_console();
        auto runtime = find_webview2_runtime();
        if (!runtime) return std::unexpected(missing_runtime_message(runtime.error()));
        return std::make_unique<WebView2Host>(setup, platform, std::move(*runtime));
    };
}

}  // namespace vornex::win32
