// The stand-in's COM objects. Each implements one interface chain completely: a method it serves
// records its call, every other one is a stub that records its name and answers E_NOTIMPL.
#include <shlwapi.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cwchar>
#include <memory>
#include <type_traits>

#include "backends/win32/com.hpp"
#include "tests/windows/webview2_standin/standin.hpp"

namespace vornex::standin {
namespace {

using win32::co_task_copy;
using win32::ComRef;
using win32::CoString;

// Serves the WebView2 interfaces to a host inside its own process and plays the page's side when
// asked. make_environment gives the environment, which makes controllers, each holding a web view
// or a popup; host calls on them are written into the record behind runtime(). The raise functions
// near the end go the other way: they find the controller or popup, build event args, invoke the
// host's handlers and report what the host left in them. Completions go through post, so they run
// after the host's call has returned. describe gives the record as JSON, with this count of living
// objects.
std::atomic<long> live_objects{0};

// IUnknown for every object of the stand-in: QueryInterface answers IUnknown and the IIDs of the
// chain the object implements, and records every other IID the host asked for.
template <class Interface, const GUID&... Iids>
class Object : public Interface {
public:
    // The name is kept as a pointer and not copied, so it has to outlive the object, as a string
    // literal does. It labels the object's entries in the call, stub and refusal records.
    explicit Object(const char* name) : name_(name) { ++live_objects; }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    // Virtual because Release deletes through this base class; the derived members, and the work
    // in ~Deferral and ~Environment, depend on it.
    virtual ~Object() { --live_objects; }

    // The fold compares riid with each IID in Iids. One pointer serves the whole list because the
    // interfaces form a single inheritance chain, where a later one only appends slots. Interface
    // may be later than the listed IIDs: WebView implements ICoreWebView2_22 but lists two, and
    // decides on the rest in its own QueryInterface.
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
        // An entry is kept once per object name and IID, so a host that asks again and again does
        // not fill the record.
        if (std::find(refused.begin(), refused.end(), entry) == refused.end()) refused.push_back(entry);
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The result of the atomic decrement is what gets tested and returned. Reading refs_ again
        // afterwards could touch an object that another thread has already deleted.
        ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

protected:
    void call(const char* method) const { called(name_, method); }
    HRESULT stub(const char* method) const { return not_implemented(name_, method); }
    const char* name_;

private:
    // A new object starts with one reference, that of its maker. Methods that write `new` straight
    // into an out-parameter hand this reference to the host, and adopt puts it into a ComRef; an
    // AddRef on top of either would leak the object.
    std::atomic<ULONG> refs_{1};
};

// ---- values across the interfaces ----
// `give` fills the host's out-parameter: a string as a CoTaskMemAlloc'd copy, an object with a
// reference of the host's own, anything else as it is. `take` keeps a value the host set.

HRESULT give(bool value, BOOL* out) {
    // Needed for bool members read as BOOL, which is an int: the generic template below cannot
    // deduce one type from bool and BOOL*. True becomes exactly TRUE.
    if (!out) return E_POINTER;
    *out = value ? TRUE : FALSE;
    return S_OK;
}
HRESULT give(const std::wstring& value, LPWSTR* out) {
    // The copy belongs to the host, which frees it with CoTaskMemFree, so later changes to the
    // member do not reach it.
    if (!out) return E_POINTER;
    *out = co_task_copy(value);
    return S_OK;
}
HRESULT give(std::string_view value, LPWSTR* out) {
    // Text is held as narrow strings in the records and widened here, on its way out. Literals and
    // string_view values come through this overload too.
    return give(widen(value), out);
}
template <class T, class Out>
HRESULT give(const ComRef<T>& ref, Out** out) {
    // An empty ref is a valid answer: the host gets S_OK and a null pointer, as from get_Response
    // before a response was put. The reference is added after the pointer is stored, and the host
    // has to release it.
    if (!out) return E_POINTER;
    *out = ref.get();
    if (*out) (*out)->AddRef();
    return S_OK;
}
template <class T>
HRESULT give(const T& value, T* out) {
    // For types that cross unchanged, such as RECT, double, enums and BOOL members. Value and
    // target have to be of the same type for the template to be chosen.
    if (!out) return E_POINTER;
    *out = value;
    return S_OK;
}

HRESULT take(BOOL value, bool& into) {
    // A BOOL may hold any number; a value of 2 is kept as true.
    into = value != FALSE;
    return S_OK;
}
HRESULT take(LPCWSTR value, std::string& into) {
    // A null string is refused before `into` is touched, so the property keeps its former value.
    if (!value) return E_POINTER;
    into = narrow(value);
    return S_OK;
}
template <class T>
HRESULT take(T* value, ComRef<T>& into) {
    // Shares the object instead of taking it over: the host keeps its own reference, and the ref
    // that was in `into` before is let go.
    into = ComRef<T>::share(value);
    return S_OK;
}
template <class T>
HRESULT take(const T& value, T& into) {
    into = value;
    return S_OK;
}

// How a value the host set stands in the runtime's record.
Json recorded(const COREWEBVIEW2_COLOR& color) {
    // The order is A, R, G, B, so the opaque white a controller starts with would read 255, 255,
    // 255, 255.
    return Json::array({color.A, color.R, color.G, color.B});
}
template <class T>
Json recorded(const T& value) {
    // The branch is picked at compile time: an enum goes in as its number, while a bool or a
    // double keeps its own type in the record.
    if constexpr (std::is_enum_v<T>)
        return int(value);
    else
        return value;
}

// The methods below are made by macros because COM names every slot: the macros only name the
// slot and record the call; the work is done by `give`, `take` and the event lists.

// A slot the stand-in does not serve.
#define STANDIN_STUB(method, ...)                            \
    HRESULT STDMETHODCALLTYPE method(__VA_ARGS__) override { \
        return stub(#method);                                \
    }

// A property the host reads: get_<name> fills a `Type` with `value`.
#define STANDIN_GETTER(name, Type, value)                      \
    HRESULT STDMETHODCALLTYPE get_##name(Type* out) override { \
        call("get_" #name);                                    \
        return give(value, out);                               \
    }

// A property the host reads and sets, kept in `member`; put_<name> takes an `In`.
#define STANDIN_PROPERTY(name, Type, In, member)              \
    STANDIN_GETTER(name, Type, member)                        \
    HRESULT STDMETHODCALLTYPE put_##name(In value) override { \
        call("put_" #name);                                   \
        return take(value, member);                           \
    }

// A controller property kept in `member`, shown as `key` in the controller's record once set.
#define STANDIN_RECORDED_PROPERTY(name, Type, member, key)      \
    STANDIN_GETTER(name, Type, member)                          \
    HRESULT STDMETHODCALLTYPE put_##name(Type value) override { \
        call("put_" #name);                                     \
        take(value, member);                                    \
        runtime().controller[key] = recorded(member);           \
        return S_OK;                                            \
    }

// An event: add_<name> and remove_<name> keep the host's `Handler`s in the event list `list`.
#define STANDIN_EVENT(name, Handler, list)                                                           \
    HRESULT STDMETHODCALLTYPE add_##name(Handler* handler, EventRegistrationToken* token) override { \
        call("add_" #name);                                                                          \
        return list.add(handler, token);                                                             \
    }                                                                                                \
    HRESULT STDMETHODCALLTYPE remove_##name(EventRegistrationToken token) override {                 \
        call("remove_" #name);                                                                       \
        return list.remove(token);                                                                   \
    }

// Header names are compared without regard to case. The form of std::equal with both ends gives
// false for different lengths, so "Accept" does not match "Accept-Language". The casts matter
// because tolower is undefined for negative char values.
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
        // Without a place for the token the host could not unsubscribe, so a null token is refused
        // like a null handler.
        if (!handler || !token) return E_INVALIDARG;
        // The token is written before the entry is stored; the entry holds a reference to the
        // handler until remove or clear.
        token->value = next_token_++;
        entries_.emplace_back(token->value, ComRef<Handler>::share(handler));
        return S_OK;
    }
    // A list of events the stand-in never raises keeps its handlers as IUnknown, whatever their
    // interface (some of them are only declared, so no conversion can be named).
    template <class Other>
    requires std::is_same_v<Handler, IUnknown> HRESULT add(Other* handler, EventRegistrationToken* token) {
        // The cast is sound for COM interfaces because their first three slots are IUnknown's, and
        // a list of this kind needs no more than AddRef and Release. The call then picks the plain
        // overload above.
        return add(reinterpret_cast<IUnknown*>(handler), token);
    }
    HRESULT remove(EventRegistrationToken token) {
        // An unknown or already removed token erases nothing and still answers S_OK.
        std::erase_if(entries_, [&](const auto& entry) { return entry.first == token.value; });
        return S_OK;
    }
    std::vector<ComRef<Handler>> handlers() const {
        // The raisers walk this copy, not entries_. A handler may subscribe, unsubscribe or close
        // the web view while it runs, which would invalidate iterators into entries_; the copied
        // refs also keep each handler alive until the round is over. A handler removed during the
        // round is therefore still called in it.
        std::vector<ComRef<Handler>> out;
        for (const auto& entry : entries_) out.push_back(entry.second);
        return out;
    }
    void clear() { entries_.clear(); }
    bool empty() const { return entries_.empty(); }

private:
    // One counter per handler type, shared by every list of that type and starting at 1. The lists
    // of IUnknown take in many events each, so this keeps the token of one such event from
    // removing the handler of another. Lists of different types may well give out the same number.
    static inline std::int64_t next_token_ = 1;
    std::vector<std::pair<std::int64_t, ComRef<Handler>>> entries_;
};

// ---- headers ----

using SharedHeaders = std::shared_ptr<Headers>;

// Walks a copy of the headers taken when it was made, so changes to the collection during the walk
// do not disturb it. at_ runs from 0 to headers_.size(), where the end value means that no header
// is current; an empty collection starts there.
class HeaderIterator final
    : public Object<ICoreWebView2HttpHeadersCollectionIterator, IID_ICoreWebView2HttpHeadersCollectionIterator> {
public:
    explicit HeaderIterator(Headers headers)
        : Object("ICoreWebView2HttpHeadersCollectionIterator"), headers_(std::move(headers)) {}
    HRESULT STDMETHODCALLTYPE GetCurrentHeader(LPWSTR* name, LPWSTR* value) override {
        call("GetCurrentHeader");
        // Both pointers are checked before either is written, so a refused call leaves no string
        // behind that the host would have to free.
        if (!name || !value) return E_POINTER;
        if (at_ >= headers_.size()) return HRESULT_FROM_WIN32(ERROR_INVALID_INDEX);
        *name = co_task_copy(widen(headers_[at_].first));
        *value = co_task_copy(widen(headers_[at_].second));
        return S_OK;
    }
    STANDIN_GETTER(HasCurrentHeader, BOOL, at_ < headers_.size())
    HRESULT STDMETHODCALLTYPE MoveNext(BOOL* has) override {
        call("MoveNext");
        // Moving on stops at the end: with two headers at_ goes 0, 1, 2 and stays at 2, and `has`
        // is then FALSE. The position moves even if `has` is null and the call answers E_POINTER.
        if (at_ < headers_.size()) ++at_;
        return give(at_ < headers_.size(), has);
    }

private:
    Headers headers_;
    std::size_t at_ = 0;
};

Headers matching(const Headers& headers, std::string_view name) {
    // Keeps the order of the list and all duplicates, so several headers of one name come out as
    // they were added.
    Headers out;
    for (const auto& header : headers)
        if (same_name(header.first, name)) out.push_back(header);
    return out;
}

ICoreWebView2HttpHeadersCollectionIterator* iterate(Headers headers) {
    return new HeaderIterator(std::move(headers));
}

// What the request's and the response's header collections have in common: the reading methods.
template <class Interface, const GUID& Iid>
class HeaderCollection : public Object<Interface, Iid> {
public:
    // The list is shared, not copied. get_Headers makes a new collection object on each call, and
    // they all edit the same list, so a header set through one is seen through the others and by
    // the request or response itself.
    HeaderCollection(const char* name, SharedHeaders headers)
        : Object<Interface, Iid>(name), headers_(std::move(headers)) {}
    HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) override {
        this->call("GetHeader");
        if (!name || !value) return E_POINTER;
        // With several headers of the name the first one wins; GetHeaders gives them all. A
        // missing name is told apart from an empty value by E_INVALIDARG and a null pointer.
        auto found = matching(*headers_, narrow(name));
        if (found.empty()) {
            *value = nullptr;
            return E_INVALIDARG;
        }
        *value = co_task_copy(widen(found.front().second));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetHeaders(LPCWSTR name, ICoreWebView2HttpHeadersCollectionIterator** iterator) override {
        this->call("GetHeaders");
        if (!name || !iterator) return E_POINTER;
        *iterator = iterate(matching(*headers_, narrow(name)));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* value) override {
        this->call("Contains");
        // A null `value` is left to give, which answers E_POINTER for it.
        if (!name) return E_POINTER;
        return give(!matching(*headers_, narrow(name)).empty(), value);
    }
    HRESULT STDMETHODCALLTYPE GetIterator(ICoreWebView2HttpHeadersCollectionIterator** iterator) override {
        this->call("GetIterator");
        // Unlike GetHeaders, this iterator covers the whole list; it too is a copy of the moment.
        if (!iterator) return E_POINTER;
        *iterator = iterate(*headers_);
        return S_OK;
    }

protected:
    void remove_all(LPCWSTR name) {
        // Erases every header of the name, whatever its case, and does nothing if there is none.
        std::erase_if(*headers_, [&](const auto& h) { return same_name(h.first, narrow(name)); });
    }
    void append(LPCWSTR name, LPCWSTR value) { headers_->emplace_back(narrow(name), narrow(value)); }

    SharedHeaders headers_;
};

class RequestHeaders final
    : public HeaderCollection<ICoreWebView2HttpRequestHeaders, IID_ICoreWebView2HttpRequestHeaders> {
public:
    explicit RequestHeaders(SharedHeaders headers)
        : HeaderCollection("ICoreWebView2HttpRequestHeaders", std::move(headers)) {}
    HRESULT STDMETHODCALLTYPE SetHeader(LPCWSTR name, LPCWSTR value) override {
        call("SetHeader");
        if (!name || !value) return E_POINTER;
        // Removing first makes SetHeader replace: with Accept present twice, setting accept leaves
        // one entry, spelled as given here and moved to the end of the list.
        remove_all(name);
        append(name, value);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RemoveHeader(LPCWSTR name) override {
        call("RemoveHeader");
        if (!name) return E_POINTER;
        remove_all(name);
        return S_OK;
    }
};

class ResponseHeaders final
    : public HeaderCollection<ICoreWebView2HttpResponseHeaders, IID_ICoreWebView2HttpResponseHeaders> {
public:
    explicit ResponseHeaders(SharedHeaders headers)
        : HeaderCollection("ICoreWebView2HttpResponseHeaders", std::move(headers)) {}
    HRESULT STDMETHODCALLTYPE AppendHeader(LPCWSTR name, LPCWSTR value) override {
        call("AppendHeader");
        // Appending keeps headers of the same name that are already there, as a response needs for
        // several Set-Cookie lines.
        if (!name || !value) return E_POINTER;
        append(name, value);
        return S_OK;
    }
};

// "Name: value\r\nName: value", the form CreateWebResourceResponse takes; "\n" alone also ends a line.
Headers parse_header_block(std::string_view block) {
    Headers out;
    // Strips spaces and tabs at both ends and a carriage return at the back only, which is how a
    // "\r\n" line end disappears after the split at "\n".
    auto trim = [](std::string_view s) {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
        return s;
    };
    while (!block.empty()) {
        // Cuts one line off the front per round. Without a further "\n" the rest is the last line
        // and block becomes empty, which ends the loop. For "A: 1\r\nB:2" the lines are "A: 1\r"
        // and "B:2", giving A with 1 and B with 2.
        auto end = block.find('\n');
        std::string_view line = block.substr(0, end);
        block = end == std::string_view::npos ? std::string_view() : block.substr(end + 1);
        line = trim(line);
        // Blank lines, such as the one after a trailing line end, are passed over without a fault.
        if (line.empty()) continue;
        auto colon = line.find(':');
        // A line without a colon, or with nothing before it, is put down as a fault and dropped,
        // and the lines after it are still read.
        if (colon == std::string_view::npos || colon == 0) {
            fault("a response header line without a name: \"" + std::string(line) + "\"");
            continue;
        }
        out.emplace_back(std::string(trim(line.substr(0, colon))), std::string(trim(line.substr(colon + 1))));
    }
    return out;
}

// ---- request, response, deferral ----

// ---- request, response, deferral ----

class Request final : public Object<ICoreWebView2WebResourceRequest, IID_ICoreWebView2WebResourceRequest> {
public:
    // The headers are moved into a shared list, which the collections made by get_Headers then
    // edit in place. The stream is shared with the caller, which raise_request relies on to see
    // how far the host read.
    Request(std::string uri, std::string method, Headers headers, ComRef<IStream> content)
        : Object("ICoreWebView2WebResourceRequest"),
          uri_(std::move(uri)),
          method_(std::move(method)),
          headers_(std::make_shared<Headers>(std::move(headers))),
          content_(std::move(content)) {}
    // Putting Content exchanges the stream of this object only; the page's own stream stays in
    // Pending::request_body, where the bytes read are measured.
    STANDIN_PROPERTY(Uri, LPWSTR, LPCWSTR, uri_)
    STANDIN_PROPERTY(Method, LPWSTR, LPCWSTR, method_)
    STANDIN_PROPERTY(Content, IStream*, IStream*, content_)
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
    ComRef<IStream> content_;
};

class Response final : public Object<ICoreWebView2WebResourceResponse, IID_ICoreWebView2WebResourceResponse> {
public:
    // Built from what the host passed to CreateWebResourceResponse. The host may go on changing it
    // until answer reads it, and the values at that moment are the ones that count.
    Response(ComRef<IStream> content, int status, std::string reason, Headers headers)
        : Object("ICoreWebView2WebResourceResponse"),
          content_(std::move(content)),
          status_(status),
          reason_(std::move(reason)),
          headers_(std::make_shared<Headers>(std::move(headers))) {}
    STANDIN_PROPERTY(Content, IStream*, IStream*, content_)
    HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpResponseHeaders** headers) override {
        call("get_Headers");
        if (!headers) return E_POINTER;
        *headers = new ResponseHeaders(headers_);
        return S_OK;
    }
    STANDIN_PROPERTY(StatusCode, int, int, status_)
    STANDIN_PROPERTY(ReasonPhrase, LPWSTR, LPCWSTR, reason_)

private:
    ComRef<IStream> content_;
    int status_;
    std::string reason_;
    SharedHeaders headers_;
};

// One raised request, from the event to its answer.
struct Pending {
    Json request;  // what goes to the network if the host lets go of it unanswered
    // With this set the body is still read, counted and summed, but its bytes are not kept in the
    // outcome.
    bool discard_body = false;
    // Set by GetDeferral and never taken back. raise_request looks at it after the handlers ran,
    // to tell a request answered on the spot from one that is still open.
    bool deferral_taken = false;
    bool completed = false;  // the deferral's Complete ran
    bool answered = false;   // `done` ran
    ComRef<ICoreWebView2WebResourceResponse> response;
    // Called once at most: whoever calls it sets `answered` and moves it out first, be it answer
    // or the settle timer.
    std::function<void(RequestOutcome)> done;
    ComRef<IStream> request_body;  // the page's body as handed to the host, to see how far it was read
};

// How far the host read the page's body: the stream's position, which only Read moves forward.
std::uint64_t body_read(const Pending& pending) {
    // No body was handed out, so nothing can have been read. A failing Seek counts as zero as
    // well.
    if (!pending.request_body) return 0;
    // A Seek by zero from the current position moves nothing and reports where the stream stands:
    // after two reads of 100 bytes each it gives 200.
    LARGE_INTEGER zero{};
    ULARGE_INTEGER position{};
    return SUCCEEDED(pending.request_body->Seek(zero, STREAM_SEEK_CUR, &position)) ? position.QuadPart : 0;
}

// The request goes on to the network.
void continue_to_network(const Json& request) {
    // A closed web view's open requests are cancelled, not sent.
    if (!runtime().controller_closed) runtime().network.push_back(request);
}

// A request's deferral as two callbacks, of which at most one runs: `complete` on the first
// Complete, or `released` when the last reference goes without one. RequestedArgs supplies both;
// the deferral itself knows nothing of the request.
class Deferral final : public Object<ICoreWebView2Deferral, IID_ICoreWebView2Deferral> {
public:
    Deferral(std::function<void()> complete, std::function<void()> released)
        : Object("ICoreWebView2Deferral"), complete_(std::move(complete)), released_(std::move(released)) {}
    // Released without Complete: the runtime continues the request as if the host had not seen it.
    ~Deferral() override {
        // done_ keeps a deferral that was completed from sending its request to the network again
        // when the host releases it.
        if (!done_ && released_) released_();
    }
    HRESULT STDMETHODCALLTYPE Complete() override {
        call("Complete");
        if (done_) {
            fault("a deferral was completed twice");
            return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
        }
        // Set before the callback, so a call of Complete from within it is caught as the second
        // one.
        done_ = true;
        if (complete_) complete_();
        return S_OK;
    }

private:
    std::function<void()> complete_;
    std::function<void()> released_;
    bool done_ = false;
};

// Reads the body of the host's response the way a web view consumes it: Read until a read
// delivers no bytes (S_FALSE may come with the last bytes).
void read_body(IStream* stream, PageResponse& out, bool discard) {
    STATSTG stat{};
    LARGE_INTEGER zero{};
    ULARGE_INTEGER position{};
    // Tells a stream that was written and not rewound, such as 5 bytes with the position at 5,
    // from one that is simply empty, for which cbSize is 0 and no fault is noted. STATFLAG_NONAME
    // leaves out the name, which would otherwise have to be freed.
    if (SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME)) && SUCCEEDED(stream->Seek(zero, STREAM_SEEK_CUR, &position)) &&
        stat.cbSize.QuadPart > 0 && position.QuadPart >= stat.cbSize.QuadPart) {
        out.stream_at_end = true;
        fault("a response body stream was handed over positioned at its end");
    }
    Checksum sum;
    // Reads go in pieces of 65536 bytes, so a large body is never asked for in one call. The
    // buffer lives on the heap, since this runs on the host's UI thread.
    std::vector<std::uint8_t> chunk(1 << 16);
    for (;;) {
        ULONG got = 0;
        HRESULT hr = stream->Read(chunk.data(), ULONG(chunk.size()), &got);
        // The bytes read before a failure stay counted and summed, and the response goes out with
        // them; the fault is what shows that it was cut short.
        if (FAILED(hr)) {
            fault("reading a response body failed: " + std::to_string(hr));
            break;
        }
        if (got == 0) break;
        // Size and checksum cover every byte, also when the bytes themselves are discarded, so a
        // big body can be checked without keeping it.
        sum.add(chunk.data(), got);
        out.body_size += got;
        if (!discard) out.body.insert(out.body.end(), chunk.data(), chunk.data() + got);
    }
    out.checksum = sum.value;
}

// Takes the answer of a raised request (once).
void answer(const std::shared_ptr<Pending>& pending) {
    // The settle timer may have closed the request already, and a late Complete must then not
    // report a second outcome.
    if (pending->answered) return;
    pending->answered = true;
    RequestOutcome outcome;
    outcome.intercepted = true;
    // Measured now, at the end, because the host may have read the body on a worker long after the
    // event.
    outcome.request_body_read = body_read(*pending);
    if (auto& response = pending->response) {
        PageResponse out;
        // The response is read through its COM interface, as a web view would do it, so these
        // calls show up in the record beside the host's own.
        response->get_StatusCode(&out.status);
        CoString reason;
        if (SUCCEEDED(response->get_ReasonPhrase(reason.put()))) out.reason = narrow(reason.get());
        ComRef<ICoreWebView2HttpResponseHeaders> headers;
        ComRef<ICoreWebView2HttpHeadersCollectionIterator> iterator;
        if (SUCCEEDED(response->get_Headers(headers.put())) && headers &&
            SUCCEEDED(headers->GetIterator(iterator.put())) && iterator) {
            BOOL has = FALSE;
            // HasCurrentHeader is asked before each header, so a response without headers never
            // reaches GetCurrentHeader. The CoStrings are new in each round and hold one header's
            // name and value.
            while (SUCCEEDED(iterator->get_HasCurrentHeader(&has)) && has) {
                CoString name;
                CoString value;
                if (SUCCEEDED(iterator->GetCurrentHeader(name.put(), value.put())))
                    out.headers.emplace_back(narrow(name.get()), narrow(value.get()));
                iterator->MoveNext(&has);
            }
        }
        ComRef<IStream> content;
        // A response without a stream leaves the body empty and the size as it was.
        if (SUCCEEDED(response->get_Content(content.put())) && content)
            read_body(content.get(), out, pending->discard_body);
        outcome.response = std::move(out);
    }
    // Lets go of the response before the outcome is reported, so `pending` no longer keeps it
    // alive while `done` runs.
    pending->response.reset();
    // Moved out before the call, so whatever the callback captured is let go when the call is over
    // and a second call is impossible.
    if (pending->done) std::exchange(pending->done, nullptr)(std::move(outcome));
}

class RequestedArgs final
    : public Object<ICoreWebView2WebResourceRequestedEventArgs, IID_ICoreWebView2WebResourceRequestedEventArgs> {
public:
    // Shares the Pending with raise_request. As long as the host holds these args the request's
    // state stays alive, which the weak pointers in GetDeferral depend on.
    RequestedArgs(ComRef<ICoreWebView2WebResourceRequest> request, int context, std::shared_ptr<Pending> pending)
        : Object("ICoreWebView2WebResourceRequestedEventArgs"),
          request_(std::move(request)),
          context_(context),
          pending_(std::move(pending)) {}
    STANDIN_GETTER(Request, ICoreWebView2WebResourceRequest*, request_)
    STANDIN_GETTER(Response, ICoreWebView2WebResourceResponse*, pending_->response)
    HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) override {
        call("put_Response");
        // After Complete the answer is already on its way, and after the settle time the outcome
        // has been reported; in both cases a new response would reach nobody. Before that the host
        // may put another response, and the last one counts.
        if (pending_->completed || pending_->answered) {
            fault("put_Response after the request was answered");
            return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
        }
        pending_->response = ComRef<ICoreWebView2WebResourceResponse>::share(response);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override {
        call("GetDeferral");
        if (!deferral) return E_POINTER;
        // The fault is noted, yet the second deferral is still made and works on the same Pending.
        if (pending_->deferral_taken) fault("a second deferral for one request");
        pending_->deferral_taken = true;
        // The deferral must not keep the request alive by itself, so its callbacks hold weak
        // pointers. If the args and the settle timer are gone by the time the host completes, lock
        // gives null and nothing happens.
        std::weak_ptr<Pending> weak = pending_;
        *deferral = new Deferral(
            [weak] {
                auto pending = weak.lock();
                if (!pending) return;
                pending->completed = true;
                // Completed without a response means that the host passes the request on. The
                // answer posted below then reports an intercepted request with no response in it.
                if (!pending->response) continue_to_network(pending->request);
                // The web view goes on from its own queue, after the host's call returned.
                post([pending] { answer(pending); });
            },
            [weak] {
                // Records the request as gone to the network but does not report an outcome:
                // `done` is left to the settle timer.
                if (auto pending = weak.lock()) continue_to_network(pending->request);
            });
        return S_OK;
    }
    STANDIN_GETTER(ResourceContext, COREWEBVIEW2_WEB_RESOURCE_CONTEXT,
                   static_cast<COREWEBVIEW2_WEB_RESOURCE_CONTEXT>(context_))

private:
    ComRef<ICoreWebView2WebResourceRequest> request_;
    int context_;
    std::shared_ptr<Pending> pending_;
};

// ---- web messages and navigation ----

class MessageArgs final
    : public Object<ICoreWebView2WebMessageReceivedEventArgs, IID_ICoreWebView2WebMessageReceivedEventArgs> {
public:
    // source is the URI of the sending page. The message is kept as plain text and turned to JSON
    // only for WebMessageAsJson: hi reads as hi through TryGetWebMessageAsString and as "hi", with
    // the quotes, through the other.
    MessageArgs(std::string source, std::string message)
        : Object("ICoreWebView2WebMessageReceivedEventArgs"),
          source_(std::move(source)),
          message_(std::move(message)) {}
    STANDIN_GETTER(Source, LPWSTR, source_)
    STANDIN_GETTER(WebMessageAsJson, LPWSTR, Json(message_).dump())
    HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* value) override {
        call("TryGetWebMessageAsString");
        return give(message_, value);
    }

private:
    std::string source_;
    std::string message_;
};

// What the host sees of a navigation about to start. navigate passes it to the handlers one after
// another and then asks cancelled(), so what counts is the last value a handler put into Cancel.
class StartingArgs final
    : public Object<ICoreWebView2NavigationStartingEventArgs, IID_ICoreWebView2NavigationStartingEventArgs> {
public:
    StartingArgs(std::string uri, UINT64 id, bool user_initiated)
        : Object("ICoreWebView2NavigationStartingEventArgs"), uri_(std::move(uri)), id_(id), user_(user_initiated) {}
    STANDIN_GETTER(Uri, LPWSTR, uri_)
    STANDIN_GETTER(IsUserInitiated, BOOL, user_)
    STANDIN_GETTER(IsRedirected, BOOL, false)
    HRESULT STDMETHODCALLTYPE get_RequestHeaders(ICoreWebView2HttpRequestHeaders** headers) override {
        call("get_RequestHeaders");
        // Each call gives a new collection over a list of its own, so a header set on one is not
        // seen through the next.
        if (!headers) return E_POINTER;
        *headers = new RequestHeaders(std::make_shared<Headers>());
        return S_OK;
    }
    STANDIN_PROPERTY(Cancel, BOOL, BOOL, cancel_)
    STANDIN_GETTER(NavigationId, UINT64, id_)
    bool cancelled() const { return cancel_; }

private:
    std::string uri_;
    UINT64 id_;
    bool user_;
    bool cancel_ = false;
};

// Reports the end of a navigation, under the same id as its starting and content-loading args, so
// the host can match the three.
class CompletedArgs final
    : public Object<ICoreWebView2NavigationCompletedEventArgs, IID_ICoreWebView2NavigationCompletedEventArgs> {
public:
    CompletedArgs(bool success, COREWEBVIEW2_WEB_ERROR_STATUS status, UINT64 id)
        : Object("ICoreWebView2NavigationCompletedEventArgs"), success_(success), status_(status), id_(id) {}
    STANDIN_GETTER(IsSuccess, BOOL, success_)
    STANDIN_GETTER(WebErrorStatus, COREWEBVIEW2_WEB_ERROR_STATUS, status_)
    STANDIN_GETTER(NavigationId, UINT64, id_)

private:
    bool success_;
    COREWEBVIEW2_WEB_ERROR_STATUS status_;
    UINT64 id_;
};

class ContentLoadingArgs final
    : public Object<ICoreWebView2ContentLoadingEventArgs, IID_ICoreWebView2ContentLoadingEventArgs> {
public:
    explicit ContentLoadingArgs(UINT64 id) : Object("ICoreWebView2ContentLoadingEventArgs"), id_(id) {}
    STANDIN_GETTER(IsErrorPage, BOOL, FALSE)
    STANDIN_GETTER(NavigationId, UINT64, id_)

private:
    UINT64 id_;
};

// A request for a new window, with the features the page asked for.
class WindowFeatures final : public Object<ICoreWebView2WindowFeatures, IID_ICoreWebView2WindowFeatures> {
public:
    // The two flags decide every answer: with has_size the window is 480 wide and 520 high,
    // without it both are 0, and `bars` switches menu bar, status, toolbar and scroll bars
    // together.
    WindowFeatures(bool has_size, bool bars) : Object("ICoreWebView2WindowFeatures"), size_(has_size), bars_(bars) {}
    STANDIN_GETTER(HasPosition, BOOL, false)
    STANDIN_GETTER(HasSize, BOOL, size_)
    STANDIN_GETTER(Left, UINT32, UINT32{0})
    STANDIN_GETTER(Top, UINT32, UINT32{0})
    STANDIN_GETTER(Height, UINT32, UINT32{size_ ? 520u : 0u})
    STANDIN_GETTER(Width, UINT32, UINT32{size_ ? 480u : 0u})
    STANDIN_GETTER(ShouldDisplayMenuBar, BOOL, bars_)
    STANDIN_GETTER(ShouldDisplayStatus, BOOL, bars_)
    STANDIN_GETTER(ShouldDisplayToolbar, BOOL, bars_)
    STANDIN_GETTER(ShouldDisplayScrollBars, BOOL, bars_)

private:
    bool size_;
    bool bars_;
};

class NewWindowArgs final
    : public Object<ICoreWebView2NewWindowRequestedEventArgs, IID_ICoreWebView2NewWindowRequestedEventArgs> {
public:
    // Starts unhandled and without a window. The handlers change that through put_Handled and
    // put_NewWindow, and raise_new_window reads it back once the request is final.
    NewWindowArgs(std::string uri, bool user_initiated, bool has_size, bool bars)
        : Object("ICoreWebView2NewWindowRequestedEventArgs"),
          uri_(std::move(uri)),
          user_(user_initiated),
          features_(ComRef<WindowFeatures>::adopt(new WindowFeatures(has_size, bars))) {}
    STANDIN_GETTER(Uri, LPWSTR, uri_)
    HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2* window) override {
        call("put_NewWindow");
        // Noted apart from the pointer, so the test learns that the host gave a web view even if
        // it turns out to be of no known popup. Putting null takes it back.
        new_window_set_ = window != nullptr;
        new_window_ = ComRef<ICoreWebView2>::share(window);
        return S_OK;
    }
    STANDIN_STUB(get_NewWindow, ICoreWebView2**)
    STANDIN_PROPERTY(Handled, BOOL, BOOL, handled_)
    STANDIN_GETTER(IsUserInitiated, BOOL, user_)
    // The request stays open until the host completes the deferral; meanwhile a controller the
    // host makes is a popup's.
    HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override {
        call("GetDeferral");
        if (!deferral) return E_POINTER;
        // Counts requests and not deferrals: a second deferral on the same args adds nothing, and
        // completed_ lets the count go down once only.
        if (!deferred_) ++open_deferrals;
        deferred_ = true;
        // The deferral holds the args, so they outlive the event for as long as the host keeps the
        // deferral.
        ComRef<NewWindowArgs> self = ComRef<NewWindowArgs>::share(this);
        *deferral = new Deferral([self] {
            // The first Complete of any deferral on these args settles the request; later ones
            // return here.
            if (std::exchange(self->completed_, true)) return;
            --open_deferrals;
            // Moved out before it runs. The callback that raise_new_window stores holds a ref to
            // these same args, and leaving it in place would make them keep themselves alive.
            if (self->on_complete) std::exchange(self->on_complete, nullptr)();
        });
        return S_OK;
    }
    STANDIN_GETTER(WindowFeatures, ICoreWebView2WindowFeatures*, features_)
    bool handled() const { return handled_; }
    bool new_window_set() const { return new_window_set_; }
    bool deferred() const { return deferred_; }
    bool completed() const { return completed_; }
    ICoreWebView2* new_window() const { return new_window_.get(); }
    const std::string& uri() const { return uri_; }
    std::function<void()> on_complete;
    // Shared by all args of the process. While it is above zero, create_controller takes a new
    // controller to be a popup's, so a count left too high would turn the app's next controller
    // into a popup.
    static inline int open_deferrals = 0;

    // Hides the request deferral of the same name inside this class. Completing it again is let
    // pass quietly, and releasing it without Complete leaves the new-window request open.
    class Deferral final : public Object<ICoreWebView2Deferral, IID_ICoreWebView2Deferral> {
    public:
        explicit Deferral(std::function<void()> done)
            : Object("ICoreWebView2Deferral (new window)"), done_(std::move(done)) {}
        HRESULT STDMETHODCALLTYPE Complete() override {
            call("Complete");
            if (done_) std::exchange(done_, nullptr)();
            return S_OK;
        }

    private:
        std::function<void()> done_;
    };

private:
    ComRef<ICoreWebView2> new_window_;
    bool deferred_ = false;
    bool completed_ = false;
    std::string uri_;
    bool user_;
    ComRef<WindowFeatures> features_;
    bool handled_ = false;
    bool new_window_set_ = false;
};

class ProcessFailedArgs final
    : public Object<ICoreWebView2ProcessFailedEventArgs, IID_ICoreWebView2ProcessFailedEventArgs> {
public:
    explicit ProcessFailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND kind)
        : Object("ICoreWebView2ProcessFailedEventArgs"), kind_(kind) {}
    STANDIN_GETTER(ProcessFailedKind, COREWEBVIEW2_PROCESS_FAILED_KIND, kind_)

private:
    COREWEBVIEW2_PROCESS_FAILED_KIND kind_;
};

// A page's request for a privileged resource. The host answers with put_State, at once or through
// the deferral; `answered` runs when the answer is final.
class PermissionArgs final
    : public Object<ICoreWebView2PermissionRequestedEventArgs, IID_ICoreWebView2PermissionRequestedEventArgs> {
public:
    // The kind arrives as a plain number from the control channel and is given to the host as the
    // enum. State starts at DEFAULT, which is what the test sees if the host does not decide.
    PermissionArgs(std::string origin, int kind)
        : Object("ICoreWebView2PermissionRequestedEventArgs"), origin_(std::move(origin)), kind_(kind) {}
    STANDIN_GETTER(Uri, LPWSTR, origin_)
    STANDIN_GETTER(PermissionKind, COREWEBVIEW2_PERMISSION_KIND, static_cast<COREWEBVIEW2_PERMISSION_KIND>(kind_))
    STANDIN_GETTER(IsUserInitiated, BOOL, TRUE)
    STANDIN_PROPERTY(State, COREWEBVIEW2_PERMISSION_STATE, COREWEBVIEW2_PERMISSION_STATE, state_)
    HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** out) override;
    int state() const { return state_; }
    bool deferred() const { return deferred_; }
    std::function<void(int)> answered;

private:
    // Only declared here, because it holds a ref to PermissionArgs and needs that class complete.
    // For the same reason GetDeferral is defined further down.
    class Deferral;
    std::string origin_;
    int kind_;
    COREWEBVIEW2_PERMISSION_STATE state_ = COREWEBVIEW2_PERMISSION_STATE_DEFAULT;
    bool deferred_ = false;
};

// Keeps the args alive from the event to the host's decision. Complete reads the state at that
// moment, so the host may call put_State long after its handler returned.
class PermissionArgs::Deferral final : public Object<ICoreWebView2Deferral, IID_ICoreWebView2Deferral> {
public:
    explicit Deferral(ComRef<PermissionArgs> args) : Object("ICoreWebView2Deferral"), args_(std::move(args)) {}
    HRESULT STDMETHODCALLTYPE Complete() override {
        call("Complete");
        if (!args_) {
            fault("a permission deferral completed twice");
            return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
        }
        // Emptying args_ both marks the deferral as used and drops the reference to the args once
        // this call ends.
        auto args = std::exchange(args_, {});
        if (args->answered) args->answered(args->state());
        return S_OK;
    }

private:
    ComRef<PermissionArgs> args_;
};

HRESULT PermissionArgs::GetDeferral(ICoreWebView2Deferral** out) {
    call("GetDeferral");
    if (!out) return E_POINTER;
    // Tells raise_permission not to answer when the handlers return, since Complete will do so.
    deferred_ = true;
    *out = new Deferral(ComRef<PermissionArgs>::share(this));
    return S_OK;
}

// A download the page started; the runtime's own choice of path is `proposed`.
class DownloadArgs final
    : public Object<ICoreWebView2DownloadStartingEventArgs, IID_ICoreWebView2DownloadStartingEventArgs> {
public:
    // Starts with the runtime's choice of path, so the host sees it in ResultFilePath and it stays
    // in force unless the host puts another.
    explicit DownloadArgs(std::string proposed)
        : Object("ICoreWebView2DownloadStartingEventArgs"), path_(std::move(proposed)) {}
    STANDIN_STUB(get_DownloadOperation, ICoreWebView2DownloadOperation**)
    STANDIN_PROPERTY(Cancel, BOOL, BOOL, cancel_)
    STANDIN_GETTER(ResultFilePath, LPWSTR, path_)
    HRESULT STDMETHODCALLTYPE put_ResultFilePath(LPCWSTR path) override {
        call("put_ResultFilePath");
        if (!path) return E_POINTER;
        path_ = narrow(path);
        return S_OK;
    }
    STANDIN_PROPERTY(Handled, BOOL, BOOL, handled_)
    STANDIN_STUB(GetDeferral, ICoreWebView2Deferral**)
    Json answer() const {
        // The BOOLs are kept as the host gave them and turned into real booleans only here, so a 2
        // reads as true.
        return {{"cancel", cancel_ != FALSE}, {"handled", handled_ != FALSE}, {"result_file_path", path_}};
    }

private:
    std::string path_;
    BOOL cancel_ = FALSE;
    BOOL handled_ = FALSE;
};

// ---- settings ----

constexpr const char* setting_names[] = {
    "IsScriptEnabled",
    "IsWebMessageEnabled",
    "AreDefaultScriptDialogsEnabled",
    "IsStatusBarEnabled",
    "AreDevToolsEnabled",
    "AreDefaultContextMenusEnabled",
    "AreHostObjectsAllowed",
    "IsZoomControlEnabled",
    "IsBuiltInErrorPageEnabled",
    "AreBrowserAcceleratorKeysEnabled",
};

// The values are not in this object but in runtime().settings, where describe and
// Controller::raise_key read them. settings_written adds a name for every write, in order and with
// repeats, even if the value did not change.
class Settings final : public Object<ICoreWebView2Settings3, IID_ICoreWebView2Settings, IID_ICoreWebView2Settings2,
                                     IID_ICoreWebView2Settings3> {
public:
    Settings() : Object("ICoreWebView2Settings") {
        // Everything is on in a new web view.
        for (const char* name : setting_names) runtime().settings[name] = true;
    }
    // A setting lives in the runtime's record, which also lists every write.
#define STANDIN_SETTING(name)                                   \
    STANDIN_GETTER(name, BOOL, runtime().settings[#name])       \
    HRESULT STDMETHODCALLTYPE put_##name(BOOL value) override { \
        call("put_" #name);                                     \
        runtime().settings[#name] = value != FALSE;             \
        runtime().settings_written.push_back(#name);            \
        return S_OK;                                            \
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
    STANDIN_SETTING(AreBrowserAcceleratorKeysEnabled)
#undef STANDIN_SETTING
    STANDIN_GETTER(UserAgent, LPWSTR, runtime().user_agent)
    HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR value) override {
        call("put_UserAgent");
        // The user agent is kept apart from the switches because it is text, but its writes go
        // into the same list.
        if (!value) return E_POINTER;
        runtime().user_agent = narrow(value);
        runtime().settings_written.push_back("UserAgent");
        return S_OK;
    }
};

// ---- keys ----

class KeyArgs final
    : public Object<ICoreWebView2AcceleratorKeyPressedEventArgs2, IID_ICoreWebView2AcceleratorKeyPressedEventArgs,
                    IID_ICoreWebView2AcceleratorKeyPressedEventArgs2> {
public:
    // browser_keys is what the web view's settings say, and the host can overrule it for this one
    // key press through IsBrowserAcceleratorKeyEnabled.
    KeyArgs(UINT code, bool repeat, bool browser_keys)
        : Object("ICoreWebView2AcceleratorKeyPressedEventArgs"), code_(code), browser_key_(browser_keys) {
        // One key message stands for one press; WasKeyDown is what marks it as a repeat of a key
        // that is being held.
        status_.RepeatCount = 1;
        status_.WasKeyDown = repeat;
    }
    // The LParam follows WM_KEYDOWN: the low word is the repeat count 1, and bit 30, set for a
    // repeat, says the key was down before. A first press gives 1, a repeat 0x40000001.
    STANDIN_GETTER(KeyEventKind, COREWEBVIEW2_KEY_EVENT_KIND, COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN)
    STANDIN_GETTER(VirtualKey, UINT, code_)
    STANDIN_GETTER(KeyEventLParam, INT, INT(status_.WasKeyDown ? 0x40000001 : 1))
    HRESULT STDMETHODCALLTYPE get_PhysicalKeyStatus(COREWEBVIEW2_PHYSICAL_KEY_STATUS* status) override {
        call("get_PhysicalKeyStatus");
        if (!status) return E_POINTER;
        *status = status_;
        return S_OK;
    }
    STANDIN_GETTER(Handled, BOOL, handled_)
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override {
        call("put_Handled");
        handled_ = value != FALSE;
        return S_OK;
    }
    STANDIN_GETTER(IsBrowserAcceleratorKeyEnabled, BOOL, browser_key_)
    HRESULT STDMETHODCALLTYPE put_IsBrowserAcceleratorKeyEnabled(BOOL value) override {
        call("put_IsBrowserAcceleratorKeyEnabled");
        browser_key_ = value != FALSE;
        return S_OK;
    }
    bool handled() const { return handled_; }
    bool browser_key() const { return browser_key_; }

private:
    UINT code_;
    COREWEBVIEW2_PHYSICAL_KEY_STATUS status_{};
    bool handled_ = false;
    bool browser_key_;
};

// ---- context menus ----
// The runtime's default menus, per target, item by item as `Name` reports them; the host takes
// items out and puts its own in before the menu shows.

class MenuItem final : public Object<ICoreWebView2ContextMenuItem, IID_ICoreWebView2ContextMenuItem> {
public:
    // Default items come from MenuItems::add with the same text as name and label; the host's come
    // from CreateContextMenuItem under the name "custom". That name is all that tells the two
    // apart later.
    MenuItem(std::string name, std::string label, INT32 id, COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND kind)
        : Object("ICoreWebView2ContextMenuItem"),
          name_(std::move(name)),
          label_(std::move(label)),
          id_(id),
          kind_(kind) {}
    STANDIN_GETTER(Name, LPWSTR, name_)
    STANDIN_GETTER(Label, LPWSTR, label_)
    STANDIN_GETTER(CommandId, INT32, id_)
    STANDIN_GETTER(ShortcutKeyDescription, LPWSTR, std::string_view())
    STANDIN_STUB(get_Icon, IStream**)
    STANDIN_GETTER(Kind, COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND, kind_)
    STANDIN_PROPERTY(IsEnabled, BOOL, BOOL, enabled_)
    STANDIN_PROPERTY(IsChecked, BOOL, BOOL, checked_)
    STANDIN_GETTER(Children, ICoreWebView2ContextMenuItemCollection*, ComRef<ICoreWebView2ContextMenuItemCollection>())
    STANDIN_EVENT(CustomItemSelected, ICoreWebView2CustomItemSelectedEventHandler, selected_)

    // "saveAs", a separator as "-", an item of the host's as "custom:" and its label.
    std::string shown() const {
        if (kind_ == COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_SEPARATOR) return "-";
        // A host item labelled Open shows as "custom:Open", while a default one shows its name.
        return name_ == "custom" ? "custom:" + label_ : name_;
    }
    const std::string& label() const { return label_; }
    bool custom() const { return name_ == "custom"; }
    // The user chose the item.
    void select() {
        // The item passes itself as the sender, and the args are null because this event carries
        // none.
        for (auto& handler : selected_.handlers()) handler->Invoke(this, nullptr);
    }

private:
    std::string name_;
    std::string label_;
    INT32 id_;
    COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND kind_;
    bool enabled_ = true;
    bool checked_ = false;
    EventList<ICoreWebView2CustomItemSelectedEventHandler> selected_;
};

// The menu as a list that the host edits during the event. show_context_menu fills it beforehand
// and reads the same object afterwards, so the host's changes need no other way back.
class MenuItems final
    : public Object<ICoreWebView2ContextMenuItemCollection, IID_ICoreWebView2ContextMenuItemCollection> {
public:
    MenuItems() : Object("ICoreWebView2ContextMenuItemCollection") {}
    STANDIN_GETTER(Count, UINT32, UINT32(items_.size()))
    HRESULT STDMETHODCALLTYPE GetValueAtIndex(UINT32 index, ICoreWebView2ContextMenuItem** value) override {
        call("GetValueAtIndex");
        if (!value) return E_POINTER;
        // Valid indices run from 0 to Count - 1, and an empty menu refuses them all.
        if (index >= items_.size()) return E_INVALIDARG;
        return give(items_[index], value);
    }
    HRESULT STDMETHODCALLTYPE RemoveValueAtIndex(UINT32 index) override {
        call("RemoveValueAtIndex");
        if (index >= items_.size()) return E_INVALIDARG;
        // The items behind move up by one: after removing index 3, the former item 4 is at 3. A
        // host that removes in a loop has to go from the end or look at the same index again.
        items_.erase(items_.begin() + long(index));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE InsertValueAtIndex(UINT32 index, ICoreWebView2ContextMenuItem* value) override {
        call("InsertValueAtIndex");
        if (!value) return E_POINTER;
        // The index may equal the size, which appends; with 9 items 0 to 9 are accepted and 10 is
        // refused.
        if (index > items_.size()) return E_INVALIDARG;
        // Only items of this runtime go in: the default ones and those CreateContextMenuItem made.
        items_.insert(items_.begin() + long(index), ComRef<MenuItem>::share(static_cast<MenuItem*>(value)));
        return S_OK;
    }
    void add(std::string name, COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND kind) {
        // Ids follow the position at the time of adding: in the page menu back gets 50100 and
        // inspectElement, the ninth, 50108. They stay with the item when the host moves others,
        // and lie well below the 60000 from which the host's own items count.
        const INT32 id = INT32(items_.size()) + 50100;
        items_.push_back(ComRef<MenuItem>::adopt(new MenuItem(name, name, id, kind)));
    }
    const std::vector<ComRef<MenuItem>>& items() const { return items_; }

private:
    std::vector<ComRef<MenuItem>> items_;
};

class MenuTarget final : public Object<ICoreWebView2ContextMenuTarget, IID_ICoreWebView2ContextMenuTarget> {
public:
    // Says what was clicked. The page URI serves as frame URI too, since each menu is asked for in
    // the main frame, and the link's address and text are fixed values that are filled only when
    // `link` is set.
    MenuTarget(COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND kind, bool editable, bool link, std::string page)
        : Object("ICoreWebView2ContextMenuTarget"),
          kind_(kind),
          editable_(editable),
          link_(link),
          page_(std::move(page)) {}
    STANDIN_GETTER(Kind, COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND, kind_)
    STANDIN_GETTER(IsEditable, BOOL, editable_)
    STANDIN_GETTER(IsRequestedForMainFrame, BOOL, true)
    STANDIN_GETTER(PageUri, LPWSTR, page_)
    STANDIN_GETTER(FrameUri, LPWSTR, page_)
    STANDIN_GETTER(HasLinkUri, BOOL, link_)
    STANDIN_GETTER(LinkUri, LPWSTR, std::string_view(link_ ? "https://news.example/story" : ""))
    STANDIN_GETTER(HasLinkText, BOOL, link_)
    STANDIN_GETTER(LinkText, LPWSTR, std::string_view(link_ ? "A story" : ""))
    STANDIN_GETTER(HasSourceUri, BOOL, false)
    STANDIN_GETTER(SourceUri, LPWSTR, std::string_view())
    STANDIN_GETTER(HasSelection, BOOL, kind_ == COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND_SELECTED_TEXT)
    STANDIN_GETTER(SelectionText, LPWSTR, std::string_view())

private:
    COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND kind_;
    bool editable_;
    bool link_;
    std::string page_;
};

// Bundles the list and the target for one request. Both are shared refs, so the caller that keeps
// `items` sees what the host did to them. The POINT in the Location getter has brackets around it
// because the preprocessor would otherwise split the macro argument at its comma.
class MenuArgs final
    : public Object<ICoreWebView2ContextMenuRequestedEventArgs, IID_ICoreWebView2ContextMenuRequestedEventArgs> {
public:
    MenuArgs(ComRef<MenuItems> items, ComRef<MenuTarget> target)
        : Object("ICoreWebView2ContextMenuRequestedEventArgs"), items_(std::move(items)), target_(std::move(target)) {}
    STANDIN_GETTER(MenuItems, ICoreWebView2ContextMenuItemCollection*, items_)
    STANDIN_GETTER(ContextMenuTarget, ICoreWebView2ContextMenuTarget*, target_)
    STANDIN_GETTER(Location, POINT, (POINT{40, 60}))
    STANDIN_PROPERTY(SelectedCommandId, INT32, INT32, selected_)
    STANDIN_PROPERTY(Handled, BOOL, BOOL, handled_)
    STANDIN_STUB(GetDeferral, ICoreWebView2Deferral**)
    bool handled() const { return handled_; }

private:
    ComRef<MenuItems> items_;
    ComRef<MenuTarget> target_;
    INT32 selected_ = -1;
    bool handled_ = false;
};

// The default menu of each target: what a right-click there offers in the runtime. "extensions"
// holds only items the shell does not know.
struct DefaultMenu {
    // Compared by exact text with the target a test names. The views in this struct point at
    // string literals, which last as long as the program.
    std::string_view target;
    COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND kind;
    bool editable;
    bool link;
    std::vector<std::string_view> names;  // "-": a separator
};

const std::vector<DefaultMenu>& default_menus() {
    // Built on the first call and not changed afterwards, so references and iterators into it stay
    // good. The link and editable menus share the PAGE kind with the plain page; their flags are
    // what the host can tell them by.
    static const std::vector<DefaultMenu> menus = {
        {"page",
         COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND_PAGE,
         false,
         false,
         {"back", "forward", "reload", "-", "saveAs", "print", "createQrCode", "-", "inspectElement"}},
        {"link",
         COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND_PAGE,
         false,
         true,
         {"openLinkInNewWindow", "saveLinkAs", "copyLinkLocation", "-", "inspectElement"}},
        {"image",
         COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND_IMAGE,
         false,
         false,
         {"openImageInNewWindow", "saveImageAs", "copyImage", "copyImageLocation", "-", "inspectElement"}},
        {"video",
         COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND_VIDEO,
         false,
         false,
         {"loop", "showAllControls", "-", "saveVideoAs", "copyVideoLocation", "pictureInPicture", "-",
          "inspectElement"}},
        {"editable",
         COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND_PAGE,
         true,
         false,
         {"emoji", "-", "undo", "redo", "-", "cut", "copy", "paste", "pasteAsPlainText", "selectAll", "-",
          "writingDirection", "-", "inspectElement"}},
        {"selection",
         COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND_SELECTED_TEXT,
         false,
         false,
         {"copy", "-", "share", "print", "-", "inspectElement"}},
        {"extensions", COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND_PAGE, false, false, {"extension", "-", "webCapture"}},
    };
    return menus;
}

// The user asks for the menu of `target` in a web view at `source`; `raise` gives the args to that
// web view's handlers. Answers {"items", "handled", "selected"} as the host left the menu; with
// `select`, the item of that label is chosen once the handlers returned, as the user's click would.
Json show_context_menu(const std::string& target, const std::string& select, const std::string& source,
                       const std::function<void(ICoreWebView2ContextMenuRequestedEventArgs*)>& raise) {
    const auto& menus = default_menus();
    auto found = std::find_if(menus.begin(), menus.end(), [&](const auto& m) { return m.target == target; });
    // An unknown target is answered with an error before any handler is called.
    if (found == menus.end()) return {{"error", "no default menu for `" + target + "`"}};
    auto items = ComRef<MenuItems>::adopt(new MenuItems);
    for (auto name : found->names)
        items->add(std::string(name), name == "-" ? COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_SEPARATOR
                                                  : COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_COMMAND);
    auto args = ComRef<MenuArgs>::adopt(new MenuArgs(
        items, ComRef<MenuTarget>::adopt(new MenuTarget(found->kind, found->editable, found->link, source))));
    // The handlers run inside this call, so when it returns the list is in its final form and can
    // be read.
    raise(args.get());
    Json shown = Json::array();
    ComRef<MenuItem> chosen;
    for (const auto& item : items->items()) {
        shown.push_back(item->shown());
        // Goes by the label, and if several items carry it the last one is taken. Separators are
        // labelled "-" and could be chosen by that text like any item.
        if (!select.empty() && item->label() == select) chosen = item;
    }
    // A handled menu is not shown: nothing in it can be chosen.
    if (args->handled()) chosen = {};
    if (chosen && !chosen->custom()) fault("the test chose a default item, which the stand-in cannot run");
    // Posted, so the host's handler for the item runs after this function has reported its result.
    // The captured ref keeps the item alive although the menu and its args are gone by then.
    if (chosen && chosen->custom()) post([chosen] { chosen->select(); });
    return {{"items", shown}, {"handled", args->handled()}, {"selected", bool(chosen)}};
}

// A key pressed in a web view with `held` keys down; `browser_keys` is what its settings say of the
// browser's own keys. Answers {"handled", "browser_key_enabled"} as the host left the args.
Json press_key(UINT code, const std::vector<BYTE>& held, bool repeat, bool browser_keys,
               const std::function<void(ICoreWebView2AcceleratorKeyPressedEventArgs*)>& raise) {
    // Starts from the thread's real key state, so that keys not named in `held` keep theirs.
    BYTE state[256] = {};
    GetKeyboardState(state);
    BYTE before[256];
    std::copy(std::begin(state), std::end(state), before);
    // The high bit, 0x80, marks a key as down in the table that GetKeyState reads. A host that
    // checks for Ctrl in its handler finds it there.
    for (BYTE key : held) state[key] = 0x80;
    SetKeyboardState(state);
    auto args = ComRef<KeyArgs>::adopt(new KeyArgs(code, repeat, browser_keys));
    raise(args.get());
    // Put back only after the handlers returned; without it the modifiers would seem to be held
    // for everything the thread does next.
    SetKeyboardState(before);
    return {{"handled", args->handled()}, {"browser_key_enabled", args->browser_key()}};
}

// ---- the web view ----

class Environment;

// The app's page as the host sees it. Host calls go into runtime()'s record, the raise methods
// bring the page's events to the event lists, and a navigation runs from start_navigation over
// post to navigate. Of the interface chain the base class answers for the first two; the later
// ones are decided in QueryInterface.
class WebView final : public Object<ICoreWebView2_22, IID_ICoreWebView2, IID_ICoreWebView2_2> {
public:
    // The web view of a controller other than the first loads its pages without telling the
    // control channel's waiters: they wait for the first one's.
    explicit WebView(ComRef<ICoreWebView2Environment> environment, bool primary = true)
        : Object("ICoreWebView2"),
          primary_(primary),
          environment_(std::move(environment)),
          settings_(ComRef<Settings>::adopt(new Settings)) {}

    // After the controller's Close the web view answers nothing and raises nothing.
    bool closed(const char* method) const {
        if (!runtime().controller_closed) return false;
        runtime().calls_after_close.push_back(std::string("ICoreWebView2::") + method);
        return true;
    }

    STANDIN_GETTER(Settings, ICoreWebView2Settings*, settings_)
    STANDIN_GETTER(Source, LPWSTR, source_)
    HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
        call("Navigate");
        if (!uri) return E_POINTER;
        // The call is recorded first, so a Navigate after Close appears both among the calls and
        // among the calls after close.
        if (closed("Navigate")) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
        std::optional<int> failure;
        auto& plan = runtime().failing_navigations;
        // Each Navigate uses up one entry from the front of the plan, so with one status planned
        // the first navigation fails with it and the second succeeds. NavigateToString and the
        // page's own navigations do not touch the plan.
        if (!plan.empty()) {
            failure = plan.front();
            plan.erase(plan.begin());
        }
        start_navigation({narrow(uri), false, failure, std::nullopt});
        return S_OK;
    }
    // The document's URI is about:blank, as in the runtime.
    HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR html) override {
        call("NavigateToString");
        if (!html) return E_POINTER;
        if (closed("NavigateToString")) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
        start_navigation({"about:blank", false, std::nullopt, narrow(html)});
        return S_OK;
    }
    // A navigation raised as the page's own: recorded and run like the host's.
    void start_navigation(NavigationRecord record) {
        auto& rt = runtime();
        // Recorded before it runs. From here on scripts count as added after the first navigation,
        // even though the page has not begun to load.
        rt.navigations.push_back(std::move(record));
        // The index travels through the queue and not a reference, because another navigation
        // recorded meanwhile may move the vector's contents.
        std::size_t index = rt.navigations.size() - 1;
        UINT64 id = ++navigation_id_;
        // The queued step holds the web view, so it is still there when the step runs, even if the
        // host released it in between.
        ComRef<WebView> self = ComRef<WebView>::share(this);
        post([self, index, id] { self->navigate(index, id); });
    }
    STANDIN_EVENT(NavigationStarting, ICoreWebView2NavigationStartingEventHandler, starting_)
    STANDIN_EVENT(ContentLoading, ICoreWebView2ContentLoadingEventHandler, content_loading_)
    STANDIN_EVENT(SourceChanged, ICoreWebView2SourceChangedEventHandler, quiet_)
    STANDIN_EVENT(HistoryChanged, ICoreWebView2HistoryChangedEventHandler, quiet_)
    STANDIN_EVENT(NavigationCompleted, ICoreWebView2NavigationCompletedEventHandler, completed_)
    STANDIN_EVENT(FrameNavigationStarting, ICoreWebView2NavigationStartingEventHandler, quiet_)
    STANDIN_EVENT(FrameNavigationCompleted, ICoreWebView2NavigationCompletedEventHandler, quiet_)
    STANDIN_EVENT(ScriptDialogOpening, ICoreWebView2ScriptDialogOpeningEventHandler, quiet_)
    STANDIN_EVENT(PermissionRequested, ICoreWebView2PermissionRequestedEventHandler, permissions_)
    STANDIN_EVENT(ProcessFailed, ICoreWebView2ProcessFailedEventHandler, failed_)
    HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
        LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override {
        call("AddScriptToExecuteOnDocumentCreated");
        if (!script) return E_POINTER;
        auto& rt = runtime();
        // The flag is taken now: it is true only if no navigation was recorded yet, which is how a
        // test sees that a script was in time for the first page.
        rt.scripts.push_back({narrow(script), rt.navigations.empty()});
        // The id is the script's place counted from 1, so the first script gets "1".
        // RemoveScriptToExecuteOnDocumentCreated turns it back into an index.
        std::wstring id = std::to_wstring(rt.scripts.size());
        if (handler) {
            auto kept = ComRef<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>::share(handler);
            post([kept, id] { kept->Invoke(S_OK, id.c_str()); });
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) override {
        call("RemoveScriptToExecuteOnDocumentCreated");
        if (!id) return E_POINTER;
        auto& scripts = runtime().scripts;
        // Text that is not a number gives 0, which lies outside the range, and the call then
        // changes nothing and answers S_OK. The script is only marked: erasing it would shift the
        // others and make the ids already handed out point at the wrong ones.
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
        // The script is recorded and not run, so the completion reports the JSON text null as its
        // result.
        rt.evaluated.push_back(narrow(script));
        ++rt.evaluated_count;
        if (handler) {
            auto kept = ComRef<ICoreWebView2ExecuteScriptCompletedHandler>::share(handler);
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
        // Stored as JSON like the messages of PostWebMessageAsJson: the text hi becomes "hi" with
        // its quotes, so a test can parse every entry the same way.
        runtime().posted_messages.push_back(Json(narrow(text)).dump());
        return S_OK;
    }
    STANDIN_EVENT(WebMessageReceived, ICoreWebView2WebMessageReceivedEventHandler, messages_)
    STANDIN_STUB(CallDevToolsProtocolMethod, LPCWSTR, LPCWSTR, ICoreWebView2CallDevToolsProtocolMethodCompletedHandler*)
    STANDIN_GETTER(BrowserProcessId, UINT32, UINT32(GetCurrentProcessId()))
    STANDIN_GETTER(CanGoBack, BOOL, false)
    STANDIN_GETTER(CanGoForward, BOOL, false)
    STANDIN_STUB(GoBack)
    STANDIN_STUB(GoForward)
    STANDIN_STUB(GetDevToolsProtocolEventReceiver, LPCWSTR, ICoreWebView2DevToolsProtocolEventReceiver**)
    HRESULT STDMETHODCALLTYPE Stop() override {
        call("Stop");
        return S_OK;
    }
    STANDIN_EVENT(NewWindowRequested, ICoreWebView2NewWindowRequestedEventHandler, new_windows_)
    STANDIN_EVENT(DocumentTitleChanged, ICoreWebView2DocumentTitleChangedEventHandler, quiet_)
    STANDIN_GETTER(DocumentTitle, LPWSTR, "")
    STANDIN_STUB(AddHostObjectToScript, LPCWSTR, VARIANT*)
    STANDIN_STUB(RemoveHostObjectFromScript, LPCWSTR)
    STANDIN_STUB(OpenDevToolsWindow)
    STANDIN_EVENT(ContainsFullScreenElementChanged, ICoreWebView2ContainsFullScreenElementChangedEventHandler, quiet_)
    STANDIN_GETTER(ContainsFullScreenElement, BOOL, false)
    STANDIN_EVENT(WebResourceRequested, ICoreWebView2WebResourceRequestedEventHandler, requested_)
    HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(const LPCWSTR uri,
                                                            const COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override {
        call("AddWebResourceRequestedFilter");
        if (!uri) return E_POINTER;
        // filters and filter_sources are parallel: entry i of one belongs to entry i of the other.
        // An empty entry stands for a filter added without source kinds, so both have to grow
        // together.
        runtime().filters.emplace_back(narrow(uri), int(context));
        runtime().filter_sources.emplace_back();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE
    RemoveWebResourceRequestedFilter(const LPCWSTR uri, const COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override {
        call("RemoveWebResourceRequestedFilter");
        if (!uri) return E_POINTER;
        auto& filters = runtime().filters;
        // Address and context both have to match, as exact text and number. Of equal filters only
        // the first goes, so one added twice has to be removed twice.
        auto it = std::find(filters.begin(), filters.end(), std::pair(narrow(uri), int(context)));
        if (it == filters.end()) return E_INVALIDARG;
        auto& sources = runtime().filter_sources;
        // The position is worked out and used before filters.erase makes the iterator invalid.
        if (std::size_t at = std::size_t(it - filters.begin()); at < sources.size())
            sources.erase(sources.begin() + long(at));
        filters.erase(it);
        return S_OK;
    }
    STANDIN_EVENT(WindowCloseRequested, ICoreWebView2WindowCloseRequestedEventHandler, quiet_)

    // ICoreWebView2_2
    STANDIN_STUB(add_WebResourceResponseReceived, ICoreWebView2WebResourceResponseReceivedEventHandler*,
                 EventRegistrationToken*)
    STANDIN_STUB(remove_WebResourceResponseReceived, EventRegistrationToken)
    STANDIN_STUB(NavigateWithWebResourceRequest, ICoreWebView2WebResourceRequest*)
    STANDIN_EVENT(DOMContentLoaded, ICoreWebView2DOMContentLoadedEventHandler, quiet_)
    STANDIN_STUB(get_CookieManager, ICoreWebView2CookieManager**)
    STANDIN_GETTER(Environment, ICoreWebView2Environment*, environment_)

    // ICoreWebView2_3 to ICoreWebView2_22, answered only where the runtime offers them; _3 and _4
    // (DownloadStarting) only where a test also asks for downloads (runtime_offers).
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        // Checked first, so these two stay hidden without the downloads offer even where the later
        // interfaces are offered. This refusal returns before the base class and therefore does
        // not enter refused_interfaces.
        if ((riid == IID_ICoreWebView2_3 || riid == IID_ICoreWebView2_4) && !runtime_offers(L"downloads")) {
            if (out) *out = nullptr;
            return E_NOINTERFACE;
        }
        // Every later interface is served through the one pointer to ICoreWebView2_22, whose chain
        // contains them. Without the offer the IID falls through to the base class, which refuses
        // it and notes the refusal.
        if (out && runtime().offers_webview_22 && later_interface(riid)) {
            *out = static_cast<ICoreWebView2_22*>(this);
            AddRef();
            return S_OK;
        }
        return Object::QueryInterface(riid, out);
    }
    static bool later_interface(REFIID riid) {
        // The 20 IIDs from _3 to _22. The first two are left out because the base class answers
        // them whatever the runtime offers.
        static const GUID* const later[] = {
            &IID_ICoreWebView2_3,  &IID_ICoreWebView2_4,  &IID_ICoreWebView2_5,  &IID_ICoreWebView2_6,
            &IID_ICoreWebView2_7,  &IID_ICoreWebView2_8,  &IID_ICoreWebView2_9,  &IID_ICoreWebView2_10,
            &IID_ICoreWebView2_11, &IID_ICoreWebView2_12, &IID_ICoreWebView2_13, &IID_ICoreWebView2_14,
            &IID_ICoreWebView2_15, &IID_ICoreWebView2_16, &IID_ICoreWebView2_17, &IID_ICoreWebView2_18,
            &IID_ICoreWebView2_19, &IID_ICoreWebView2_20, &IID_ICoreWebView2_21, &IID_ICoreWebView2_22};
        return std::any_of(std::begin(later), std::end(later), [&](const GUID* iid) { return riid == *iid; });
    }

    // ICoreWebView2_3 to ICoreWebView2_21: slots the host does not use.
    STANDIN_STUB(TrySuspend, Untyped)
    STANDIN_STUB(Resume, Untyped)
    STANDIN_STUB(get_IsSuspended, Untyped)
    STANDIN_STUB(SetVirtualHostNameToFolderMapping, Untyped)
    STANDIN_STUB(ClearVirtualHostNameToFolderMapping, Untyped)
    STANDIN_EVENT(FrameCreated, ICoreWebView2FrameCreatedEventHandler, quiet_)
    STANDIN_EVENT(DownloadStarting, ICoreWebView2DownloadStartingEventHandler, downloads_)
    STANDIN_STUB(add_ClientCertificateRequested, Untyped)
    STANDIN_STUB(remove_ClientCertificateRequested, EventRegistrationToken)
    STANDIN_STUB(OpenTaskManagerWindow, Untyped)
    STANDIN_STUB(PrintToPdf, Untyped)
    STANDIN_STUB(add_IsMutedChanged, Untyped)
    STANDIN_STUB(remove_IsMutedChanged, EventRegistrationToken)
    STANDIN_STUB(get_IsMuted, Untyped)
    STANDIN_STUB(put_IsMuted, Untyped)
    STANDIN_STUB(add_IsDocumentPlayingAudioChanged, Untyped)
    STANDIN_STUB(remove_IsDocumentPlayingAudioChanged, EventRegistrationToken)
    STANDIN_STUB(get_IsDocumentPlayingAudio, Untyped)
    STANDIN_STUB(add_IsDefaultDownloadDialogOpenChanged, Untyped)
    STANDIN_STUB(remove_IsDefaultDownloadDialogOpenChanged, EventRegistrationToken)
    STANDIN_STUB(get_IsDefaultDownloadDialogOpen, Untyped)
    STANDIN_STUB(OpenDefaultDownloadDialog, Untyped)
    STANDIN_STUB(CloseDefaultDownloadDialog, Untyped)
    STANDIN_STUB(get_DefaultDownloadDialogCornerAlignment, Untyped)
    STANDIN_STUB(put_DefaultDownloadDialogCornerAlignment, Untyped)
    STANDIN_STUB(get_DefaultDownloadDialogMargin, Untyped)
    STANDIN_STUB(put_DefaultDownloadDialogMargin, Untyped)
    STANDIN_STUB(add_BasicAuthenticationRequested, Untyped)
    STANDIN_STUB(remove_BasicAuthenticationRequested, EventRegistrationToken)
    STANDIN_STUB(CallDevToolsProtocolMethodForSession, Untyped)
    STANDIN_EVENT(ContextMenuRequested, ICoreWebView2ContextMenuRequestedEventHandler, menus_)
    STANDIN_STUB(add_StatusBarTextChanged, Untyped)
    STANDIN_STUB(remove_StatusBarTextChanged, EventRegistrationToken)
    STANDIN_STUB(get_StatusBarText, Untyped)
    STANDIN_STUB(get_Profile, Untyped)
    STANDIN_STUB(add_ServerCertificateErrorDetected, Untyped)
    STANDIN_STUB(remove_ServerCertificateErrorDetected, EventRegistrationToken)
    STANDIN_STUB(ClearServerCertificateErrorActions, Untyped)
    STANDIN_STUB(add_FaviconChanged, Untyped)
    STANDIN_STUB(remove_FaviconChanged, EventRegistrationToken)
    STANDIN_STUB(get_FaviconUri, Untyped)
    STANDIN_STUB(GetFavicon, Untyped)
    STANDIN_STUB(Print, Untyped)
    STANDIN_STUB(ShowPrintUI, Untyped)
    STANDIN_STUB(PrintToPdfStream, Untyped)
    STANDIN_STUB(PostSharedBufferToScript, Untyped)
    STANDIN_STUB(add_LaunchingExternalUriScheme, Untyped)
    STANDIN_STUB(remove_LaunchingExternalUriScheme, EventRegistrationToken)
    STANDIN_STUB(get_MemoryUsageTargetLevel, Untyped)
    STANDIN_STUB(put_MemoryUsageTargetLevel, Untyped)
    STANDIN_STUB(get_FrameId, Untyped)
    STANDIN_STUB(ExecuteScriptWithResult, Untyped)

    // ICoreWebView2_22: filters that also see workers, with the source kinds recorded.
    HRESULT STDMETHODCALLTYPE
    AddWebResourceRequestedFilterWithRequestSourceKinds(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
                                                        COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kinds) override {
        call("AddWebResourceRequestedFilterWithRequestSourceKinds");
        if (!uri) return E_POINTER;
        // A filter for no source at all could match nothing, so it is refused before anything is
        // recorded.
        if (kinds == COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_NONE) return E_INVALIDARG;
        runtime().filters.emplace_back(narrow(uri), int(context));
        runtime().filter_sources.emplace_back(std::uint32_t(kinds));
        return S_OK;
    }
    STANDIN_STUB(RemoveWebResourceRequestedFilterWithRequestSourceKinds, LPCWSTR, COREWEBVIEW2_WEB_RESOURCE_CONTEXT,
                 COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS)

    // ---- what the control channel raises ----

    void raise_request(PageRequest request, bool discard_body, unsigned settle_ms, std::function<void(bool)> raised,
                       std::function<void(RequestOutcome)> done);
    void raise_message(const std::string& source, const std::string& message) {
        // The args are made once and shown to each handler in turn. The local ref drops them at
        // the end unless a handler kept a reference.
        auto args = ComRef<ICoreWebView2WebMessageReceivedEventArgs>::adopt(new MessageArgs(source, message));
        for (auto& handler : messages_.handlers()) handler->Invoke(this, args.get());
    }
    // The args as the host's handlers left them (a deferral may still be open).
    ComRef<NewWindowArgs> raise_new_window(const std::string& uri, bool user_initiated, bool has_size, bool bars) {
        auto args = ComRef<NewWindowArgs>::adopt(new NewWindowArgs(uri, user_initiated, has_size, bars));
        // The handlers may have made and given a popup, or just taken a deferral, by the time this
        // returns. The caller tells these cases apart by deferred() and completed().
        for (auto& handler : new_windows_.handlers()) handler->Invoke(this, args.get());
        return args;
    }
    // Answers {"cancel", "handled", "result_file_path"} as the host left the args.
    Json raise_download(const std::string& proposed) {
        auto args = ComRef<DownloadArgs>::adopt(new DownloadArgs(proposed));
        for (auto& handler : downloads_.handlers()) handler->Invoke(this, args.get());
        return args->answer();
    }
    // `answered` gets the state the host chose, once it is final.
    void raise_permission(const std::string& origin, int kind, std::function<void(int state, bool deferred)> answered) {
        auto args = ComRef<PermissionArgs>::adopt(new PermissionArgs(origin, kind));
        // Set before the handlers run, because one of them may take the deferral and complete it
        // at once. That answer reports true for `deferred`, although the event is not over yet.
        args->answered = [answered](int state) { answered(state, true); };
        for (auto& handler : permissions_.handlers()) handler->Invoke(this, args.get());
        // Without a deferral the state is final as soon as the handlers are through. With one this
        // is skipped, or the test would be answered twice.
        if (!args->deferred()) answered(args->state(), false);
    }
    // The user asks for the menu of `target` (default_menus); answers {"items", "handled",
    // "selected"} as the host left the menu. With `select`, the item of that label is chosen once
    // the handlers returned, as the user's click would.
    Json raise_context_menu(const std::string& target, const std::string& select) {
        return show_context_menu(target, select, source_, [this](ICoreWebView2ContextMenuRequestedEventArgs* args) {
            for (auto& handler : menus_.handlers()) handler->Invoke(this, args);
        });
    }
    void raise_process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
        auto args = ComRef<ICoreWebView2ProcessFailedEventArgs>::adopt(new ProcessFailedArgs(kind));
        for (auto& handler : failed_.handlers()) handler->Invoke(this, args.get());
    }
    // Close: the web view lets go of the host's handlers.
    void close() {
        // Every event list of the class is cleared here. Handlers often hold references back to
        // the host's objects, so a list that is added to the class and forgotten here could keep
        // both sides alive.
        content_loading_.clear();
        failed_.clear();
        starting_.clear();
        completed_.clear();
        messages_.clear();
        requested_.clear();
        new_windows_.clear();
        permissions_.clear();
        downloads_.clear();
        menus_.clear();
        quiet_.clear();
    }

private:
    void navigate(std::size_t index, UINT64 id) {
        // The controller may have been closed between the call of Navigate and this step; the
        // navigation then ends without an event.
        if (runtime().controller_closed) return;
        // Copied out by value: the handlers below may start further navigations, which can move
        // the records, so each later access goes through the index again.
        const std::string uri = runtime().navigations[index].uri;
        const std::optional<int> failure = runtime().navigations[index].failed_status;
        const bool user = runtime().navigations[index].user_initiated;
        auto starting = ComRef<StartingArgs>::adopt(new StartingArgs(uri, id, user));
        for (auto& handler : starting_.handlers()) handler->Invoke(this, starting.get());
        bool cancelled = starting->cancelled();
        // Read after all handlers have run, since a later one may take back what an earlier one
        // cancelled.
        runtime().navigations[index].cancelled = cancelled;
        // A cancelled or failing navigation leaves source_ on the former document and raises no
        // content loading, but is still reported as completed, without success.
        bool success = !cancelled && !failure;
        if (success) {
            // The new document commits: the host hears of it before any of its scripts run.
            source_ = uri;
            auto loading = ComRef<ICoreWebView2ContentLoadingEventArgs>::adopt(new ContentLoadingArgs(id));
            for (auto& handler : content_loading_.handlers()) handler->Invoke(this, loading.get());
        }
        // A cancellation outranks a planned failure. On success the status has no meaning, and the
        // host has to look at IsSuccess.
        auto status = cancelled ? COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED
                      : failure ? static_cast<COREWEBVIEW2_WEB_ERROR_STATUS>(*failure)
                                : COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
        auto completed = ComRef<CompletedArgs>::adopt(new CompletedArgs(success, status, id));
        for (auto& handler : completed_.handlers()) handler->Invoke(this, completed.get());
        auto& rt = runtime();
        // Only the first success of the first web view counts. The waiters are moved out of the
        // record before they are called, so each runs once and may change the list safely, and
        // they run after the host's completed handlers.
        if (success && primary_ && !rt.navigated) {
            rt.navigated = true;
            for (auto& waiter : std::exchange(rt.on_navigated, {})) waiter();
        }
    }

    // False for the web view of another window; it affects nothing but the waiters at the end of
    // navigate.
    bool primary_ = true;
    ComRef<ICoreWebView2Environment> environment_;
    ComRef<Settings> settings_;
    // What a new web view shows before its first document has committed.
    std::string source_ = "about:blank";
    // Raised before use, so ids begin at 1, and each web view counts for itself.
    UINT64 navigation_id_ = 0;
    EventList<ICoreWebView2NavigationStartingEventHandler> starting_;
    EventList<ICoreWebView2NavigationCompletedEventHandler> completed_;
    EventList<ICoreWebView2ContentLoadingEventHandler> content_loading_;
    EventList<ICoreWebView2ProcessFailedEventHandler> failed_;
    EventList<ICoreWebView2WebMessageReceivedEventHandler> messages_;
    EventList<ICoreWebView2NewWindowRequestedEventHandler> new_windows_;
    EventList<ICoreWebView2PermissionRequestedEventHandler> permissions_;
    EventList<ICoreWebView2DownloadStartingEventHandler> downloads_;
    EventList<ICoreWebView2ContextMenuRequestedEventHandler> menus_;
    EventList<ICoreWebView2WebResourceRequestedEventHandler> requested_;
    EventList<IUnknown> quiet_;  // events the stand-in accepts but never raises
};

// A web resource filter: `*` any run of characters, `?` one, a backslash escapes either.
bool glob_match(std::string_view pattern, std::string_view text) {
    // star_p and star_t are the place to return to on a mismatch: the pattern right after the last
    // `*`, and the first character of the text that this `*` has not yet swallowed. npos means
    // that no `*` came so far.
    std::size_t p = 0, t = 0, star_p = std::string_view::npos, star_t = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            // The star first takes nothing, and later mismatches let it take one character more.
            // Only the last star is remembered, which is enough because an earlier one gains
            // nothing by taking more.
            star_p = ++p;
            star_t = t;
            continue;
        }
        if (p < pattern.size()) {
            char c = pattern[p];
            std::size_t width = 1;
            // An escaped character takes two places in the pattern and is compared literally. A
            // backslash that ends the pattern has nothing to escape and stands for itself.
            if (c == '\\' && p + 1 < pattern.size()) c = pattern[p + 1], width = 2;
            // The width test keeps an escaped `?` from acting as a wildcard: for "\?" the
            // character is `?` but the width is 2.
            if ((pattern[p] == '?' && width == 1) || c == text[t]) {
                p += width;
                ++t;
                continue;
            }
        }
        // Mismatch, or the pattern ran out with text left. For a*c against abcc the star first
        // takes nothing, then b; c matches but one c is left, so the star takes bc and the last c
        // ends both. Without a star there is nothing to retry.
        if (star_p == std::string_view::npos) return false;
        p = star_p;
        t = ++star_t;
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // The text is used up and trailing stars were skipped, so a pattern that still has characters
    // asks for more than there is.
    return p == pattern.size();
}

void WebView::raise_request(PageRequest request, bool discard_body, unsigned settle_ms,
                            std::function<void(bool)> raised, std::function<void(RequestOutcome)> done) {
    auto& rt = runtime();
    // A filter has to fit both in context and in address, and one is enough. The context ALL fits
    // every request.
    bool filtered = std::any_of(rt.filters.begin(), rt.filters.end(), [&](const auto& filter) {
        return (filter.second == COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL || filter.second == request.context) &&
               glob_match(filter.first, request.url);
    });
    Json record{{"method", request.method},
                {"url", request.url},
                {"headers", Json::object()},
                {"body_size", request.body.size()}};
    // The record is made from the request as the page sent it, before the origin or body is hidden
    // below, so the network entry shows the original. Of several headers with one name the last
    // stays, since the name is the key.
    for (const auto& [name, value] : request.headers) record["headers"][name] = value;
    if (!filtered || requested_.empty()) {
        // The request goes to the network: nothing for the host to answer.
        continue_to_network(record);
        if (raised) raised(false);
        done(RequestOutcome{});
        return;
    }
    // Plays a runtime that withholds parts of a POST from the host. Other methods go through
    // whole, and body_size in the record keeps the true length.
    if (request.method == "POST") {
        if (rt.hides_origin)
            std::erase_if(request.headers, [](const auto& header) { return same_name(header.first, "Origin"); });
        if (rt.hides_body) request.body.clear();
    }
    ComRef<IStream> content;
    // A request without a body, or with a hidden one, has no stream at all, so get_Content gives
    // the host null and not an empty stream.
    if (!request.body.empty()) {
        content = ComRef<IStream>::adopt(SHCreateMemStream(request.body.data(), UINT(request.body.size())));
    }
    auto made = ComRef<ICoreWebView2WebResourceRequest>::adopt(
        new Request(request.url, request.method, std::move(request.headers), content));
    // Shared by the args, the settle timer and a queued answer; whichever of them lasts longest
    // keeps the request's state alive.
    auto pending = std::make_shared<Pending>();
    pending->request = std::move(record);
    pending->discard_body = discard_body;
    pending->done = std::move(done);
    pending->request_body = content;
    auto args =
        ComRef<ICoreWebView2WebResourceRequestedEventArgs>::adopt(new RequestedArgs(made, request.context, pending));
    for (auto& handler : requested_.handlers()) handler->Invoke(this, args.get());
    // True only if the host took a deferral and has not completed it yet: the request is then in
    // the host's hands after the event is over.
    if (raised) raised(pending->deferral_taken && !pending->completed);
    if (!pending->deferral_taken) {
        // Answered (or not) while the event ran.
        if (!pending->response) {
            // No deferral and no response: the host looked at the request and let it go. It still
            // counts as intercepted, with no response in the outcome.
            continue_to_network(pending->request);
            pending->answered = true;
            RequestOutcome outcome;
            outcome.intercepted = true;
            std::exchange(pending->done, nullptr)(std::move(outcome));
            return;
        }
        // There is no Complete to wait for, so the answer is taken at once and not through the
        // queue.
        answer(pending);
        return;
    }
    // The limit for a deferred request: if nothing was answered by then, the waiting test hears of
    // an interception without a response. If the answer came first the timer finds `answered` set
    // and does nothing. Until it fires it also keeps the Pending alive for the deferral.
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
    // Asks for the module that contains this function, since this code is loaded as a DLL and
    // GetModuleHandle(nullptr) would name the host's program. With the unchanged refcount there is
    // no handle to free.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&make_view_window), &module);
    // A class name can be registered once per module, while every controller makes a window.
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
    // Born with no size, so nothing shows until the host calls put_Bounds.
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
    // The first controller is the one the records and the page events are about; another one, of
    // another window on the same environment, is only counted.
    Controller(HWND parent, ComRef<ICoreWebView2Environment> environment, bool primary = true)
        : Object("ICoreWebView2Controller"),
          parent_(parent),
          primary_(primary),
          webview_(ComRef<WebView>::adopt(new WebView(std::move(environment), primary))) {
        // Both kinds of controller get a real child window; the record and the runtime's parent
        // are left to the first.
        view_ = make_view_window(parent);
        if (!primary_) return;
        runtime().parent = parent;
        runtime().controller["parent_is_window"] = IsWindow(parent) != FALSE;
        describe_state();
    }
    HWND parent() const { return parent_; }

    WebView* webview() const { return webview_.get(); }

    // Looks at this controller alone, unlike WebView::closed, which goes by the runtime's flag.
    // Closing one window's controller does not close another's.
    bool closed(const char* method) const {
        if (!closed_) return false;
        runtime().calls_after_close.push_back(std::string("ICoreWebView2Controller::") + method);
        return true;
    }

    STANDIN_GETTER(IsVisible, BOOL, visible_)
    HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) override {
        call("put_IsVisible");
        if (closed("put_IsVisible")) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
        visible_ = visible != FALSE;
        // SW_SHOWNA shows the window without activating it, so making the web view visible does
        // not pull the focus away.
        if (view_) ShowWindow(view_, visible_ ? SW_SHOWNA : SW_HIDE);
        describe_state();
        return S_OK;
    }
    STANDIN_GETTER(Bounds, RECT, bounds_)
    HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override {
        call("put_Bounds");
        if (closed("put_Bounds")) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
        bounds_ = bounds;
        // Counts calls and not changes, so a test can see that the host set the same bounds again.
        ++bounds_set_;
        // The rectangle has edges while SetWindowPos wants a size: {10, 20, 810, 620} becomes 800
        // by 600 at 10, 20 of the parent. The flags keep the stacking order and the activation as
        // they are.
        if (view_)
            SetWindowPos(view_, nullptr, bounds.left, bounds.top, bounds.right - bounds.left,
                         bounds.bottom - bounds.top, SWP_NOZORDER | SWP_NOACTIVATE);
        describe_state();
        return S_OK;
    }
    STANDIN_GETTER(ZoomFactor, double, zoom_)
    HRESULT STDMETHODCALLTYPE put_ZoomFactor(double zoom) override {
        call("put_ZoomFactor");
        zoom_ = zoom;
        describe_state();
        return S_OK;
    }
    STANDIN_EVENT(ZoomFactorChanged, ICoreWebView2ZoomFactorChangedEventHandler, quiet_)
    HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor(RECT bounds, double zoom) override {
        call("SetBoundsAndZoomFactor");
        // Goes on through put_Bounds, so that call is recorded too, and its closed check and
        // description cover both values.
        zoom_ = zoom;
        return put_Bounds(bounds);
    }
    HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) override {
        call("MoveFocus");
        if (closed("MoveFocus")) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
        runtime().controller["last_focus_reason"] = int(reason);
        // Gives the child window the real keyboard focus, which is what describe reports as
        // focused.
        if (view_) SetFocus(view_);
        return S_OK;
    }
    STANDIN_EVENT(MoveFocusRequested, ICoreWebView2MoveFocusRequestedEventHandler, quiet_)
    STANDIN_EVENT(GotFocus, ICoreWebView2FocusChangedEventHandler, quiet_)
    STANDIN_EVENT(LostFocus, ICoreWebView2FocusChangedEventHandler, quiet_)
    STANDIN_EVENT(AcceleratorKeyPressed, ICoreWebView2AcceleratorKeyPressedEventHandler, keys_)
    STANDIN_GETTER(ParentWindow, HWND, parent_)
    HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND parent) override {
        call("put_ParentWindow");
        if (closed("put_ParentWindow")) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
        parent_ = parent;
        // The runtime's parent follows the first controller only, as describe and the popup's
        // owner check compare against it.
        if (primary_) runtime().parent = parent;
        if (view_) SetParent(view_, parent);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override {
        call("NotifyParentWindowPositionChanged");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Close() override {
        call("Close");
        // A second Close is harmless, and so is one after browser_exited, which sets the same
        // flag.
        if (closed_) return S_OK;
        closed_ = true;
        // Another window's controller leaves controller_closed alone. That flag stops all events
        // and cancels open requests, which would cut off the first window as well.
        if (!primary_) {
            webview_->close();
            quiet_.clear();
            keys_.clear();
            if (view_ && IsWindow(view_)) DestroyWindow(view_);
            view_ = nullptr;
            return S_OK;
        }
        // Closing needs COM on this thread. If the host has already uninitialised it the order is
        // put down as a fault, and the close is carried out all the same.
        APTTYPE apartment{};
        APTTYPEQUALIFIER qualifier{};
        if (CoGetApartmentType(&apartment, &qualifier) == CO_E_NOTINITIALIZED)
            fault("the controller was closed after COM was uninitialised on its thread");
        // Set before the handlers are dropped: from here on the web view refuses calls, the raise
        // functions find no web view, and queued navigations end.
        runtime().controller_closed = true;
        runtime().controller["closed"] = true;
        webview_->close();
        quiet_.clear();
        keys_.clear();
        // The window may be gone already, destroyed along with its parent, so it is checked before
        // it is destroyed.
        if (view_ && IsWindow(view_)) DestroyWindow(view_);
        view_ = nullptr;
        return S_OK;
    }
    // A key pressed while the web view has the focus, with the modifiers held: what the host's
    // handlers made of it.
    Json raise_key(UINT code, const std::vector<BYTE>& held, bool repeat) {
        // The value of the browser-key setting is read at the moment of the press, so a change by
        // the host takes effect with the next key.
        return press_key(code, held, repeat, runtime().settings["AreBrowserAcceleratorKeysEnabled"],
                         [this](ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
                             for (auto& handler : keys_.handlers()) handler->Invoke(this, args);
                         });
    }
    // The browser process ended: the controller's window goes, and a Close later changes nothing.
    void browser_exited() {
        // Unlike Close this leaves runtime().controller_closed unset, because the host may build a
        // new controller, for which requests and events have to work again.
        closed_ = true;
        webview_->close();
        quiet_.clear();
        keys_.clear();
        if (view_ && IsWindow(view_)) DestroyWindow(view_);
        view_ = nullptr;
    }
    HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** webview) override {
        call("get_CoreWebView2");
        if (!webview) return E_POINTER;
        // The out-parameter is cleared on refusal, so the host does not go on with a stale
        // pointer.
        if (closed("get_CoreWebView2")) {
            *webview = nullptr;
            return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
        }
        return give(webview_, webview);
    }

    // ICoreWebView2Controller2
    STANDIN_RECORDED_PROPERTY(DefaultBackgroundColor, COREWEBVIEW2_COLOR, background_, "background")
    // ICoreWebView2Controller3
    STANDIN_RECORDED_PROPERTY(RasterizationScale, double, scale_, "rasterization_scale")
    STANDIN_RECORDED_PROPERTY(ShouldDetectMonitorScaleChanges, BOOL, detect_scale_, "detect_monitor_scale_changes")
    STANDIN_EVENT(RasterizationScaleChanged, ICoreWebView2RasterizationScaleChangedEventHandler, quiet_)
    STANDIN_RECORDED_PROPERTY(BoundsMode, COREWEBVIEW2_BOUNDS_MODE, bounds_mode_, "bounds_mode")
    // ICoreWebView2Controller4
    STANDIN_RECORDED_PROPERTY(AllowExternalDrop, BOOL, external_drop_, "allow_external_drop")

private:
    void describe_state() {
        // Keeps the controllers of other windows out of the record, which describes the first. It
        // is called after each change, so the record is up to date without asking the controller.
        if (!primary_) return;
        auto& state = runtime().controller;
        state["bounds"] = rect_json(bounds_);
        state["bounds_set"] = bounds_set_;
        state["visible"] = visible_;
        state["zoom"] = zoom_;
    }

    HWND parent_;
    bool primary_ = true;
    HWND view_ = nullptr;
    // The controller owns its web view. The host's own references can keep the web view alive
    // after the controller has gone.
    ComRef<WebView> webview_;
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
    // Key presses are an event of the controller and not of the web view, so they are cleared in
    // Close here.
    EventList<ICoreWebView2AcceleratorKeyPressedEventHandler> keys_;
    EventList<IUnknown> quiet_;
};

// The one controller of the process; the runtime keeps it until Close.
ComRef<Controller>& the_controller() {
    // Never deleted, so no COM reference is released while the process shuts down. It is null
    // before the first controller and after the browser process ended, but Close does not empty
    // it; callers therefore test runtime().controller_closed as well.
    static auto* controller = new ComRef<Controller>();
    return *controller;
}

// ---- sign-in popups ----
// A web view the host gives a page's `window.open` (put_NewWindow): made by a second controller
// while a NewWindowRequested deferral is open. It records what the host set up on it (settings,
// scripts, host objects, the events it listens to) apart from the app's web view, and raises
// WindowCloseRequested and DocumentTitleChanged when a test asks.

class PopupSettings final : public Object<ICoreWebView2Settings3, IID_ICoreWebView2Settings, IID_ICoreWebView2Settings2,
                                          IID_ICoreWebView2Settings3> {
public:
    // Keeps its values in the object, unlike Settings, so what the host switches off for a popup
    // does not show up as a setting of the app. PopupWebView::describe and browser_keys read the
    // map directly.
    PopupSettings() : Object("ICoreWebView2Settings (popup)") {}
#define POPUP_SETTING(name)                                     \
    STANDIN_GETTER(name, BOOL, values[#name])                   \
    HRESULT STDMETHODCALLTYPE put_##name(BOOL value) override { \
        call("put_" #name);                                     \
        values[#name] = value != FALSE;                         \
        return S_OK;                                            \
    }
    POPUP_SETTING(IsScriptEnabled)
    POPUP_SETTING(IsWebMessageEnabled)
    POPUP_SETTING(AreDefaultScriptDialogsEnabled)
    POPUP_SETTING(IsStatusBarEnabled)
    POPUP_SETTING(AreDevToolsEnabled)
    POPUP_SETTING(AreDefaultContextMenusEnabled)
    POPUP_SETTING(AreHostObjectsAllowed)
    POPUP_SETTING(IsZoomControlEnabled)
    POPUP_SETTING(IsBuiltInErrorPageEnabled)
    POPUP_SETTING(AreBrowserAcceleratorKeysEnabled)
#undef POPUP_SETTING
    STANDIN_STUB(get_UserAgent, LPWSTR*)
    STANDIN_STUB(put_UserAgent, LPCWSTR)
    // Everything is on in a new web view.
    std::map<std::string, bool> values{{"IsScriptEnabled", true},
                                       {"IsWebMessageEnabled", true},
                                       {"AreDefaultScriptDialogsEnabled", true},
                                       {"IsStatusBarEnabled", true},
                                       {"AreDevToolsEnabled", true},
                                       {"AreDefaultContextMenusEnabled", true},
                                       {"AreHostObjectsAllowed", true},
                                       {"IsZoomControlEnabled", true},
                                       {"IsBuiltInErrorPageEnabled", true},
                                       {"AreBrowserAcceleratorKeysEnabled", true}};
};

// Only counts or notes what the host sets up, without running anything. Handlers of events it can
// raise go into lists of their own (closing_, titles_, menus_), and the rest into quiet_. describe
// reports the whole to the test.
class PopupWebView final : public Object<ICoreWebView2_11, IID_ICoreWebView2> {
public:
    PopupWebView() : Object("ICoreWebView2 (popup)"), settings_(ComRef<PopupSettings>::adopt(new PopupSettings)) {}

    // ICoreWebView2_11, for its context menu, where the runtime offers the later web views
    // (VORNEX_TEST_RUNTIME_WEBVIEW); the ones in between carry slots the host does not use here.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        // Only this one later interface is offered, and it needs the same switch as the app's web
        // view. Other IIDs beyond the first go to the base class, which refuses and notes them.
        if (out && runtime().offers_webview_22 && riid == IID_ICoreWebView2_11) {
            *out = static_cast<ICoreWebView2_11*>(this);
            AddRef();
            return S_OK;
        }
        return Object::QueryInterface(riid, out);
    }
    STANDIN_STUB(add_WebResourceResponseReceived, ICoreWebView2WebResourceResponseReceivedEventHandler*,
                 EventRegistrationToken*)
    STANDIN_STUB(remove_WebResourceResponseReceived, EventRegistrationToken)
    STANDIN_STUB(NavigateWithWebResourceRequest, ICoreWebView2WebResourceRequest*)
    STANDIN_STUB(add_DOMContentLoaded, ICoreWebView2DOMContentLoadedEventHandler*, EventRegistrationToken*)
    STANDIN_STUB(remove_DOMContentLoaded, EventRegistrationToken)
    STANDIN_STUB(get_CookieManager, ICoreWebView2CookieManager**)
    STANDIN_STUB(get_Environment, ICoreWebView2Environment**)
    STANDIN_STUB(TrySuspend, Untyped)
    STANDIN_STUB(Resume, Untyped)
    STANDIN_STUB(get_IsSuspended, Untyped)
    STANDIN_STUB(SetVirtualHostNameToFolderMapping, Untyped)
    STANDIN_STUB(ClearVirtualHostNameToFolderMapping, Untyped)
    STANDIN_STUB(add_FrameCreated, ICoreWebView2FrameCreatedEventHandler*, EventRegistrationToken*)
    STANDIN_STUB(remove_FrameCreated, EventRegistrationToken)
    STANDIN_STUB(add_DownloadStarting, ICoreWebView2DownloadStartingEventHandler*, EventRegistrationToken*)
    STANDIN_STUB(remove_DownloadStarting, EventRegistrationToken)
    STANDIN_STUB(add_ClientCertificateRequested, Untyped)
    STANDIN_STUB(remove_ClientCertificateRequested, EventRegistrationToken)
    STANDIN_STUB(OpenTaskManagerWindow, Untyped)
    STANDIN_STUB(PrintToPdf, Untyped)
    STANDIN_STUB(add_IsMutedChanged, Untyped)
    STANDIN_STUB(remove_IsMutedChanged, EventRegistrationToken)
    STANDIN_STUB(get_IsMuted, Untyped)
    STANDIN_STUB(put_IsMuted, Untyped)
    STANDIN_STUB(add_IsDocumentPlayingAudioChanged, Untyped)
    STANDIN_STUB(remove_IsDocumentPlayingAudioChanged, EventRegistrationToken)
    STANDIN_STUB(get_IsDocumentPlayingAudio, Untyped)
    STANDIN_STUB(add_IsDefaultDownloadDialogOpenChanged, Untyped)
    STANDIN_STUB(remove_IsDefaultDownloadDialogOpenChanged, EventRegistrationToken)
    STANDIN_STUB(get_IsDefaultDownloadDialogOpen, Untyped)
    STANDIN_STUB(OpenDefaultDownloadDialog, Untyped)
    STANDIN_STUB(CloseDefaultDownloadDialog, Untyped)
    STANDIN_STUB(get_DefaultDownloadDialogCornerAlignment, Untyped)
    STANDIN_STUB(put_DefaultDownloadDialogCornerAlignment, Untyped)
    STANDIN_STUB(get_DefaultDownloadDialogMargin, Untyped)
    STANDIN_STUB(put_DefaultDownloadDialogMargin, Untyped)
    STANDIN_STUB(add_BasicAuthenticationRequested, Untyped)
    STANDIN_STUB(remove_BasicAuthenticationRequested, EventRegistrationToken)
    STANDIN_STUB(CallDevToolsProtocolMethodForSession, Untyped)
    HRESULT STDMETHODCALLTYPE add_ContextMenuRequested(ICoreWebView2ContextMenuRequestedEventHandler* eventHandler,
                                                       EventRegistrationToken* token) override {
        // Kept in a typed list because raise_context_menu invokes these handlers; those in quiet_
        // are plain IUnknowns and could not be called.
        return subscribe("ContextMenuRequested", menus_, eventHandler, token);
    }
    HRESULT STDMETHODCALLTYPE remove_ContextMenuRequested(EventRegistrationToken token) override {
        return unsubscribe("ContextMenuRequested", menus_, token);
    }
    Json raise_context_menu(const std::string& target, const std::string& select) {
        // The same path as for the app's web view, with the popup's own address and handlers.
        return show_context_menu(target, select, source_, [this](ICoreWebView2ContextMenuRequestedEventArgs* args) {
            for (auto& handler : menus_.handlers()) handler->Invoke(this, args);
        });
    }
    // at and not [], since this method is const; the name is in the map from the start, so it does
    // not throw.
    bool browser_keys() const { return settings_->values.at("AreBrowserAcceleratorKeysEnabled"); }

    STANDIN_GETTER(Settings, ICoreWebView2Settings*, settings_)
    STANDIN_GETTER(Source, LPWSTR, source_)
    STANDIN_GETTER(DocumentTitle, LPWSTR, title_)
    HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
        LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override {
        call("AddScriptToExecuteOnDocumentCreated");
        if (!script) return E_POINTER;
        // The number of scripts is all that is kept. The completion still has to come, since a
        // host may wait for it before it goes on.
        ++scripts_;
        if (handler) {
            auto kept = ComRef<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>::share(handler);
            post([kept] { kept->Invoke(S_OK, L"popup"); });
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE AddHostObjectToScript(LPCWSTR name, VARIANT*) override {
        call("AddHostObjectToScript");
        if (!name) return E_POINTER;
        // Neither the name nor the object is kept; the count shows whether the host exposed
        // anything to the popup's page.
        ++host_objects_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(const LPCWSTR uri,
                                                            const COREWEBVIEW2_WEB_RESOURCE_CONTEXT) override {
        call("AddWebResourceRequestedFilter");
        if (!uri) return E_POINTER;
        ++filters_;
        return S_OK;
    }
    STANDIN_STUB(Navigate, LPCWSTR)
    STANDIN_STUB(NavigateToString, LPCWSTR)
    HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* eventHandler,
                                                     EventRegistrationToken* token) override {
        // Goes through subscribe, as the popup's other events do, so that describe can list the
        // event although it is never raised here.
        return subscribe("NavigationStarting", quiet_, eventHandler, token);
    }
    HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventRegistrationToken token) override {
        return unsubscribe("NavigationStarting", quiet_, token);
    }
    HRESULT STDMETHODCALLTYPE add_ContentLoading(ICoreWebView2ContentLoadingEventHandler* eventHandler,
                                                 EventRegistrationToken* token) override {
        return subscribe("ContentLoading", quiet_, eventHandler, token);
    }
    HRESULT STDMETHODCALLTYPE remove_ContentLoading(EventRegistrationToken token) override {
        return unsubscribe("ContentLoading", quiet_, token);
    }
    HRESULT STDMETHODCALLTYPE add_SourceChanged(ICoreWebView2SourceChangedEventHandler* eventHandler,
                                                EventRegistrationToken* token) override {
        return subscribe("SourceChanged", quiet_, eventHandler, token);
    }
    HRESULT STDMETHODCALLTYPE remove_SourceChanged(EventRegistrationToken token) override {
        return unsubscribe("SourceChanged", quiet_, token);
    }
    HRESULT STDMETHODCALLTYPE add_HistoryChanged(ICoreWebView2HistoryChangedEventHandler* eventHandler,
                                                 EventRegistrationToken* token) override {
        return subscribe("HistoryChanged", quiet_, eventHandler, token);
    }
    HRESULT STDMETHODCALLTYPE remove_HistoryChanged(EventRegistrationToken token) override {
        return unsubscribe("HistoryChanged", quiet_, token);
    }
    HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* eventHandler,
                                                      EventRegistrationToken* token) override {
        return subscribe("NavigationCompleted", quiet_, eventHandler, token);
    }
    HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(EventRegistrationToken token) override {
        return unsubscribe("NavigationCompleted", quiet_, token);
    }
    HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(ICoreWebView2NavigationStartingEventHandler* eventHandler,
                                                          EventRegistrationToken* token) override {
        return subscribe("FrameNavigationStarting", quiet_, eventHandler, token);
    }
    HRESULT STDMETHODCALLTYPE remove_FrameNavigationStarting(EventRegistrationToken token) override {
        return unsubscribe("FrameNavigationStarting", quiet_, token);
    }
    HRESULT STDMETHODCALLTYPE add_FrameNavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* eventHandler,
                                                           EventRegistrationToken* token) override {
        return subscribe("FrameNavigationCompleted", quiet_, eventHandler, token);
    }
    HRESULT STDMETHODCALLTYPE remove_FrameNavigationCompleted(EventRegistrationToken token) override {
        return unsubscribe("FrameNavigationCompleted", quiet_, token);
    }
    HRESULT STDMETHODCALLTYPE add_ScriptDialogOpening(ICoreWebView2ScriptDialogOpeningEventHandler* eventHandler,
                                                      EventRegistrationToken* token) override {
        return subscribe("ScriptDialogOpening", quiet_, eventHandler, token);
    }
    HRESULT STDMETHODCALLTYPE remove_ScriptDialogOpening(EventRegistrationToken token) override {
        return unsubscribe("ScriptDialogOpening", quiet_, token);
    }
    HRESULT STDMETHODCALLTYPE add_PermissionRequested(ICoreWebView2PermissionRequestedEventHandler* eventHandler,
                                                      EventRegistrationToken* token) override {
        return subscribe("PermissionRequested", quiet_, eventHandler, token);
    }
    HRESULT STDMETHODCALLTYPE remove_PermissionRequested(EventRegistrationToken token) override {
        return unsubscribe("PermissionRequested", quiet_, token);
    }
    HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* eventHandler,
                                                EventRegistrationToken* token) override {
        return subscribe("ProcessFailed", quiet_, eventHandler, token);
    }
    HRESULT STDMETHODCALLTYPE remove_ProcessFailed(EventRegistrationToken token) override {
        return unsubscribe("ProcessFailed", quiet_, token);
    }
    STANDIN_STUB(RemoveScriptToExecuteOnDocumentCreated, LPCWSTR)
    STANDIN_STUB(ExecuteScript, LPCWSTR, ICoreWebView2ExecuteScriptCompletedHandler*)
    STANDIN_STUB(CapturePreview, COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT, IStream*,
                 ICoreWebView2CapturePreviewCompletedHandler*)
    STANDIN_STUB(Reload)
    STANDIN_STUB(PostWebMessageAsJson, LPCWSTR)
    STANDIN_STUB(PostWebMessageAsString, LPCWSTR)
    HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                                     EventRegistrationToken* token) override {
        return subscribe("WebMessageReceived", quiet_, handler, token);
    }
    HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventRegistrationToken token) override {
        return unsubscribe("WebMessageReceived", quiet_, token);
    }
    STANDIN_STUB(CallDevToolsProtocolMethod, LPCWSTR, LPCWSTR, ICoreWebView2CallDevToolsProtocolMethodCompletedHandler*)
    STANDIN_STUB(get_BrowserProcessId, UINT32*)
    STANDIN_STUB(get_CanGoBack, BOOL*)
    STANDIN_STUB(get_CanGoForward, BOOL*)
    STANDIN_STUB(GoBack)
    STANDIN_STUB(GoForward)
    STANDIN_STUB(GetDevToolsProtocolEventReceiver, LPCWSTR, ICoreWebView2DevToolsProtocolEventReceiver**)
    STANDIN_STUB(Stop)
    HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* eventHandler,
                                                     EventRegistrationToken* token) override {
        return subscribe("NewWindowRequested", quiet_, eventHandler, token);
    }
    HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(EventRegistrationToken token) override {
        return unsubscribe("NewWindowRequested", quiet_, token);
    }
    HRESULT STDMETHODCALLTYPE add_DocumentTitleChanged(ICoreWebView2DocumentTitleChangedEventHandler* eventHandler,
                                                       EventRegistrationToken* token) override {
        return subscribe("DocumentTitleChanged", titles_, eventHandler, token);
    }
    HRESULT STDMETHODCALLTYPE remove_DocumentTitleChanged(EventRegistrationToken token) override {
        return unsubscribe("DocumentTitleChanged", titles_, token);
    }
    STANDIN_STUB(RemoveHostObjectFromScript, LPCWSTR)
    STANDIN_STUB(OpenDevToolsWindow)
    HRESULT STDMETHODCALLTYPE
    add_ContainsFullScreenElementChanged(ICoreWebView2ContainsFullScreenElementChangedEventHandler* eventHandler,
                                         EventRegistrationToken* token) override {
        return subscribe("ContainsFullScreenElementChanged", quiet_, eventHandler, token);
    }
    HRESULT STDMETHODCALLTYPE remove_ContainsFullScreenElementChanged(EventRegistrationToken token) override {
        return unsubscribe("ContainsFullScreenElementChanged", quiet_, token);
    }
    STANDIN_STUB(get_ContainsFullScreenElement, BOOL*)
    HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* eventHandler,
                                                       EventRegistrationToken* token) override {
        return subscribe("WebResourceRequested", quiet_, eventHandler, token);
    }
    HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(EventRegistrationToken token) override {
        return unsubscribe("WebResourceRequested", quiet_, token);
    }
    STANDIN_STUB(RemoveWebResourceRequestedFilter, const LPCWSTR, const COREWEBVIEW2_WEB_RESOURCE_CONTEXT)
    HRESULT STDMETHODCALLTYPE add_WindowCloseRequested(ICoreWebView2WindowCloseRequestedEventHandler* eventHandler,
                                                       EventRegistrationToken* token) override {
        return subscribe("WindowCloseRequested", closing_, eventHandler, token);
    }
    HRESULT STDMETHODCALLTYPE remove_WindowCloseRequested(EventRegistrationToken token) override {
        return unsubscribe("WindowCloseRequested", closing_, token);
    }

    // The page loads once the request is complete.
    void load(std::string uri) { source_ = std::move(uri); }
    void set_title(std::string title) {
        // The title is stored first, because the event carries no args and a handler reads the new
        // one with get_DocumentTitle.
        title_ = std::move(title);
        for (auto& handler : titles_.handlers()) handler->Invoke(this, nullptr);
    }
    // The page called window.close().
    void close_requested() {
        // Only tells the host; closing the window and the controller is up to its handler.
        for (auto& handler : closing_.handlers()) handler->Invoke(this, nullptr);
    }
    void close() {
        // Lets go of the handlers but leaves the counters and subscribed_ as they are, so a closed
        // popup can still be described.
        quiet_.clear();
        closing_.clear();
        titles_.clear();
        menus_.clear();
    }
    Json describe() const {
        Json events = Json::array();
        // An event is listed while it was subscribed more often than unsubscribed: two adds and
        // one remove leave it in. The map is sorted, so the names come in alphabetical order.
        for (const auto& [name, count] : subscribed_)
            if (count > 0) events.push_back(name);
        return {
            {"source", source_},   {"title", title_},  {"scripts", scripts_},          {"host_objects", host_objects_},
            {"filters", filters_}, {"events", events}, {"settings", settings_->values}};
    }

private:
    template <class Handler, class List>
    HRESULT subscribe(const char* event, List& list, Handler* handler, EventRegistrationToken* token) {
        // Takes the place of call, since the method name is put together at run time from the
        // event's name.
        called(name_, (std::string("add_") + event).c_str());
        ++subscribed_[event];
        return list.add(handler, token);
    }
    template <class List>
    HRESULT unsubscribe(const char* event, List& list, EventRegistrationToken token) {
        called(name_, (std::string("remove_") + event).c_str());
        --subscribed_[event];
        return list.remove(token);
    }

    ComRef<PopupSettings> settings_;
    std::string source_ = "about:blank";
    std::string title_;
    int scripts_ = 0;
    int host_objects_ = 0;
    int filters_ = 0;
    std::map<std::string, int> subscribed_;
    EventList<ICoreWebView2WindowCloseRequestedEventHandler> closing_;
    EventList<ICoreWebView2DocumentTitleChangedEventHandler> titles_;
    EventList<ICoreWebView2ContextMenuRequestedEventHandler> menus_;
    EventList<IUnknown> quiet_;
};

// The controller behind a window the host opened for a page. It makes no child window: bounds and
// visibility are only kept, and describe sets them beside the real size of the host's window.
class PopupController final : public Object<ICoreWebView2Controller, IID_ICoreWebView2Controller> {
public:
    explicit PopupController(HWND parent)
        : Object("ICoreWebView2Controller (popup)"),
          parent_(parent),
          webview_(ComRef<PopupWebView>::adopt(new PopupWebView)) {}
    STANDIN_PROPERTY(IsVisible, BOOL, BOOL, visible_)
    STANDIN_PROPERTY(Bounds, RECT, RECT, bounds_)
    STANDIN_GETTER(ParentWindow, HWND, parent_)
    HRESULT STDMETHODCALLTYPE Close() override {
        call("Close");
        // The controller stays in popup_controllers after this, so a test can still describe it;
        // is_closed is what keeps keys and menus from reaching it.
        closed_ = true;
        webview_->close();
        quiet_.clear();
        keys_.clear();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** webview) override {
        call("get_CoreWebView2");
        return give(webview_, webview);
    }
    STANDIN_STUB(get_ZoomFactor, double*)
    STANDIN_STUB(put_ZoomFactor, double)
    HRESULT STDMETHODCALLTYPE add_ZoomFactorChanged(ICoreWebView2ZoomFactorChangedEventHandler* eventHandler,
                                                    EventRegistrationToken* token) override {
        return subscribe("ZoomFactorChanged", quiet_, eventHandler, token);
    }
    HRESULT STDMETHODCALLTYPE remove_ZoomFactorChanged(EventRegistrationToken token) override {
        return unsubscribe("ZoomFactorChanged", quiet_, token);
    }
    STANDIN_STUB(SetBoundsAndZoomFactor, RECT, double)
    STANDIN_STUB(MoveFocus, COREWEBVIEW2_MOVE_FOCUS_REASON)
    HRESULT STDMETHODCALLTYPE add_MoveFocusRequested(ICoreWebView2MoveFocusRequestedEventHandler* eventHandler,
                                                     EventRegistrationToken* token) override {
        return subscribe("MoveFocusRequested", quiet_, eventHandler, token);
    }
    HRESULT STDMETHODCALLTYPE remove_MoveFocusRequested(EventRegistrationToken token) override {
        return unsubscribe("MoveFocusRequested", quiet_, token);
    }
    HRESULT STDMETHODCALLTYPE add_GotFocus(ICoreWebView2FocusChangedEventHandler* eventHandler,
                                           EventRegistrationToken* token) override {
        return subscribe("GotFocus", quiet_, eventHandler, token);
    }
    HRESULT STDMETHODCALLTYPE remove_GotFocus(EventRegistrationToken token) override {
        return unsubscribe("GotFocus", quiet_, token);
    }
    HRESULT STDMETHODCALLTYPE add_LostFocus(ICoreWebView2FocusChangedEventHandler* eventHandler,
                                            EventRegistrationToken* token) override {
        return subscribe("LostFocus", quiet_, eventHandler, token);
    }
    HRESULT STDMETHODCALLTYPE remove_LostFocus(EventRegistrationToken token) override {
        return unsubscribe("LostFocus", quiet_, token);
    }
    HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventHandler* eventHandler,
                                                        EventRegistrationToken* token) override {
        return subscribe("AcceleratorKeyPressed", keys_, eventHandler, token);
    }
    HRESULT STDMETHODCALLTYPE remove_AcceleratorKeyPressed(EventRegistrationToken token) override {
        return unsubscribe("AcceleratorKeyPressed", keys_, token);
    }
    Json raise_key(UINT code, const std::vector<BYTE>& held, bool repeat) {
        // Takes the browser-key setting from the popup's own settings and not from the app's.
        return press_key(code, held, repeat, webview_->browser_keys(),
                         [this](ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
                             for (auto& handler : keys_.handlers()) handler->Invoke(this, args);
                         });
    }
    STANDIN_STUB(put_ParentWindow, HWND)
    STANDIN_STUB(NotifyParentWindowPositionChanged)

    PopupWebView* webview() const { return webview_.get(); }
    HWND parent() const { return parent_; }
    bool is_closed() const { return closed_; }
    // Set by raise_new_window when the host gave this popup's web view to a page's request. It
    // stays false for a popup that was made but never handed over.
    bool new_window_set = false;
    Json describe() const {
        Json out = webview_->describe();
        out["window"] = IsWindow(parent_) != FALSE;
        out["closed"] = closed_;
        out["visible"] = visible_;
        out["new_window_set"] = new_window_set;
        out["bounds"] = rect_json(bounds_);
        // The host may have destroyed the window already; the entries that need it are then
        // missing and not filled with zeros.
        if (IsWindow(parent_)) {
            RECT client{};
            GetClientRect(parent_, &client);
            out["client"] = rect_json(client);
            // The popup should belong to the app's window: its owner is compared with the first
            // controller's parent.
            out["owner_is_app"] = GetWindow(parent_, GW_OWNER) == runtime().parent;
            out["shown"] = IsWindowVisible(parent_) != FALSE;
            wchar_t text[256] = {};
            GetWindowTextW(parent_, text, 256);
            out["window_title"] = narrow(text);
        }
        return out;
    }

private:
    template <class Handler, class List>
    HRESULT subscribe(const char* event, List& list, Handler* handler, EventRegistrationToken* token) {
        // Only records and stores. Unlike the popup web view's version it keeps no count by event,
        // so describe says nothing of the controller's subscriptions.
        called(name_, (std::string("add_") + event).c_str());
        return list.add(handler, token);
    }
    template <class List>
    HRESULT unsubscribe(const char* event, List& list, EventRegistrationToken token) {
        called(name_, (std::string("remove_") + event).c_str());
        return list.remove(token);
    }

    HWND parent_;
    ComRef<PopupWebView> webview_;
    bool visible_ = true;
    RECT bounds_{};
    bool closed_ = false;
    EventList<ICoreWebView2AcceleratorKeyPressedEventHandler> keys_;
    EventList<IUnknown> quiet_;
};

// Every popup the host made, in order.
std::vector<ComRef<PopupController>>& popup_controllers() {
    // Popups are added at the end and not taken out, so the number a test gets in the "popup"
    // entry keeps meaning the same one. Like the other holders it is never deleted, which avoids
    // COM releases at process exit.
    static auto* popups = new std::vector<ComRef<PopupController>>();
    return *popups;
}
// ---- the environment ----

// The controllers of other windows than the first one's, on the same environment.
std::vector<ComRef<Controller>>& other_controllers() {
    // Close does not take a controller off this list; it is emptied when the browser process ends.
    static auto* controllers = new std::vector<ComRef<Controller>>();
    return *controllers;
}

// The options of a controller the host asked for through ICoreWebView2Environment10.
class ControllerOptions final : public Object<ICoreWebView2ControllerOptions, IID_ICoreWebView2ControllerOptions> {
public:
    // Made by the environment, filled by the host and read when it comes back to
    // CreateCoreWebView2ControllerWithOptions. Private mode is off unless the host sets it.
    ControllerOptions() : Object("ICoreWebView2ControllerOptions") {}
    STANDIN_PROPERTY(ProfileName, LPWSTR, LPCWSTR, profile_)
    STANDIN_PROPERTY(IsInPrivateModeEnabled, BOOL, BOOL, in_private_)
    bool in_private() const { return in_private_; }
    const std::string& profile() const { return profile_; }

private:
    std::string profile_;
    bool in_private_ = false;
};

// The environments alive in the process, by data folder: with VORNEX_TEST_RUNTIME_ONE_ENVIRONMENT
// set, the export refuses a second one on a folder with other options, as the runtime does.
struct LiveEnvironment {
    std::wstring folder;
    Json options;
    // Serves only to find the entry again in ~Environment and holds no reference, so being listed
    // does not keep an environment alive.
    const void* environment = nullptr;
};
std::vector<LiveEnvironment>& live_environments() {
    // Shared between the constructor, the destructor and refuse_environment, so an environment
    // counts as alive until the host's last reference to it is gone.
    static auto* all = new std::vector<LiveEnvironment>();
    return *all;
}

class Environment final
    : public Object<ICoreWebView2Environment10, IID_ICoreWebView2Environment, IID_ICoreWebView2Environment2,
                    IID_ICoreWebView2Environment3, IID_ICoreWebView2Environment4, IID_ICoreWebView2Environment5,
                    IID_ICoreWebView2Environment6, IID_ICoreWebView2Environment7, IID_ICoreWebView2Environment8,
                    IID_ICoreWebView2Environment9, IID_ICoreWebView2Environment10> {
public:
    Environment(std::wstring version, std::wstring folder, Json options)
        : Object("ICoreWebView2Environment"), version_(std::move(version)) {
        // Listed under its folder from the first moment, so a second request for the same folder
        // is checked against it even before the host has a controller.
        live_environments().push_back({std::move(folder), std::move(options), this});
        ++runtime().environments_made;
    }
    ~Environment() override {
        // Finds nothing if the browser process has ended meanwhile, since raise_process_failed
        // empties the list.
        std::erase_if(live_environments(), [this](const auto& e) { return e.environment == this; });
    }

    // An older runtime (VORNEX_TEST_RUNTIME_ENVIRONMENT=1) has only the first interface.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        // Stands in front of the base class and refuses everything but the two basic IIDs, noting
        // the refusal in the same form as the base class does.
        if (runtime().only_first_environment && riid != IID_IUnknown && riid != IID_ICoreWebView2Environment) {
            if (out) *out = nullptr;
            auto& refused = runtime().refused_interfaces;
            std::string entry = std::string(name_) + " -> " + iid_text(riid);
            if (std::find(refused.begin(), refused.end(), entry) == refused.end()) refused.push_back(entry);
            return E_NOINTERFACE;
        }
        return Object::QueryInterface(riid, out);
    }

    HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
        call("CreateCoreWebView2Controller");
        return create_controller(parent, handler, false);
    }
    HRESULT create_controller(HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler,
                              bool in_private) {
        if (!handler) return E_POINTER;
        // The host may release its handler as soon as the call returns, so the queued completion
        // needs a reference of its own.
        auto kept = ComRef<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>::share(handler);
        // A bad window is reported through the handler and not by the return value, so the host
        // has to look at both.
        if (!IsWindow(parent)) {
            post([kept] { kept->Invoke(HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE), nullptr); });
            return S_OK;
        }
        // Looked at before anything is recorded, so a popup appears neither in the record's
        // controllers nor as a second controller.
        if (NewWindowArgs::open_deferrals > 0) {
            // A popup's, for the window the host made for a page's `window.open`.
            auto popup = ComRef<PopupController>::adopt(new PopupController(parent));
            popup_controllers().push_back(popup);
            post([kept, popup] { kept->Invoke(S_OK, popup.get()); });
            return S_OK;
        }
        runtime().controllers.push_back({{"private", in_private}});
        // The first controller is the one whose parent this is not. One more on the same parent is
        // no other window and goes on to the fault below.
        if (the_controller() && the_controller()->parent() != parent) {
            // Another window's web view: made at once, outside the records of the first.
            auto other =
                ComRef<Controller>::adopt(new Controller(parent, ComRef<ICoreWebView2Environment>::share(this), false));
            other_controllers().push_back(other);
            post([kept, other] { kept->Invoke(S_OK, other.get()); });
            return S_OK;
        }
        // Reached with a controller present only if it has the same parent window. The fault is
        // noted and the new controller then takes its place.
        if (the_controller()) fault("a second controller was created");
        runtime().controller["private"] = in_private;
        // The web view's window joins the parent before the call returns; the controller follows.
        auto controller =
            ComRef<Controller>::adopt(new Controller(parent, ComRef<ICoreWebView2Environment>::share(this)));
        // Stored before the host hears of it, so from now on the raise functions find a web view
        // even while the completion is still waiting for the focus.
        the_controller() = controller;
        // The runtime's browser process takes longer to make the web view than the system takes
        // to show and activate the window: the controller comes once the window has the focus (or
        // after a while, for a window that never is).
        complete_when_active(kept, controller, 100);
        return S_OK;
    }
    static void complete_when_active(ComRef<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> kept,
                                     ComRef<Controller> controller, int rounds_left) {
        // Set by the controller's constructor just before. GetFocus sees the focus of the calling
        // thread only, so this has to run on the UI thread.
        HWND parent = runtime().parent;
        // Looks again every 10 ms for up to 100 rounds, about one second in all. A window that is
        // gone ends the wait at once.
        if (IsWindow(parent) && GetFocus() != parent && rounds_left > 0) {
            after(10, [kept, controller, rounds_left] { complete_when_active(kept, controller, rounds_left - 1); });
            return;
        }
        post([kept, controller] {
            // Asked again inside the queued step, because the window may be destroyed between the
            // last look and the completion; the host then gets E_ABORT and no controller.
            if (!IsWindow(runtime().parent)) {
                kept->Invoke(E_ABORT, nullptr);
                return;
            }
            kept->Invoke(S_OK, controller.get());
        });
    }
    HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                                                        ICoreWebView2WebResourceResponse** response) override {
        call("CreateWebResourceResponse");
        // The response belongs to the host with its first reference. Reason and headers may be
        // null, and a block of headers is parsed now, so a malformed line shows as a fault at this
        // call.
        if (!response) return E_POINTER;
        *response = new Response(ComRef<IStream>::share(content), status, narrow_or_null(reason),
                                 parse_header_block(narrow_or_null(headers)));
        return S_OK;
    }
    STANDIN_GETTER(BrowserVersionString, LPWSTR, version_)
    STANDIN_EVENT(NewBrowserVersionAvailable, ICoreWebView2NewBrowserVersionAvailableEventHandler, quiet_)
    // ICoreWebView2Environment10
    HRESULT STDMETHODCALLTYPE CreateCoreWebView2ControllerOptions(ICoreWebView2ControllerOptions** options) override {
        call("CreateCoreWebView2ControllerOptions");
        if (!options) return E_POINTER;
        *options = new ControllerOptions();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CreateCoreWebView2ControllerWithOptions(
        HWND parent, ICoreWebView2ControllerOptions* options,
        ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
        call("CreateCoreWebView2ControllerWithOptions");
        if (!options) return E_INVALIDARG;
        BOOL in_private = FALSE;
        // Read through the interface, as the options object is the host's to pass. If it fails the
        // fault is noted and the mode stays not private.
        if (FAILED(options->get_IsInPrivateModeEnabled(&in_private))) fault("the controller options answer no mode");
        return create_controller(parent, handler, in_private != FALSE);
    }
    STANDIN_STUB(CreateCoreWebView2CompositionControllerWithOptions, Untyped)

    // ICoreWebView2Environment2 to 8: slots the host does not use.
    STANDIN_STUB(CreateWebResourceRequest, Untyped)
    STANDIN_STUB(CreateCoreWebView2CompositionController, Untyped)
    STANDIN_STUB(CreateCoreWebView2PointerInfo, Untyped)
    STANDIN_STUB(GetAutomationProviderForWindow, Untyped)
    STANDIN_STUB(add_BrowserProcessExited, Untyped)
    STANDIN_STUB(remove_BrowserProcessExited, Untyped)
    STANDIN_STUB(CreatePrintSettings, Untyped)
    STANDIN_STUB(get_UserDataFolder, Untyped)
    STANDIN_STUB(add_ProcessInfosChanged, Untyped)
    STANDIN_STUB(remove_ProcessInfosChanged, Untyped)
    STANDIN_STUB(GetProcessInfos, Untyped)

    // ICoreWebView2Environment9: the host's own context-menu items.
    HRESULT STDMETHODCALLTYPE CreateContextMenuItem(LPCWSTR label, IStream*, COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND kind,
                                                    ICoreWebView2ContextMenuItem** item) override {
        call("CreateContextMenuItem");
        // The icon stream is not looked at. The new item is in no menu yet; the host puts it in
        // with InsertValueAtIndex.
        if (!label || !item) return E_POINTER;
        *item = new MenuItem("custom", narrow(label), next_custom_id_++, kind);
        return S_OK;
    }

private:
    std::wstring version_;
    // Counts up by one for each item the environment makes: the first gets 60000, the next 60001.
    INT32 next_custom_id_ = 60000;
    EventList<IUnknown> quiet_;
};

#undef STANDIN_STUB
#undef STANDIN_GETTER
#undef STANDIN_PROPERTY
#undef STANDIN_RECORDED_PROPERTY
#undef STANDIN_EVENT

}  // namespace

// The caller receives the object's first reference and has to release it or pass it on.
ICoreWebView2Environment* make_environment(std::wstring browser_version, std::wstring folder, Json options) {
    return new Environment(std::move(browser_version), std::move(folder), std::move(options));
}

// An empty result means that the environment may be made. With folder A alive under options X, A
// with X passes, A with Y is refused and folder B passes with either. Folders are compared as
// exact text, so two spellings of one path count as two.
std::optional<HRESULT> refuse_environment(const std::wstring& folder, const Json& options) {
    if (!runtime().one_environment_per_folder) return std::nullopt;
    for (const auto& live : live_environments())
        if (live.folder == folder && live.options != options) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    return std::nullopt;
}

HWND parent_window() {
    return runtime().parent;
}

// In the order the controllers were made, closed ones included, so a handle in the list may belong
// to a window that no longer exists.
std::vector<HWND> other_parent_windows() {
    std::vector<HWND> parents;
    for (const auto& other : other_controllers()) parents.push_back(other->parent());
    return parents;
}

void raise_request(PageRequest request, bool discard_body, unsigned settle_ms, std::function<void(bool)> raised,
                   std::function<void(RequestOutcome)> done) {
    auto& controller = the_controller();
    // Without a live web view the callbacks still run, with false and a default outcome, so
    // whoever waits for this request gets an answer.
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
    // A message that comes before the controller or after its Close is dropped without notice.
    if (controller && !runtime().controller_closed) controller->webview()->raise_message(source, message);
}

void raise_process_failed(int kind) {
    auto& controller = the_controller();
    if (!controller || runtime().controller_closed) return;
    // For any other kind this is all: the first web view's handlers hear of it and the controller
    // stays in use.
    controller->webview()->raise_process_failed(static_cast<COREWEBVIEW2_PROCESS_FAILED_KIND>(kind));
    if (kind != COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) return;
    // The browser process is gone, and every object of it is dead: the host needs a new
    // environment and controller, and may make them. Every web view of the process hears of it.
    for (auto& other : std::exchange(other_controllers(), {})) {
        // Each of these is told before it is shut, since browser_exited drops the handlers. The
        // list was emptied beforehand, so the host may already make new controllers from a
        // handler.
        other->webview()->raise_process_failed(static_cast<COREWEBVIEW2_PROCESS_FAILED_KIND>(kind));
        other->browser_exited();
    }
    // Forgotten even if the host still holds the old environments, so a new one on the same folder
    // with other options is not refused because of them.
    live_environments().clear();
    controller->browser_exited();
    // With the holder empty again the next controller becomes the first one, and its events and
    // records work as before.
    controller.reset();
    ++runtime().browser_exits;
}

Json raise_key(UINT code, const std::vector<BYTE>& held, bool repeat, std::optional<std::size_t> popup) {
    if (popup) {
        auto& popups = popup_controllers();
        // A closed popup counts as missing, though it keeps its number in the list.
        if (*popup >= popups.size() || popups[*popup]->is_closed()) return {{"error", "no such popup"}};
        return popups[*popup]->raise_key(code, held, repeat);
    }
    auto& controller = the_controller();
    if (!controller || runtime().controller_closed) return {{"error", "there is no web view"}};
    return controller->raise_key(code, held, repeat);
}

void raise_new_window(const std::string& uri, bool user_initiated, bool has_size, bool bars,
                      std::function<void(Json)> answered) {
    auto& controller = the_controller();
    // Answers at once and returns; `return answered(...)` is allowed because both give void.
    if (!controller || runtime().controller_closed) return answered({{"error", "no web view"}});
    auto args = controller->webview()->raise_new_window(uri, user_initiated, has_size, bars);
    // Once the request is final: the web view the host gave loads the page.
    auto answer = [args] {
        // Run when the request is final, since a host with a deferral may set Handled and the
        // window as late as Complete. A host that deferred and gave its first popup is answered
        // with handled as it left it, new_window_set true, deferred true and popup 0.
        Json out{{"handled", args->handled()}, {"new_window_set", args->new_window_set()}};
        if (args->deferred()) out["deferred"] = true;
        auto& popups = popup_controllers();
        for (std::size_t i = 0; i < popups.size(); ++i) {
            // Popups are recognised by address, so both sides have to be pointers to the same
            // interface. Without a new window no popup matches and the loop finds nothing.
            if (!args->new_window() || static_cast<ICoreWebView2*>(popups[i]->webview()) != args->new_window())
                continue;
            popups[i]->new_window_set = true;
            popups[i]->webview()->load(args->uri());
            out["popup"] = i;
        }
        // The host gave a web view that is no popup's, such as the app's own. The page would then
        // load somewhere the test did not expect.
        if (args->new_window_set() && !out.contains("popup")) fault("put_NewWindow got a web view of no popup");
        return out;
    };
    // Complete may have run already while the handlers did, before on_complete was set; waiting
    // for it then would leave the test without an answer.
    if (!args->deferred() || args->completed()) return answered(answer());
    // Posted, so the page loads and the test is answered after the host's call of Complete has
    // returned.
    args->on_complete = [answered, answer] { post([answered, answer] { answered(answer()); }); };
}

Json describe_popups() {
    Json out = Json::array();
    for (const auto& popup : popup_controllers()) out.push_back(popup->describe());
    return out;
}

Json raise_popup_event(std::size_t index, const std::string& event, const std::string& title) {
    auto& popups = popup_controllers();
    // Only the number is checked here. A closed popup has given up its handlers, so an event
    // raised on it reaches nobody.
    if (index >= popups.size()) return {{"error", "no such popup"}};
    if (event == "close")
        popups[index]->webview()->close_requested();
    else if (event == "title")
        popups[index]->webview()->set_title(title);
    else
        return {{"error", "unknown popup event `" + event + "`"}};
    return {{"raised", event}};
}

Json raise_context_menu(const std::string& target, const std::string& select, std::optional<std::size_t> popup) {
    if (popup) {
        auto& popups = popup_controllers();
        // Same rule as for keys: a closed popup can show no menu.
        if (*popup >= popups.size() || popups[*popup]->is_closed()) return {{"error", "no such popup"}};
        return popups[*popup]->webview()->raise_context_menu(target, select);
    }
    auto& controller = the_controller();
    if (!controller || runtime().controller_closed) return {{"error", "no web view"}};
    return controller->webview()->raise_context_menu(target, select);
}

Json raise_download(const std::string& proposed) {
    auto& controller = the_controller();
    if (!controller || runtime().controller_closed) return {{"error", "no web view"}};
    return controller->webview()->raise_download(proposed);
}

void raise_permission(const std::string& origin, int kind, std::function<void(int, bool)> answered) {
    auto& controller = the_controller();
    // -1 is no state of the interface and tells the caller that there was no web view to ask.
    if (!controller || runtime().controller_closed) return answered(-1, false);
    controller->webview()->raise_permission(origin, kind, std::move(answered));
}

void raise_navigation(const std::string& uri, std::optional<int> failed_status, bool user_initiated) {
    auto& controller = the_controller();
    // Goes the way of the host's own navigations but brings its own failure status, so the plan
    // for failing navigations is left alone.
    if (controller && !runtime().controller_closed)
        controller->webview()->start_navigation({uri, false, failed_status, std::nullopt, user_initiated});
}

Json describe() {
    auto& rt = runtime();
    Json out = Json::object();
    out["creation"] = rt.creation;
    out["settings"] = rt.settings;
    out["settings_written"] = rt.settings_written;
    // A copy, so the parent's client area and the focus, which are looked up fresh each time, go
    // into the answer and not into the record.
    Json controller = rt.controller;
    if (rt.parent && IsWindow(rt.parent)) {
        RECT client{};
        GetClientRect(rt.parent, &client);
        controller["parent_client"] = rect_json(client);
        // The keyboard focus is in the web view: in a window of the runtime's, below the parent.
        HWND focus = GetFocus();
        // IsChild is true for windows below the parent and not for the parent itself, so focus on
        // the frame alone reads as false.
        controller["focused"] = focus != nullptr && IsChild(rt.parent, focus);
    }
    out["controller"] = controller;
    out["network"] = rt.network;
    out["browser_exits"] = rt.browser_exits;
    out["environment_requests"] = rt.environment_requests;
    out["environments_made"] = rt.environments_made;
    out["environments_refused"] = rt.environments_refused;
    out["controllers"] = rt.controllers;
    // Null says that the host never set a user agent; the text itself would be empty then.
    out["user_agent"] = rt.user_agent.empty() ? Json(nullptr) : Json(rt.user_agent);
    out["filters"] = Json::array();
    for (std::size_t i = 0; i < rt.filters.size(); ++i) {
        const auto& [uri, context] = rt.filters[i];
        // source_kinds is null for a filter added without kinds. The index check covers a list
        // that is shorter than the filters.
        auto sources = i < rt.filter_sources.size() ? rt.filter_sources[i] : std::nullopt;
        out["filters"].push_back(
            {{"uri", uri}, {"context", context}, {"source_kinds", sources ? Json(*sources) : Json()}});
    }
    out["navigations"] = Json::array();
    for (const auto& navigation : rt.navigations) {
        Json entry{{"uri", navigation.uri}, {"cancelled", navigation.cancelled}};
        // The two optional entries are there only if they apply, so their presence tells a planned
        // failure from a success and a document given as text from an address.
        if (navigation.failed_status) entry["failed_status"] = *navigation.failed_status;
        if (navigation.html) entry["html"] = *navigation.html;
        out["navigations"].push_back(std::move(entry));
    }
    out["scripts"] = Json::array();
    // Gives the length and not the text. Removed scripts stay in the list, so the place of each,
    // counted from 1, is still the id the host was given.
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
