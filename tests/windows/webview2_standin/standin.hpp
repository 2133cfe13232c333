#pragma once
// A test runtime that stands in for WebView2 under Wine: EmbeddedBrowserWebView.dll with the
// runtime's export, the environment, controller, web view, settings and the objects of request
// interception and web messages. It shows no page. What the host configures and calls is recorded;
// a control channel (standin_control.cpp) raises page events and reads the records.
//
// Threading follows the real runtime: every object lives on the thread that called the export (the
// UI thread), and every callback into the host runs there, from that thread's message queue.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "backends/win32/webview2_abi.hpp"

namespace vornex::standin {

using Json = nlohmann::json;
using namespace vornex::webview2;

// ---- text ----
std::string narrow(std::wstring_view text);
std::wstring widen(std::string_view text);
std::string narrow_or_null(const wchar_t* text);  // "" for null
std::string iid_text(REFIID iid);

// ---- the UI thread's queue ----
// Runs `work` on the UI thread from its message queue (from any thread). False once the queue is gone.
bool post(std::function<void()> work);
// Runs `work` on the UI thread after `ms` milliseconds.
void after(unsigned ms, std::function<void()> work);
bool on_ui_thread();

// ---- records ----
// Every implemented method records its call; a call from another thread than the UI thread is a
// fault, as is anything else the host does that the real runtime would refuse or trip over.
void called(const char* interface_name, const char* method);
HRESULT not_implemented(const char* interface_name, const char* method);
void fault(std::string text);

// One header line, as given.
using Headers = std::vector<std::pair<std::string, std::string>>;

struct ScriptRecord {
    std::string text;
    bool before_first_navigation = false;
    bool removed = false;
};

struct NavigationRecord {
    std::string uri;
    bool cancelled = false;
    std::optional<int> failed_status;  // the WebErrorStatus it failed with
    std::optional<std::string> html;   // NavigateToString's document
    bool user_initiated = false;       // what the args' IsUserInitiated answers
};

struct Runtime {
    DWORD ui_thread = 0;
    HWND queue_window = nullptr;

    // The export's arguments and the options object.
    Json creation = Json::object();
    // Settings as the host left them, and which it wrote.
    std::map<std::string, bool> settings;
    std::vector<std::string> settings_written;
    std::map<std::string, int> calls;
    std::vector<std::string> unimplemented;       // "ICoreWebView2::NavigateToString", first call each
    std::vector<std::string> refused_interfaces;  // "ICoreWebView2Settings -> {iid}"
    std::vector<std::string> faults;
    std::vector<std::string> calls_after_close;
    std::vector<ScriptRecord> scripts;
    std::vector<NavigationRecord> navigations;
    // The WebErrorStatus each of the host's next Navigate calls fails with, in order
    // (VORNEX_TEST_RUNTIME_FAILED_NAVIGATIONS, comma-separated); the ones after succeed.
    std::vector<int> failing_navigations;
    std::vector<std::pair<std::string, int>> filters;  // uri pattern, resource context
    // The request source kinds of each filter, by index; none for one added without them.
    std::vector<std::optional<std::uint32_t>> filter_sources;
    // The web view answers ICoreWebView2_3 to ICoreWebView2_22 (VORNEX_TEST_RUNTIME_WEBVIEW=2: only
    // up to ICoreWebView2_2, as a runtime older than the source-kind filters).
    bool offers_webview_22 = true;
    // What a POST of the page lacks at WebResourceRequested, as the runtime may show it before the
    // network stack completed it (VORNEX_TEST_RUNTIME_HIDES: "origin", "body", comma-separated).
    bool hides_origin = false;
    bool hides_body = false;
    // Requests that went on to the network: matched by no filter, or intercepted and let go of
    // without a response (a deferral released or completed without one), with what they carried.
    Json network = Json::array();
    std::vector<std::string> posted_messages;  // PostWebMessageAs*
    Json controller = Json::object();          // bounds, visibility, parent, ... as set

    // Scripts the host ran with ExecuteScript, not yet handed to the control channel.
    std::vector<std::string> evaluated;
    std::uint64_t evaluated_count = 0;

    bool navigated = false;  // the first navigation completed: the page is "loaded"
    std::vector<std::function<void()>> on_navigated;
    bool controller_closed = false;
    int browser_exits = 0;         // browser-process exits raised
    int environment_requests = 0;  // calls of the export that got as far as the data folder
    // One environment per data folder and options (VORNEX_TEST_RUNTIME_ONE_ENVIRONMENT=1): a
    // second one on a folder with other options fails while the first lives.
    // VORNEX_TEST_RUNTIME_ENVIRONMENT=1: the environment answers only ICoreWebView2Environment, as
    // a runtime without private mode.
    bool one_environment_per_folder = false;
    bool only_first_environment = false;
    int environments_made = 0;
    int environments_refused = 0;
    Json controllers = Json::array();  // {"private"} of every controller made, in order
    std::string user_agent;
    HWND parent = nullptr;
};
Runtime& runtime();

// ---- page events (UI thread) ----

struct PageRequest {
    std::string method = "POST";
    std::string url;
    Headers headers;
    std::vector<std::uint8_t> body;
    int context = COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FETCH;
};

struct PageResponse {
    int status = 0;
    std::string reason;
    Headers headers;
    std::vector<std::uint8_t> body;  // empty when discarded
    std::uint64_t body_size = 0;
    std::uint64_t checksum = 0;  // FNV-1a 64 of the body
    bool stream_at_end = false;  // the host's stream was positioned at its end
};

// What became of a raised request.
struct RequestOutcome {
    bool intercepted = false;  // some filter matched and a handler saw it
    std::optional<PageResponse> response;
    std::uint64_t request_body_read = 0;  // bytes of the page's body the host read before answering
};

// Raises WebResourceRequested as a page's request would. `raised` runs once the handlers returned
// (with whether a deferral is still open); `done` once there is an answer or after `settle_ms`.
void raise_request(PageRequest request, bool discard_body, unsigned settle_ms,
                   std::function<void(bool deferral_open)> raised, std::function<void(RequestOutcome)> done);
// Raises WebMessageReceived from a document at `source`.
void raise_message(const std::string& source, const std::string& message);
// Raises a main-frame navigation to `uri` that the page started, failing with `failed_status`.
void raise_navigation(const std::string& uri, std::optional<int> failed_status, bool user_initiated = false);
// A page's request for a new window; `answered` gets how the host left the args once the request
// is final (its deferral completed): {"handled", "new_window_set", "deferred", "popup": the index of
// the popup whose web view the host gave}.
void raise_new_window(const std::string& uri, bool user_initiated, bool has_size, bool bars,
                      std::function<void(Json)> answered);
// The popups' web views and windows: what the host set up there.
Json describe_popups();
// The page in popup `index` calls window.close() ("close") or changes its title ("title").
Json raise_popup_event(std::size_t index, const std::string& event, const std::string& title);
// The user asks for the context menu of `target` ("page", "link", "image", "video", "editable",
// "selection", "extensions"); with `select`, then chooses the item of that label:
// {"items": the names left ("-" a separator, "custom:LABEL" the host's own), "handled", "selected"}.
// With `popup`, in that sign-in popup's web view (see describe_popups) instead of the app's.
Json raise_context_menu(const std::string& target, const std::string& select,
                        std::optional<std::size_t> popup = std::nullopt);
// Raises AcceleratorKeyPressed for a key going down with the virtual keys `held` (modifiers) held:
// {"handled", "browser_key_enabled"}. With `popup`, in that sign-in popup's web view.
Json raise_key(UINT code, const std::vector<BYTE>& held, bool repeat, std::optional<std::size_t> popup = std::nullopt);
// Whether the test asked for a newer part of the runtime: `feature` ("downloads": ICoreWebView2_3
// and _4) is named in VORNEX_TEST_RUNTIME_OFFERS (comma-separated).
bool runtime_offers(std::wstring_view feature);
// Raises DownloadStarting with the runtime's own choice of path; {"cancel", "handled",
// "result_file_path"} as the host left the args.
Json raise_download(const std::string& proposed);
// Raises PermissionRequested from content of `origin`; `answered` gets the state the host set (-1
// without a web view) and whether it answered through the deferral.
void raise_permission(const std::string& origin, int kind, std::function<void(int state, bool deferred)> answered);
// The message boxes open on the UI thread: {"text", "title"} each. With `button` (IDYES, IDNO, ...)
// the first is answered with it.
Json message_boxes(std::optional<int> button);
// Raises ProcessFailed with a COREWEBVIEW2_PROCESS_FAILED_KIND.
void raise_process_failed(int kind);
// The controller's parent window (null before the controller exists).
HWND parent_window();
// The runtime's record as the `runtime` op answers it.
Json describe();

// FNV-1a, 64 bits.
struct Checksum {
    std::uint64_t value = 0xcbf29ce484222325ull;
    void add(const std::uint8_t* data, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) value = (value ^ data[i]) * 0x100000001b3ull;
    }
};

// ---- the control channel ----
// Connects to 127.0.0.1:<VORNEX_TEST_RUNTIME_CONTROL> when that variable is set, and serves it.
void start_control_channel();

// ---- the environment ----
// `folder` and `options` as the export got them: the environment counts as alive on that folder
// until its last reference goes or the browser process ends.
ICoreWebView2Environment* make_environment(std::wstring browser_version, std::wstring folder, Json options);
// The failure of an environment the runtime would refuse now, if any.
std::optional<HRESULT> refuse_environment(const std::wstring& folder, const Json& options);
// The windows of the controllers other than the first.
std::vector<HWND> other_parent_windows();

}  // namespace vornex::standin
