#pragma once
// Microsoft Edge WebView2's COM interfaces, as far as the shell hosts a web view. mingw-w64 ships
// no WebView2 header, so these are written from Microsoft's public WebView2 reference.
//
// What matters to the runtime is the vtable: every interface lists all of its methods in the
// reference's order, including those the shell never calls, because each one occupies a slot that
// later methods count on. Parameter types follow the reference exactly. A numbered extension
// (ICoreWebView2_2, ICoreWebView2Controller3, ...) derives from the one before it and only
// appends; the runtime may be older than these declarations, so reach an extension through
// QueryInterface and treat E_NOINTERFACE as "not available".
//
// Ownership follows COM: `LPWSTR*` results are CoTaskMemAlloc'd and freed by the caller with
// CoTaskMemFree, `LPCWSTR` arguments are only valid during the call, and `remove_X` takes the token
// that `add_X` gave back by value.
#include <eventtoken.h>  // EventRegistrationToken
#include <oaidl.h>       // VARIANT
#include <objidl.h>      // IStream
#include <unknwn.h>
#include <windows.h>

#include <cstddef>
#include <type_traits>

namespace vornex::webview2 {

using ::EventRegistrationToken;

// "76ECEACB-0462-4D94-AC83-423A6793775E" as a GUID, at compile time: the IIDs below are written
// the way the reference prints them, so they can be compared by eye. Malformed text does not compile.
consteval GUID iid(const char (&text)[37]) {
    auto hex = [&text](std::size_t from, std::size_t digits) {
        unsigned long long value = 0;
        for (std::size_t i = from; i < from + digits; ++i) {
            char c = text[i];
            unsigned digit = c >= '0' && c <= '9'   ? unsigned(c - '0')
                             : c >= 'A' && c <= 'F' ? unsigned(c - 'A' + 10)
                             : c >= 'a' && c <= 'f' ? unsigned(c - 'a' + 10)
                                                    : throw "an IID holds hexadecimal digits";
            value = value * 16 + digit;
        }
        return value;
    };
    if (text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-') throw "an IID is written 8-4-4-4-12";
    GUID id{};
    id.Data1 = static_cast<decltype(id.Data1)>(hex(0, 8));
    id.Data2 = static_cast<decltype(id.Data2)>(hex(9, 4));
    id.Data3 = static_cast<decltype(id.Data3)>(hex(14, 4));
    for (std::size_t i = 0; i < 8; ++i) {
        std::size_t at = i < 2 ? 19 + 2 * i : 24 + 2 * (i - 2);
        id.Data4[i] = static_cast<unsigned char>(hex(at, 2));
    }
    return id;
}

// Takes the place of the parameters of a method whose types are not written here: the method
// keeps its slot, so the extensions after it line up, but cannot be called (nothing makes an
// Untyped). Give the method its real signature before using it.
struct Untyped {
    Untyped() = delete;
};

// ---- Interfaces named in signatures but not declared here ----

struct ICoreWebView2AcceleratorKeyPressedEventHandler;
struct ICoreWebView2CallDevToolsProtocolMethodCompletedHandler;
struct ICoreWebView2CapturePreviewCompletedHandler;
struct ICoreWebView2ContainsFullScreenElementChangedEventHandler;
struct ICoreWebView2ContextMenuRequestedEventHandler;
struct ICoreWebView2ContentLoadingEventHandler;
struct ICoreWebView2CookieManager;
struct ICoreWebView2DevToolsProtocolEventReceiver;
struct ICoreWebView2DOMContentLoadedEventHandler;
struct ICoreWebView2DownloadStartingEventHandler;
struct ICoreWebView2FrameCreatedEventHandler;
struct ICoreWebView2HistoryChangedEventHandler;
struct ICoreWebView2NewWindowRequestedEventHandler;
struct ICoreWebView2ObjectCollectionView;
struct ICoreWebView2PermissionRequestedEventHandler;
struct ICoreWebView2ProcessFailedEventHandler;
struct ICoreWebView2RasterizationScaleChangedEventHandler;
struct ICoreWebView2ScriptDialogOpeningEventHandler;
struct ICoreWebView2SourceChangedEventHandler;
struct ICoreWebView2WebResourceResponseReceivedEventHandler;
struct ICoreWebView2WindowCloseRequestedEventHandler;

// Declared below, named before their declaration.
struct ICoreWebView2;
struct ICoreWebView2Controller;
struct ICoreWebView2CustomSchemeRegistration;
struct ICoreWebView2Deferral;
struct ICoreWebView2Environment;
struct ICoreWebView2HttpHeadersCollectionIterator;
struct ICoreWebView2HttpRequestHeaders;
struct ICoreWebView2HttpResponseHeaders;
struct ICoreWebView2MoveFocusRequestedEventArgs;
struct ICoreWebView2NavigationCompletedEventArgs;
struct ICoreWebView2ContentLoadingEventArgs;
struct ICoreWebView2ProcessFailedEventArgs;
struct ICoreWebView2DownloadOperation;
struct ICoreWebView2DownloadStartingEventArgs;
struct ICoreWebView2PermissionRequestedEventArgs;
struct ICoreWebView2NavigationStartingEventArgs;
struct ICoreWebView2Settings;
struct ICoreWebView2WebMessageReceivedEventArgs;
struct ICoreWebView2WebResourceRequest;
struct ICoreWebView2WebResourceRequestedEventArgs;
struct ICoreWebView2WebResourceResponse;

// ---- Enums and structs (plain 32-bit enums, values as the reference gives them) ----

// Which kind of resource a web resource filter matches (one value per filter).
enum COREWEBVIEW2_WEB_RESOURCE_CONTEXT {
    COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL = 0,
    COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT = 1,
    COREWEBVIEW2_WEB_RESOURCE_CONTEXT_STYLESHEET = 2,
    COREWEBVIEW2_WEB_RESOURCE_CONTEXT_IMAGE = 3,
    COREWEBVIEW2_WEB_RESOURCE_CONTEXT_MEDIA = 4,
    COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FONT = 5,
    COREWEBVIEW2_WEB_RESOURCE_CONTEXT_SCRIPT = 6,
    COREWEBVIEW2_WEB_RESOURCE_CONTEXT_XML_HTTP_REQUEST = 7,
    COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FETCH = 8,
    COREWEBVIEW2_WEB_RESOURCE_CONTEXT_TEXT_TRACK = 9,
    COREWEBVIEW2_WEB_RESOURCE_CONTEXT_EVENT_SOURCE = 10,
    COREWEBVIEW2_WEB_RESOURCE_CONTEXT_WEBSOCKET = 11,
    COREWEBVIEW2_WEB_RESOURCE_CONTEXT_MANIFEST = 12,
    COREWEBVIEW2_WEB_RESOURCE_CONTEXT_SIGNED_EXCHANGE = 13,
    COREWEBVIEW2_WEB_RESOURCE_CONTEXT_PING = 14,
    COREWEBVIEW2_WEB_RESOURCE_CONTEXT_CSP_VIOLATION_REPORT = 15,
    COREWEBVIEW2_WEB_RESOURCE_CONTEXT_OTHER = 16,
};

// Where a web resource request comes from (flags): DOCUMENT covers the page, its iframes and
// dedicated workers.
enum COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS {
    COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_NONE = 0,
    COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_DOCUMENT = 0x1,
    COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_SHARED_WORKER = 0x2,
    COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_SERVICE_WORKER = 0x4,
    COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_ALL = 0xffffffff,
};

// Why focus moves into the web view: PROGRAMMATIC restores the element that had it.
enum COREWEBVIEW2_MOVE_FOCUS_REASON {
    COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC = 0,
    COREWEBVIEW2_MOVE_FOCUS_REASON_NEXT = 1,
    COREWEBVIEW2_MOVE_FOCUS_REASON_PREVIOUS = 2,
};

// Whether the controller's bounds are raw pixels or scaled by its rasterization scale.
enum COREWEBVIEW2_BOUNDS_MODE {
    COREWEBVIEW2_BOUNDS_MODE_USE_RAW_PIXELS = 0,
    COREWEBVIEW2_BOUNDS_MODE_USE_RASTERIZATION_SCALE = 1,
};

// Which end of the release channels the runtime search starts from.
enum COREWEBVIEW2_CHANNEL_SEARCH_KIND {
    COREWEBVIEW2_CHANNEL_SEARCH_KIND_MOST_STABLE = 0,
    COREWEBVIEW2_CHANNEL_SEARCH_KIND_LEAST_STABLE = 1,
};

// The release channels the runtime search may use (flags). INTERNAL is 0x16, not the 0x10 the
// other bits suggest: that is Microsoft's own value, so it is kept.
enum COREWEBVIEW2_RELEASE_CHANNELS {
    COREWEBVIEW2_RELEASE_CHANNELS_NONE = 0,
    COREWEBVIEW2_RELEASE_CHANNELS_STABLE = 0x1,
    COREWEBVIEW2_RELEASE_CHANNELS_BETA = 0x2,
    COREWEBVIEW2_RELEASE_CHANNELS_DEV = 0x4,
    COREWEBVIEW2_RELEASE_CHANNELS_CANARY = 0x8,
    COREWEBVIEW2_RELEASE_CHANNELS_INTERNAL = 0x16,
};

// The look of the page's scroll bars.
enum COREWEBVIEW2_SCROLLBAR_STYLE {
    COREWEBVIEW2_SCROLLBAR_STYLE_DEFAULT = 0,
    COREWEBVIEW2_SCROLLBAR_STYLE_FLUENT_OVERLAY = 1,
};

// The image format of ICoreWebView2::CapturePreview.
enum COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT {
    COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT_PNG = 0,
    COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT_JPEG = 1,
};

// Why a navigation failed. OPERATION_CANCELED is also what a navigation cancelled in
// NavigationStarting ends with.
enum COREWEBVIEW2_WEB_ERROR_STATUS {
    COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN = 0,
    COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_COMMON_NAME_IS_INCORRECT = 1,
    COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED = 2,
    COREWEBVIEW2_WEB_ERROR_STATUS_CLIENT_CERTIFICATE_CONTAINS_ERRORS = 3,
    COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_REVOKED = 4,
    COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID = 5,
    COREWEBVIEW2_WEB_ERROR_STATUS_SERVER_UNREACHABLE = 6,
    COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT = 7,
    COREWEBVIEW2_WEB_ERROR_STATUS_ERROR_HTTP_INVALID_SERVER_RESPONSE = 8,
    COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED = 9,
    COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_RESET = 10,
    COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED = 11,
    COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT = 12,
    COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED = 13,
    COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED = 14,
    COREWEBVIEW2_WEB_ERROR_STATUS_REDIRECT_FAILED = 15,
    COREWEBVIEW2_WEB_ERROR_STATUS_UNEXPECTED_ERROR = 16,
    COREWEBVIEW2_WEB_ERROR_STATUS_VALID_AUTHENTICATION_CREDENTIALS_REQUIRED = 17,
    COREWEBVIEW2_WEB_ERROR_STATUS_VALID_PROXY_AUTHENTICATION_REQUIRED = 18,
};

enum COREWEBVIEW2_PROCESS_FAILED_KIND {
    COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED = 0,
    COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED = 1,
    COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE = 2,
    COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED = 3,
    COREWEBVIEW2_PROCESS_FAILED_KIND_UTILITY_PROCESS_EXITED = 4,
    COREWEBVIEW2_PROCESS_FAILED_KIND_SANDBOX_HELPER_PROCESS_EXITED = 5,
    COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED = 6,
    COREWEBVIEW2_PROCESS_FAILED_KIND_PPAPI_PLUGIN_PROCESS_EXITED = 7,
    COREWEBVIEW2_PROCESS_FAILED_KIND_PPAPI_BROKER_PROCESS_EXITED = 8,
    COREWEBVIEW2_PROCESS_FAILED_KIND_UNKNOWN_PROCESS_EXITED = 9,
};

// Runtimes newer than these declarations may report kinds not listed here (13, persistent storage).
enum COREWEBVIEW2_PERMISSION_KIND {
    COREWEBVIEW2_PERMISSION_KIND_UNKNOWN_PERMISSION = 0,
    COREWEBVIEW2_PERMISSION_KIND_MICROPHONE = 1,
    COREWEBVIEW2_PERMISSION_KIND_CAMERA = 2,
    COREWEBVIEW2_PERMISSION_KIND_GEOLOCATION = 3,
    COREWEBVIEW2_PERMISSION_KIND_NOTIFICATIONS = 4,
    COREWEBVIEW2_PERMISSION_KIND_OTHER_SENSORS = 5,
    COREWEBVIEW2_PERMISSION_KIND_CLIPBOARD_READ = 6,
    COREWEBVIEW2_PERMISSION_KIND_MULTIPLE_AUTOMATIC_DOWNLOADS = 7,
    COREWEBVIEW2_PERMISSION_KIND_FILE_READ_WRITE = 8,
    COREWEBVIEW2_PERMISSION_KIND_AUTOPLAY = 9,
    COREWEBVIEW2_PERMISSION_KIND_LOCAL_FONTS = 10,
    COREWEBVIEW2_PERMISSION_KIND_MIDI_SYSTEM_EXCLUSIVE_MESSAGES = 11,
    COREWEBVIEW2_PERMISSION_KIND_WINDOW_MANAGEMENT = 12,
};

// DEFAULT leaves the request to the runtime's own prompt.
enum COREWEBVIEW2_PERMISSION_STATE {
    COREWEBVIEW2_PERMISSION_STATE_DEFAULT = 0,
    COREWEBVIEW2_PERMISSION_STATE_ALLOW = 1,
    COREWEBVIEW2_PERMISSION_STATE_DENY = 2,
};

// The two flag enums combine like the reference's own declarations allow.
constexpr COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS operator|(COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS a,
                                                                   COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS b) {
    using Bits = std::underlying_type_t<COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS>;
    return static_cast<COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS>(static_cast<Bits>(a) | static_cast<Bits>(b));
}
constexpr COREWEBVIEW2_RELEASE_CHANNELS operator|(COREWEBVIEW2_RELEASE_CHANNELS a, COREWEBVIEW2_RELEASE_CHANNELS b) {
    using Bits = std::underlying_type_t<COREWEBVIEW2_RELEASE_CHANNELS>;
    return static_cast<COREWEBVIEW2_RELEASE_CHANNELS>(static_cast<Bits>(a) | static_cast<Bits>(b));
}

// A colour with alpha, passed by value (in one register on x64).
struct COREWEBVIEW2_COLOR {
    BYTE A;
    BYTE R;
    BYTE G;
    BYTE B;
};

static_assert(sizeof(EventRegistrationToken) == 8, "the runtime passes the token by value as 8 bytes");
static_assert(sizeof(COREWEBVIEW2_COLOR) == 4);
static_assert(sizeof(COREWEBVIEW2_WEB_RESOURCE_CONTEXT) == 4 &&
              sizeof(COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS) == 4 &&
              sizeof(COREWEBVIEW2_RELEASE_CHANNELS) == 4 && sizeof(COREWEBVIEW2_WEB_ERROR_STATUS) == 4);

// ---- Completion and event handlers the shell implements (Invoke at slot 3, nothing else) ----
// Their QueryInterface answers IID_IUnknown and the handler's own IID.

// The environment is created (or failed: then `result` is null). AddRef it to keep it: like any
// COM in-parameter it is only lent for the call.
struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, ICoreWebView2Environment* result) = 0;
};
inline constexpr GUID IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler =
    iid("4E8A3389-C9D8-4BD2-B6B5-124FEE6CC14D");

// The controller (the web view's window) is created, or failed.
struct ICoreWebView2CreateCoreWebView2ControllerCompletedHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, ICoreWebView2Controller* result) = 0;
};
inline constexpr GUID IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler =
    iid("6C4819F3-C9B7-4260-8127-C9F5BDE7F68C");

// A document-created script is registered; `result` is its id.
struct ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, LPCWSTR result) = 0;
};
inline constexpr GUID IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler =
    iid("B99369F3-9B11-47B5-BC6F-8E7895FCEA17");

// A script run by ExecuteScript finished; `result` is its value as JSON ("null" if it threw).
struct ICoreWebView2ExecuteScriptCompletedHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, LPCWSTR result) = 0;
};
inline constexpr GUID IID_ICoreWebView2ExecuteScriptCompletedHandler = iid("49511172-CC67-4BCA-9923-137112F4C4CC");

// The top-level document posted a message with window.chrome.webview.postMessage.
struct ICoreWebView2WebMessageReceivedEventHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2WebMessageReceivedEventArgs* args) = 0;
};
inline constexpr GUID IID_ICoreWebView2WebMessageReceivedEventHandler = iid("57213F19-00E6-49FA-8E07-898EA01ECBD2");

// A request matched a web resource filter; it waits for the handler (or its deferral).
struct ICoreWebView2WebResourceRequestedEventHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2WebResourceRequestedEventArgs* args) = 0;
};
inline constexpr GUID IID_ICoreWebView2WebResourceRequestedEventHandler = iid("AB00B74C-15F1-4646-80E8-E76341D25D71");

// A navigation is about to start (also for frames through add_FrameNavigationStarting).
struct ICoreWebView2NavigationStartingEventHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2NavigationStartingEventArgs* args) = 0;
};
inline constexpr GUID IID_ICoreWebView2NavigationStartingEventHandler = iid("9ADBE429-F36D-432B-9DDC-F8881FBD76E3");

// A navigation ended, successfully or not (also for frames through add_FrameNavigationCompleted).
struct ICoreWebView2NavigationCompletedEventHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2NavigationCompletedEventArgs* args) = 0;
};
inline constexpr GUID IID_ICoreWebView2NavigationCompletedEventHandler = iid("D33A35BF-1C49-4F98-93AB-006E0533FE1C");

// A new document of the main frame starts loading: after it committed, before any of its scripts.
struct ICoreWebView2ContentLoadingEventHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2ContentLoadingEventArgs* args) = 0;
};
inline constexpr GUID IID_ICoreWebView2ContentLoadingEventHandler = iid("364471E7-F2BE-4910-BDBA-D72077D51C4B");

// A process of the web view ended or stopped answering.
struct ICoreWebView2ProcessFailedEventHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2ProcessFailedEventArgs* args) = 0;
};
inline constexpr GUID IID_ICoreWebView2ProcessFailedEventHandler = iid("79E0AEA4-990B-42D9-AA1D-0FCC2E5BC7F1");

// The document's title changed; read it with ICoreWebView2::get_DocumentTitle.
struct ICoreWebView2DocumentTitleChangedEventHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, IUnknown* args) = 0;
};
inline constexpr GUID IID_ICoreWebView2DocumentTitleChangedEventHandler = iid("F5F2B923-953E-4042-9F95-F3A118E1AFD4");

// A newer runtime was installed while the environment runs.
struct ICoreWebView2NewBrowserVersionAvailableEventHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2Environment* sender, IUnknown* args) = 0;
};
inline constexpr GUID IID_ICoreWebView2NewBrowserVersionAvailableEventHandler =
    iid("F9A2976E-D34E-44FC-ADEE-81B6B57CA914");

// The controller's zoom factor changed (by the user or by put_ZoomFactor).
struct ICoreWebView2ZoomFactorChangedEventHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2Controller* sender, IUnknown* args) = 0;
};
inline constexpr GUID IID_ICoreWebView2ZoomFactorChangedEventHandler = iid("B52D71D6-C4DF-4543-A90C-64A3E60F38CB");

// Tabbing is about to leave the web view.
struct ICoreWebView2MoveFocusRequestedEventHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2Controller* sender,
                                             ICoreWebView2MoveFocusRequestedEventArgs* args) = 0;
};
inline constexpr GUID IID_ICoreWebView2MoveFocusRequestedEventHandler = iid("69035451-6DC7-4CB8-9BCE-B2BD70AD289F");

// The web view got or lost the keyboard focus.
struct ICoreWebView2FocusChangedEventHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2Controller* sender, IUnknown* args) = 0;
};
inline constexpr GUID IID_ICoreWebView2FocusChangedEventHandler = iid("05EA24BD-6452-4926-9014-4B82B498135D");

// A download has begun; the runtime's download dialog waits for the handler (or its deferral).
struct ICoreWebView2DownloadStartingEventHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2DownloadStartingEventArgs* args) = 0;
};
inline constexpr GUID IID_ICoreWebView2DownloadStartingEventHandler = iid("EFEDC989-C396-41CA-83F7-07F845A55724");

// Content asks for a privileged resource (camera, notifications, ...).
struct ICoreWebView2PermissionRequestedEventHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2PermissionRequestedEventArgs* args) = 0;
};
inline constexpr GUID IID_ICoreWebView2PermissionRequestedEventHandler = iid("15E1C6A3-C72A-4DF3-91D7-D097FBEC6BFD");

// ---- The environment: one per user data folder, creates controllers and responses ----

// Made by the runtime DLL's export; creates the web views and the responses to intercepted requests.
struct ICoreWebView2Environment : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND parentWindow, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int statusCode, LPCWSTR reasonPhrase,
                                                                LPCWSTR headers,
                                                                ICoreWebView2WebResourceResponse** response) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* versionInfo) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_NewBrowserVersionAvailable(
        ICoreWebView2NewBrowserVersionAvailableEventHandler* eventHandler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_NewBrowserVersionAvailable(EventRegistrationToken token) = 0;
};
inline constexpr GUID IID_ICoreWebView2Environment = iid("B96D755E-0319-4E92-A296-23436F46A1FC");

// ---- The environment options object the shell implements ----
// The runtime gets one object and takes ownership of the strings its getters return, so those
// are CoTaskMemAlloc copies (null when unset). Options2 to Options8 are not a chain: each derives
// from IUnknown and is reached by QueryInterface on the same object.

// Browser arguments, language, the version the shell targets, single sign-on.
struct ICoreWebView2EnvironmentOptions : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) = 0;
};
inline constexpr GUID IID_ICoreWebView2EnvironmentOptions = iid("2FDE08A8-1E9A-4766-8C05-95A9CEB9D1C5");

// Exclusive access to the user data folder.
struct ICoreWebView2EnvironmentOptions2 : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_ExclusiveUserDataFolderAccess(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ExclusiveUserDataFolderAccess(BOOL value) = 0;
};
inline constexpr GUID IID_ICoreWebView2EnvironmentOptions2 = iid("FF85C98A-1BA7-4A6B-90C8-2B752C89E9E2");

// Custom crash reporting.
struct ICoreWebView2EnvironmentOptions3 : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_IsCustomCrashReportingEnabled(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsCustomCrashReportingEnabled(BOOL value) = 0;
};
inline constexpr GUID IID_ICoreWebView2EnvironmentOptions3 = iid("4A5C436E-A9E3-4A2E-89C3-910D3513F5CC");

// Custom URI schemes the web views treat as their own.
struct ICoreWebView2EnvironmentOptions4 : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE
    GetCustomSchemeRegistrations(UINT32* count, ICoreWebView2CustomSchemeRegistration*** schemeRegistrations) = 0;
    virtual HRESULT STDMETHODCALLTYPE
    SetCustomSchemeRegistrations(UINT32 count, ICoreWebView2CustomSchemeRegistration** schemeRegistrations) = 0;
};
inline constexpr GUID IID_ICoreWebView2EnvironmentOptions4 = iid("AC52D13F-0D38-475A-9DCA-876580D6793E");

// Tracking prevention (Microsoft's own options object turns it on).
struct ICoreWebView2EnvironmentOptions5 : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_EnableTrackingPrevention(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_EnableTrackingPrevention(BOOL value) = 0;
};
inline constexpr GUID IID_ICoreWebView2EnvironmentOptions5 = iid("0AE35D64-C47F-4464-814E-259C345D1501");

// Browser extensions.
struct ICoreWebView2EnvironmentOptions6 : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_AreBrowserExtensionsEnabled(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AreBrowserExtensionsEnabled(BOOL value) = 0;
};
inline constexpr GUID IID_ICoreWebView2EnvironmentOptions6 = iid("57D29CC3-C84F-42A0-B0E2-EFFBD5E179DE");

// Which release channels the runtime search considers, and in which order.
struct ICoreWebView2EnvironmentOptions7 : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_ChannelSearchKind(COREWEBVIEW2_CHANNEL_SEARCH_KIND* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ChannelSearchKind(COREWEBVIEW2_CHANNEL_SEARCH_KIND value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ReleaseChannels(COREWEBVIEW2_RELEASE_CHANNELS* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ReleaseChannels(COREWEBVIEW2_RELEASE_CHANNELS value) = 0;
};
inline constexpr GUID IID_ICoreWebView2EnvironmentOptions7 = iid("C48D539F-E39F-441C-AE68-1F66E570BDC5");

// The scroll bar style.
struct ICoreWebView2EnvironmentOptions8 : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_ScrollBarStyle(COREWEBVIEW2_SCROLLBAR_STYLE* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ScrollBarStyle(COREWEBVIEW2_SCROLLBAR_STYLE value) = 0;
};
inline constexpr GUID IID_ICoreWebView2EnvironmentOptions8 = iid("7C7ECF51-E918-5CAF-853C-E9A2BCC27775");

// One custom scheme of ICoreWebView2EnvironmentOptions4, implemented by the app.
struct ICoreWebView2CustomSchemeRegistration : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_SchemeName(LPWSTR* schemeName) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_TreatAsSecure(BOOL* treatAsSecure) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_TreatAsSecure(BOOL value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAllowedOrigins(UINT32* allowedOriginsCount, LPWSTR** allowedOrigins) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetAllowedOrigins(UINT32 allowedOriginsCount, LPCWSTR* allowedOrigins) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_HasAuthorityComponent(BOOL* hasAuthorityComponent) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_HasAuthorityComponent(BOOL hasAuthorityComponent) = 0;
};
inline constexpr GUID IID_ICoreWebView2CustomSchemeRegistration = iid("D60AC92C-37A6-4B26-A39E-95CFE59047BB");

// ---- The controller: the web view's child window in the shell's window ----

// Bounds (relative to the parent, RECT by value), visibility, zoom, focus, parent window, Close.
struct ICoreWebView2Controller : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* isVisible) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL isVisible) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ZoomFactor(double* zoomFactor) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ZoomFactor(double zoomFactor) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_ZoomFactorChanged(ICoreWebView2ZoomFactorChangedEventHandler* eventHandler,
                                                            EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_ZoomFactorChanged(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor(RECT bounds, double zoomFactor) = 0;
    virtual HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_MoveFocusRequested(ICoreWebView2MoveFocusRequestedEventHandler* eventHandler,
                                                             EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_MoveFocusRequested(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_GotFocus(ICoreWebView2FocusChangedEventHandler* eventHandler,
                                                   EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_GotFocus(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_LostFocus(ICoreWebView2FocusChangedEventHandler* eventHandler,
                                                    EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_LostFocus(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(
        ICoreWebView2AcceleratorKeyPressedEventHandler* eventHandler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_AcceleratorKeyPressed(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* parentWindow) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND parentWindow) = 0;
    virtual HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() = 0;
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** coreWebView2) = 0;
};
inline constexpr GUID IID_ICoreWebView2Controller = iid("4D00C0D1-9434-4EB6-8078-8697A560334F");

// The background shown before the page paints (COREWEBVIEW2_COLOR by value).
struct ICoreWebView2Controller2 : ICoreWebView2Controller {
    virtual HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor(COREWEBVIEW2_COLOR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR value) = 0;
};
inline constexpr GUID IID_ICoreWebView2Controller2 = iid("C979903E-D4CA-4228-92EB-47EE3FA96EAB");

// DPI: the rasterization scale, whether the web view follows the monitor's scale, bounds mode.
struct ICoreWebView2Controller3 : ICoreWebView2Controller2 {
    virtual HRESULT STDMETHODCALLTYPE get_RasterizationScale(double* scale) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_RasterizationScale(double scale) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ShouldDetectMonitorScaleChanges(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ShouldDetectMonitorScaleChanges(BOOL value) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_RasterizationScaleChanged(
        ICoreWebView2RasterizationScaleChangedEventHandler* eventHandler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_RasterizationScaleChanged(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_BoundsMode(COREWEBVIEW2_BOUNDS_MODE* boundsMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_BoundsMode(COREWEBVIEW2_BOUNDS_MODE boundsMode) = 0;
};
inline constexpr GUID IID_ICoreWebView2Controller3 = iid("F9614724-5D2B-41DC-AEF7-73D62B51543B");

// Whether things dragged in from outside may be dropped on the page (default TRUE).
struct ICoreWebView2Controller4 : ICoreWebView2Controller3 {
    virtual HRESULT STDMETHODCALLTYPE get_AllowExternalDrop(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AllowExternalDrop(BOOL value) = 0;
};
inline constexpr GUID IID_ICoreWebView2Controller4 = iid("97D418D5-A426-4E49-A151-E1A10F327D9E");

// ---- The web view ----

// Navigation, page scripts, web messages both ways, request interception, settings, title.
struct ICoreWebView2 : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR htmlContent) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* eventHandler,
                                                             EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_ContentLoading(ICoreWebView2ContentLoadingEventHandler* eventHandler,
                                                         EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_ContentLoading(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_SourceChanged(ICoreWebView2SourceChangedEventHandler* eventHandler,
                                                        EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_SourceChanged(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_HistoryChanged(ICoreWebView2HistoryChangedEventHandler* eventHandler,
                                                         EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_HistoryChanged(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_NavigationCompleted(
        ICoreWebView2NavigationCompletedEventHandler* eventHandler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(
        ICoreWebView2NavigationStartingEventHandler* eventHandler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_FrameNavigationStarting(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_FrameNavigationCompleted(
        ICoreWebView2NavigationCompletedEventHandler* eventHandler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_FrameNavigationCompleted(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_ScriptDialogOpening(
        ICoreWebView2ScriptDialogOpeningEventHandler* eventHandler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_ScriptDialogOpening(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_PermissionRequested(
        ICoreWebView2PermissionRequestedEventHandler* eventHandler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_PermissionRequested(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* eventHandler,
                                                        EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_ProcessFailed(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
        LPCWSTR javaScript, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) = 0;
    virtual HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR javaScript,
                                                    ICoreWebView2ExecuteScriptCompletedHandler* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE CapturePreview(COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT imageFormat,
                                                     IStream* imageStream,
                                                     ICoreWebView2CapturePreviewCompletedHandler* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reload() = 0;
    virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR webMessageAsJson) = 0;
    virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR webMessageAsString) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                                             EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE
    CallDevToolsProtocolMethod(LPCWSTR methodName, LPCWSTR parametersAsJson,
                               ICoreWebView2CallDevToolsProtocolMethodCompletedHandler* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CanGoBack(BOOL* canGoBack) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CanGoForward(BOOL* canGoForward) = 0;
    virtual HRESULT STDMETHODCALLTYPE GoBack() = 0;
    virtual HRESULT STDMETHODCALLTYPE GoForward() = 0;
    virtual HRESULT STDMETHODCALLTYPE
    GetDevToolsProtocolEventReceiver(LPCWSTR eventName, ICoreWebView2DevToolsProtocolEventReceiver** receiver) = 0;
    virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
    virtual HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* eventHandler,
                                                             EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_DocumentTitleChanged(
        ICoreWebView2DocumentTitleChangedEventHandler* eventHandler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_DocumentTitleChanged(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR* title) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddHostObjectToScript(LPCWSTR name, VARIANT* object) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveHostObjectFromScript(LPCWSTR name) = 0;
    virtual HRESULT STDMETHODCALLTYPE OpenDevToolsWindow() = 0;
    virtual HRESULT STDMETHODCALLTYPE add_ContainsFullScreenElementChanged(
        ICoreWebView2ContainsFullScreenElementChangedEventHandler* eventHandler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_ContainsFullScreenElementChanged(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL* containsFullScreenElement) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_WebResourceRequested(
        ICoreWebView2WebResourceRequestedEventHandler* eventHandler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(EventRegistrationToken token) = 0;
    // Deprecated by ICoreWebView2_22's variant: this one only sees the main frame and its
    // same-origin iframes.
    virtual HRESULT STDMETHODCALLTYPE
    AddWebResourceRequestedFilter(const LPCWSTR uri, const COREWEBVIEW2_WEB_RESOURCE_CONTEXT resourceContext) = 0;
    virtual HRESULT STDMETHODCALLTYPE
    RemoveWebResourceRequestedFilter(const LPCWSTR uri, const COREWEBVIEW2_WEB_RESOURCE_CONTEXT resourceContext) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_WindowCloseRequested(
        ICoreWebView2WindowCloseRequestedEventHandler* eventHandler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_WindowCloseRequested(EventRegistrationToken token) = 0;
};
inline constexpr GUID IID_ICoreWebView2 = iid("76ECEACB-0462-4D94-AC83-423A6793775E");

// Response events, navigating with a built request, DOMContentLoaded, cookies, the environment.
struct ICoreWebView2_2 : ICoreWebView2 {
    virtual HRESULT STDMETHODCALLTYPE add_WebResourceResponseReceived(
        ICoreWebView2WebResourceResponseReceivedEventHandler* eventHandler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_WebResourceResponseReceived(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE NavigateWithWebResourceRequest(ICoreWebView2WebResourceRequest* request) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_DOMContentLoaded(ICoreWebView2DOMContentLoadedEventHandler* eventHandler,
                                                           EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_DOMContentLoaded(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CookieManager(ICoreWebView2CookieManager** cookieManager) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Environment(ICoreWebView2Environment** environment) = 0;
};
inline constexpr GUID IID_ICoreWebView2_2 = iid("9E8F0CF8-E670-4B5E-B2BC-73E061E3184C");

// ICoreWebView2_3 to ICoreWebView2_21 are here for ICoreWebView2_22's sake: they carry the
// slots in between. Only their remove_X methods and the FrameCreated pair are typed.

// Suspending and resuming, and mapping a host name to a local folder.
struct ICoreWebView2_3 : ICoreWebView2_2 {
    virtual HRESULT STDMETHODCALLTYPE TrySuspend(Untyped) = 0;
    virtual HRESULT STDMETHODCALLTYPE Resume(Untyped) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsSuspended(Untyped) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetVirtualHostNameToFolderMapping(Untyped) = 0;
    virtual HRESULT STDMETHODCALLTYPE ClearVirtualHostNameToFolderMapping(Untyped) = 0;
};
inline constexpr GUID IID_ICoreWebView2_3 = iid("A0D6DF20-3B92-416D-AA0C-437A9C727857");

// Iframes as objects (the way to their web messages), downloads.
struct ICoreWebView2_4 : ICoreWebView2_3 {
    virtual HRESULT STDMETHODCALLTYPE add_FrameCreated(ICoreWebView2FrameCreatedEventHandler* eventHandler,
                                                       EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_FrameCreated(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_DownloadStarting(ICoreWebView2DownloadStartingEventHandler* eventHandler,
                                                           EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_DownloadStarting(EventRegistrationToken token) = 0;
};
inline constexpr GUID IID_ICoreWebView2_4 = iid("20D02D59-6DF2-42DC-BD06-F98A694B1302");

// Client certificate requests.
struct ICoreWebView2_5 : ICoreWebView2_4 {
    virtual HRESULT STDMETHODCALLTYPE add_ClientCertificateRequested(Untyped) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_ClientCertificateRequested(EventRegistrationToken token) = 0;
};
inline constexpr GUID IID_ICoreWebView2_5 = iid("BEDB11B8-D63C-11EB-B8BC-0242AC130003");

// The browser's task manager.
struct ICoreWebView2_6 : ICoreWebView2_5 {
    virtual HRESULT STDMETHODCALLTYPE OpenTaskManagerWindow(Untyped) = 0;
};
inline constexpr GUID IID_ICoreWebView2_6 = iid("499AADAC-D92C-4589-8A75-111BFC167795");

// Printing to PDF.
struct ICoreWebView2_7 : ICoreWebView2_6 {
    virtual HRESULT STDMETHODCALLTYPE PrintToPdf(Untyped) = 0;
};
inline constexpr GUID IID_ICoreWebView2_7 = iid("79C24D83-09A3-45AE-9418-487F32A58740");

// Audio: muting and whether the document plays sound.
struct ICoreWebView2_8 : ICoreWebView2_7 {
    virtual HRESULT STDMETHODCALLTYPE add_IsMutedChanged(Untyped) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_IsMutedChanged(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsMuted(Untyped) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsMuted(Untyped) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_IsDocumentPlayingAudioChanged(Untyped) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_IsDocumentPlayingAudioChanged(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsDocumentPlayingAudio(Untyped) = 0;
};
inline constexpr GUID IID_ICoreWebView2_8 = iid("E9632730-6E1E-43AB-B7B8-7B2C9E62E094");

// The default download dialog.
struct ICoreWebView2_9 : ICoreWebView2_8 {
    virtual HRESULT STDMETHODCALLTYPE add_IsDefaultDownloadDialogOpenChanged(Untyped) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_IsDefaultDownloadDialogOpenChanged(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsDefaultDownloadDialogOpen(Untyped) = 0;
    virtual HRESULT STDMETHODCALLTYPE OpenDefaultDownloadDialog(Untyped) = 0;
    virtual HRESULT STDMETHODCALLTYPE CloseDefaultDownloadDialog(Untyped) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_DefaultDownloadDialogCornerAlignment(Untyped) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_DefaultDownloadDialogCornerAlignment(Untyped) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_DefaultDownloadDialogMargin(Untyped) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_DefaultDownloadDialogMargin(Untyped) = 0;
};
inline constexpr GUID IID_ICoreWebView2_9 = iid("4D7B2EAB-9FDC-468D-B998-A9260B5ED651");

// HTTP basic authentication.
struct ICoreWebView2_10 : ICoreWebView2_9 {
    virtual HRESULT STDMETHODCALLTYPE add_BasicAuthenticationRequested(Untyped) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_BasicAuthenticationRequested(EventRegistrationToken token) = 0;
};
inline constexpr GUID IID_ICoreWebView2_10 = iid("B1690564-6F5A-4983-8E48-31D1143FECDB");

// DevTools sessions, context menus.
struct ICoreWebView2_11 : ICoreWebView2_10 {
    virtual HRESULT STDMETHODCALLTYPE CallDevToolsProtocolMethodForSession(Untyped) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_ContextMenuRequested(
        ICoreWebView2ContextMenuRequestedEventHandler* eventHandler, EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_ContextMenuRequested(EventRegistrationToken token) = 0;
};
inline constexpr GUID IID_ICoreWebView2_11 = iid("0BE78E56-C193-4051-B943-23B460C08BDB");

// The status bar text.
struct ICoreWebView2_12 : ICoreWebView2_11 {
    virtual HRESULT STDMETHODCALLTYPE add_StatusBarTextChanged(Untyped) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_StatusBarTextChanged(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_StatusBarText(Untyped) = 0;
};
inline constexpr GUID IID_ICoreWebView2_12 = iid("35D69927-BCFA-4566-9349-6B3E0D154CAC");

// The browser profile.
struct ICoreWebView2_13 : ICoreWebView2_12 {
    virtual HRESULT STDMETHODCALLTYPE get_Profile(Untyped) = 0;
};
inline constexpr GUID IID_ICoreWebView2_13 = iid("F75F09A8-667E-4983-88D6-C8773F315E84");

// Server certificate errors.
struct ICoreWebView2_14 : ICoreWebView2_13 {
    virtual HRESULT STDMETHODCALLTYPE add_ServerCertificateErrorDetected(Untyped) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_ServerCertificateErrorDetected(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE ClearServerCertificateErrorActions(Untyped) = 0;
};
inline constexpr GUID IID_ICoreWebView2_14 = iid("6DAA4F10-4A90-4753-8898-77C5DF534165");

// Favicons.
struct ICoreWebView2_15 : ICoreWebView2_14 {
    virtual HRESULT STDMETHODCALLTYPE add_FaviconChanged(Untyped) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_FaviconChanged(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_FaviconUri(Untyped) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFavicon(Untyped) = 0;
};
inline constexpr GUID IID_ICoreWebView2_15 = iid("517B2D1D-7DAE-4A66-A4F4-10352FFB9518");

// Printing.
struct ICoreWebView2_16 : ICoreWebView2_15 {
    virtual HRESULT STDMETHODCALLTYPE Print(Untyped) = 0;
    virtual HRESULT STDMETHODCALLTYPE ShowPrintUI(Untyped) = 0;
    virtual HRESULT STDMETHODCALLTYPE PrintToPdfStream(Untyped) = 0;
};
inline constexpr GUID IID_ICoreWebView2_16 = iid("0EB34DC9-9F91-41E1-8639-95CD5943906B");

// Shared memory with page scripts.
struct ICoreWebView2_17 : ICoreWebView2_16 {
    virtual HRESULT STDMETHODCALLTYPE PostSharedBufferToScript(Untyped) = 0;
};
inline constexpr GUID IID_ICoreWebView2_17 = iid("702E75D4-FD44-434D-9D70-1A68A6B1192A");

// Links that would launch another program.
struct ICoreWebView2_18 : ICoreWebView2_17 {
    virtual HRESULT STDMETHODCALLTYPE add_LaunchingExternalUriScheme(Untyped) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_LaunchingExternalUriScheme(EventRegistrationToken token) = 0;
};
inline constexpr GUID IID_ICoreWebView2_18 = iid("7A626017-28BE-49B2-B865-3BA2B3522D90");

// Memory usage target.
struct ICoreWebView2_19 : ICoreWebView2_18 {
    virtual HRESULT STDMETHODCALLTYPE get_MemoryUsageTargetLevel(Untyped) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_MemoryUsageTargetLevel(Untyped) = 0;
};
inline constexpr GUID IID_ICoreWebView2_19 = iid("6921F954-79B0-437F-A997-C85811897C68");

// The web view's frame id.
struct ICoreWebView2_20 : ICoreWebView2_19 {
    virtual HRESULT STDMETHODCALLTYPE get_FrameId(Untyped) = 0;
};
inline constexpr GUID IID_ICoreWebView2_20 = iid("B4BC1926-7305-11EE-B962-0242AC120002");

// Running a script with a richer result.
struct ICoreWebView2_21 : ICoreWebView2_20 {
    virtual HRESULT STDMETHODCALLTYPE ExecuteScriptWithResult(Untyped) = 0;
};
inline constexpr GUID IID_ICoreWebView2_21 = iid("C4980DEA-587B-43B9-8143-3EF3BF552D95");

// Web resource filters that also see iframes of other origins and workers (source kinds must not
// be 0). Add them before the first navigation.
struct ICoreWebView2_22 : ICoreWebView2_21 {
    virtual HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilterWithRequestSourceKinds(
        LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT ResourceContext,
        COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS requestSourceKinds) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilterWithRequestSourceKinds(
        LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT ResourceContext,
        COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS requestSourceKinds) = 0;
};
inline constexpr GUID IID_ICoreWebView2_22 = iid("DB75DFC7-A857-4632-A398-6969DDE26C0A");

// ---- Settings ----

// Scripts, web messages, dialogs, status bar, DevTools, context menus, host objects, zoom keys,
// error pages. IsWebMessageEnabled is read when a new document loads.
struct ICoreWebView2Settings : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_IsScriptEnabled(BOOL* isScriptEnabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL isScriptEnabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsWebMessageEnabled(BOOL* isWebMessageEnabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL isWebMessageEnabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AreDefaultScriptDialogsEnabled(BOOL* areDefaultScriptDialogsEnabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AreDefaultScriptDialogsEnabled(BOOL areDefaultScriptDialogsEnabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsStatusBarEnabled(BOOL* isStatusBarEnabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL isStatusBarEnabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AreDevToolsEnabled(BOOL* areDevToolsEnabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL areDevToolsEnabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AreDefaultContextMenusEnabled(BOOL* enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AreHostObjectsAllowed(BOOL* allowed) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL allowed) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsZoomControlEnabled(BOOL* enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsBuiltInErrorPageEnabled(BOOL* enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsBuiltInErrorPageEnabled(BOOL enabled) = 0;
};
inline constexpr GUID IID_ICoreWebView2Settings = iid("E562E4F0-D7FA-43AC-8D71-C05150499F00");

struct ICoreWebView2Settings2 : ICoreWebView2Settings {
    virtual HRESULT STDMETHODCALLTYPE get_UserAgent(LPWSTR* userAgent) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR userAgent) = 0;
};
inline constexpr GUID IID_ICoreWebView2Settings2 = iid("EE9A0F68-F46C-4E32-AC23-EF8CAC224D2A");

// The browser's own keys (find, print, reload, zoom, DevTools, back and forward); editing and
// movement keys are not among them.
struct ICoreWebView2Settings3 : ICoreWebView2Settings2 {
    virtual HRESULT STDMETHODCALLTYPE get_AreBrowserAcceleratorKeysEnabled(BOOL* enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AreBrowserAcceleratorKeysEnabled(BOOL enabled) = 0;
};
inline constexpr GUID IID_ICoreWebView2Settings3 = iid("FDB5AB74-AF33-4854-84F0-0A631DEB5EBA");

// ---- Intercepting requests: event args, request, headers, response, deferral ----

// One intercepted request. Setting a response answers it without the network; a deferral lets the
// answer come later (on the UI thread).
struct ICoreWebView2WebResourceRequestedEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse** response) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) = 0;
};
inline constexpr GUID IID_ICoreWebView2WebResourceRequestedEventArgs = iid("453E667F-12C7-49D4-BE6D-DDBE7956F57A");

// Where the intercepted request comes from (document, shared or service worker).
struct ICoreWebView2WebResourceRequestedEventArgs2 : ICoreWebView2WebResourceRequestedEventArgs {
    virtual HRESULT STDMETHODCALLTYPE
    get_RequestedSourceKind(COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS* value) = 0;
};
inline constexpr GUID IID_ICoreWebView2WebResourceRequestedEventArgs2 = iid("9C562C24-B219-4D7F-92F6-B187FBBADD56");

// The request: URI, method, body (read on a background thread), headers.
struct ICoreWebView2WebResourceRequest : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Uri(LPCWSTR uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Method(LPCWSTR method) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Content(IStream** content) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Content(IStream* content) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** headers) = 0;
};
inline constexpr GUID IID_ICoreWebView2WebResourceRequest = iid("97055CD4-512C-4264-8B5F-E3F446CEA6A5");

// A request's headers; headers the network stack adds later are not in it.
struct ICoreWebView2HttpRequestHeaders : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetHeaders(LPCWSTR name, ICoreWebView2HttpHeadersCollectionIterator** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetHeader(LPCWSTR name, LPCWSTR value) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveHeader(LPCWSTR name) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetIterator(ICoreWebView2HttpHeadersCollectionIterator** value) = 0;
};
inline constexpr GUID IID_ICoreWebView2HttpRequestHeaders = iid("E86CAC0E-5523-465C-B536-8FB9FC8C8C60");

// Walks request or response headers; GetCurrentHeader fails once HasCurrentHeader is FALSE.
struct ICoreWebView2HttpHeadersCollectionIterator : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetCurrentHeader(LPWSTR* name, LPWSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_HasCurrentHeader(BOOL* hasCurrent) = 0;
    virtual HRESULT STDMETHODCALLTYPE MoveNext(BOOL* hasNext) = 0;
};
inline constexpr GUID IID_ICoreWebView2HttpHeadersCollectionIterator = iid("0702FC30-F43B-47BB-AB52-A42CB552AD9F");

// The answer to an intercepted request; its body stream must hold all data once the deferral
// completes.
struct ICoreWebView2WebResourceResponse : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Content(IStream** content) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Content(IStream* content) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpResponseHeaders** headers) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_StatusCode(int* statusCode) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_StatusCode(int statusCode) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR* reasonPhrase) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ReasonPhrase(LPCWSTR reasonPhrase) = 0;
};
inline constexpr GUID IID_ICoreWebView2WebResourceResponse = iid("AAFCC94F-FA27-48FD-97DF-830EF75AAEC9");

// A response's headers (AppendHeader adds, GetHeader finds the first).
struct ICoreWebView2HttpResponseHeaders : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE AppendHeader(LPCWSTR name, LPCWSTR value) = 0;
    virtual HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetHeaders(LPCWSTR name, ICoreWebView2HttpHeadersCollectionIterator** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetIterator(ICoreWebView2HttpHeadersCollectionIterator** value) = 0;
};
inline constexpr GUID IID_ICoreWebView2HttpResponseHeaders = iid("03C5FF5A-9B45-4A88-881C-89A9F328619C");

// Holds an event open until Complete, which is called exactly once.
struct ICoreWebView2Deferral : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Complete() = 0;
};
inline constexpr GUID IID_ICoreWebView2Deferral = iid("C10E7F7B-B585-46F0-A623-8BEFBF3E4EE0");

// ---- Web messages ----

// A message from the page: the sender's URI, the value as JSON, or as a plain string when it is one
// (E_INVALIDARG otherwise).
struct ICoreWebView2WebMessageReceivedEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* value) = 0;
};
inline constexpr GUID IID_ICoreWebView2WebMessageReceivedEventArgs = iid("0F99A40C-E962-4207-9E92-E3D542EFF849");

// Objects posted along with the message.
struct ICoreWebView2WebMessageReceivedEventArgs2 : ICoreWebView2WebMessageReceivedEventArgs {
    virtual HRESULT STDMETHODCALLTYPE get_AdditionalObjects(ICoreWebView2ObjectCollectionView** value) = 0;
};
inline constexpr GUID IID_ICoreWebView2WebMessageReceivedEventArgs2 = iid("06FC7AB7-C90C-4297-9389-33CA01CF6D5E");

// ---- New windows ----

// What `window.open`'s feature string asked for; from runtime 98 the four display flags are all
// FALSE when the window is expected to be a popup and TRUE otherwise.
struct ICoreWebView2WindowFeatures : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_HasPosition(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_HasSize(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Left(UINT32* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Top(UINT32* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Height(UINT32* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Width(UINT32* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ShouldDisplayMenuBar(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ShouldDisplayStatus(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ShouldDisplayToolbar(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ShouldDisplayScrollBars(BOOL* value) = 0;
};
inline constexpr GUID IID_ICoreWebView2WindowFeatures = iid("5EAF559F-B46E-4397-8860-E422F287FF1E");

// A page asks for a new window. Neither NewWindow nor Handled set: the runtime's own popup;
// Handled TRUE: no window loads. The setters come before the getters.
struct ICoreWebView2NewWindowRequestedEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2* newWindow) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_NewWindow(ICoreWebView2** newWindow) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* isUserInitiated) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_WindowFeatures(ICoreWebView2WindowFeatures** value) = 0;
};
inline constexpr GUID IID_ICoreWebView2NewWindowRequestedEventArgs = iid("34ACB11C-FC37-4418-9132-F9C21D1EAFB9");

struct ICoreWebView2NewWindowRequestedEventHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2NewWindowRequestedEventArgs* args) = 0;
};
inline constexpr GUID IID_ICoreWebView2NewWindowRequestedEventHandler = iid("D4C185FE-C81C-4989-97AF-2D3FA7AB5651");

// ---- Navigation and focus event args ----

// A navigation about to start; put_Cancel(TRUE) drops it and keeps the current page.
struct ICoreWebView2NavigationStartingEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* isUserInitiated) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* isRedirected) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_RequestHeaders(ICoreWebView2HttpRequestHeaders** requestHeaders) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* navigationId) = 0;
};
inline constexpr GUID IID_ICoreWebView2NavigationStartingEventArgs = iid("5B495469-E119-438A-9B18-7604F25F2E49");

// How a navigation ended; IsSuccess alone is not enough, look at the error status too.
struct ICoreWebView2NavigationCompletedEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* isSuccess) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* webErrorStatus) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* navigationId) = 0;
};
inline constexpr GUID IID_ICoreWebView2NavigationCompletedEventArgs = iid("30D68B7D-20D9-4752-A9CA-EC8448FBB5C1");

// The document that starts loading: the runtime's own error page, or not.
struct ICoreWebView2ContentLoadingEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_IsErrorPage(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* value) = 0;
};
inline constexpr GUID IID_ICoreWebView2ContentLoadingEventArgs = iid("0C8A1275-9B6B-4901-87AD-70DF25BAFA6E");

// Which process failed, and how.
struct ICoreWebView2ProcessFailedEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* value) = 0;
};
inline constexpr GUID IID_ICoreWebView2ProcessFailedEventArgs = iid("8155A9A4-1474-4A86-8CAE-151B0FA6B8CA");

// ---- Downloads ----

// The download's own object; the shell reads nothing of it yet.
struct ICoreWebView2DownloadOperation : IUnknown {};
inline constexpr GUID IID_ICoreWebView2DownloadOperation = iid("3D6B6CF2-AFE1-44C7-A995-C65117714336");

// Where a download is saved: an absolute path, which the runtime overwrites should a file be there
// and whose missing folders it creates. Cancel saves nothing; Handled hides the runtime's dialog.
struct ICoreWebView2DownloadStartingEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_DownloadOperation(ICoreWebView2DownloadOperation** downloadOperation) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR* resultFilePath) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ResultFilePath(LPCWSTR resultFilePath) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) = 0;
};
inline constexpr GUID IID_ICoreWebView2DownloadStartingEventArgs = iid("E99BBE21-43E9-4544-A732-282764EAFA60");

// ---- Permissions ----

// `get_Uri` is the requesting content's origin. The state starts at DEFAULT.
struct ICoreWebView2PermissionRequestedEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_PermissionKind(COREWEBVIEW2_PERMISSION_KIND* permissionKind) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* isUserInitiated) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_State(COREWEBVIEW2_PERMISSION_STATE* state) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_State(COREWEBVIEW2_PERMISSION_STATE state) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) = 0;
};
inline constexpr GUID IID_ICoreWebView2PermissionRequestedEventArgs = iid("973AE2EF-FF18-4894-8FB2-3C758F046810");

// Handled stops the web view's handlers after a frame's.
struct ICoreWebView2PermissionRequestedEventArgs2 : ICoreWebView2PermissionRequestedEventArgs {
    virtual HRESULT STDMETHODCALLTYPE get_Handled(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) = 0;
};
inline constexpr GUID IID_ICoreWebView2PermissionRequestedEventArgs2 = iid("74D7127F-9DE6-4200-8734-42D6FB4FF741");

// An answer is kept in the profile, for later runs, unless SavesInProfile is set FALSE.
struct ICoreWebView2PermissionRequestedEventArgs3 : ICoreWebView2PermissionRequestedEventArgs2 {
    virtual HRESULT STDMETHODCALLTYPE get_SavesInProfile(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_SavesInProfile(BOOL value) = 0;
};
inline constexpr GUID IID_ICoreWebView2PermissionRequestedEventArgs3 = iid("E61670BC-3DCE-4177-86D2-C629AE3CB6AC");

// The HTTP status of the navigation (0 when there was no HTTP response).
struct ICoreWebView2NavigationCompletedEventArgs2 : ICoreWebView2NavigationCompletedEventArgs {
    virtual HRESULT STDMETHODCALLTYPE get_HttpStatusCode(int* value) = 0;
};
inline constexpr GUID IID_ICoreWebView2NavigationCompletedEventArgs2 = iid("FDF8B738-EE1E-4DB2-A329-8D7D7B74D792");

// Focus about to leave the web view by tabbing, and whether the shell handled that.
struct ICoreWebView2MoveFocusRequestedEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Reason(COREWEBVIEW2_MOVE_FOCUS_REASON* reason) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Handled(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) = 0;
};
inline constexpr GUID IID_ICoreWebView2MoveFocusRequestedEventArgs = iid("2D6AA13B-3839-4A15-92FC-D88B3C0D9C9D");

// ---- Keys pressed while the web view has the focus ----

// Small integers, not the window messages they stand for.
enum COREWEBVIEW2_KEY_EVENT_KIND {
    COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN = 0,
    COREWEBVIEW2_KEY_EVENT_KIND_KEY_UP = 1,
    COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN = 2,
    COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_UP = 3,
};

// The key message's LPARAM, unpacked: 24 bytes, no padding.
struct COREWEBVIEW2_PHYSICAL_KEY_STATUS {
    UINT32 RepeatCount;
    UINT32 ScanCode;
    BOOL IsExtendedKey;
    BOOL IsMenuKeyDown;
    BOOL WasKeyDown;
    BOOL IsKeyReleased;
};

struct ICoreWebView2AcceleratorKeyPressedEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_KeyEventKind(COREWEBVIEW2_KEY_EVENT_KIND* keyEventKind) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_VirtualKey(UINT* virtualKey) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_KeyEventLParam(INT* lParam) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_PhysicalKeyStatus(COREWEBVIEW2_PHYSICAL_KEY_STATUS* physicalKeyStatus) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;
};
inline constexpr GUID IID_ICoreWebView2AcceleratorKeyPressedEventArgs = iid("9F760F8A-FB79-42BE-9990-7B56900FA9C7");

// Whether the browser's own feature runs for this one key; it wins over the setting.
struct ICoreWebView2AcceleratorKeyPressedEventArgs2 : ICoreWebView2AcceleratorKeyPressedEventArgs {
    virtual HRESULT STDMETHODCALLTYPE get_IsBrowserAcceleratorKeyEnabled(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsBrowserAcceleratorKeyEnabled(BOOL value) = 0;
};
inline constexpr GUID IID_ICoreWebView2AcceleratorKeyPressedEventArgs2 = iid("03B2C8C8-7799-4E34-BD66-ED26AA85F2BF");

struct ICoreWebView2AcceleratorKeyPressedEventHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2Controller* sender,
                                             ICoreWebView2AcceleratorKeyPressedEventArgs* args) = 0;
};
inline constexpr GUID IID_ICoreWebView2AcceleratorKeyPressedEventHandler = iid("B29C7E28-FA79-41A8-8E44-65811C76DCB2");

// ---- The runtime DLL's export ----

// EmbeddedBrowserWebView.dll (in <runtime version folder>\EBWebView\x64) exports this, unmangled,
// and creates the environment from that runtime itself, without Microsoft's loader library.
// `checkRunningInstance` hands creation to a runtime already running on the same user data
// folder. `environmentOptions` may be null. Microsoft reserves the right to change or drop it.
using CreateWebViewEnvironmentWithOptionsInternalFn = HRESULT(STDMETHODCALLTYPE*)(
    bool checkRunningInstance, int runtimeType, PCWSTR userDataFolder, IUnknown* environmentOptions,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* webViewEnvironmentCreatedHandler);
inline constexpr char create_environment_export[] = "CreateWebViewEnvironmentWithOptionsInternal";

// `runtimeType`: an installed (Evergreen) runtime, a fixed-version folder, or unknown.
inline constexpr int runtime_type_evergreen = 0;
inline constexpr int runtime_type_fixed_version = 1;
inline constexpr int runtime_type_unknown = -1;

// ---- Failures the runtime and Microsoft's loader document ----

// No runtime found ("could not find Edge installation").
inline constexpr HRESULT runtime_not_found = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
// The runtime the web views depended on was uninstalled.
inline constexpr HRESULT runtime_uninstalled = HRESULT_FROM_WIN32(ERROR_PRODUCT_UNINSTALLED);
// Another process uses the user data folder with different options (also from controller
// creation); retrying does not help.
inline constexpr HRESULT user_data_folder_options_differ = HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
// A file stands where the user data folder would be created.
inline constexpr HRESULT user_data_folder_blocked = HRESULT_FROM_WIN32(ERROR_FILE_EXISTS);
// A browser folder inside an Edge installation (\Edge\Application\) cannot host web views.
inline constexpr HRESULT edge_browser_folder_refused = HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED);
// Too many older runtime versions are still held.
inline constexpr HRESULT too_many_runtime_versions = HRESULT_FROM_WIN32(ERROR_DISK_FULL);
// A message-only parent window on Windows 7.
inline constexpr HRESULT message_only_parent_refused = HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE);

// ---- Context menus: the default menu's items, and items of the shell's own ----

enum COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND {
    COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_COMMAND = 0,
    COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_CHECK_BOX = 1,
    COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_RADIO = 2,
    COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_SEPARATOR = 3,
    COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_SUBMENU = 4,
};

// What was right-clicked: always the element itself, even inside a selection of several kinds.
enum COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND {
    COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND_PAGE = 0,
    COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND_IMAGE = 1,
    COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND_SELECTED_TEXT = 2,
    COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND_AUDIO = 3,
    COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND_VIDEO = 4,
};

struct ICoreWebView2ContextMenuItem;

// A submenu's children, or the whole menu; indices after a removed item move down by one.
struct ICoreWebView2ContextMenuItemCollection : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Count(UINT32* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetValueAtIndex(UINT32 index, ICoreWebView2ContextMenuItem** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveValueAtIndex(UINT32 index) = 0;
    virtual HRESULT STDMETHODCALLTYPE InsertValueAtIndex(UINT32 index, ICoreWebView2ContextMenuItem* value) = 0;
};
inline constexpr GUID IID_ICoreWebView2ContextMenuItemCollection = iid("F562A2F5-C415-45CF-B909-D4B7C1E276D3");

// The user chose an item the shell made; the args are only an IUnknown.
struct ICoreWebView2CustomItemSelectedEventHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2ContextMenuItem* sender, IUnknown* args) = 0;
};
inline constexpr GUID IID_ICoreWebView2CustomItemSelectedEventHandler = iid("49E1D0BC-FE9E-4481-B7C2-32324AA21998");

// One item. `Name` is its English label in lower camel case ("saveAs", "copyImage"), the same
// whatever the user's language; the shell's own items are named "custom". The setters come before
// their getters here, and are for the shell's own items only.
struct ICoreWebView2ContextMenuItem : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Name(LPWSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Label(LPWSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CommandId(INT32* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ShortcutKeyDescription(LPWSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Icon(IStream** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Kind(COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsEnabled(BOOL value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsEnabled(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsChecked(BOOL value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsChecked(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Children(ICoreWebView2ContextMenuItemCollection** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_CustomItemSelected(ICoreWebView2CustomItemSelectedEventHandler* eventHandler,
                                                             EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_CustomItemSelected(EventRegistrationToken token) = 0;
};
inline constexpr GUID IID_ICoreWebView2ContextMenuItem = iid("7AED49E3-A93F-497A-811C-749C6B6B6C65");

// Where the menu was asked for.
struct ICoreWebView2ContextMenuTarget : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Kind(COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsEditable(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsRequestedForMainFrame(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_PageUri(LPWSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_FrameUri(LPWSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_HasLinkUri(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_LinkUri(LPWSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_HasLinkText(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_LinkText(LPWSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_HasSourceUri(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_SourceUri(LPWSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_HasSelection(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_SelectionText(LPWSTR* value) = 0;
};
inline constexpr GUID IID_ICoreWebView2ContextMenuTarget = iid("B8611D99-EED6-4F3F-902C-A198502AD472");

// The menu about to show. Left unhandled, the runtime shows what `MenuItems` holds when the handler
// returns; Handled TRUE shows nothing (and runs SelectedCommandId, -1 for none).
struct ICoreWebView2ContextMenuRequestedEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_MenuItems(ICoreWebView2ContextMenuItemCollection** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ContextMenuTarget(ICoreWebView2ContextMenuTarget** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Location(POINT* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_SelectedCommandId(INT32 value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_SelectedCommandId(INT32* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Handled(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) = 0;
};
inline constexpr GUID IID_ICoreWebView2ContextMenuRequestedEventArgs = iid("A1D309EE-C03F-11EB-8529-0242AC130003");

struct ICoreWebView2ContextMenuRequestedEventHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2ContextMenuRequestedEventArgs* args) = 0;
};
inline constexpr GUID IID_ICoreWebView2ContextMenuRequestedEventHandler = iid("04D3FE1D-AB87-42FB-A898-DA241D35B63C");

// ---- Sign-in popups: the page's window.close() ----

// Content asks to close the web view's window; the args are only an IUnknown.
struct ICoreWebView2WindowCloseRequestedEventHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, IUnknown* args) = 0;
};
inline constexpr GUID IID_ICoreWebView2WindowCloseRequestedEventHandler = iid("5C19E9E0-092F-486B-AFFA-CA8231913039");

// ---- Controllers with options: private mode (ICoreWebView2Environment2 to 10) ----
// The environment's extensions up to the one that makes controllers with options. The shell calls
// Environment9's CreateContextMenuItem (context menus, above) and Environment10's first two
// methods; the others keep their slots.

struct ICoreWebView2ControllerOptions : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_ProfileName(LPWSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ProfileName(LPCWSTR value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsInPrivateModeEnabled(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsInPrivateModeEnabled(BOOL value) = 0;
};
inline constexpr GUID IID_ICoreWebView2ControllerOptions = iid("12AAE616-8CCB-44EC-BCB3-EB1831881635");

struct ICoreWebView2Environment2 : ICoreWebView2Environment {
    virtual HRESULT STDMETHODCALLTYPE CreateWebResourceRequest(Untyped) = 0;
};
inline constexpr GUID IID_ICoreWebView2Environment2 = iid("41F3632B-5EF4-404F-AD82-2D606C5A9A21");

struct ICoreWebView2Environment3 : ICoreWebView2Environment2 {
    virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2CompositionController(Untyped) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2PointerInfo(Untyped) = 0;
};
inline constexpr GUID IID_ICoreWebView2Environment3 = iid("80A22AE3-BE7C-4CE2-AFE1-5A50056CDEEB");

struct ICoreWebView2Environment4 : ICoreWebView2Environment3 {
    virtual HRESULT STDMETHODCALLTYPE GetAutomationProviderForWindow(Untyped) = 0;
};
inline constexpr GUID IID_ICoreWebView2Environment4 = iid("20944379-6DCF-41D6-A0A0-ABC0FC50DE0D");

struct ICoreWebView2Environment5 : ICoreWebView2Environment4 {
    virtual HRESULT STDMETHODCALLTYPE add_BrowserProcessExited(Untyped) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_BrowserProcessExited(Untyped) = 0;
};
inline constexpr GUID IID_ICoreWebView2Environment5 = iid("319E423D-E0D7-4B8D-9254-AE9475DE9B17");

struct ICoreWebView2Environment6 : ICoreWebView2Environment5 {
    virtual HRESULT STDMETHODCALLTYPE CreatePrintSettings(Untyped) = 0;
};
inline constexpr GUID IID_ICoreWebView2Environment6 = iid("E59EE362-ACBD-4857-9A8E-D3644D9459A9");

struct ICoreWebView2Environment7 : ICoreWebView2Environment6 {
    virtual HRESULT STDMETHODCALLTYPE get_UserDataFolder(Untyped) = 0;
};
inline constexpr GUID IID_ICoreWebView2Environment7 = iid("43C22296-3BBD-43A4-9C00-5C0DF6DD29A2");

struct ICoreWebView2Environment8 : ICoreWebView2Environment7 {
    virtual HRESULT STDMETHODCALLTYPE add_ProcessInfosChanged(Untyped) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_ProcessInfosChanged(Untyped) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetProcessInfos(Untyped) = 0;
};
inline constexpr GUID IID_ICoreWebView2Environment8 = iid("D6EB91DD-C3D2-45E5-BD29-6DC2BC4DE9CF");

// An item of the shell's own for the context menus, enabled and unchecked; `iconStream` may be null.
struct ICoreWebView2Environment9 : ICoreWebView2Environment8 {
    virtual HRESULT STDMETHODCALLTYPE CreateContextMenuItem(LPCWSTR label, IStream* iconStream,
                                                            COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND kind,
                                                            ICoreWebView2ContextMenuItem** item) = 0;
};
inline constexpr GUID IID_ICoreWebView2Environment9 = iid("F06F41BF-4B5A-49D8-B9F6-FA16CD29F274");

struct ICoreWebView2Environment10 : ICoreWebView2Environment9 {
    virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2ControllerOptions(ICoreWebView2ControllerOptions** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE
    CreateCoreWebView2ControllerWithOptions(HWND ParentWindow, ICoreWebView2ControllerOptions* options,
                                            ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2CompositionControllerWithOptions(Untyped) = 0;
};
inline constexpr GUID IID_ICoreWebView2Environment10 = iid("EE0EB9DF-6F12-46CE-B53F-3F47B9C928E0");

}  // namespace vornex::webview2
