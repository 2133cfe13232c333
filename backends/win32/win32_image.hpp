#pragma once
// RGBA pixels (the core's images) as Win32 GDI objects.
#include <windows.h>

#include "support/rgba_image.hpp"

namespace vornex::win32 {

// A 32-bit top-down DIB section holding the pixels as BGRA, premultiplied by alpha when asked
// (menus draw premultiplied bitmaps; icons take straight alpha). Null for an empty image.
HBITMAP bitmap_from_rgba(const RgbaImage& image, bool premultiply);
// An icon with the image's own alpha. Null for an empty image.
HICON icon_from_rgba(const RgbaImage& image);

}  // namespace vornex::win32
