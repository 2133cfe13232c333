// The stand-in's export, its queue on the UI thread and its records.
#include <objbase.h>
#include <shlobj.h>

#include <cstdio>
#include <cwchar>
#include <map>
#include <memory>
#include <mutex>
#include <type_traits>

#include "backends/win32/com.hpp"
#include "tests/windows/webview2_standin/standin.hpp"

namespace vornex::standin {
namespace {

// Records may be written from a wrong thread (that is what a fault is); a lock keeps them whole.
std::recursive_mutex& records_lock() {
    // The lock is recursive because called() holds it while it reports a wrong thread through
    // fault(), which takes it again; a plain mutex would deadlock there. It is allocated once and
    // never destroyed, so records can still be written while static objects are being torn down.
    static auto* lock = new std::recursive_mutex();
    return *lock;
}

// Finds the module that contains this function's own address, which is the DLL. GetModuleHandle
// with a null name would give the host's executable instead. The reference count is left
// unchanged, so no caller has to release the handle.
HMODULE this_module() {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&this_module), &module);
    return module;
}

// ---- the UI thread's queue: a message-only window ----

const UINT run_message = WM_APP + 0x5a;
// Work waiting for its timer, by timer id. Both this map and next_timer are touched only by work
// that runs on the UI thread, from after()'s posted step and from WM_TIMER, so they need no lock.
auto* timers = new std::map<UINT_PTR, std::function<void()>>();
UINT_PTR next_timer = 1;

// Work is run from a window procedure, and a C++ exception must not travel through the system's
// dispatch code. A std::exception therefore ends here as a recorded fault, and the queue goes on
// with the next message.
void run_guarded(const std::function<void()>& work) {
    try {
        work();
    } catch (const std::exception& error) {
        fault(std::string("the stand-in failed: ") + error.what());
    }
}

LRESULT CALLBACK queue_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == run_message) {
        // post() gave up ownership of the boxed function when the message was queued. Taking it
        // into a unique_ptr first frees it even when the work throws.
        std::unique_ptr<std::function<void()>> work(reinterpret_cast<std::function<void()>*>(lparam));
        run_guarded(*work);
        return 0;
    }
    if (message == WM_TIMER) {
        // SetTimer repeats until it is killed, while after() promises one run. Killing it before
        // the work also keeps it from firing again if that work pumps messages.
        KillTimer(window, wparam);
        auto found = timers->find(wparam);
        if (found == timers->end()) return 0;
        // The work is moved out and its entry erased before it runs, so work that calls after()
        // again never meets its own finished entry in the map.
        auto work = std::move(found->second);
        timers->erase(found);
        run_guarded(work);
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

// The window belongs to the thread that calls this, and only that thread's message loop dispatches
// its messages; this is what makes posted work run on the UI thread. The result of the
// registration is not checked, because CreateWindowExW fails by itself when the class does not
// exist, and the caller tests for a null window.
HWND make_queue_window() {
    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    type.lpfnWndProc = queue_proc;
    type.hInstance = this_module();
    type.lpszClassName = L"VornexStandinQueue";
    RegisterClassExW(&type);
    return CreateWindowExW(0, type.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, type.hInstance, nullptr);
}

// The version folder's name: <root>\<version>\EBWebView\x64\EmbeddedBrowserWebView.dll.
std::wstring own_version() {
    wchar_t path[MAX_PATH * 2] = {};
    GetModuleFileNameW(this_module(), path, DWORD(std::size(path)));
    std::wstring text = path;
    for (int i = 0; i < 3; ++i) {
        auto cut = text.find_last_of(L'\\');
        if (cut == std::wstring::npos) return L"120.0.0.1";
        text.resize(cut);
    }
    auto cut = text.find_last_of(L'\\');
    return cut == std::wstring::npos ? text : text.substr(cut + 1);
}

// The WebErrorStatus values that the host's first Navigate calls fail with: a test's
// VORNEX_TEST_RUNTIME_FAILED_NAVIGATIONS, comma-separated ("13,12").
std::vector<int> failing_navigations() {
    wchar_t text[256] = {};
    DWORD length = GetEnvironmentVariableW(L"VORNEX_TEST_RUNTIME_FAILED_NAVIGATIONS", text, DWORD(std::size(text)));
    std::vector<int> statuses;
    // Zero means unset or empty. For a value that does not fit, the call returns the size it
    // needs, which is at least the buffer's size, so an overlong list counts as no list rather
    // than a cut one.
    if (length == 0 || length >= std::size(text)) return statuses;
    for (wchar_t* at = text; *at;) {
        wchar_t* end = nullptr;
        statuses.push_back(int(std::wcstol(at, &end, 10)));
        // For "13,12" the first pass stores 13 and steps over the comma, the second stores 12 and
        // stops at the terminator. Any other character after a number leaves `at` equal to `end`
        // with text remaining, and the break below ends the list there.
        at = *end == L',' ? end + 1 : end;
        if (end == at && *at) break;
    }
    return statuses;
}

// The HRESULTs that the next environment creations report instead of an environment, in order:
// VORNEX_TEST_RUNTIME_FAILED_CREATIONS, comma-separated hex ("80004005,8007139f").
std::vector<HRESULT>& failing_creations() {
    // The variable is read once, on the first call, and the list then lives as long as the
    // process. The caller erases each entry it uses, so the returned reference is the remaining
    // plan and not a fresh copy.
    static auto* plan = [] {
        auto* statuses = new std::vector<HRESULT>();
        wchar_t text[256] = {};
        DWORD length = GetEnvironmentVariableW(L"VORNEX_TEST_RUNTIME_FAILED_CREATIONS", text, DWORD(std::size(text)));
        if (length == 0 || length >= std::size(text)) return statuses;
        for (wchar_t* at = text; *at;) {
            wchar_t* end = nullptr;
            // The unsigned conversion matters: 80004005 is above the largest signed 32-bit long,
            // and wcstol would clamp it to 7fffffff. The cast then keeps the same bits as a
            // negative, failing HRESULT.
            statuses->push_back(static_cast<HRESULT>(std::wcstoul(at, &end, 16)));
            if (end == at) break;
            at = *end == L',' ? end + 1 : end;
        }
        return statuses;
    }();
    return *plan;
}

// Whether the variable `name` holds exactly `value`.
bool variable_is(const wchar_t* name, std::wstring_view value) {
    wchar_t text[16] = {};
    DWORD length = GetEnvironmentVariableW(name, text, DWORD(std::size(text)));
    // An unset or empty variable never matches, and neither does a value too long for the buffer,
    // which holds 15 characters and the terminator.
    return length > 0 && length < std::size(text) && std::wstring_view(text, length) == value;
}

// The parts of a page's POST that the runtime does not show: VORNEX_TEST_RUNTIME_HIDES.
void read_hidden_parts(Runtime& rt) {
    wchar_t text[64] = {};
    DWORD length = GetEnvironmentVariableW(L"VORNEX_TEST_RUNTIME_HIDES", text, DWORD(std::size(text)));
    if (length == 0 || length >= std::size(text)) return;
    std::wstring_view parts(text, length);
    // A plain substring search, so "origin,body" sets both flags and the separator does not
    // matter. When the variable is unset, the early return leaves the flags as they were.
    rt.hides_origin = parts.find(L"origin") != std::wstring_view::npos;
    rt.hides_body = parts.find(L"body") != std::wstring_view::npos;
}

// How new a web view the runtime makes: VORNEX_TEST_RUNTIME_WEBVIEW=2 stops at ICoreWebView2_2.
void read_webview_version(Runtime& rt) {
    wchar_t text[8] = {};
    DWORD length = GetEnvironmentVariableW(L"VORNEX_TEST_RUNTIME_WEBVIEW", text, DWORD(std::size(text)));
    if (length > 0 && length < std::size(text)) rt.offers_webview_22 = std::wstring_view(text, length) != L"2";
}

// Reads one string of the options object; the runtime owns it and frees it with CoTaskMemFree,
// which is only right for a CoTaskMemAlloc'd block.
Json take_option(ICoreWebView2EnvironmentOptions* options,
                 HRESULT (STDMETHODCALLTYPE ICoreWebView2EnvironmentOptions::*getter)(LPWSTR*), const char* name) {
    // A failed getter and a null string both give a JSON null; only the failure also records a
    // fault. The text is copied into a std::string before the block is freed.
    LPWSTR value = nullptr;
    HRESULT result = (options->*getter)(&value);
    if (FAILED(result)) {
        fault(std::string("the options object failed get_") + name);
        return nullptr;
    }
    if (!value) return nullptr;
    std::string text = narrow(value);
    IMalloc* allocator = nullptr;
    if (SUCCEEDED(CoGetMalloc(1, &allocator)) && allocator) {
        // DidAlloc answers 1 only for a block that this allocator made. Both 0 (not its block) and
        // -1 (cannot tell) are treated as foreign, and the block is then left alone.
        int ours = allocator->DidAlloc(value);
        allocator->Release();
        if (ours != 1) {
            fault(std::string("the options object's ") + name + " was not allocated with CoTaskMemAlloc");
            return text;  // freeing it would corrupt the heap
        }
    }
    CoTaskMemFree(value);
    return text;
}

// Turns the host's options object into the record of this creation. Without an object, or without
// the base interface, the option keys are simply absent, so readers need a default for them.
Json read_options(IUnknown* object) {
    Json out = Json::object();
    out["options_object"] = object != nullptr;
    if (!object) return out;
    ICoreWebView2EnvironmentOptions* options = nullptr;
    if (FAILED(object->QueryInterface(IID_ICoreWebView2EnvironmentOptions, reinterpret_cast<void**>(&options))) ||
        !options) {
        fault("the options object does not answer ICoreWebView2EnvironmentOptions");
        return out;
    }
    out["browser_arguments"] = take_option(options, &ICoreWebView2EnvironmentOptions::get_AdditionalBrowserArguments,
                                           "AdditionalBrowserArguments");
    out["language"] = take_option(options, &ICoreWebView2EnvironmentOptions::get_Language, "Language");
    out["target_version"] = take_option(options, &ICoreWebView2EnvironmentOptions::get_TargetCompatibleBrowserVersion,
                                        "TargetCompatibleBrowserVersion");
    BOOL sign_on = FALSE;
    if (SUCCEEDED(options->get_AllowSingleSignOnUsingOSPrimaryAccount(&sign_on)))
        out["single_sign_on"] = sign_on != FALSE;
    // Balances the reference that the successful QueryInterface added; the probes for the later
    // interfaces go through `object` and release theirs in the same way.
    options->Release();
    // The later option interfaces sit beside the first one on the same object.
    const std::pair<const char*, const GUID*> later[] = {
        {"ICoreWebView2EnvironmentOptions2", &IID_ICoreWebView2EnvironmentOptions2},
        {"ICoreWebView2EnvironmentOptions3", &IID_ICoreWebView2EnvironmentOptions3},
        {"ICoreWebView2EnvironmentOptions4", &IID_ICoreWebView2EnvironmentOptions4},
        {"ICoreWebView2EnvironmentOptions5", &IID_ICoreWebView2EnvironmentOptions5},
        {"ICoreWebView2EnvironmentOptions6", &IID_ICoreWebView2EnvironmentOptions6},
        {"ICoreWebView2EnvironmentOptions7", &IID_ICoreWebView2EnvironmentOptions7},
        {"ICoreWebView2EnvironmentOptions8", &IID_ICoreWebView2EnvironmentOptions8},
    };
    out["options_interfaces"] = Json::array();
    for (const auto& [name, iid] : later) {
        IUnknown* other = nullptr;
        if (SUCCEEDED(object->QueryInterface(*iid, reinterpret_cast<void**>(&other))) && other) {
            out["options_interfaces"].push_back(name);
            other->Release();
        }
    }
    return out;
}

const char* apartment_name(APTTYPE type) {
    switch (type) {
        case APTTYPE_STA:
            return "STA";
        case APTTYPE_MAINSTA:
            return "main STA";
        case APTTYPE_MTA:
            return "MTA";
        case APTTYPE_NA:
            return "neutral";
        default:
            return "current";
    }
}

}  // namespace

// ---- text ----

std::string narrow(std::wstring_view text) {
    // The conversion call fails for a length of zero, so empty text is answered here. Below, the
    // first call only measures and the second fills; since the length is passed explicitly, no
    // terminator is counted or written.
    if (text.empty()) return {};
    int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(std::size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

std::wstring widen(std::string_view text) {
    if (text.empty()) return {};
    int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring out(std::size_t(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), out.data(), size);
    return out;
}

std::string narrow_or_null(const wchar_t* text) {
    // A null pointer has to be caught before it becomes a wstring_view, whose constructor would
    // read through it. The result is an empty string, so null and empty look the same to the
    // caller.
    return text ? narrow(text) : std::string();
}

std::string iid_text(REFIID iid) {
    // The text is 32 hex digits and 4 hyphens without braces, 36 characters in all, so it fits
    // with its terminator.
    char text[40];
    std::snprintf(text, sizeof text, "%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                  static_cast<unsigned long>(iid.Data1), iid.Data2, iid.Data3, iid.Data4[0], iid.Data4[1], iid.Data4[2],
                  iid.Data4[3], iid.Data4[4], iid.Data4[5], iid.Data4[6], iid.Data4[7]);
    return text;
}

// ---- queue ----

Runtime& runtime() {
    // Never destroyed, so DllMain can still read the state while the process ends.
    static auto* state = new Runtime();
    return *state;
}

bool on_ui_thread() {
    // False on every thread until the first environment request has set ui_thread, since no
    // running thread has the id 0.
    return GetCurrentThreadId() == runtime().ui_thread;
}

// Queues work for the UI thread and can be called from any thread. The work never runs inside this
// call, not even when the caller is the UI thread. Returns false, with the work dropped, when
// there is no window yet or the message cannot be queued.
bool post(std::function<void()> work) {
    HWND window = runtime().queue_window;
    if (!window) return false;
    auto* boxed = new std::function<void()>(std::move(work));
    if (!PostMessageW(window, run_message, 0, reinterpret_cast<LPARAM>(boxed))) {
        // The message never went out, so queue_proc will not free the box and it must be freed
        // here.
        delete boxed;
        return false;
    }
    return true;
}

void after(unsigned ms, std::function<void()> work) {
    // The timer is set from posted work because SetTimer only works for a window of the calling
    // thread. The delay therefore starts when the UI thread reaches this message, not at the call
    // to after().
    post([ms, work = std::move(work)]() mutable {
        UINT_PTR id = next_timer++;
        (*timers)[id] = std::move(work);
        SetTimer(runtime().queue_window, id, ms, nullptr);
    });
}

// ---- records ----

void called(const char* interface_name, const char* method) {
    std::lock_guard guard(records_lock());
    auto& rt = runtime();
    std::string name = std::string(interface_name) + "::" + method;
    ++rt.calls[name];
    // No thread is wrong before the first environment request has named the UI thread, so the
    // export's own first call passes.
    if (rt.ui_thread && !on_ui_thread()) fault(name + " was called from another thread than the UI thread");
}

HRESULT not_implemented(const char* interface_name, const char* method) {
    std::lock_guard guard(records_lock());
    std::string name = std::string(interface_name) + "::" + method;
    auto& list = runtime().unimplemented;
    // The list names each method once, in the order of first use, while the call count below still
    // rises every time.
    if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
    ++runtime().calls[name];
    return E_NOTIMPL;
}

void fault(std::string text) {
    std::lock_guard guard(records_lock());
    std::fprintf(stderr, "webview2 stand-in: %s\n", text.c_str());
    auto& faults = runtime().faults;
    // The list stops at 200 entries so that a fault repeating in a loop cannot grow it without
    // end; stderr still gets every one.
    if (faults.size() < 200) faults.push_back(std::move(text));
}

}  // namespace vornex::standin

using namespace vornex::standin;

// What the runtime DLL exports: the environment is made here and handed over from this thread's
// message queue, as the real runtime does.
extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE
    CreateWebViewEnvironmentWithOptionsInternal(bool check_running_instance, int runtime_type, PCWSTR user_data_folder,
                                                IUnknown* options,
                                                ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    static_assert(std::is_same_v<decltype(&CreateWebViewEnvironmentWithOptionsInternal),
                                 CreateWebViewEnvironmentWithOptionsInternalFn>);
    auto& rt = runtime();
    called("runtime export", "CreateWebViewEnvironmentWithOptionsInternal");
    if (!handler) return E_POINTER;

    // WebView2 needs a single-threaded apartment on the calling thread.
    APTTYPE apartment{};
    APTTYPEQUALIFIER qualifier{};
    // Only these two outcomes refuse the call. Any other failure goes on, and the record then says
    // "unknown" as the apartment.
    HRESULT com = CoGetApartmentType(&apartment, &qualifier);
    if (com == CO_E_NOTINITIALIZED) return CO_E_NOTINITIALIZED;
    if (SUCCEEDED(com) && apartment == APTTYPE_MTA) return RPC_E_CHANGED_MODE;

    // The first request decides which thread is the UI thread for the rest of the process. A later
    // request from another thread is recorded as a fault but still served, through the first
    // thread's queue.
    if (!rt.queue_window) {
        rt.ui_thread = GetCurrentThreadId();
        rt.queue_window = make_queue_window();
        if (!rt.queue_window) return HRESULT_FROM_WIN32(GetLastError());
    } else if (!on_ui_thread()) {
        fault("the environment was created again from another thread");
    }

    Json creation = read_options(options);
    creation["check_running_instance"] = check_running_instance;
    creation["runtime_type"] = runtime_type;
    creation["apartment"] = SUCCEEDED(com) ? apartment_name(apartment) : "unknown";
    creation["user_data_folder"] = user_data_folder ? Json(narrow(user_data_folder)) : Json(nullptr);
    if (user_data_folder && *user_data_folder) {
        // The runtime makes the folder, with its parents.
        int made = SHCreateDirectoryExW(nullptr, user_data_folder, nullptr);
        // True only when this call created the folder; for one that already exists the function
        // returns another code. Success is therefore judged by the attributes below and not by
        // this value.
        creation["user_data_folder_made"] = made == ERROR_SUCCESS;
        DWORD attributes = GetFileAttributesW(user_data_folder);
        if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            return HRESULT_FROM_WIN32(ERROR_FILE_EXISTS);
        if (attributes == INVALID_FILE_ATTRIBUTES) return E_ACCESSDENIED;
    }
    // What makes two environments of one folder the same to the runtime.
    const Json compared{{"browser_arguments", creation.value("browser_arguments", Json())},
                        {"language", creation.value("language", Json())},
                        {"target_version", creation.value("target_version", Json())},
                        {"single_sign_on", creation.value("single_sign_on", Json())}};
    std::wstring folder = user_data_folder ? user_data_folder : L"";
    // Windows paths ignore case, so the folder is lowered before it is used as a key: C:\Data and
    // c:\data name the same one.
    if (!folder.empty()) CharLowerBuffW(folder.data(), DWORD(folder.size()));
    // The record is moved away here, so `compared` has to be built from it before this line.
    rt.creation = std::move(creation);
    ++rt.environment_requests;
    rt.one_environment_per_folder = variable_is(L"VORNEX_TEST_RUNTIME_ONE_ENVIRONMENT", L"1");
    rt.only_first_environment = variable_is(L"VORNEX_TEST_RUNTIME_ENVIRONMENT", L"1");
    auto kept_early = vornex::win32::ComRef<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>::share(handler);
    // A refusal is not this function's result: the call returns S_OK and the handler gets the
    // failure later from the queue. It is tested before the planned failures, so a refused request
    // does not use up one of them.
    if (auto refused = refuse_environment(folder, compared)) {
        ++rt.environments_refused;
        start_control_channel();
        post([kept_early, failure = *refused] { kept_early->Invoke(failure, nullptr); });
        return S_OK;
    }
    // With "80004005,8007139f" the first request that gets here reports 80004005, the second
    // 8007139f, and the third gets an environment.
    if (auto& plan = failing_creations(); !plan.empty()) {
        const HRESULT failure = plan.front();
        plan.erase(plan.begin());
        start_control_channel();
        post([kept_early, failure] { kept_early->Invoke(failure, nullptr); });
        return S_OK;
    }
    // Read again for each environment that is really made, so every one of them starts with the
    // full list.
    rt.failing_navigations = failing_navigations();
    read_hidden_parts(rt);
    read_webview_version(rt);

    start_control_channel();

    auto kept = vornex::win32::ComRef<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>::share(handler);
    auto environment =
        vornex::win32::ComRef<ICoreWebView2Environment>::adopt(make_environment(own_version(), folder, compared));
    // The environment already exists, but the handler runs only when the host's message loop
    // reaches this work, after the call has returned. The lambda holds both references until then.
    post([kept, environment] { kept->Invoke(S_OK, environment.get()); });
    return S_OK;
}

// The runtime's browser process outlives a host that ends without closing its controllers, and
// has been seen to crash then: a process that ends with the controller open says so on stderr.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID process_ending) {
    using vornex::standin::runtime;
    // `process_ending` is non-null only when the whole process ends; it is null when the DLL is
    // merely unloaded. Nothing is written if no controller got a parent or if the controller was
    // closed.
    if (reason == DLL_PROCESS_DETACH && process_ending && runtime().parent && !runtime().controller_closed) {
        // Other threads are gone: no C runtime locks, only the system's own write.
        constexpr char text[] = "webview2 stand-in: the process ended with its controller open\n";
        DWORD written = 0;
        WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, DWORD(sizeof text - 1), &written, nullptr);
    }
    return TRUE;
}

// The stand-in's queue window and control thread live as long as the process: never unload.
extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE DllCanUnloadNow() {
    // Counted like any other call, so a call from another thread, once the UI thread is known, is
    // recorded as a fault.
    called("runtime export", "DllCanUnloadNow");
    return S_FALSE;
}
