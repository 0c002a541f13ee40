/*
 * Maps each Direct3D format to its memory layout, derives row sizes, row counts and a padded pitch
 * from that layout, and encodes one colour or one depth-stencil value into a single pixel.
 * RowBytes, RowCount and Pitch call Layout on every call, so they always agree with its table. The
 * writers take a pointer to the pixel's first byte and store through memcpy. A format missing from
 * Layout keeps BitsPerPixel 0, which gives zero-byte rows, and both writers return false for it.
 */
#include "D3d9/Formats.h"

#include <algorithm>
#include <cstring>

namespace D3d9 {
namespace {

// Bytes added to every row beyond its alignment, so the pitch is never the row length.
constexpr UINT PitchPadding = 16;

// Copies the value's bytes in host byte order through memcpy, so a pixel at any byte offset, such
// as one in a 24-bit row, can be written.
template <class T>
void Store(BYTE* pixel, T value)
{
    std::memcpy(pixel, &value, sizeof(T));
}

// Reads the pixel's current bits so that depth and stencil can be updated one without the other.
template <class T>
T Load(const BYTE* pixel)
{
    T value;
    std::memcpy(&value, pixel, sizeof(T));
    return value;
}

// In double: a float cannot hold 0xFFFFFF + 0.5, and 1.0 would round up to 2^24 and wrap to 0.
DWORD Scale(float z, DWORD maximum)
{
    // Clamps z to 0..1, scales, and adds 0.5 before truncating, which rounds to nearest:
    // Scale(0.5, 0xFFFF) gives 32767.5 + 0.5 = 32768, and Scale(1, 0xFFFFFF) gives exactly
    // 16777215.
    return static_cast<DWORD>(static_cast<double>(std::clamp(z, 0.0f, 1.0f)) *
                                  static_cast<double>(maximum) +
                              0.5);
}

} // namespace

FormatLayout Formats::Layout(D3DFORMAT format)
{
    FormatLayout layout;
    switch (format) {
    case D3DFMT_A32B32G32R32F: layout.BitsPerPixel = 128; break;
    case D3DFMT_A16B16G16R16:
    case D3DFMT_A16B16G16R16F:
    case D3DFMT_Q16W16V16U16:
    case D3DFMT_G32R32F: layout.BitsPerPixel = 64; break;
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A2B10G10R10:
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8:
    case D3DFMT_G16R16:
    case D3DFMT_A2R10G10B10:
    case D3DFMT_X8L8V8U8:
    case D3DFMT_Q8W8V8U8:
    case D3DFMT_V16U16:
    case D3DFMT_A2W10V10U10:
    case D3DFMT_G16R16F:
    case D3DFMT_R32F: layout.BitsPerPixel = 32; break;
    case D3DFMT_R8G8B8: layout.BitsPerPixel = 24; break;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_A8R3G3B2:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_A8P8:
    case D3DFMT_A8L8:
    case D3DFMT_V8U8:
    case D3DFMT_L6V5U5:
    case D3DFMT_L16:
    case D3DFMT_R16F:
    case D3DFMT_CxV8U8: layout.BitsPerPixel = 16; break;
    case D3DFMT_R3G3B2:
    case D3DFMT_A8:
    case D3DFMT_P8:
    case D3DFMT_L8:
    case D3DFMT_A4L4: layout.BitsPerPixel = 8; break;
    case D3DFMT_DXT1:
        layout.BitsPerPixel = 4;
        layout.BlockSize = 4;
        break;
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
        layout.BitsPerPixel = 8;
        layout.BlockSize = 4;
        break;
    // Lockable defaults to true for every format, so among the depth formats only the two
    // _LOCKABLE ones keep it.
    case D3DFMT_D16_LOCKABLE:
    case D3DFMT_D16:
    case D3DFMT_D15S1:
        layout.BitsPerPixel = 16;
        layout.Depth = true;
        layout.Lockable = format == D3DFMT_D16_LOCKABLE;
        layout.DepthBits = format == D3DFMT_D15S1 ? 15 : 16;
        layout.StencilBits = format == D3DFMT_D15S1 ? 1 : 0;
        break;
    case D3DFMT_D32:
    case D3DFMT_D32F_LOCKABLE:
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D24X4S4:
    case D3DFMT_D24FS8:
        layout.BitsPerPixel = 32;
        layout.Depth = true;
        layout.Lockable = format == D3DFMT_D32F_LOCKABLE;
        layout.DepthBits = (format == D3DFMT_D32 || format == D3DFMT_D32F_LOCKABLE) ? 32 : 24;
        // D24S8 and D24FS8 carry 8 stencil bits, D24X4S4 carries 4, and D32, D32F_LOCKABLE and
        // D24X8 carry none.
        layout.StencilBits = format == D3DFMT_D24S8 || format == D3DFMT_D24FS8 ? 8
                             : format == D3DFMT_D24X4S4                        ? 4
                                                                               : 0;
        break;
    default: break;
    }
    return layout;
}

UINT Formats::RowBytes(D3DFORMAT format, UINT width)
{
    FormatLayout layout = Layout(format);
    // The width is rounded up to whole blocks. For DXT1, width 10 gives 3 blocks and 3 * 4 * 4 * 4
    // / 8 = 24 bytes. For A8R8G8B8, BlockSize is 1, so width 10 gives 10 * 32 / 8 = 40 bytes.
    UINT blocks = (width + layout.BlockSize - 1) / layout.BlockSize;
    return blocks * layout.BlockSize * layout.BlockSize * layout.BitsPerPixel / 8;
}

UINT Formats::RowCount(D3DFORMAT format, UINT height)
{
    UINT block = Layout(format).BlockSize;
    return (height + block - 1) / block;
}

UINT Formats::Pitch(D3DFORMAT format, UINT width)
{
    // Rounds the row up to a multiple of 16 and then adds the padding. A8R8G8B8 width 10 goes 40
    // -> 48 -> 64, and width 4 goes 16 -> 16 -> 32, so even an aligned row gets padded.
    return (RowBytes(format, width) + 15) / 16 * 16 + PitchPadding;
}

bool Formats::WriteColor(BYTE* pixel, D3DFORMAT format, D3DCOLOR color)
{
    DWORD a = color >> 24, r = (color >> 16) & 0xFF, g = (color >> 8) & 0xFF, b = color & 0xFF;
    switch (format) {
    case D3DFMT_A8R8G8B8: Store<DWORD>(pixel, color); return true;
    // The X formats set the unused byte to 0xFF whatever alpha the colour had.
    case D3DFMT_X8R8G8B8: Store<DWORD>(pixel, color | 0xFF000000); return true;
    case D3DFMT_A8B8G8R8: Store<DWORD>(pixel, (a << 24) | (b << 16) | (g << 8) | r); return true;
    case D3DFMT_X8B8G8R8:
        Store<DWORD>(pixel, 0xFF000000 | (b << 16) | (g << 8) | r);
        return true;
    // The bytes are stored blue, green, red: the little-endian order of 0xRRGGBB.
    case D3DFMT_R8G8B8:
        pixel[0] = static_cast<BYTE>(b);
        pixel[1] = static_cast<BYTE>(g);
        pixel[2] = static_cast<BYTE>(r);
        return true;
    case D3DFMT_R5G6B5:
        // Each channel keeps its top bits: r = 0xFF becomes 31, and g = 0x80 becomes 32.
        Store<WORD>(pixel, static_cast<WORD>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)));
        return true;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: {
        // The unused bit of X1R5G5B5 is set to 1. A1R5G5B5 takes alpha's top bit, so any alpha of
        // 128 or more becomes 1.
        DWORD alpha = format == D3DFMT_X1R5G5B5 ? 1 : (a >> 7);
        Store<WORD>(pixel, static_cast<WORD>((alpha << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) |
                                             (b >> 3)));
        return true;
    }
    case D3DFMT_A4R4G4B4:
        Store<WORD>(pixel, static_cast<WORD>(((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) |
                                             (b >> 4)));
        return true;
    case D3DFMT_A8: pixel[0] = static_cast<BYTE>(a); return true;
    // L8 takes only the red channel, and R32F stores red scaled to 0..1, so 255 becomes 1.0.
    case D3DFMT_L8: pixel[0] = static_cast<BYTE>(r); return true;
    case D3DFMT_R32F: Store<float>(pixel, static_cast<float>(r) / 255.0f); return true;
    case D3DFMT_A32B32G32R32F: {
        // The floats are stored red, green, blue, alpha, lowest address first.
        float values[4] = {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
        std::memcpy(pixel, values, sizeof(values));
        return true;
    }
    default: return false;
    }
}

bool Formats::WriteDepthStencil(BYTE* pixel, D3DFORMAT format, bool depth, float z, bool stencil,
                                DWORD stencilValue)
{
    // For a depth format without stencil bits, a stencil request is ignored and the call still
    // returns true.
    switch (format) {
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE:
        if (depth)
            Store<WORD>(pixel, static_cast<WORD>(Scale(z, 0xFFFF)));
        return true;
    case D3DFMT_D15S1: {
        // Depth occupies the top 15 bits and stencil occupies bit 0, so z = 1 stores 0x7FFF << 1 =
        // 0xFFFE and leaves the stencil bit as it was.
        WORD value = Load<WORD>(pixel);
        if (depth)
            value = static_cast<WORD>((value & 1) | (Scale(z, 0x7FFF) << 1));
        if (stencil)
            value = static_cast<WORD>((value & ~1u) | (stencilValue & 1));
        Store<WORD>(pixel, value);
        return true;
    }
    case D3DFMT_D32:
        if (depth)
            Store<DWORD>(pixel, static_cast<DWORD>(static_cast<double>(std::clamp(z, 0.0f, 1.0f)) *
                                                   4294967295.0));
        return true;
    case D3DFMT_D32F_LOCKABLE:
        if (depth)
            Store<float>(pixel, std::clamp(z, 0.0f, 1.0f));
        return true;
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D24X4S4:
    case D3DFMT_D24FS8: {
        // Depth in the top 24 bits, stencil (where there is one) in the low bits.
        DWORD value = Load<DWORD>(pixel);
        if (depth)
            value = (value & 0xFF) | (Scale(z, 0xFFFFFF) << 8);
        if (stencil) {
            // D24X4S4 writes only the low 4 bits, so a stencil value of 0x1F stores 0xF.
            DWORD mask = format == D3DFMT_D24X4S4 ? 0x0F : 0xFF;
            value = (value & ~mask) | (stencilValue & mask);
        }
        Store<DWORD>(pixel, value);
        return true;
    }
    default: return false;
    }
}

} // namespace D3d9
