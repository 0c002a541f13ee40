#pragma once
// Memory layout of the Direct3D formats the stand-in keeps resources in: bits per pixel, block
// compression, depth and stencil bits; and writing one colour or depth value in a format.

#include "D3d9/d3d9types.h"

namespace D3d9 {

struct FormatLayout {
    UINT BitsPerPixel = 0;  // per pixel; per 4 x 4 block / 16 for block formats
    UINT BlockSize = 1;     // 4 for the DXT formats, whose rows are rows of 4 x 4 blocks
    bool Depth = false;     // a depth-stencil format
    bool Lockable = true;   // a depth format the caller may lock
    UINT DepthBits = 0;
    UINT StencilBits = 0;
};

class Formats {
public:
    // Layout of a format; BitsPerPixel is 0 for a format the stand-in cannot hold in memory.
    static FormatLayout Layout(D3DFORMAT format);
    static bool IsKnown(D3DFORMAT format) { return Layout(format).BitsPerPixel != 0; }
    static bool IsDepth(D3DFORMAT format) { return Layout(format).Depth; }
    // Bytes of one row (of blocks for DXT) of the given width.
    static UINT RowBytes(D3DFORMAT format, UINT width);
    // Rows (of blocks for DXT) of the given height.
    static UINT RowCount(D3DFORMAT format, UINT height);
    // The pitch the stand-in gives a row: always larger than the row, so code that ignores the
    // pitch writes into the wrong place and shows up in tests.
    static UINT Pitch(D3DFORMAT format, UINT width);
    // Writes the colour into one pixel of a colour format; false for a format it cannot write.
    static bool WriteColor(BYTE* pixel, D3DFORMAT format, D3DCOLOR color);
    // Writes depth (0..1) and/or stencil into one pixel of a depth format.
    static bool WriteDepthStencil(BYTE* pixel, D3DFORMAT format, bool depth, float z,
                                  bool stencil, DWORD stencilValue);
};

} // namespace D3d9
