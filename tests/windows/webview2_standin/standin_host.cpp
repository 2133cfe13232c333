// A small host for working on the stand-in runtime without the shell: it loads the DLL named on
// its command line, creates the environment and a controller on a window, installs two page
// scripts one after the other, filters http://ipc.localhost/* and navigates. Requests are answered
// from a worker thread through a deferral with their own body (raw bodies as raw replies); a web
// message is answered by ExecuteScript. Closing the window ends it with status 0.
#include <objbase.h>
#include <shlwapi.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "backends/win32/com.hpp"
#include "backends/win32/webview2_abi.hpp"

using namespace vornex::webview2;
using vornex::win32::co_task_copy;
using vornex::win32::ComObject;
using vornex::win32::make_handler;

namespace {

// Drives a WebView2 runtime DLL from start to finish on one window. wmain makes the window, loads
// the export and asks for an environment; its completion asks for a controller, and on_controller
// wires the events and starts add_script, whose last step navigates. A request goes from
// on_request to a worker and comes back through answer_message to finish, so the reply is made on
// the UI thread. The globals are filled by those completions in turn and are null until then, and
// the message loop in wmain has to run for the completions to arrive.
HWND main_window = nullptr;
ICoreWebView2Environment* environment = nullptr;
ICoreWebView2Controller* controller = nullptr;
ICoreWebView2* webview = nullptr;
const UINT answer_message = WM_APP + 1;

// What the options object answers: a CoTaskMemAlloc'd copy of a string (null for none), or a flag.
HRESULT give(const wchar_t* text, LPWSTR* value) {
    *value = text ? co_task_copy(text) : nullptr;
    return S_OK;
}
HRESULT give(BOOL flag, BOOL* value) {
    *value = flag;
    return S_OK;
}

class Options final : public ComObject<ICoreWebView2EnvironmentOptions, IID_ICoreWebView2EnvironmentOptions> {
public:
    HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override {
        return give(L"--standin-host", value);
    }
    HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override { return give(nullptr, value); }
    HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
        return give(L"86.0.616.0", value);
    }
    HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override {
        return give(FALSE, allow);
    }
    HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL) override { return E_NOTIMPL; }
};

// One request on its way to a reply. on_request makes it with one reference to args and one
// deferral, the worker fills body and posts the pointer, and finish releases both and deletes it.
// No lock guards it: each step has to be done with it before it hands the pointer on.
struct Answer {
    ICoreWebView2WebResourceRequestedEventArgs* args;
    ICoreWebView2Deferral* deferral;
    std::vector<std::uint8_t> body;
    std::wstring type;
};

// The loop ends on a failure or on a read of zero bytes, not on S_FALSE, which can come with the
// last bytes. A body of 5000 bytes is taken as 4096 and then 904. A null stream, from a request
// without a body, gives an empty vector.
std::vector<std::uint8_t> read_all(IStream* stream) {
    std::vector<std::uint8_t> out;
    if (!stream) return out;
    std::uint8_t chunk[4096];
    for (;;) {
        ULONG got = 0;
        if (FAILED(stream->Read(chunk, sizeof chunk, &got)) || got == 0) break;
        out.insert(out.end(), chunk, chunk + got);
    }
    return out;
}

HRESULT on_request(ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
    ICoreWebView2WebResourceRequest* request = nullptr;
    args->get_Request(&request);
    IStream* content = nullptr;
    request->get_Content(&content);
    ICoreWebView2HttpRequestHeaders* headers = nullptr;
    request->get_Headers(&headers);
    LPWSTR type = nullptr;
    // The type is echoed in the reply, so a request without the header is answered as text/plain.
    // The text is copied into the wstring before CoTaskMemFree releases the runtime's buffer.
    std::wstring type_text = SUCCEEDED(headers->GetHeader(L"Content-Type", &type)) && type ? type : L"text/plain";
    CoTaskMemFree(type);
    headers->Release();
    request->Release();
    auto* answer = new Answer{args, nullptr, {}, type_text};
    // args is used after this handler returns, so it needs a reference of its own, and the
    // deferral is what keeps the request open meanwhile. Both have to be in the Answer before the
    // thread starts, since the worker posts the pointer on its own time.
    args->AddRef();
    args->GetDeferral(&answer->deferral);
    // The body is read and the answer made on a worker; the reply goes back to the UI thread.
    std::thread([answer, content] {
        answer->body = read_all(content);
        if (content) content->Release();
        PostMessageW(main_window, answer_message, 0, reinterpret_cast<LPARAM>(answer));
    }).detach();
    return S_OK;
}

// Runs on the UI thread from window_proc and ends the Answer on both paths. The response is put
// before Complete, because a request completed without one counts as not answered by the host.
// SHCreateMemStream copies the bytes, so the Answer can be deleted while the stream is still being
// read.
void finish(Answer* answer) {
    if (!webview) {  // the web view is gone: drop the answer
        answer->deferral->Release();
        answer->args->Release();
        delete answer;
        return;
    }
    IStream* body = SHCreateMemStream(answer->body.data(), UINT(answer->body.size()));
    // The page is at app.example and its requests go to ipc.localhost, another origin, so the
    // page's script could not read the reply without the allow-origin header.
    std::wstring headers = L"Content-Type: " + answer->type + L"\r\nAccess-Control-Allow-Origin: *";
    ICoreWebView2WebResourceResponse* response = nullptr;
    environment->CreateWebResourceResponse(body, 200, L"OK", headers.c_str(), &response);
    answer->args->put_Response(response);
    answer->deferral->Complete();
    response->Release();
    body->Release();
    answer->deferral->Release();
    answer->args->Release();
    delete answer;
}

const wchar_t* scripts[] = {L"window.first = 1;", L"window.second = 2;"};

// Registers one script and goes on from its completion: index 0, then 1, and at 2, the size of the
// array, it navigates. The page therefore loads only once both scripts have been reported as
// added.
void add_script(std::size_t index) {
    if (index == std::size(scripts)) {
        webview->Navigate(L"https://app.example/");
        return;
    }
    auto added =
        make_handler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
                     IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>([index](HRESULT, LPCWSTR) {
            add_script(index + 1);
            return S_OK;
        });
    webview->AddScriptToExecuteOnDocumentCreated(scripts[index], added.get());
}

HRESULT on_controller(HRESULT result, ICoreWebView2Controller* made) {
    if (FAILED(result)) {
        std::fprintf(stderr, "controller failed: %08lx\n", static_cast<unsigned long>(result));
        PostQuitMessage(2);
        return S_OK;
    }
    controller = made;
    // The callback's pointer is only lent, so the global takes a reference of its own.
    // get_CoreWebView2 hands out a counted one, which WM_CLOSE releases.
    controller->AddRef();
    controller->get_CoreWebView2(&webview);
    RECT client{};
    GetClientRect(main_window, &client);
    controller->put_Bounds(client);
    ICoreWebView2Settings* settings = nullptr;
    webview->get_Settings(&settings);
    settings->put_AreDevToolsEnabled(FALSE);
    settings->Release();
    EventRegistrationToken token{};
    auto requested =
        make_handler<ICoreWebView2WebResourceRequestedEventHandler, IID_ICoreWebView2WebResourceRequestedEventHandler>(
            on_request);
    // Both handlers and the filter are in place before add_script(0) sets off the steps that end
    // in Navigate, so the page's first requests already find them.
    webview->add_WebResourceRequested(requested.get(), &token);
    auto received =
        make_handler<ICoreWebView2WebMessageReceivedEventHandler, IID_ICoreWebView2WebMessageReceivedEventHandler>(
            [](ICoreWebView2* sender, ICoreWebView2WebMessageReceivedEventArgs* args) {
                LPWSTR text = nullptr;
                args->TryGetWebMessageAsString(&text);
                // The text is pasted in without quotes, as script: the message 1 becomes
                // received(1), and a null text becomes received().
                std::wstring script = L"received(" + std::wstring(text ? text : L"") + L")";
                CoTaskMemFree(text);
                sender->ExecuteScript(script.c_str(), nullptr);
                return S_OK;
            });
    webview->add_WebMessageReceived(received.get(), &token);
    webview->AddWebResourceRequestedFilter(L"http://ipc.localhost/*", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    add_script(0);
    return S_OK;
}

LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case answer_message:
            finish(reinterpret_cast<Answer*>(lparam));
            return 0;
        case WM_SIZE:
            // CreateWindowExW and early resizes send WM_SIZE before a controller exists;
            // on_controller sets the first bounds itself.
            if (controller) {
                RECT client{};
                GetClientRect(window, &client);
                controller->put_Bounds(client);
            }
            return 0;
        case WM_CLOSE:
            // The controller is closed while its parent window still exists. Clearing webview
            // tells finish to drop an answer that arrives later.
            if (controller) controller->Close();
            if (webview) webview->Release();
            webview = nullptr;
            DestroyWindow(window);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(window, message, wparam, lparam);
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: standin_host <EmbeddedBrowserWebView.dll> <user data folder>\n");
        return 2;
    }
    // The web view needs a single-threaded apartment with a message loop, which the loop at the
    // end provides.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    type.lpfnWndProc = window_proc;
    type.hInstance = GetModuleHandleW(nullptr);
    type.lpszClassName = L"StandinHost";
    RegisterClassExW(&type);
    main_window = CreateWindowExW(0, type.lpszClassName, L"stand-in host", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                  CW_USEDEFAULT, CW_USEDEFAULT, 800, 600, nullptr, nullptr, type.hInstance, nullptr);
    HMODULE dll = LoadLibraryW(argv[1]);
    auto create = dll ? reinterpret_cast<CreateWebViewEnvironmentWithOptionsInternalFn>(
                            reinterpret_cast<void*>(GetProcAddress(dll, create_environment_export)))
                      : nullptr;
    if (!create) {
        std::fprintf(stderr, "no runtime export\n");
        return 3;
    }
    auto options = vornex::win32::ComRef<Options>::adopt(new Options());
    auto created = make_handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                                IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
        [](HRESULT code, ICoreWebView2Environment* made) {
            if (FAILED(code)) {
                PostQuitMessage(4);
                return S_OK;
            }
            environment = made;
            environment->AddRef();
            auto controller_made =
                make_handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                             IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(on_controller);
            environment->CreateCoreWebView2Controller(main_window, controller_made.get());
            return S_OK;
        });
    HRESULT result = create(true, runtime_type_evergreen, argv[2], options.get(), created.get());
    if (FAILED(result)) {
        std::fprintf(stderr, "environment failed: %08lx\n", static_cast<unsigned long>(result));
        return 5;
    }
    // The completions run from this loop. Its status is what PostQuitMessage was given: 0 when the
    // window closes, 2 when the controller failed, 4 when the environment's completion failed.
    // Statuses 2, 3 and 5 above are returned before the loop starts.
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return int(message.wParam);
}
