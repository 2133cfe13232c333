#include "backends/win32/win32_image.hpp"

#include <cstdint>

#include "backends/win32/win32_handle.hpp"

namespace vornex::win32 {

HBITMAP bitmap_from_rgba(const RgbaImage& image, bool premultiply) {
    const std::size_t pixels = std::size_t{image.width} * image.height;
    if (pixels == 0 || image.rgba.size() < pixels * 4) return nullptr;
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof header;
    header.bV5Width = static_cast<LONG>(image.width);
    header.bV5Height = -static_cast<LONG>(image.height);  // top-down rows, as the image holds them
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;
    void* bits = nullptr;
    HBITMAP bitmap =
        CreateDIBSection(screen_dc().get(), reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap) return nullptr;
    auto* out = static_cast<std::uint8_t*>(bits);
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint8_t* rgba = &image.rgba[i * 4];
        const unsigned alpha = rgba[3];
        auto channel = [&](std::uint8_t value) {
            return premultiply ? static_cast<std::uint8_t>((value * alpha + 127) / 255) : value;
        };
        out[i * 4 + 0] = channel(rgba[2]);
        out[i * 4 + 1] = channel(rgba[1]);
        out[i * 4 + 2] = channel(rgba[0]);
        out[i * 4 + 3] = static_cast<std::uint8_t>(alpha);
    }
    return bitmap;
}

HICON icon_from_rgba(const RgbaImage& image) {
    const UniqueBitmap colour(bitmap_from_rgba(image, false));
    if (!colour) return nullptr;
    // The mask is ignored for 32-bit colour with alpha, but an icon must have one.
    const UniqueBitmap mask(CreateBitmap(static_cast<int>(image.width), static_cast<int>(image.height), 1, 1, nullptr));
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmColor = colour.get();
    info.hbmMask = mask.get();
    return CreateIconIndirect(&info);  // copies both bitmaps
}

}  // namespace vornex::win32
