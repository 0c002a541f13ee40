#pragma once
// Reading and writing one pixel of a surface format as four floats (r, g, b, a in 0..1 for the
// integer formats). Formats without a channel read it as 0 (colour) or 1 (alpha).

#include "D3d9/d3d9types.h"

namespace D3d9::Raster {

class Texel {
public:
    // True when Read understands the format.
    static bool CanRead(D3DFORMAT format);
    // True when Write understands the format.
    static bool CanWrite(D3DFORMAT format);
    // Pixel (x, y) of a surface of the format whose rows are pitch bytes apart. Block-compressed
    // formats (DXT1..DXT5) are decoded from the 4 x 4 block holding the pixel. Unknown formats
    // read (0, 0, 0, 1).
    static void Read(const BYTE* bits, UINT pitch, D3DFORMAT format, int x, int y, float rgba[4]);
    // Writes the colour (clamped to 0..1 for integer formats, rounded to nearest) into one pixel;
    // unknown formats are left alone.
    static void Write(BYTE* pixel, D3DFORMAT format, const float rgba[4]);
    // Bytes per pixel of a non-compressed format.
    static UINT Bytes(D3DFORMAT format);
};

} // namespace D3d9::Raster
