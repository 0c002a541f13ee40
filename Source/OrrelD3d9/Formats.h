#pragma once
// Translations between the engine's pixel formats and Direct3D 9 formats: the format of a pixel
// format, format names and channel widths, and the fixed format lists the capability checks walk.

#include "D3d9/d3d9types.h"

#include <cstddef>

namespace Vl::Core::Drawing {
class PixelFormat;
}

namespace Vl::OrrelD3d9 {

// A fixed list of formats (or multisample types), filled when the library is loaded.
template <class T>
struct FixedList {
    const T* items;
    std::size_t count;
    const T* begin() const { return items; }
    const T* end() const { return items + count; }
    std::size_t size() const { return count; }
    const T& operator[](std::size_t i) const { return items[i]; }
};

// The 55 formats the capability checks try, D3DFMT_P8 not among them.
FixedList<D3DFORMAT> GetAllFormats();
// The 9 depth-stencil formats, D3DFMT_D16_LOCKABLE first.
FixedList<D3DFORMAT> GetDepthStencilFormats();
// 16 multisample types: index 0 none, index i the type of i + 1 samples.
FixedList<D3DMULTISAMPLE_TYPE> GetMultiSampleTypes();

// The Direct3D format for a pixel format on a surface type (0 back buffer, 1 texture, 2
// displacement map, 5 render target, 6 depth-stencil, 7 render target with depth, 8 signed
// texture). The format is chosen by the channel widths and kind flags, and is then answered only
// when its bits per pixel, and for integer colour formats also its channel masks, are those of
// the pixel format (so a 32-bit format without alpha gives D3DFMT_X8R8G8B8 and a 24-bit one
// D3DFMT_R8G8B8, and a format with red and blue swapped gives none). D3DFMT_UNKNOWN when no
// Direct3D format fits.
D3DFORMAT ConvertPixelFormat(int surfaceType, const Vl::Core::Drawing::PixelFormat& format);

// The enumerator name ("D3DFMT_A8R8G8B8") of the formats the device logs; "Unknown format" for
// the others.
const char* GetFormatName(D3DFORMAT format);

// Channel widths in bits of the colour and depth formats the device chooses between; 0 for
// formats without that channel and for formats it does not choose between.
int GetRedBits(D3DFORMAT format);
int GetAlphaBits(D3DFORMAT format);
int GetDepthBits(D3DFORMAT format);
int GetStencilBits(D3DFORMAT format);

} // namespace Vl::OrrelD3d9
