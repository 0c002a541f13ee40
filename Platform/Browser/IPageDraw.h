#pragma once
// The document's drawing interface, through which OleDraw renders it into a bitmap.

#include "Win32/objbase.h"

#include <cstdint>

namespace Browser {

inline constexpr IID IID_IPageDraw = {0x6B1D4E20, 0x51A7, 0x4C3E,
                                      {0x9F, 0x2D, 0x11, 0x8A, 0x70, 0x3C, 0x5E, 0x01}};

struct IPageDraw : IUnknown {
    // Draws the page's top-left width x height pixels (0xAARRGGBB, rows top first).
    virtual HRESULT Draw(int width, int height, std::uint32_t* pixels) = 0;
};

} // namespace Browser
