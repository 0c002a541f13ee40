/*
 * Converts single texels between stored surface formats and four RGBA floats. Read finds pixel (x,
 * y) from the row pitch, or for DXT formats the 4 x 4 block that holds it, and decodes it. Write
 * encodes one pixel at a given address. CanRead and CanWrite list the formats each of them
 * handles. Normalised integers go through Unorm and ToUnorm, and 16-bit floats through HalfToFloat
 * and FloatToHalf.
 */
#include "D3d9/Raster/Texel.h"

#include "D3d9/Formats.h"
#include "D3d9/Raster/Unaligned.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace D3d9::Raster {
namespace {

// Maps 0..maximum onto 0..1. For example, 16 of 31 reads 0.516.
float Unorm(DWORD value, DWORD maximum) { return float(value) / float(maximum); }

// A signed byte as -1..1: -128 and -127 both read -1.
float Snorm8(BYTE value) { return std::max(-1.0f, float(std::int8_t(value)) / 127.0f); }

// NaN writes 0. Other values are clamped, then rounded by adding 0.5 and truncating: 0.5 at
// maximum 31 gives 15.5 + 0.5, which stores 16.
DWORD ToUnorm(float value, DWORD maximum)
{
    float v = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    return DWORD(v * float(maximum) + 0.5f);
}

float HalfToFloat(WORD h)
{
    // Half layout: 1 sign bit, 5 exponent bits biased by 15, and 10 mantissa bits.
    const int sign = h >> 15, exponent = (h >> 10) & 0x1F, mantissa = h & 0x3FF;
    float value;
    // Exponent 0 is subnormal, mantissa × 2^-24, so mantissa 1 is the smallest value, 2^-24. A
    // normal value gets the implicit leading bit 0x400: for example, 0x3C00 has exponent 15 and
    // mantissa 0, giving 0x400 × 2^-10 = 1.0.
    if (exponent == 0)
        value = std::ldexp(float(mantissa), -24);
    else if (exponent == 31)
        value = mantissa ? NAN : INFINITY;
    else
        value = std::ldexp(float(mantissa | 0x400), exponent - 25);
    // The sign is applied last, so 0x8000 reads as negative zero.
    return sign ? -value : value;
}

WORD FloatToHalf(float f)
{
    DWORD bits;
    std::memcpy(&bits, &f, 4);
    const DWORD sign = (bits >> 16) & 0x8000;
    // Rebiases the float exponent from 127 to the half's 15. For example, 1.0 (biased 127) becomes
    // 15.
    const int exponent = int((bits >> 23) & 0xFF) - 127 + 15;
    DWORD mantissa = bits & 0x7FFFFF;
    // Float infinity stays infinity with its sign. Any NaN becomes a half NaN with mantissa 0x200.
    if (((bits >> 23) & 0xFF) == 0xFF)
        return WORD(sign | 0x7C00 | (mantissa ? 0x200 : 0));
    // Too large for a half: the result is infinity rather than the largest finite half.
    if (exponent >= 31)
        return WORD(sign | 0x7C00);
    // Below the normal half range the result is subnormal. Anything under 2^-25 becomes zero with
    // its sign kept.
    if (exponent <= 0) {
        if (exponent < -10)
            return WORD(sign);
        mantissa |= 0x800000;
        // Restoring the implicit bit gives a 24-bit mantissa, and shifting it right by 14 -
        // exponent yields units of 2^-24. For example, 2^-15 has exponent 0, and 0x800000 >> 14 =
        // 0x200 = 2^-15 / 2^-24. Adding half of the dropped unit rounds to nearest. A result of
        // 0x400 encodes the smallest normal half.
        const int shift = 14 - exponent;
        return WORD(sign | ((mantissa + (1u << (shift - 1))) >> shift));
    }
    // Keeps the top 10 of the 23 mantissa bits.
    DWORD half = sign | DWORD(exponent) << 10 | (mantissa >> 13);
    // Bit 12 is the highest dropped bit, so the result rounds up when the dropped part is half or
    // more. For example, 1.0 + 2^-11 gives 0x3C01. A carry out of the mantissa moves into the
    // exponent, and from exponent 30 it reaches infinity.
    if (mantissa & 0x1000) // round to nearest
        ++half;
    return WORD(half);
}

// Red is in the top 5 bits, green in the middle 6 and blue in the low 5.
void Rgb565(WORD c, float rgb[3])
{
    rgb[0] = Unorm((c >> 11) & 31, 31);
    rgb[1] = Unorm((c >> 5) & 63, 63);
    rgb[2] = Unorm(c & 31, 31);
}

// Colour of pixel (x, y) of a 4 x 4 block of DXT colour data (8 bytes).
void DxtColor(const BYTE* block, int x, int y, bool dxt1, float rgba[4])
{
    const WORD c0 = Load<WORD>(block), c1 = Load<WORD>(block + 2);
    float p[4][4];
    Rgb565(c0, p[0]);
    Rgb565(c1, p[1]);
    p[0][3] = p[1][3] = p[2][3] = p[3][3] = 1.0f;
    // In four-colour mode, p[2] and p[3] lie one and two thirds of the way from c0 to c1. DXT1
    // with c0 <= c1 (comparing the raw 16-bit values) uses three-colour mode instead: the
    // midpoint, then transparent black.
    for (int k = 0; k < 3; ++k) {
        if (!dxt1 || c0 > c1) {
            p[2][k] = (2 * p[0][k] + p[1][k]) / 3;
            p[3][k] = (p[0][k] + 2 * p[1][k]) / 3;
        } else {
            p[2][k] = (p[0][k] + p[1][k]) / 2;
            p[3][k] = 0.0f;
        }
    }
    if (dxt1 && c0 <= c1)
        p[3][3] = 0.0f;
    // 32 bits of 2-bit indices, row by row. Pixel (x, y) takes bits 2 × (4y + x): for example, (1,
    // 2) takes bits 18 and 19.
    const DWORD indices = Load<DWORD>(block + 4);
    const int index = int((indices >> (2 * (y * 4 + x))) & 3);
    std::copy(p[index], p[index] + 4, rgba);
}

// The block is two 8-bit alpha endpoints followed by 48 bits of 3-bit codes, assembled here into
// one integer.
float DxtAlpha5(const BYTE* block, int x, int y)
{
    const float a0 = block[0] / 255.0f, a1 = block[1] / 255.0f;
    std::uint64_t bits = 0;
    for (int i = 0; i < 6; ++i)
        bits |= std::uint64_t(block[2 + i]) << (8 * i);
    // Pixel (x, y)'s code is at bit 3 × (4y + x). For example, (3, 3) uses bits 45 to 47.
    const int code = int((bits >> (3 * (y * 4 + x))) & 7);
    if (code == 0)
        return a0;
    if (code == 1)
        return a1;
    // When a0 > a1, codes 2 to 7 are six steps from a0 to a1; code 2 gives (6 a0 + a1) / 7.
    // Otherwise codes 2 to 5 are four steps, code 2 giving (4 a0 + a1) / 5, while 6 and 7 are
    // fixed at 0 and 1.
    if (block[0] > block[1])
        return ((8 - code) * a0 + (code - 1) * a1) / 7.0f;
    if (code == 6)
        return 0.0f;
    if (code == 7)
        return 1.0f;
    return ((6 - code) * a0 + (code - 1) * a1) / 5.0f;
}

} // namespace

// Bits per pixel from the format table, rounded down to whole bytes.
UINT Texel::Bytes(D3DFORMAT format) { return Formats::Layout(format).BitsPerPixel / 8; }

bool Texel::CanRead(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_A8R8G8B8: case D3DFMT_X8R8G8B8: case D3DFMT_A8B8G8R8: case D3DFMT_X8B8G8R8:
    case D3DFMT_R8G8B8: case D3DFMT_R5G6B5: case D3DFMT_X1R5G5B5: case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4: case D3DFMT_A8: case D3DFMT_L8: case D3DFMT_A8L8: case D3DFMT_L16:
    case D3DFMT_R16F: case D3DFMT_G16R16F: case D3DFMT_A16B16G16R16F: case D3DFMT_R32F:
    case D3DFMT_G32R32F: case D3DFMT_A32B32G32R32F: case D3DFMT_A2R10G10B10:
    case D3DFMT_A2B10G10R10: case D3DFMT_G16R16: case D3DFMT_A16B16G16R16:
    case D3DFMT_V8U8: case D3DFMT_Q8W8V8U8:
    case D3DFMT_DXT1: case D3DFMT_DXT2: case D3DFMT_DXT3: case D3DFMT_DXT4: case D3DFMT_DXT5:
        return true;
    default: return false;
    }
}

// The formats Write encodes, a subset of CanRead's. R8G8B8, A8L8, L16, the signed formats and DXT
// are read-only; Write leaves them untouched.
bool Texel::CanWrite(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_A8R8G8B8: case D3DFMT_X8R8G8B8: case D3DFMT_A8B8G8R8: case D3DFMT_X8B8G8R8:
    case D3DFMT_R5G6B5: case D3DFMT_X1R5G5B5: case D3DFMT_A1R5G5B5: case D3DFMT_A4R4G4B4:
    case D3DFMT_A8: case D3DFMT_L8: case D3DFMT_R16F: case D3DFMT_G16R16F:
    case D3DFMT_A16B16G16R16F: case D3DFMT_R32F: case D3DFMT_G32R32F:
    case D3DFMT_A32B32G32R32F: case D3DFMT_A2R10G10B10: case D3DFMT_A2B10G10R10:
    case D3DFMT_G16R16: case D3DFMT_A16B16G16R16:
        return true;
    default: return false;
    }
}

void Texel::Read(const BYTE* bits, UINT pitch, D3DFORMAT format, int x, int y, float rgba[4])
{
    // The bytes are B, G, R, A in memory, hence the reversed indices.
    if (format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8) {
        // The common case first, without looking the layout up.
        const BYTE* p = bits + std::size_t(y) * pitch + std::size_t(x) * 4;
        rgba[0] = p[2] / 255.0f; // as Unorm divides, so every path reads the same value
        rgba[1] = p[1] / 255.0f;
        rgba[2] = p[0] / 255.0f;
        rgba[3] = format == D3DFMT_A8R8G8B8 ? p[3] / 255.0f : 1.0f;
        return;
    }
    // Channels that a format doesn't set keep these values: black, opaque. Formats with no case
    // below read as this.
    rgba[0] = rgba[1] = rgba[2] = 0.0f;
    rgba[3] = 1.0f;
    const FormatLayout layout = Formats::Layout(format);
    // Block formats store 4 x 4 pixels per block, and pitch counts bytes per row of blocks. For
    // example, (5, 6) is in block row 1, block column 1, at bx 1 and by 2.
    if (layout.BlockSize == 4) {
        // DXT1 holds colour only. The other DXT formats put 8 bytes of alpha before the 8 bytes of
        // colour.
        const UINT blockBytes = format == D3DFMT_DXT1 ? 8 : 16;
        const BYTE* block = bits + std::size_t(y / 4) * pitch + std::size_t(x / 4) * blockBytes;
        const int bx = x % 4, by = y % 4;
        if (format == D3DFMT_DXT1) {
            DxtColor(block, bx, by, true, rgba);
            return;
        }
        // The colour half of DXT2 to DXT5 always uses four-colour mode.
        DxtColor(block + 8, bx, by, false, rgba);
        // DXT2 and DXT3 store a plain 4-bit alpha per pixel, at bit 4 × (4y + x) of the first 64
        // bits. DXT4 and DXT5 use interpolated alpha.
        if (format == D3DFMT_DXT2 || format == D3DFMT_DXT3)
            rgba[3] = Unorm((Load<std::uint64_t>(block) >> (4 * (by * 4 + bx))) & 15, 15);
        else
            rgba[3] = DxtAlpha5(block, bx, by);
        return;
    }
    const BYTE* p = bits + std::size_t(y) * pitch + std::size_t(x) * (layout.BitsPerPixel / 8);
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_R8G8B8:
        rgba[0] = Unorm(p[2], 255);
        rgba[1] = Unorm(p[1], 255);
        rgba[2] = Unorm(p[0], 255);
        rgba[3] = format == D3DFMT_A8R8G8B8 ? Unorm(p[3], 255) : 1.0f;
        break;
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8:
        rgba[0] = Unorm(p[0], 255);
        rgba[1] = Unorm(p[1], 255);
        rgba[2] = Unorm(p[2], 255);
        rgba[3] = format == D3DFMT_A8B8G8R8 ? Unorm(p[3], 255) : 1.0f;
        break;
    case D3DFMT_R5G6B5: Rgb565(Load<WORD>(p), rgba); break;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: {
        const WORD c = Load<WORD>(p);
        rgba[0] = Unorm((c >> 10) & 31, 31);
        rgba[1] = Unorm((c >> 5) & 31, 31);
        rgba[2] = Unorm(c & 31, 31);
        // The single alpha bit reads as exactly 0 or 1.
        rgba[3] = format == D3DFMT_A1R5G5B5 ? float(c >> 15) : 1.0f;
        break;
    }
    case D3DFMT_A4R4G4B4: {
        const WORD c = Load<WORD>(p);
        rgba[0] = Unorm((c >> 8) & 15, 15);
        rgba[1] = Unorm((c >> 4) & 15, 15);
        rgba[2] = Unorm(c & 15, 15);
        rgba[3] = Unorm(c >> 12, 15);
        break;
    }
    case D3DFMT_A8: rgba[3] = Unorm(p[0], 255); break;
    case D3DFMT_L8: rgba[0] = rgba[1] = rgba[2] = Unorm(p[0], 255); break;
    case D3DFMT_A8L8:
        rgba[0] = rgba[1] = rgba[2] = Unorm(p[0], 255);
        rgba[3] = Unorm(p[1], 255);
        break;
    case D3DFMT_L16: rgba[0] = rgba[1] = rgba[2] = Unorm(Load<WORD>(p), 65535); break;
    // The channels a format lacks read 1, but for the luminance and alpha-only formats.
    case D3DFMT_G16R16:
        rgba[0] = Unorm(Load<WORD>(p), 65535);
        rgba[1] = Unorm(Load<WORD>(p + 2), 65535);
        rgba[2] = 1.0f;
        break;
    // Signed formats: u, v (and w, q) as -1..1, -128 reading -1 as -127 does.
    case D3DFMT_V8U8:
        rgba[0] = Snorm8(p[0]);
        rgba[1] = Snorm8(p[1]);
        rgba[2] = 1.0f;
        break;
    case D3DFMT_Q8W8V8U8:
        for (int k = 0; k < 4; ++k)
            rgba[k] = Snorm8(p[k]);
        break;
    case D3DFMT_A16B16G16R16:
        for (int k = 0; k < 4; ++k)
            rgba[k] = Unorm(Load<WORD>(p + 2 * k), 65535);
        break;
    case D3DFMT_A2R10G10B10:
    case D3DFMT_A2B10G10R10: {
        const DWORD c = Load<DWORD>(p);
        const bool argb = format == D3DFMT_A2R10G10B10;
        // A2R10G10B10 holds blue in bits 0 to 9 and red in bits 20 to 29; A2B10G10R10 is the
        // reverse. The 2-bit alpha reads 0, 1/3, 2/3 or 1.
        rgba[argb ? 2 : 0] = Unorm(c & 1023, 1023);
        rgba[1] = Unorm((c >> 10) & 1023, 1023);
        rgba[argb ? 0 : 2] = Unorm((c >> 20) & 1023, 1023);
        rgba[3] = Unorm(c >> 30, 3);
        break;
    }
    case D3DFMT_R16F:
        rgba[0] = HalfToFloat(Load<WORD>(p));
        rgba[1] = rgba[2] = 1.0f;
        break;
    case D3DFMT_G16R16F:
        rgba[0] = HalfToFloat(Load<WORD>(p));
        rgba[1] = HalfToFloat(Load<WORD>(p + 2));
        rgba[2] = 1.0f;
        break;
    case D3DFMT_A16B16G16R16F:
        for (int k = 0; k < 4; ++k)
            rgba[k] = HalfToFloat(Load<WORD>(p + 2 * k));
        break;
    case D3DFMT_R32F:
        // Float formats are read as stored, with no clamping.
        rgba[0] = Load<float>(p);
        rgba[1] = rgba[2] = 1.0f;
        break;
    case D3DFMT_G32R32F:
        rgba[0] = Load<float>(p);
        rgba[1] = Load<float>(p + 4);
        rgba[2] = 1.0f;
        break;
    // Four floats copied as they are, in R, G, B, A order.
    case D3DFMT_A32B32G32R32F: std::memcpy(rgba, p, 16); break;
    default: break;
    }
}

// Encodes RGBA c into the pixel at p, rounding and clamping normalised channels through ToUnorm.
// Formats not handled here leave the bytes unchanged. L8 stores only red and A8 only alpha; float
// formats store values unclamped.
void Texel::Write(BYTE* p, D3DFORMAT format, const float c[4])
{
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        p[0] = BYTE(ToUnorm(c[2], 255));
        p[1] = BYTE(ToUnorm(c[1], 255));
        p[2] = BYTE(ToUnorm(c[0], 255));
        // The X8 formats write 255 into the unused byte.
        p[3] = format == D3DFMT_A8R8G8B8 ? BYTE(ToUnorm(c[3], 255)) : BYTE(255);
        break;
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8:
        p[0] = BYTE(ToUnorm(c[0], 255));
        p[1] = BYTE(ToUnorm(c[1], 255));
        p[2] = BYTE(ToUnorm(c[2], 255));
        p[3] = format == D3DFMT_A8B8G8R8 ? BYTE(ToUnorm(c[3], 255)) : BYTE(255);
        break;
    case D3DFMT_R5G6B5:
        Store<WORD>(p, WORD(ToUnorm(c[0], 31) << 11 | ToUnorm(c[1], 63) << 5 | ToUnorm(c[2], 31)));
        break;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: {
        // X1R5G5B5 sets the unused top bit to 1. For A1R5G5B5, alpha rounds at one bit, so 0.5 and
        // above store 1.
        const DWORD a = format == D3DFMT_A1R5G5B5 ? ToUnorm(c[3], 1) : 1;
        Store<WORD>(p, WORD(a << 15 | ToUnorm(c[0], 31) << 10 | ToUnorm(c[1], 31) << 5 |
                            ToUnorm(c[2], 31)));
        break;
    }
    case D3DFMT_A4R4G4B4:
        Store<WORD>(p, WORD(ToUnorm(c[3], 15) << 12 | ToUnorm(c[0], 15) << 8 |
                            ToUnorm(c[1], 15) << 4 | ToUnorm(c[2], 15)));
        break;
    case D3DFMT_A8: p[0] = BYTE(ToUnorm(c[3], 255)); break;
    case D3DFMT_L8: p[0] = BYTE(ToUnorm(c[0], 255)); break;
    case D3DFMT_G16R16:
        Store<WORD>(p, WORD(ToUnorm(c[0], 65535)));
        Store<WORD>(p + 2, WORD(ToUnorm(c[1], 65535)));
        break;
    case D3DFMT_A16B16G16R16:
        for (int k = 0; k < 4; ++k)
            Store<WORD>(p + 2 * k, WORD(ToUnorm(c[k], 65535)));
        break;
    case D3DFMT_A2R10G10B10:
    case D3DFMT_A2B10G10R10: {
        const bool argb = format == D3DFMT_A2R10G10B10;
        // Packs in the same bit positions that Read decodes: alpha in the top 2 bits, and red at
        // bit 20 for A2R10G10B10 or at bit 0 for A2B10G10R10.
        Store<DWORD>(p, ToUnorm(c[3], 3) << 30 | ToUnorm(c[argb ? 0 : 2], 1023) << 20 |
                            ToUnorm(c[1], 1023) << 10 | ToUnorm(c[argb ? 2 : 0], 1023));
        break;
    }
    // Out-of-range values become half infinity, and tiny ones become signed zero, via FloatToHalf.
    case D3DFMT_R16F: Store<WORD>(p, FloatToHalf(c[0])); break;
    case D3DFMT_G16R16F:
        Store<WORD>(p, FloatToHalf(c[0]));
        Store<WORD>(p + 2, FloatToHalf(c[1]));
        break;
    case D3DFMT_A16B16G16R16F:
        for (int k = 0; k < 4; ++k)
            Store<WORD>(p + 2 * k, FloatToHalf(c[k]));
        break;
    case D3DFMT_R32F: Store<float>(p, c[0]); break;
    case D3DFMT_G32R32F:
        Store<float>(p, c[0]);
        Store<float>(p + 4, c[1]);
        break;
    case D3DFMT_A32B32G32R32F: std::memcpy(p, c, 16); break;
    default: break;
    }
}

} // namespace D3d9::Raster
