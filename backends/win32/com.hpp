#pragma once
// Small COM tools for the web view layer: an owning interface pointer, and handler objects whose
// `Invoke` runs a C++ callable. mingw-w64's WRL would need `__uuidof` on interfaces that carry
// their IIDs as constants, so these stay our own.
#include <objbase.h>
#include <unknwn.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <tuple>
#include <utility>

namespace vornex::win32 {

// Holds one reference to a COM object and releases it.
template <class T>
class ComRef {
public:
    ComRef() = default;
    // Takes over a reference the caller already holds.
    static ComRef adopt(T* raw) {
        ComRef ref;
        ref.raw_ = raw;
        return ref;
    }
    // Adds a reference of its own to a lent pointer.
    static ComRef share(T* raw) {
        if (raw) raw->AddRef();
        return adopt(raw);
    }
    ComRef(const ComRef& other) : raw_(other.raw_) {
        if (raw_) raw_->AddRef();
    }
    ComRef(ComRef&& other) noexcept : raw_(std::exchange(other.raw_, nullptr)) {}
    ComRef& operator=(ComRef other) noexcept {
        std::swap(raw_, other.raw_);
        return *this;
    }
    ~ComRef() { reset(); }

    void reset() {
        if (auto* raw = std::exchange(raw_, nullptr)) raw->Release();
    }
    // For an out-parameter: releases what it held and answers the slot to fill.
    T** put() {
        reset();
        return &raw_;
    }
    T* get() const { return raw_; }
    T* operator->() const { return raw_; }
    explicit operator bool() const { return raw_ != nullptr; }

    // QueryInterface; an empty reference when the object does not have the interface.
    template <class U>
    ComRef<U> query(const GUID& iid) const {
        ComRef<U> other;
        if (raw_) raw_->QueryInterface(iid, reinterpret_cast<void**>(other.put()));
        return other;
    }

private:
    T* raw_ = nullptr;
};

// Frees a string that a COM call returned (CoTaskMemAlloc'd).
class CoString {
public:
    CoString() = default;
    CoString(const CoString&) = delete;
    CoString& operator=(const CoString&) = delete;
    ~CoString() { CoTaskMemFree(text_); }
    LPWSTR* put() {
        CoTaskMemFree(text_);
        text_ = nullptr;
        return &text_;
    }
    const wchar_t* get() const { return text_ ? text_ : L""; }
    bool empty() const { return !text_ || !*text_; }

private:
    LPWSTR text_ = nullptr;
};

// A copy of `text` that the receiver frees with CoTaskMemFree; null when out of memory.
inline LPWSTR co_task_copy(const std::wstring& text) {
    auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
    if (copy) std::copy(text.c_str(), text.c_str() + text.size() + 1, copy);
    return copy;
}

// One interface of a COM object, and the IIDs the object answers through it: the interface's own
// and those of the interfaces it extends (IUnknown aside).
template <class Interface, const GUID&... Iids>
struct Implements {
    using type = Interface;
    static bool answers(REFIID iid) { return (IsEqualIID(iid, Iids) || ...); }
};

// IUnknown for an object of the interfaces named by `Faces` (each an Implements<...>). It starts
// with one reference, which its creator owns (hold it in a ComRef with `adopt`), and goes at the
// last Release.
template <class... Faces>
class ComObjectOf : public Faces::type... {
    using First = typename std::tuple_element_t<0, std::tuple<Faces...>>::type;

public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (IsEqualIID(iid, IID_IUnknown))
            *object = static_cast<First*>(this);
        else
            (void)((Faces::answers(iid) && (*object = static_cast<typename Faces::type*>(this))) || ...);
        if (!*object) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

protected:
    ComObjectOf() = default;
    virtual ~ComObjectOf() = default;

private:
    std::atomic<ULONG> references_{1};
};

// The common case: one interface and its own IID.
template <class Interface, const GUID& Iid>
using ComObject = ComObjectOf<Implements<Interface, Iid>>;

// A completion or event handler: `Interface` has IUnknown's three methods and one `Invoke`, which
// runs `fn`.
template <class Interface, const GUID& Iid, class Method = decltype(&Interface::Invoke)>
class Handler;

template <class Interface, const GUID& Iid, class... Args>
class Handler<Interface, Iid, HRESULT (STDMETHODCALLTYPE Interface::*)(Args...)> final
    : public ComObject<Interface, Iid> {
public:
    using Function = std::function<HRESULT(Args...)>;

    explicit Handler(Function fn) : fn_(std::move(fn)) {}
    HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return fn_ ? fn_(args...) : S_OK; }

private:
    Function fn_;
};

// A new handler object in a reference of its own.
template <class Interface, const GUID& Iid, class F>
ComRef<Interface> make_handler(F&& fn) {
    return ComRef<Interface>::adopt(new Handler<Interface, Iid>(std::forward<F>(fn)));
}

}  // namespace vornex::win32
