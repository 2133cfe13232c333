// The stand-in's COM objects. Each implements one interface chain completely: a method it serves
// records its call, every other one is a stub that records its name and answers E_NOTIMPL.
#include <shlwapi.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cwchar>
#include <memory>

#include "tests/windows/webview2_standin/standin.hpp"

namespace vornex::standin {
namespace {

std::atomic<long> live_objects{0};

// Holds one reference.
template <class T>
class Ref {
public:
    Ref() = default;
    static Ref adopt(T* raw) {
        Ref ref;
        ref.raw_ = raw;
        return ref;
    }
    static Ref share(T* raw) {
        if (raw) raw->AddRef();
        return adopt(raw);
    }
    Ref(const Ref& other) : raw_(other.raw_) {
        if (raw_) raw_->AddRef();
    }
    Ref(Ref&& other) noexcept : raw_(std::exchange(other.raw_, nullptr)) {}
    Ref& operator=(Ref other) noexcept {
        std::swap(raw_, other.raw_);
        return *this;
    }
    ~Ref() { reset(); }
    void reset() {
        if (auto* raw = std::exchange(raw_, nullptr)) raw->Release();
    }
    T* get() const { return raw_; }
    T* operator->() const { return raw_; }
    explicit operator bool() const { return raw_ != nullptr; }
    // A new reference for an out-parameter.
    T* lend() const {
        if (raw_) raw_->AddRef();
        return raw_;
    }

private:
    T* raw_ = nullptr;
};

// The IUnknown part: QueryInterface answers IUnknown and the IIDs of the chain the object
// implements, and records every other IID the host asked for.
template <class Interface, const GUID&... Iids>
class Object : public Interface {
public:
    explicit Object(const char* name) : name_(name) { ++live_objects; }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() { --live_objects; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        if (riid == IID_IUnknown || ((riid == Iids) || ...)) {
            *out = static_cast<Interface*>(this);
            this->AddRef();
            return S_OK;
        }
        *out = nullptr;
        auto& refused = runtime().refused_interfaces;
        std::string entry = std::string(name_) + " -> " + iid_text(riid);
        if (std::find(refused.begin(), refused.end(), entry) == refused.end()) refused.push_back(entry);
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

protected:
    void call(const char* method) const { called(name_, method); }
    HRESULT stub(const char* method) const { return not_implemented(name_, method); }
    const char* name_;

private:
    std::atomic<ULONG> refs_{1};
};

// A slot the stand-in does not serve.
#define STANDIN_STUB(method, ...)                            \
    HRESULT STDMETHODCALLTYPE method(__VA_ARGS__) override { \
        return stub(#method);                                \
    }

HRESULT give_bool(bool value, BOOL* out) {
    if (!out) return E_POINTER;
    *out = value ? TRUE : FALSE;
    return S_OK;
}
HRESULT give_string(std::string_view value, LPWSTR* out) {
    if (!out) return E_POINTER;
    *out = co_string(widen(value));
    return S_OK;
}
template <class T>
HRESULT lend(const Ref<T>& ref, T** out) {
    if (!out) return E_POINTER;
    *out = ref.lend();
    return S_OK;
}

bool same_name(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// Handlers the host subscribed to one event, by token.
template <class Handler>
class EventList {
public:
    HRESULT add(Handler* handler, EventRegistrationToken* token) {
        if (!handler || !token) return E_INVALIDARG;
        token->value = next_token_++;
        entries_.emplace_back(token->value, Ref<Handler>::share(handler));
        return S_OK;
    }
    HRESULT remove(EventRegistrationToken token) {
        std::erase_if(entries_, [&](const auto& entry) { return entry.first == token.value; });
        return S_OK;
    }
    std::vector<Ref<Handler>> handlers() const {
        std::vector<Ref<Handler>> out;
        for (const auto& entry : entries_) out.push_back(entry.second);
        return out;
    }
    void clear() { entries_.clear(); }
    bool empty() const { return entries_.empty(); }

private:
    static inline std::int64_t next_token_ = 1;
    std::vector<std::pair<std::int64_t, Ref<Handler>>> entries_;
};

// ---- headers ----

using SharedHeaders = std::shared_ptr<Headers>;

class HeaderIterator final
    : public Object<ICoreWebView2HttpHeadersCollectionIterator, IID_ICoreWebView2HttpHeadersCollectionIterator> {
public:
    explicit HeaderIterator(Headers headers)
        : Object("ICoreWebView2HttpHeadersCollectionIterator"), headers_(std::move(headers)) {}
    HRESULT STDMETHODCALLTYPE GetCurrentHeader(LPWSTR* name, LPWSTR* value) override {
        call("GetCurrentHeader");
        if (!name || !value) return E_POINTER;
        if (at_ >= headers_.size()) return HRESULT_FROM_WIN32(ERROR_INVALID_INDEX);
        *name = co_string(widen(headers_[at_].first));
        *value = co_string(widen(headers_[at_].second));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_HasCurrentHeader(BOOL* has) override {
        call("get_HasCurrentHeader");
        return give_bool(at_ < headers_.size(), has);
    }
    HRESULT STDMETHODCALLTYPE MoveNext(BOOL* has) override {
        call("MoveNext");
        if (at_ < headers_.size()) ++at_;
        return give_bool(at_ < headers_.size(), has);
    }

private:
    Headers headers_;
    std::size_t at_ = 0;
};

Headers matching(const Headers& headers, std::string_view name) {
    Headers out;
    for (const auto& header : headers)
        if (same_name(header.first, name)) out.push_back(header);
    return out;
}

ICoreWebView2HttpHeadersCollectionIterator* iterate(Headers headers) {
    return new HeaderIterator(std::move(headers));
}

class RequestHeaders final : public Object<ICoreWebView2HttpRequestHeaders, IID_ICoreWebView2HttpRequestHeaders> {
public:
    explicit RequestHeaders(SharedHeaders headers)
        : Object("ICoreWebView2HttpRequestHeaders"), headers_(std::move(headers)) {}
    HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) override {
        call("GetHeader");
        if (!name || !value) return E_POINTER;
        auto found = matching(*headers_, narrow(name));
        if (found.empty()) {
            *value = nullptr;
            return E_INVALIDARG;
        }
        *value = co_string(widen(found.front().second));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetHeaders(LPCWSTR name, ICoreWebView2HttpHeadersCollectionIterator** iterator) override {
        call("GetHeaders");
        if (!name || !iterator) return E_POINTER;
        *iterator = iterate(matching(*headers_, narrow(name)));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* value) override {
        call("Contains");
        if (!name) return E_POINTER;
        return give_bool(!matching(*headers_, narrow(name)).empty(), value);
    }
    HRESULT STDMETHODCALLTYPE SetHeader(LPCWSTR name, LPCWSTR value) override {
        call("SetHeader");
        if (!name || !value) return E_POINTER;
        std::erase_if(*headers_, [&](const auto& h) { return same_name(h.first, narrow(name)); });
        headers_->emplace_back(narrow(name), narrow(value));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RemoveHeader(LPCWSTR name) override {
        call("RemoveHeader");
        if (!name) return E_POINTER;
        std::erase_if(*headers_, [&](const auto& h) { return same_name(h.first, narrow(name)); });
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetIterator(ICoreWebView2HttpHeadersCollectionIterator** iterator) override {
        call("GetIterator");
        if (!iterator) return E_POINTER;
        *iterator = iterate(*headers_);
        return S_OK;
    }

private:
    SharedHeaders headers_;
};

class ResponseHeaders final : public Object<ICoreWebView2HttpResponseHeaders, IID_ICoreWebView2HttpResponseHeaders> {
public:
    explicit ResponseHeaders(SharedHeaders headers)
        : Object("ICoreWebView2HttpResponseHeaders"), headers_(std::move(headers)) {}
    HRESULT STDMETHODCALLTYPE AppendHeader(LPCWSTR name, LPCWSTR value) override {
        call("AppendHeader");
        if (!name || !value) return E_POINTER;
        headers_->emplace_back(narrow(name), narrow(value));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* value) override {
        call("Contains");
        if (!name) return E_POINTER;
        return give_bool(!matching(*headers_, narrow(name)).empty(), value);
    }
    HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) override {
        call("GetHeader");
        if (!name || !value) return E_POINTER;
        auto found = matching(*headers_, narrow(name));
        if (found.empty()) {
            *value = nullptr;
            return E_INVALIDARG;
        }
        *value = co_string(widen(found.front().second));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetHeaders(LPCWSTR name, ICoreWebView2HttpHeadersCollectionIterator** iterator) override {
        call("GetHeaders");
        if (!name || !iterator) return E_POINTER;
        *iterator = iterate(matching(*headers_, narrow(name)));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetIterator(ICoreWebView2HttpHeadersCollectionIterator** iterator) override {
        call("GetIterator");
        if (!iterator) return E_POINTER;
        *iterator = iterate(*headers_);
        return S_OK;
    }

private:
    SharedHeaders headers_;
};

// "Name: value\r\nName: value", the form CreateWebResourceResponse takes; "\n" alone also ends a line.
Headers parse_header_block(std::string_view block) {
    Headers out;
    auto trim = [](std::string_view s) {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
        return s;
    };
    while (!block.empty()) {
        auto end = block.find('\n');
        std::string_view line = block.substr(0, end);
        block = end == std::string_view::npos ? std::string_view() : block.substr(end + 1);
        line = trim(line);
        if (line.empty()) continue;
        auto colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0) {
            fault("a response header line without a name: \"" + std::string(line) + "\"");
            continue;
        }
        out.emplace_back(std::string(trim(line.substr(0, colon))), std::string(trim(line.substr(colon + 1))));
    }
    return out;
}

// ---- request, response, deferral ----

class Request final : public Object<ICoreWebView2WebResourceRequest, IID_ICoreWebView2WebResourceRequest> {
public:
    Request(std::string uri, std::string method, Headers headers, Ref<IStream> content)
        : Object("ICoreWebView2WebResourceRequest"),
          uri_(std::move(uri)),
          method_(std::move(method)),
          headers_(std::make_shared<Headers>(std::move(headers))),
          content_(std::move(content)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
        call("get_Uri");
        return give_string(uri_, uri);
    }
    HRESULT STDMETHODCALLTYPE put_Uri(LPCWSTR uri) override {
        call("put_Uri");
        if (!uri) return E_POINTER;
        uri_ = narrow(uri);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) override {
        call("get_Method");
        return give_string(method_, method);
    }
    HRESULT STDMETHODCALLTYPE put_Method(LPCWSTR method) override {
        call("put_Method");
        if (!method) return E_POINTER;
        method_ = narrow(method);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override {
        call("get_Content");
        return lend(content_, content);
    }
    HRESULT STDMETHODCALLTYPE put_Content(IStream* content) override {
        call("put_Content");
        content_ = Ref<IStream>::share(content);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** headers) override {
        call("get_Headers");
        if (!headers) return E_POINTER;
        *headers = new RequestHeaders(headers_);
        return S_OK;
    }

private:
    std::string uri_;
    std::string method_;
    SharedHeaders headers_;
    Ref<IStream> content_;
};

class Response final : public Object<ICoreWebView2WebResourceResponse, IID_ICoreWebView2WebResourceResponse> {
public:
    Response(Ref<IStream> content, int status, std::string reason, Headers headers)
        : Object("ICoreWebView2WebResourceResponse"),
          content_(std::move(content)),
          status_(status),
          reason_(std::move(reason)),
          headers_(std::make_shared<Headers>(std::move(headers))) {}
    HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override {
        call("get_Content");
        return lend(content_, content);
    }
    HRESULT STDMETHODCALLTYPE put_Content(IStream* content) override {
        call("put_Content");
        content_ = Ref<IStream>::share(content);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpResponseHeaders** headers) override {
        call("get_Headers");
        if (!headers) return E_POINTER;
        *headers = new ResponseHeaders(headers_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_StatusCode(int* status) override {
        call("get_StatusCode");
        if (!status) return E_POINTER;
        *status = status_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_StatusCode(int status) override {
        call("put_StatusCode");
        status_ = status;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR* reason) override {
        call("get_ReasonPhrase");
        return give_string(reason_, reason);
    }
    HRESULT STDMETHODCALLTYPE put_ReasonPhrase(LPCWSTR reason) override {
        call("put_ReasonPhrase");
        if (!reason) return E_POINTER;
        reason_ = narrow(reason);
        return S_OK;
    }

private:
    Ref<IStream> content_;
    int status_;
    std::string reason_;
    SharedHeaders headers_;
};

// One raised request, from the event to its answer.
struct Pending {
    bool discard_body = false;
    bool deferral_taken = false;
    bool completed = false;  // the deferral's Complete ran
    bool answered = false;   // `done` ran
    Ref<ICoreWebView2WebResourceResponse> response;
    std::function<void(RequestOutcome)> done;
};

class Deferral final : public Object<ICoreWebView2Deferral, IID_ICoreWebView2Deferral> {
public:
    explicit Deferral(std::function<void()> complete)
        : Object("ICoreWebView2Deferral"), complete_(std::move(complete)) {}
    HRESULT STDMETHODCALLTYPE Complete() override {
        call("Complete");
        if (done_) {
            fault("a deferral was completed twice");
            return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
        }
        done_ = true;
        if (complete_) complete_();
        return S_OK;
    }

private:
    std::function<void()> complete_;
    bool done_ = false;
};

// Reads the body of the host's response the way a web view consumes it: Read until a read
// delivers no bytes (S_FALSE may come with the last bytes).
void read_body(IStream* stream, PageResponse& out, bool discard) {
    STATSTG stat{};
    LARGE_INTEGER zero{};
    ULARGE_INTEGER position{};
    if (SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME)) && SUCCEEDED(stream->Seek(zero, STREAM_SEEK_CUR, &position)) &&
        stat.cbSize.QuadPart > 0 && position.QuadPart >= stat.cbSize.QuadPart) {
        out.stream_at_end = true;
        fault("a response body stream was handed over positioned at its end");
    }
    Checksum sum;
    std::vector<std::uint8_t> chunk(1 << 16);
    for (;;) {
        ULONG got = 0;
        HRESULT hr = stream->Read(chunk.data(), ULONG(chunk.size()), &got);
        if (FAILED(hr)) {
            fault("reading a response body failed: " + std::to_string(hr));
            break;
        }
        if (got == 0) break;
        sum.add(chunk.data(), got);
        out.body_size += got;
        if (!discard) out.body.insert(out.body.end(), chunk.data(), chunk.data() + got);
    }
    out.checksum = sum.value;
}

// Takes the answer of a raised request (once).
void answer(const std::shared_ptr<Pending>& pending) {
    if (pending->answered) return;
    pending->answered = true;
    RequestOutcome outcome;
    outcome.intercepted = true;
    if (auto& response = pending->response) {
        PageResponse out;
        response->get_StatusCode(&out.status);
        LPWSTR reason = nullptr;
        if (SUCCEEDED(response->get_ReasonPhrase(&reason))) out.reason = narrow_or_null(reason);
        CoTaskMemFree(reason);
        Ref<ICoreWebView2HttpResponseHeaders> headers;
        ICoreWebView2HttpResponseHeaders* raw_headers = nullptr;
        if (SUCCEEDED(response->get_Headers(&raw_headers)))
            headers = Ref<ICoreWebView2HttpResponseHeaders>::adopt(raw_headers);
        ICoreWebView2HttpHeadersCollectionIterator* raw_iterator = nullptr;
        if (headers && SUCCEEDED(headers->GetIterator(&raw_iterator))) {
            auto iterator = Ref<ICoreWebView2HttpHeadersCollectionIterator>::adopt(raw_iterator);
            BOOL has = FALSE;
            while (SUCCEEDED(iterator->get_HasCurrentHeader(&has)) && has) {
                LPWSTR name = nullptr;
                LPWSTR value = nullptr;
                if (SUCCEEDED(iterator->GetCurrentHeader(&name, &value)))
                    out.headers.emplace_back(narrow_or_null(name), narrow_or_null(value));
                CoTaskMemFree(name);
                CoTaskMemFree(value);
                iterator->MoveNext(&has);
            }
        }
        IStream* content = nullptr;
        if (SUCCEEDED(response->get_Content(&content)) && content) {
            read_body(content, out, pending->discard_body);
            content->Release();
        }
        outcome.response = std::move(out);
    }
    pending->response.reset();
    if (pending->done) std::exchange(pending->done, nullptr)(std::move(outcome));
}

class RequestedArgs final
    : public Object<ICoreWebView2WebResourceRequestedEventArgs, IID_ICoreWebView2WebResourceRequestedEventArgs> {
public:
    RequestedArgs(Ref<ICoreWebView2WebResourceRequest> request, int context, std::shared_ptr<Pending> pending)
        : Object("ICoreWebView2WebResourceRequestedEventArgs"),
          request_(std::move(request)),
          context_(context),
          pending_(std::move(pending)) {}
    HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override {
        call("get_Request");
        return lend(request_, request);
    }
    HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse** response) override {
        call("get_Response");
        return lend(pending_->response, response);
    }
    HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) override {
        call("put_Response");
        if (pending_->completed || pending_->answered) {
            fault("put_Response after the request was answered");
            return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
        }
        pending_->response = Ref<ICoreWebView2WebResourceResponse>::share(response);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override {
        call("GetDeferral");
        if (!deferral) return E_POINTER;
        if (pending_->deferral_taken) fault("a second deferral for one request");
        pending_->deferral_taken = true;
        std::weak_ptr<Pending> weak = pending_;
        *deferral = new Deferral([weak] {
            auto pending = weak.lock();
            if (!pending) return;
            pending->completed = true;
            // The web view goes on from its own queue, after the host's call returned.
            post([pending] { answer(pending); });
        });
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) override {
        call("get_ResourceContext");
        if (!context) return E_POINTER;
        *context = static_cast<COREWEBVIEW2_WEB_RESOURCE_CONTEXT>(context_);
        return S_OK;
    }

private:
    Ref<ICoreWebView2WebResourceRequest> request_;
    int context_;
    std::shared_ptr<Pending> pending_;
};

// ---- web messages and navigation ----

class MessageArgs final
    : public Object<ICoreWebView2WebMessageReceivedEventArgs, IID_ICoreWebView2WebMessageReceivedEventArgs> {
public:
    MessageArgs(std::string source, std::string message)
        : Object("ICoreWebView2WebMessageReceivedEventArgs"),
          source_(std::move(source)),
          message_(std::move(message)) {}
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* value) override {
        call("get_Source");
        return give_string(source_, value);
    }
    HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* value) override {
        call("get_WebMessageAsJson");
        return give_string(Json(message_).dump(), value);
    }
    HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* value) override {
        call("TryGetWebMessageAsString");
        return give_string(message_, value);
    }

private:
    std::string source_;
    std::string message_;
};

class StartingArgs final
    : public Object<ICoreWebView2NavigationStartingEventArgs, IID_ICoreWebView2NavigationStartingEventArgs> {
public:
    StartingArgs(std::string uri, UINT64 id)
        : Object("ICoreWebView2NavigationStartingEventArgs"), uri_(std::move(uri)), id_(id) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
        call("get_Uri");
        return give_string(uri_, uri);
    }
    HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) override {
        call("get_IsUserInitiated");
        return give_bool(false, value);
    }
    HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* value) override {
        call("get_IsRedirected");
        return give_bool(false, value);
    }
    HRESULT STDMETHODCALLTYPE get_RequestHeaders(ICoreWebView2HttpRequestHeaders** headers) override {
        call("get_RequestHeaders");
        if (!headers) return E_POINTER;
        *headers = new RequestHeaders(std::make_shared<Headers>());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) override {
        call("get_Cancel");
        return give_bool(cancel_, cancel);
    }
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override {
        call("put_Cancel");
        cancel_ = cancel != FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override {
        call("get_NavigationId");
        if (!id) return E_POINTER;
        *id = id_;
        return S_OK;
    }
    bool cancelled() const { return cancel_; }

private:
    std::string uri_;
    UINT64 id_;
    bool cancel_ = false;
};

class CompletedArgs final
    : public Object<ICoreWebView2NavigationCompletedEventArgs, IID_ICoreWebView2NavigationCompletedEventArgs> {
public:
    CompletedArgs(bool success, UINT64 id)
        : Object("ICoreWebView2NavigationCompletedEventArgs"), success_(success), id_(id) {}
    HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* value) override {
        call("get_IsSuccess");
        return give_bool(success_, value);
    }
    HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* status) override {
        call("get_WebErrorStatus");
        if (!status) return E_POINTER;
        *status = success_ ? COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN : COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override {
        call("get_NavigationId");
        if (!id) return E_POINTER;
        *id = id_;
        return S_OK;
    }

private:
    bool success_;
    UINT64 id_;
};

// ---- settings ----

constexpr const char* setting_names[] = {
    "IsScriptEnabled",       "IsWebMessageEnabled",  "AreDefaultScriptDialogsEnabled",
    "IsStatusBarEnabled",    "AreDevToolsEnabled",   "AreDefaultContextMenusEnabled",
    "AreHostObjectsAllowed", "IsZoomControlEnabled", "IsBuiltInErrorPageEnabled",
};

class Settings final : public Object<ICoreWebView2Settings, IID_ICoreWebView2Settings> {
public:
    Settings() : Object("ICoreWebView2Settings") {
        // Everything is on in a new web view.
        for (const char* name : setting_names) runtime().settings[name] = true;
    }
#define STANDIN_SETTING(name)                                    \
    HRESULT STDMETHODCALLTYPE get_##name(BOOL* value) override { \
        call("get_" #name);                                      \
        return give_bool(runtime().settings[#name], value);      \
    }                                                            \
    HRESULT STDMETHODCALLTYPE put_##name(BOOL value) override {  \
        call("put_" #name);                                      \
        runtime().settings[#name] = value != FALSE;              \
        runtime().settings_written.push_back(#name);             \
        return S_OK;                                             \
    }
    STANDIN_SETTING(IsScriptEnabled)
    STANDIN_SETTING(IsWebMessageEnabled)
    STANDIN_SETTING(AreDefaultScriptDialogsEnabled)
    STANDIN_SETTING(IsStatusBarEnabled)
    STANDIN_SETTING(AreDevToolsEnabled)
    STANDIN_SETTING(AreDefaultContextMenusEnabled)
    STANDIN_SETTING(AreHostObjectsAllowed)
    STANDIN_SETTING(IsZoomControlEnabled)
    STANDIN_SETTING(IsBuiltInErrorPageEnabled)
#undef STANDIN_SETTING
};

// ---- the web view ----

class Environment;

class WebView final : public Object<ICoreWebView2_2, IID_ICoreWebView2, IID_ICoreWebView2_2> {
public:
    explicit WebView(Ref<ICoreWebView2Environment> environment)
        : Object("ICoreWebView2"),
          environment_(std::move(environment)),
          settings_(Ref<Settings>::adopt(new Settings)) {}

    // After the controller's Close the web view answers nothing and raises nothing.
    bool closed(const char* method) const {
        if (!runtime().controller_closed) return false;
        runtime().calls_after_close.push_back(std::string("ICoreWebView2::") + method);
        return true;
    }

    HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override {
        call("get_Settings");
        if (!settings) return E_POINTER;
        *settings = settings_.lend();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override {
        call("get_Source");
        return give_string(source_, uri);
    }
    HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
        call("Navigate");
        if (!uri) return E_POINTER;
        if (closed("Navigate")) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
        std::string target = narrow(uri);
        auto& rt = runtime();
        rt.navigations.push_back({target});
        std::size_t index = rt.navigations.size() - 1;
        UINT64 id = ++navigation_id_;
        Ref<WebView> self = Ref<WebView>::share(this);
        post([self, target, index, id] { self->navigate(target, index, id); });
        return S_OK;
    }
    STANDIN_STUB(NavigateToString, LPCWSTR)
    HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                     EventRegistrationToken* token) override {
        call("add_NavigationStarting");
        return starting_.add(handler, token);
    }
    HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventRegistrationToken token) override {
        call("remove_NavigationStarting");
        return starting_.remove(token);
    }
    HRESULT STDMETHODCALLTYPE add_ContentLoading(ICoreWebView2ContentLoadingEventHandler* handler,
                                                 EventRegistrationToken* token) override {
        call("add_ContentLoading");
        return quiet_.add(reinterpret_cast<IUnknown*>(handler), token);
    }
    HRESULT STDMETHODCALLTYPE remove_ContentLoading(EventRegistrationToken token) override {
        call("remove_ContentLoading");
        return quiet_.remove(token);
    }
    HRESULT STDMETHODCALLTYPE add_SourceChanged(ICoreWebView2SourceChangedEventHandler* handler,
                                                EventRegistrationToken* token) override {
        call("add_SourceChanged");
        return quiet_.add(reinterpret_cast<IUnknown*>(handler), token);
    }
    HRESULT STDMETHODCALLTYPE remove_SourceChanged(EventRegistrationToken token) override {
        call("remove_SourceChanged");
        return quiet_.remove(token);
    }
    HRESULT STDMETHODCALLTYPE add_HistoryChanged(ICoreWebView2HistoryChangedEventHandler* handler,
                                                 EventRegistrationToken* token) override {
        call("add_HistoryChanged");
        return quiet_.add(reinterpret_cast<IUnknown*>(handler), token);
    }
    HRESULT STDMETHODCALLTYPE remove_HistoryChanged(EventRegistrationToken token) override {
        call("remove_HistoryChanged");
        return quiet_.remove(token);
    }
    HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                                                      EventRegistrationToken* token) override {
        call("add_NavigationCompleted");
        return completed_.add(handler, token);
    }
    HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(EventRegistrationToken token) override {
        call("remove_NavigationCompleted");
        return completed_.remove(token);
    }
    HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                          EventRegistrationToken* token) override {
        call("add_FrameNavigationStarting");
        return quiet_.add(handler, token);
    }
    HRESULT STDMETHODCALLTYPE remove_FrameNavigationStarting(EventRegistrationToken token) override {
        call("remove_FrameNavigationStarting");
        return quiet_.remove(token);
    }
    HRESULT STDMETHODCALLTYPE add_FrameNavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                                                           EventRegistrationToken* token) override {
        call("add_FrameNavigationCompleted");
        return quiet_.add(handler, token);
    }
    HRESULT STDMETHODCALLTYPE remove_FrameNavigationCompleted(EventRegistrationToken token) override {
        call("remove_FrameNavigationCompleted");
        return quiet_.remove(token);
    }
    HRESULT STDMETHODCALLTYPE add_ScriptDialogOpening(ICoreWebView2ScriptDialogOpeningEventHandler* handler,
                                                      EventRegistrationToken* token) override {
        call("add_ScriptDialogOpening");
        return quiet_.add(reinterpret_cast<IUnknown*>(handler), token);
    }
    HRESULT STDMETHODCALLTYPE remove_ScriptDialogOpening(EventRegistrationToken token) override {
        call("remove_ScriptDialogOpening");
        return quiet_.remove(token);
    }
    HRESULT STDMETHODCALLTYPE add_PermissionRequested(ICoreWebView2PermissionRequestedEventHandler* handler,
                                                      EventRegistrationToken* token) override {
        call("add_PermissionRequested");
        return quiet_.add(reinterpret_cast<IUnknown*>(handler), token);
    }
    HRESULT STDMETHODCALLTYPE remove_PermissionRequested(EventRegistrationToken token) override {
        call("remove_PermissionRequested");
        return quiet_.remove(token);
    }
    HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                                EventRegistrationToken* token) override {
        call("add_ProcessFailed");
        return quiet_.add(reinterpret_cast<IUnknown*>(handler), token);
    }
    HRESULT STDMETHODCALLTYPE remove_ProcessFailed(EventRegistrationToken token) override {
        call("remove_ProcessFailed");
        return quiet_.remove(token);
    }
    HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
        LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override {
        call("AddScriptToExecuteOnDocumentCreated");
        if (!script) return E_POINTER;
        auto& rt = runtime();
        rt.scripts.push_back({narrow(script), rt.navigations.empty()});
        std::wstring id = std::to_wstring(rt.scripts.size());
        if (handler) {
            auto kept = Ref<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>::share(handler);
            post([kept, id] { kept->Invoke(S_OK, id.c_str()); });
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) override {
        call("RemoveScriptToExecuteOnDocumentCreated");
        if (!id) return E_POINTER;
        auto& scripts = runtime().scripts;
        std::size_t index = std::wcstoul(id, nullptr, 10);
        if (index >= 1 && index <= scripts.size()) scripts[index - 1].removed = true;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR script,
                                            ICoreWebView2ExecuteScriptCompletedHandler* handler) override {
        call("ExecuteScript");
        if (!script) return E_POINTER;
        if (closed("ExecuteScript")) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
        auto& rt = runtime();
        rt.evaluated.push_back(narrow(script));
        ++rt.evaluated_count;
        if (handler) {
            auto kept = Ref<ICoreWebView2ExecuteScriptCompletedHandler>::share(handler);
            post([kept] { kept->Invoke(S_OK, L"null"); });
        }
        return S_OK;
    }
    STANDIN_STUB(CapturePreview, COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT, IStream*,
                 ICoreWebView2CapturePreviewCompletedHandler*)
    STANDIN_STUB(Reload)
    HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override {
        call("PostWebMessageAsJson");
        if (!json) return E_POINTER;
        runtime().posted_messages.push_back(narrow(json));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR text) override {
        call("PostWebMessageAsString");
        if (!text) return E_POINTER;
        runtime().posted_messages.push_back(Json(narrow(text)).dump());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                                     EventRegistrationToken* token) override {
        call("add_WebMessageReceived");
        return messages_.add(handler, token);
    }
    HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventRegistrationToken token) override {
        call("remove_WebMessageReceived");
        return messages_.remove(token);
    }
    STANDIN_STUB(CallDevToolsProtocolMethod, LPCWSTR, LPCWSTR, ICoreWebView2CallDevToolsProtocolMethodCompletedHandler*)
    HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32* value) override {
        call("get_BrowserProcessId");
        if (!value) return E_POINTER;
        *value = GetCurrentProcessId();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_CanGoBack(BOOL* value) override {
        call("get_CanGoBack");
        return give_bool(false, value);
    }
    HRESULT STDMETHODCALLTYPE get_CanGoForward(BOOL* value) override {
        call("get_CanGoForward");
        return give_bool(false, value);
    }
    STANDIN_STUB(GoBack)
    STANDIN_STUB(GoForward)
    STANDIN_STUB(GetDevToolsProtocolEventReceiver, LPCWSTR, ICoreWebView2DevToolsProtocolEventReceiver**)
    HRESULT STDMETHODCALLTYPE Stop() override {
        call("Stop");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler,
                                                     EventRegistrationToken* token) override {
        call("add_NewWindowRequested");
        return quiet_.add(reinterpret_cast<IUnknown*>(handler), token);
    }
    HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(EventRegistrationToken token) override {
        call("remove_NewWindowRequested");
        return quiet_.remove(token);
    }
    HRESULT STDMETHODCALLTYPE add_DocumentTitleChanged(ICoreWebView2DocumentTitleChangedEventHandler* handler,
                                                       EventRegistrationToken* token) override {
        call("add_DocumentTitleChanged");
        return quiet_.add(handler, token);
    }
    HRESULT STDMETHODCALLTYPE remove_DocumentTitleChanged(EventRegistrationToken token) override {
        call("remove_DocumentTitleChanged");
        return quiet_.remove(token);
    }
    HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR* title) override {
        call("get_DocumentTitle");
        return give_string("", title);
    }
    STANDIN_STUB(AddHostObjectToScript, LPCWSTR, VARIANT*)
    STANDIN_STUB(RemoveHostObjectFromScript, LPCWSTR)
    STANDIN_STUB(OpenDevToolsWindow)
    HRESULT STDMETHODCALLTYPE add_ContainsFullScreenElementChanged(
        ICoreWebView2ContainsFullScreenElementChangedEventHandler* handler, EventRegistrationToken* token) override {
        call("add_ContainsFullScreenElementChanged");
        return quiet_.add(reinterpret_cast<IUnknown*>(handler), token);
    }
    HRESULT STDMETHODCALLTYPE remove_ContainsFullScreenElementChanged(EventRegistrationToken token) override {
        call("remove_ContainsFullScreenElementChanged");
        return quiet_.remove(token);
    }
    HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL* value) override {
        call("get_ContainsFullScreenElement");
        return give_bool(false, value);
    }
    HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler,
                                                       EventRegistrationToken* token) override {
        call("add_WebResourceRequested");
        return requested_.add(handler, token);
    }
    HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(EventRegistrationToken token) override {
        call("remove_WebResourceRequested");
        return requested_.remove(token);
    }
    HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(const LPCWSTR uri,
                                                            const COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override {
        call("AddWebResourceRequestedFilter");
        if (!uri) return E_POINTER;
        runtime().filters.emplace_back(narrow(uri), int(context));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE
    RemoveWebResourceRequestedFilter(const LPCWSTR uri, const COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override {
        call("RemoveWebResourceRequestedFilter");
        if (!uri) return E_POINTER;
        auto& filters = runtime().filters;
        auto it = std::find(filters.begin(), filters.end(), std::pair(narrow(uri), int(context)));
        if (it == filters.end()) return E_INVALIDARG;
        filters.erase(it);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_WindowCloseRequested(ICoreWebView2WindowCloseRequestedEventHandler* handler,
                                                       EventRegistrationToken* token) override {
        call("add_WindowCloseRequested");
        return quiet_.add(reinterpret_cast<IUnknown*>(handler), token);
    }
    HRESULT STDMETHODCALLTYPE remove_WindowCloseRequested(EventRegistrationToken token) override {
        call("remove_WindowCloseRequested");
        return quiet_.remove(token);
    }

    // ICoreWebView2_2
    STANDIN_STUB(add_WebResourceResponseReceived, ICoreWebView2WebResourceResponseReceivedEventHandler*,
                 EventRegistrationToken*)
    STANDIN_STUB(remove_WebResourceResponseReceived, EventRegistrationToken)
    STANDIN_STUB(NavigateWithWebResourceRequest, ICoreWebView2WebResourceRequest*)
    HRESULT STDMETHODCALLTYPE add_DOMContentLoaded(ICoreWebView2DOMContentLoadedEventHandler* handler,
                                                   EventRegistrationToken* token) override {
        call("add_DOMContentLoaded");
        return quiet_.add(reinterpret_cast<IUnknown*>(handler), token);
    }
    HRESULT STDMETHODCALLTYPE remove_DOMContentLoaded(EventRegistrationToken token) override {
        call("remove_DOMContentLoaded");
        return quiet_.remove(token);
    }
    STANDIN_STUB(get_CookieManager, ICoreWebView2CookieManager**)
    HRESULT STDMETHODCALLTYPE get_Environment(ICoreWebView2Environment** environment) override {
        call("get_Environment");
        return lend(environment_, environment);
    }

    // ---- what the control channel raises ----

    void raise_request(PageRequest request, bool discard_body, unsigned settle_ms, std::function<void(bool)> raised,
                       std::function<void(RequestOutcome)> done);
    void raise_message(const std::string& source, const std::string& message) {
        Ref<ICoreWebView2WebMessageReceivedEventArgs> args =
            Ref<ICoreWebView2WebMessageReceivedEventArgs>::adopt(new MessageArgs(source, message));
        for (auto& handler : messages_.handlers()) handler->Invoke(this, args.get());
    }
    // Close: the web view lets go of the host's handlers.
    void close() {
        starting_.clear();
        completed_.clear();
        messages_.clear();
        requested_.clear();
        quiet_.clear();
    }

private:
    void navigate(const std::string& uri, std::size_t index, UINT64 id) {
        if (runtime().controller_closed) return;
        auto starting = Ref<StartingArgs>::adopt(new StartingArgs(uri, id));
        for (auto& handler : starting_.handlers()) handler->Invoke(this, starting.get());
        bool cancelled = starting->cancelled();
        runtime().navigations[index].cancelled = cancelled;
        if (!cancelled) source_ = uri;
        auto completed = Ref<CompletedArgs>::adopt(new CompletedArgs(!cancelled, id));
        for (auto& handler : completed_.handlers()) handler->Invoke(this, completed.get());
        auto& rt = runtime();
        if (!cancelled && !rt.navigated) {
            rt.navigated = true;
            for (auto& waiter : std::exchange(rt.on_navigated, {})) waiter();
        }
    }

    Ref<ICoreWebView2Environment> environment_;
    Ref<Settings> settings_;
    std::string source_ = "about:blank";
    UINT64 navigation_id_ = 0;
    EventList<ICoreWebView2NavigationStartingEventHandler> starting_;
    EventList<ICoreWebView2NavigationCompletedEventHandler> completed_;
    EventList<ICoreWebView2WebMessageReceivedEventHandler> messages_;
    EventList<ICoreWebView2WebResourceRequestedEventHandler> requested_;
    EventList<IUnknown> quiet_;  // events the stand-in accepts but never raises
};

// A web resource filter: `*` any run of characters, `?` one, a backslash escapes either.
bool glob_match(std::string_view pattern, std::string_view text) {
    std::size_t p = 0, t = 0, star_p = std::string_view::npos, star_t = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star_p = ++p;
            star_t = t;
            continue;
        }
        if (p < pattern.size()) {
            char c = pattern[p];
            std::size_t width = 1;
            if (c == '\\' && p + 1 < pattern.size()) c = pattern[p + 1], width = 2;
            if ((pattern[p] == '?' && width == 1) || c == text[t]) {
                p += width;
                ++t;
                continue;
            }
        }
        if (star_p == std::string_view::npos) return false;
        p = star_p;
        t = ++star_t;
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

void WebView::raise_request(PageRequest request, bool discard_body, unsigned settle_ms,
                            std::function<void(bool)> raised, std::function<void(RequestOutcome)> done) {
    auto& rt = runtime();
    bool filtered = std::any_of(rt.filters.begin(), rt.filters.end(), [&](const auto& filter) {
        return (filter.second == COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL || filter.second == request.context) &&
               glob_match(filter.first, request.url);
    });
    if (!filtered || requested_.empty()) {
        // The request would go to the network: nothing for the host to answer.
        if (raised) raised(false);
        done(RequestOutcome{});
        return;
    }
    Ref<IStream> content;
    if (!request.body.empty()) {
        content = Ref<IStream>::adopt(SHCreateMemStream(request.body.data(), UINT(request.body.size())));
    }
    auto made = Ref<ICoreWebView2WebResourceRequest>::adopt(
        new Request(request.url, request.method, std::move(request.headers), std::move(content)));
    auto pending = std::make_shared<Pending>();
    pending->discard_body = discard_body;
    pending->done = std::move(done);
    auto args =
        Ref<ICoreWebView2WebResourceRequestedEventArgs>::adopt(new RequestedArgs(made, request.context, pending));
    for (auto& handler : requested_.handlers()) handler->Invoke(this, args.get());
    if (raised) raised(pending->deferral_taken && !pending->completed);
    if (!pending->deferral_taken) {
        // Answered (or not) while the event ran.
        if (!pending->response) {
            pending->answered = true;
            RequestOutcome outcome;
            outcome.intercepted = true;
            std::exchange(pending->done, nullptr)(std::move(outcome));
            return;
        }
        answer(pending);
        return;
    }
    after(settle_ms, [pending] {
        if (pending->answered) return;
        pending->answered = true;
        RequestOutcome outcome;
        outcome.intercepted = true;
        std::exchange(pending->done, nullptr)(std::move(outcome));
    });
}

// ---- the controller ----

constexpr wchar_t view_class[] = L"VornexStandinWebView";

HWND make_view_window(HWND parent) {
    static bool registered = false;
    HINSTANCE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&make_view_window), &module);
    if (!registered) {
        WNDCLASSEXW type{};
        type.cbSize = sizeof type;
        type.lpfnWndProc = DefWindowProcW;
        type.hInstance = module;
        type.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        type.lpszClassName = view_class;
        RegisterClassExW(&type);
        registered = true;
    }
    return CreateWindowExW(0, view_class, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 0, 0, parent, nullptr,
                           module, nullptr);
}

Json rect_json(const RECT& r) {
    return Json::array({r.left, r.top, r.right, r.bottom});
}

class Controller final
    : public Object<ICoreWebView2Controller4, IID_ICoreWebView2Controller, IID_ICoreWebView2Controller2,
                    IID_ICoreWebView2Controller3, IID_ICoreWebView2Controller4> {
public:
    Controller(HWND parent, Ref<ICoreWebView2Environment> environment)
        : Object("ICoreWebView2Controller"),
          parent_(parent),
          webview_(Ref<WebView>::adopt(new WebView(std::move(environment)))) {
        view_ = make_view_window(parent);
        runtime().parent = parent;
        runtime().controller["parent_is_window"] = IsWindow(parent) != FALSE;
        describe_state();
    }

    WebView* webview() const { return webview_.get(); }

    bool closed(const char* method) const {
        if (!closed_) return false;
        runtime().calls_after_close.push_back(std::string("ICoreWebView2Controller::") + method);
        return true;
    }

    HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* visible) override {
        call("get_IsVisible");
        return give_bool(visible_, visible);
    }
    HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) override {
        call("put_IsVisible");
        if (closed("put_IsVisible")) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
        visible_ = visible != FALSE;
        if (view_) ShowWindow(view_, visible_ ? SW_SHOWNA : SW_HIDE);
        describe_state();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) override {
        call("get_Bounds");
        if (!bounds) return E_POINTER;
        *bounds = bounds_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override {
        call("put_Bounds");
        if (closed("put_Bounds")) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
        bounds_ = bounds;
        ++bounds_set_;
        if (view_)
            SetWindowPos(view_, nullptr, bounds.left, bounds.top, bounds.right - bounds.left,
                         bounds.bottom - bounds.top, SWP_NOZORDER | SWP_NOACTIVATE);
        describe_state();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ZoomFactor(double* zoom) override {
        call("get_ZoomFactor");
        if (!zoom) return E_POINTER;
        *zoom = zoom_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_ZoomFactor(double zoom) override {
        call("put_ZoomFactor");
        zoom_ = zoom;
        describe_state();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_ZoomFactorChanged(ICoreWebView2ZoomFactorChangedEventHandler* handler,
                                                    EventRegistrationToken* token) override {
        call("add_ZoomFactorChanged");
        return quiet_.add(handler, token);
    }
    HRESULT STDMETHODCALLTYPE remove_ZoomFactorChanged(EventRegistrationToken token) override {
        call("remove_ZoomFactorChanged");
        return quiet_.remove(token);
    }
    HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor(RECT bounds, double zoom) override {
        call("SetBoundsAndZoomFactor");
        zoom_ = zoom;
        return put_Bounds(bounds);
    }
    HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) override {
        call("MoveFocus");
        if (closed("MoveFocus")) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
        runtime().controller["last_focus_reason"] = int(reason);
        if (view_) SetFocus(view_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_MoveFocusRequested(ICoreWebView2MoveFocusRequestedEventHandler* handler,
                                                     EventRegistrationToken* token) override {
        call("add_MoveFocusRequested");
        return quiet_.add(handler, token);
    }
    HRESULT STDMETHODCALLTYPE remove_MoveFocusRequested(EventRegistrationToken token) override {
        call("remove_MoveFocusRequested");
        return quiet_.remove(token);
    }
    HRESULT STDMETHODCALLTYPE add_GotFocus(ICoreWebView2FocusChangedEventHandler* handler,
                                           EventRegistrationToken* token) override {
        call("add_GotFocus");
        return quiet_.add(handler, token);
    }
    HRESULT STDMETHODCALLTYPE remove_GotFocus(EventRegistrationToken token) override {
        call("remove_GotFocus");
        return quiet_.remove(token);
    }
    HRESULT STDMETHODCALLTYPE add_LostFocus(ICoreWebView2FocusChangedEventHandler* handler,
                                            EventRegistrationToken* token) override {
        call("add_LostFocus");
        return quiet_.add(handler, token);
    }
    HRESULT STDMETHODCALLTYPE remove_LostFocus(EventRegistrationToken token) override {
        call("remove_LostFocus");
        return quiet_.remove(token);
    }
    HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventHandler* handler,
                                                        EventRegistrationToken* token) override {
        call("add_AcceleratorKeyPressed");
        return quiet_.add(reinterpret_cast<IUnknown*>(handler), token);
    }
    HRESULT STDMETHODCALLTYPE remove_AcceleratorKeyPressed(EventRegistrationToken token) override {
        call("remove_AcceleratorKeyPressed");
        return quiet_.remove(token);
    }
    HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* parent) override {
        call("get_ParentWindow");
        if (!parent) return E_POINTER;
        *parent = parent_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND parent) override {
        call("put_ParentWindow");
        if (closed("put_ParentWindow")) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
        parent_ = parent;
        runtime().parent = parent;
        if (view_) SetParent(view_, parent);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override {
        call("NotifyParentWindowPositionChanged");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Close() override {
        call("Close");
        if (closed_) return S_OK;
        closed_ = true;
        runtime().controller_closed = true;
        runtime().controller["closed"] = true;
        webview_->close();
        quiet_.clear();
        if (view_ && IsWindow(view_)) DestroyWindow(view_);
        view_ = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** webview) override {
        call("get_CoreWebView2");
        if (!webview) return E_POINTER;
        if (closed("get_CoreWebView2")) {
            *webview = nullptr;
            return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
        }
        *webview = webview_.lend();
        return S_OK;
    }

    // ICoreWebView2Controller2
    HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor(COREWEBVIEW2_COLOR* color) override {
        call("get_DefaultBackgroundColor");
        if (!color) return E_POINTER;
        *color = background_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR color) override {
        call("put_DefaultBackgroundColor");
        background_ = color;
        runtime().controller["background"] = Json::array({color.A, color.R, color.G, color.B});
        return S_OK;
    }
    // ICoreWebView2Controller3
    HRESULT STDMETHODCALLTYPE get_RasterizationScale(double* scale) override {
        call("get_RasterizationScale");
        if (!scale) return E_POINTER;
        *scale = scale_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_RasterizationScale(double scale) override {
        call("put_RasterizationScale");
        scale_ = scale;
        runtime().controller["rasterization_scale"] = scale;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ShouldDetectMonitorScaleChanges(BOOL* value) override {
        call("get_ShouldDetectMonitorScaleChanges");
        return give_bool(detect_scale_, value);
    }
    HRESULT STDMETHODCALLTYPE put_ShouldDetectMonitorScaleChanges(BOOL value) override {
        call("put_ShouldDetectMonitorScaleChanges");
        detect_scale_ = value != FALSE;
        runtime().controller["detect_monitor_scale_changes"] = detect_scale_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_RasterizationScaleChanged(ICoreWebView2RasterizationScaleChangedEventHandler* handler,
                                                            EventRegistrationToken* token) override {
        call("add_RasterizationScaleChanged");
        return quiet_.add(reinterpret_cast<IUnknown*>(handler), token);
    }
    HRESULT STDMETHODCALLTYPE remove_RasterizationScaleChanged(EventRegistrationToken token) override {
        call("remove_RasterizationScaleChanged");
        return quiet_.remove(token);
    }
    HRESULT STDMETHODCALLTYPE get_BoundsMode(COREWEBVIEW2_BOUNDS_MODE* mode) override {
        call("get_BoundsMode");
        if (!mode) return E_POINTER;
        *mode = bounds_mode_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_BoundsMode(COREWEBVIEW2_BOUNDS_MODE mode) override {
        call("put_BoundsMode");
        bounds_mode_ = mode;
        runtime().controller["bounds_mode"] = int(mode);
        return S_OK;
    }
    // ICoreWebView2Controller4
    HRESULT STDMETHODCALLTYPE get_AllowExternalDrop(BOOL* value) override {
        call("get_AllowExternalDrop");
        return give_bool(external_drop_, value);
    }
    HRESULT STDMETHODCALLTYPE put_AllowExternalDrop(BOOL value) override {
        call("put_AllowExternalDrop");
        external_drop_ = value != FALSE;
        runtime().controller["allow_external_drop"] = external_drop_;
        return S_OK;
    }

private:
    void describe_state() {
        auto& state = runtime().controller;
        state["bounds"] = rect_json(bounds_);
        state["bounds_set"] = bounds_set_;
        state["visible"] = visible_;
        state["zoom"] = zoom_;
    }

    HWND parent_;
    HWND view_ = nullptr;
    Ref<WebView> webview_;
    RECT bounds_{};
    int bounds_set_ = 0;
    bool visible_ = true;
    bool closed_ = false;
    double zoom_ = 1.0;
    COREWEBVIEW2_COLOR background_{255, 255, 255, 255};
    double scale_ = 1.0;
    bool detect_scale_ = true;
    COREWEBVIEW2_BOUNDS_MODE bounds_mode_ = COREWEBVIEW2_BOUNDS_MODE_USE_RAW_PIXELS;
    bool external_drop_ = true;
    EventList<IUnknown> quiet_;
};

// The one controller of the process; the runtime keeps it until Close.
Ref<Controller>& the_controller() {
    static auto* controller = new Ref<Controller>();
    return *controller;
}

// ---- the environment ----

class Environment final : public Object<ICoreWebView2Environment, IID_ICoreWebView2Environment> {
public:
    explicit Environment(std::wstring version) : Object("ICoreWebView2Environment"), version_(std::move(version)) {}

    HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
        call("CreateCoreWebView2Controller");
        if (!handler) return E_POINTER;
        auto kept = Ref<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>::share(handler);
        if (!IsWindow(parent)) {
            post([kept] { kept->Invoke(HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE), nullptr); });
            return S_OK;
        }
        if (the_controller()) fault("a second controller was created");
        // The web view's window joins the parent before the call returns; the controller follows.
        auto controller = Ref<Controller>::adopt(new Controller(parent, Ref<ICoreWebView2Environment>::share(this)));
        the_controller() = controller;
        post([kept, controller] {
            if (!IsWindow(runtime().parent)) {
                kept->Invoke(E_ABORT, nullptr);
                return;
            }
            kept->Invoke(S_OK, controller.get());
        });
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                                                        ICoreWebView2WebResourceResponse** response) override {
        call("CreateWebResourceResponse");
        if (!response) return E_POINTER;
        *response = new Response(Ref<IStream>::share(content), status, narrow_or_null(reason),
                                 parse_header_block(narrow_or_null(headers)));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* version) override {
        call("get_BrowserVersionString");
        if (!version) return E_POINTER;
        *version = co_string(version_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_NewBrowserVersionAvailable(
        ICoreWebView2NewBrowserVersionAvailableEventHandler* handler, EventRegistrationToken* token) override {
        call("add_NewBrowserVersionAvailable");
        return quiet_.add(reinterpret_cast<IUnknown*>(handler), token);
    }
    HRESULT STDMETHODCALLTYPE remove_NewBrowserVersionAvailable(EventRegistrationToken token) override {
        call("remove_NewBrowserVersionAvailable");
        return quiet_.remove(token);
    }

private:
    std::wstring version_;
    EventList<IUnknown> quiet_;
};

#undef STANDIN_STUB

}  // namespace

ICoreWebView2Environment* make_environment(std::wstring browser_version) {
    return new Environment(std::move(browser_version));
}

HWND parent_window() {
    return runtime().parent;
}

void raise_request(PageRequest request, bool discard_body, unsigned settle_ms, std::function<void(bool)> raised,
                   std::function<void(RequestOutcome)> done) {
    auto& controller = the_controller();
    if (!controller || runtime().controller_closed) {
        if (raised) raised(false);
        done(RequestOutcome{});
        return;
    }
    controller->webview()->raise_request(std::move(request), discard_body, settle_ms, std::move(raised),
                                         std::move(done));
}

void raise_message(const std::string& source, const std::string& message) {
    auto& controller = the_controller();
    if (controller && !runtime().controller_closed) controller->webview()->raise_message(source, message);
}

Json describe() {
    auto& rt = runtime();
    Json out = Json::object();
    out["creation"] = rt.creation;
    out["settings"] = rt.settings;
    out["settings_written"] = rt.settings_written;
    Json controller = rt.controller;
    if (rt.parent && IsWindow(rt.parent)) {
        RECT client{};
        GetClientRect(rt.parent, &client);
        controller["parent_client"] = rect_json(client);
    }
    out["controller"] = controller;
    out["filters"] = Json::array();
    for (const auto& [uri, context] : rt.filters) out["filters"].push_back({{"uri", uri}, {"context", context}});
    out["navigations"] = Json::array();
    for (const auto& navigation : rt.navigations)
        out["navigations"].push_back({{"uri", navigation.uri}, {"cancelled", navigation.cancelled}});
    out["scripts"] = Json::array();
    for (const auto& script : rt.scripts)
        out["scripts"].push_back({{"length", script.text.size()},
                                  {"before_first_navigation", script.before_first_navigation},
                                  {"removed", script.removed}});
    out["unimplemented"] = rt.unimplemented;
    out["refused_interfaces"] = rt.refused_interfaces;
    out["faults"] = rt.faults;
    out["calls_after_close"] = rt.calls_after_close;
    out["posted_messages"] = rt.posted_messages;
    out["calls"] = rt.calls;
    out["live_objects"] = live_objects.load();
    return out;
}

}  // namespace vornex::standin
