#pragma once
// Owning handles for the Win32 objects the backend creates: the handle is released once, by the
// function named in its type, when its owner goes.
#include <windows.h>

#include <memory>
#include <type_traits>

namespace vornex::win32 {

template <auto Release>
struct ReleaseWith {
    template <typename Handle>
    void operator()(Handle handle) const {
        Release(handle);
    }
};

// A unique owner of `Handle` (a pointer-like Win32 handle type) that calls `Release(handle)`.
template <typename Handle, auto Release>
using UniqueHandle = std::unique_ptr<std::remove_pointer_t<Handle>, ReleaseWith<Release>>;

using UniqueIcon = UniqueHandle<HICON, &DestroyIcon>;
using UniqueMenu = UniqueHandle<HMENU, &DestroyMenu>;
using UniqueBitmap = UniqueHandle<HBITMAP, &DeleteObject>;
using UniqueMemoryDc = UniqueHandle<HDC, &DeleteDC>;
// A device context of the whole screen (GetDC(nullptr)).
inline void release_screen_dc(HDC dc) {
    ReleaseDC(nullptr, dc);
}
using UniqueScreenDc = UniqueHandle<HDC, &release_screen_dc>;

inline UniqueScreenDc screen_dc() {
    return UniqueScreenDc(GetDC(nullptr));
}

}  // namespace vornex::win32
