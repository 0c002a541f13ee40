/*
 * Supplies the pixel formats as function-local statics, so every call returns the same object. It
 * also reads or writes one 32-bit pixel by copying 4 bytes at offset x * 4 of row y in native byte
 * order, so those helpers fit only 4-byte-per-pixel surfaces.
 */
#pragma once
// Pixel formats and small helpers shared by the drawing tests.

#include "Core/Drawing/Bitmap.h"

#include <cstdint>
#include <cstring>

namespace Vl::Tests {

inline const Vl::Core::Drawing::PixelFormat& Argb32()
{
    static const Vl::Core::Drawing::PixelFormat format(32, 0xff0000, 0xff00, 0xff, 0xff000000,
                                                       0x80000000);
    return format;
}

inline const Vl::Core::Drawing::PixelFormat& Rgb24()
{
    // It has the same colour masks as Argb32, but 24 bits and an alpha mask of 0, so there is no
    // alpha channel.
    static const Vl::Core::Drawing::PixelFormat format(24, 0xff0000, 0xff00, 0xff, 0, 0x80000000);
    return format;
}

inline const Vl::Core::Drawing::PixelFormat& Luminance8()
{
    static const Vl::Core::Drawing::PixelFormat format(8, 0xff, 0, 0x80000000);
    return format;
}

inline std::uint32_t GetPixel32(const Vl::Core::Drawing::Surface& surface, int x, int y)
{
    std::uint32_t value;
    // memcpy avoids an unaligned or type-punned read from the byte row.
    std::memcpy(&value, surface.GetRow(y) + x * 4, 4);
    return value;
}

inline void SetPixel32(Vl::Core::Drawing::Surface& surface, int x, int y, std::uint32_t value)
{
    std::memcpy(surface.GetRow(y) + x * 4, &value, 4);
}

// A 32-bit ARGB bitmap whose pixel (x, y) holds 0xFF000000 | (y << 8) | x.
inline Vl::Core::Drawing::Bitmap MakeCoordinateBitmap(int width, int height)
{
    Vl::Core::Drawing::Bitmap bitmap(width, height, Argb32());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            SetPixel32(bitmap, x, y, 0xff000000u | std::uint32_t(y) << 8 | std::uint32_t(x));
        }
    }
    return bitmap;
}

} // namespace Vl::Tests
