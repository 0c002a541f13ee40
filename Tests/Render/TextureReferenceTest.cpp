// Textured draws against a plain sampler of the test's own, written from the Direct3D 9 rules
// (texel decoding, addressing, point and linear filtering, level of detail from the 2 x 2 pixel
// block, mip selection, cube faces), on every instruction path of the device. Each random
// triangle is drawn twice into a float target: once writing its texture coordinates, so the
// reference samples at the coordinates the device interpolated, and once sampling through a Cg
// pixel program. The values are compared where the triangle covers the pixel's whole block
// (its level of detail needs the block's coordinates).

#include "InstructionPaths.h"
#include "RenderFixture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

using RenderTest::InstructionPath;
using Rgba = std::array<double, 4>;

// A level of the reference: decoded texels, row by row.
struct Image {
    // Sizes in texels. Texels holds Width * Height entries, and row y starts at index y * Width.
    int Width = 0, Height = 0;
    std::vector<Rgba> Texels;
    // At checks no bounds. Texel calls it only with indices that Address has already mapped into
    // range.
    const Rgba& At(int x, int y) const { return Texels[std::size_t(y * Width + x)]; }
};

// Maps an unsigned field of the given bit count onto 0..1 by dividing by its largest value. With 5
// bits, 31 reads 1 and 16 reads 16/31.
double Unorm(std::uint32_t v, int bits) { return double(v) / double((1u << bits) - 1); }

// Signed bytes as Direct3D 9 reads them: -128 and -127 both -1.
double Snorm8(BYTE b) { return std::max(-1.0, double(std::int8_t(b)) / 127.0); }

// Reads a 16-bit float (1 sign, 5 exponent and 10 mantissa bits) as a double. Exponent 0 gives
// subnormals (mantissa times 2^-24), and 31 gives infinity or NaN. Any other exponent gets the
// implicit 1024 added. For 0x3C00 the exponent is 15 and the mantissa 0, so the result is 1024 *
// 2^-10 = 1.
double Half(std::uint16_t h)
{
    const int exponent = (h >> 10) & 31, mantissa = h & 1023;
    const double sign = (h & 0x8000) ? -1.0 : 1.0;
    if (exponent == 0)
        return sign * std::ldexp(double(mantissa), -24);
    if (exponent == 31)
        return mantissa ? NAN : sign * INFINITY;
    return sign * std::ldexp(double(mantissa | 1024), exponent - 25);
}

// Values below 2^-14, the smallest normal half, become zero. For unit 1, frexp gives m 0.5 and
// exponent 1, so the mantissa is 1024 - 1024 = 0 and the exponent field is 15, which encodes
// exactly 1.
std::uint16_t HalfOf(float unit) // unit in [0, 1]: a half of 10 mantissa bits from it
{
    if (unit < 0x1p-14f)
        return 0;
    int exponent;
    const float m = std::frexp(unit, &exponent); // unit = m 2^exponent, m in [0.5, 1)
    // m * 2048 lies in [1024, 2048). Removing the implicit 1024 leaves the 10 stored bits,
    // truncated rather than rounded. The clamp keeps a float rounding up at the top within 1023.
    const int mantissa = int(m * 2048.0f) - 1024;
    // The half's exponent is one below frexp's, because m lies in [0.5, 1) rather than [1, 2),
    // plus the half bias of 15.
    return std::uint16_t((exponent - 1 + 15) << 10 | std::clamp(mantissa, 0, 1023));
}

// Reads little-endian 16 and 32 bits from bytes at any alignment, as the locked texture bits lie.
std::uint32_t Read16(const BYTE* p) { return std::uint32_t(p[0] | p[1] << 8); }
std::uint32_t Read32(const BYTE* p) { return Read16(p) | Read16(p + 2) << 16; }
// memcpy moves the four bytes into a float without an unaligned or type-punned load.
float Float32(const BYTE* p)
{
    float f;
    std::memcpy(&f, p, 4);
    return f;
}

// The four colours of a DXT colour block; three and black where DXT1's first is not larger.
void DxtColours(const BYTE* block, bool dxt1, Rgba colours[4])
{
    // c0 and c1 are the two 5:6:5 end colours. In DXT1, their order as integers chooses between
    // the four-colour and three-colour palettes.
    const std::uint32_t c0 = Read16(block), c1 = Read16(block + 2);
    auto expand = [](std::uint32_t c) {
        // Red is bits 11..15, green bits 5..10 and blue bits 0..4, each scaled by its own maximum.
        // Alpha is always 1 here.
        return Rgba{Unorm(c >> 11, 5), Unorm((c >> 5) & 63, 6), Unorm(c & 31, 5), 1.0};
    };
    colours[0] = expand(c0);
    colours[1] = expand(c1);
    for (int k = 0; k < 4; ++k) {
        // DXT3 and DXT5 colour blocks always use the four-colour palette. With c0 0xF800 (31 red
        // only) and c1 0x001F (31 blue only), colours[2] is two thirds red plus one third blue,
        // and colours[3] the reverse.
        if (!dxt1 || c0 > c1) {
            colours[2][k] = (2 * colours[0][k] + colours[1][k]) / 3;
            colours[3][k] = (colours[0][k] + 2 * colours[1][k]) / 3;
        } else {
            // The three-colour palette: index 2 is the midpoint of the ends, and index 3 is zero
            // in all four channels, alpha included.
            colours[2][k] = (colours[0][k] + colours[1][k]) / 2;
            colours[3][k] = 0.0; // transparent black
        }
    }
}

// A level of a texture in one of the formats, decoded from its locked bits.
Image Decode(D3DFORMAT format, const BYTE* bits, int pitch, int width, int height)
{
    // Texels are allocated up front, so an early return still yields a level of the right size.
    Image image{width, height, std::vector<Rgba>(std::size_t(width * height))};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // pitch is the byte step between rows and may exceed the bytes the row's texels use.
            const BYTE* row = bits + std::ptrdiff_t(y) * pitch;
            Rgba& c = image.Texels[std::size_t(y * width + x)];
            const BYTE* p;
            std::uint32_t v = 0;
            switch (format) {
            case D3DFMT_A8R8G8B8:
            case D3DFMT_X8R8G8B8:
                // The bytes lie as blue, green, red, alpha. X8R8G8B8 ignores its fourth byte and
                // reads alpha as 1.
                p = row + 4 * x;
                c = {Unorm(p[2], 8), Unorm(p[1], 8), Unorm(p[0], 8),
                     format == D3DFMT_A8R8G8B8 ? Unorm(p[3], 8) : 1.0};
                break;
            case D3DFMT_R5G6B5:
                v = Read16(row + 2 * x);
                c = {Unorm(v >> 11, 5), Unorm((v >> 5) & 63, 6), Unorm(v & 31, 5), 1.0};
                break;
            case D3DFMT_X1R5G5B5:
            case D3DFMT_A1R5G5B5:
                // Red is bits 10..14, green 5..9 and blue 0..4. Bit 15 is alpha for A1R5G5B5 only.
                v = Read16(row + 2 * x);
                c = {Unorm((v >> 10) & 31, 5), Unorm((v >> 5) & 31, 5), Unorm(v & 31, 5),
                     format == D3DFMT_A1R5G5B5 ? double(v >> 15) : 1.0};
                break;
            case D3DFMT_A4R4G4B4:
                v = Read16(row + 2 * x);
                c = {Unorm((v >> 8) & 15, 4), Unorm((v >> 4) & 15, 4), Unorm(v & 15, 4),
                     Unorm(v >> 12, 4)};
                break;
            // A8 decodes as black with its byte as alpha. L8 repeats its byte into red, green and
            // blue. A8L8 does the same with its first byte and takes alpha from the second.
            case D3DFMT_A8: c = {0, 0, 0, Unorm(row[x], 8)}; break;
            case D3DFMT_L8: c = {Unorm(row[x], 8), Unorm(row[x], 8), Unorm(row[x], 8), 1}; break;
            case D3DFMT_A8L8:
                p = row + 2 * x;
                c = {Unorm(p[0], 8), Unorm(p[0], 8), Unorm(p[0], 8), Unorm(p[1], 8)};
                break;
            case D3DFMT_V8U8:
                // V8U8 fills only red and green with signed values. Blue and alpha read 1.
                p = row + 2 * x;
                c = {Snorm8(p[0]), Snorm8(p[1]), 1, 1};
                break;
            case D3DFMT_Q8W8V8U8:
                p = row + 4 * x;
                c = {Snorm8(p[0]), Snorm8(p[1]), Snorm8(p[2]), Snorm8(p[3])};
                break;
            // Half-float formats fill unstored channels with 1. The 64-bit format stores red,
            // green, blue and alpha in that order.
            case D3DFMT_R16F: c = {Half(std::uint16_t(Read16(row + 2 * x))), 1, 1, 1}; break;
            case D3DFMT_G16R16F:
                p = row + 4 * x;
                c = {Half(std::uint16_t(Read16(p))), Half(std::uint16_t(Read16(p + 2))), 1, 1};
                break;
            case D3DFMT_A16B16G16R16F:
                p = row + 8 * x;
                for (int k = 0; k < 4; ++k)
                    c[std::size_t(k)] = Half(std::uint16_t(Read16(p + 2 * k)));
                break;
            case D3DFMT_R32F: c = {Float32(row + 4 * x), 1, 1, 1}; break;
            case D3DFMT_A32B32G32R32F:
                for (int k = 0; k < 4; ++k)
                    c[std::size_t(k)] = Float32(row + 16 * x + 4 * k);
                break;
            case D3DFMT_DXT1:
            case D3DFMT_DXT3:
            case D3DFMT_DXT5: {
                const bool dxt1 = format == D3DFMT_DXT1;
                // For block formats the pitch steps one row of 4 x 4 blocks. DXT1 texel (5, 6)
                // lies in block row 1, column 1 (byte 8 of that row), at index (6 % 4) * 4 + 5 % 4
                // = 9.
                const BYTE* block = bits + std::ptrdiff_t(y / 4) * pitch + (x / 4) * (dxt1 ? 8 : 16);
                const int i = (y % 4) * 4 + x % 4;
                // DXT3 and DXT5 put 8 bytes of alpha ahead of their colour block.
                const BYTE* colour = dxt1 ? block : block + 8;
                Rgba colours[4];
                DxtColours(colour, dxt1, colours);
                // The 32-bit word after the end colours holds two bits per texel, texel i at bits
                // 2i and 2i + 1. The lowest byte covers row 0 of the block.
                c = colours[(Read32(colour + 4) >> (2 * i)) & 3];
                if (format == D3DFMT_DXT3) {
                    // DXT3 stores four bits of alpha per texel, two texels per byte, with the even
                    // texel in the low nibble.
                    c[3] = Unorm((block[i / 2] >> (4 * (i % 2))) & 15, 4);
                } else if (format == D3DFMT_DXT5) {
                    const double a0 = Unorm(block[0], 8), a1 = Unorm(block[1], 8);
                    // DXT5 packs sixteen 3-bit codes little-endian into the 48 bits after the two
                    // end alphas. Texel i takes bits 3i..3i + 2.
                    std::uint64_t codes = 0;
                    for (int k = 0; k < 6; ++k)
                        codes |= std::uint64_t(block[2 + k]) << (8 * k);
                    const int code = int((codes >> (3 * i)) & 7);
                    double alpha[8] = {a0, a1};
                    // When the first end is larger, codes 2..7 step between the ends in sevenths:
                    // code 2 is (6 a0 + a1) / 7, which is 6/7 for a0 1 and a1 0. Otherwise codes
                    // 2..5 step in fifths, code 6 is 0 and code 7 is 1.
                    for (int k = 2; k < 8; ++k)
                        alpha[k] = block[0] > block[1] ? ((8 - k) * a0 + (k - 1) * a1) / 7
                                   : k < 6             ? ((6 - k) * a0 + (k - 1) * a1) / 5
                                   : k == 6            ? 0.0
                                                       : 1.0;
                    c[3] = alpha[code];
                }
                break;
            }
            // An unlisted format records a failure and returns at once, with the texels not yet
            // decoded left zero.
            default: ADD_FAILURE() << "no reference decoding of format " << format; return image;
            }
        }
    return image;
}

// Bytes of random content for a level; float formats get values in 0..1 (the random bits of
// other formats are all valid texels).
void FillLevel(D3DFORMAT format, BYTE* bits, int pitch, int rowBytes, int rows, unsigned& seed)
{
    // A linear congruential step that wraps modulo 2^32 through unsigned overflow, dropping the
    // low 8 bits. seed is passed by reference, so successive levels and faces continue one
    // sequence and get different bytes.
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    for (int y = 0; y < rows; ++y) {
        BYTE* row = bits + std::ptrdiff_t(y) * pitch;
        // Random bits in a float format could form NaN or infinity. Halves are therefore built by
        // HalfOf from 16 random bits scaled into 0..1, and 32-bit floats from 24 random bits over
        // 0xFFFFFF.
        if (format == D3DFMT_R16F || format == D3DFMT_G16R16F ||
            format == D3DFMT_A16B16G16R16F) {
            // The bounds i + 1 and i + 3 stop before writing a value that would cross rowBytes.
            for (int i = 0; i + 1 < rowBytes; i += 2) {
                const std::uint16_t h = HalfOf(float(next() & 0xFFFF) / 65535.0f);
                std::memcpy(row + i, &h, 2);
            }
        } else if (format == D3DFMT_R32F || format == D3DFMT_A32B32G32R32F) {
            for (int i = 0; i + 3 < rowBytes; i += 4) {
                const float f = float(next() & 0xFFFFFF) / float(0xFFFFFF);
                std::memcpy(row + i, &f, 4);
            }
        } else {
            // Only rowBytes per row are written. Any pitch padding beyond them keeps its earlier
            // content, and Decode never reads it.
            for (int i = 0; i < rowBytes; ++i)
                row[i] = BYTE(next() >> 4);
        }
    }
}

// Bytes per texel of the uncompressed formats. The default of 4 covers A8R8G8B8, X8R8G8B8,
// Q8W8V8U8, G16R16F and R32F. Fill sizes block formats separately.
int BytesPerTexel(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_A8: case D3DFMT_L8: return 1;
    case D3DFMT_R5G6B5: case D3DFMT_X1R5G5B5: case D3DFMT_A1R5G5B5: case D3DFMT_A4R4G4B4:
    case D3DFMT_A8L8: case D3DFMT_V8U8: case D3DFMT_R16F: return 2;
    case D3DFMT_A16B16G16R16F: return 8;
    case D3DFMT_A32B32G32R32F: return 16;
    default: return 4;
    }
}

// The three block formats, which Decode and Fill address in 4 x 4 blocks.
bool Compressed(D3DFORMAT f) { return f == D3DFMT_DXT1 || f == D3DFMT_DXT3 || f == D3DFMT_DXT5; }

// The sampler stage of the reference.
struct Stage {
    // Address[0] is the u mode and Address[1] the v mode. By default both wrap, and filtering is
    // linear both ways with no mips.
    DWORD Address[2] = {D3DTADDRESS_WRAP, D3DTADDRESS_WRAP};
    DWORD Mag = D3DTEXF_LINEAR, Min = D3DTEXF_LINEAR, Mip = D3DTEXF_NONE;
    // An ARGB D3DCOLOR. Texel decodes it into red, green, blue and alpha.
    D3DCOLOR Border = 0;
    // The level Sample treats as most detailed, capped at the chain's last level. Levels above it
    // are never sampled.
    DWORD MaxMipLevel = 0;
    // Added by the test to every level of detail it computes, including tex2Dlod's.
    float Bias = 0.0f;
};

// Index of texel i along an axis of the size, or -1 for the border colour.
int Address(DWORD mode, int i, int size)
{
    switch (mode) {
    // The double modulo keeps negative indices in range. For i = -1 and size 4: (-1 % 4 + 4) % 4 =
    // 3.
    case D3DTADDRESS_WRAP: return ((i % size) + size) % size;
    case D3DTADDRESS_MIRROR: {
        // Mirror repeats with period 2 * size, the second half reversed. For size 4, i = 5 gives m
        // 5 and index 8 - 1 - 5 = 2, and i = -1 gives m 7 and index 0.
        const int m = ((i % (2 * size)) + 2 * size) % (2 * size);
        return m < size ? m : 2 * size - 1 - m;
    }
    case D3DTADDRESS_CLAMP: return std::clamp(i, 0, size - 1);
    case D3DTADDRESS_BORDER: return i < 0 || i >= size ? -1 : i;
    // Mirror once reflects negative indices about the left edge (-1 to 0, -3 to 2), then clamps to
    // the last texel like CLAMP.
    case D3DTADDRESS_MIRRORONCE: return std::min(i < 0 ? -1 - i : i, size - 1);
    default: return 0;
    }
}

Rgba Texel(const Stage& stage, const Image& level, int x, int y)
{
    // Each axis is addressed separately, so a border mode on either axis alone yields the border
    // colour.
    x = Address(stage.Address[0], x, level.Width);
    y = Address(stage.Address[1], y, level.Height);
    if (x < 0 || y < 0) {
        // With the default border 0x80FF4020, red reads 1, green 64/255, blue 32/255 and alpha
        // 128/255.
        const D3DCOLOR b = stage.Border;
        return {Unorm((b >> 16) & 255, 8), Unorm((b >> 8) & 255, 8), Unorm(b & 255, 8),
                Unorm(b >> 24, 8)};
    }
    return level.At(x, y);
}

// The texel positions are float steps, as the coordinates are floats; the weighing is exact.
Rgba Filter(const Stage& stage, const Image& level, float u, float v, bool linear)
{
    // Positions in texel units: texel k covers [k, k + 1) with its centre at k + 0.5.
    const float x = u * float(level.Width), y = v * float(level.Height);
    if (!linear)
        return Texel(stage, level, int(std::floor(x)), int(std::floor(y)));
    // Linear filtering blends the four texel centres around the position. For x 1.2, fx is 0.7, x0
    // is 0 and a is 0.7, giving 0.3 of texel 0 plus 0.7 of texel 1. Neighbours past an edge go
    // through the address mode.
    const float fx = x - 0.5f, fy = y - 0.5f;
    const int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
    const double a = fx - float(x0), b = fy - float(y0);
    const Rgba t00 = Texel(stage, level, x0, y0), t10 = Texel(stage, level, x0 + 1, y0);
    const Rgba t01 = Texel(stage, level, x0, y0 + 1), t11 = Texel(stage, level, x0 + 1, y0 + 1);
    Rgba out;
    for (std::size_t k = 0; k < 4; ++k)
        out[k] = (1 - a) * (1 - b) * t00[k] + a * (1 - b) * t10[k] + (1 - a) * b * t01[k] +
                 a * b * t11[k];
    return out;
}

// A sample of the levels at the level of detail (magnified where it is 0 or less).
Rgba Sample(const Stage& stage, const std::vector<Image>& levels, float u, float v, float lod)
{
    // base is the most detailed level allowed. levels must hold at least one image.
    const int last = int(levels.size()) - 1;
    const int base = std::min(int(stage.MaxMipLevel), last);
    // A level of detail of 0 or less magnifies and uses Mag. Anything larger minifies and uses
    // Min.
    const bool magnify = lod <= 0.0f;
    const bool linear = (magnify ? stage.Mag : stage.Min) == D3DTEXF_LINEAR;
    // Magnification, or minification with mip filter NONE, samples only the base level, however
    // large the footprint.
    if (magnify || stage.Mip == D3DTEXF_NONE)
        return Filter(stage, levels[std::size_t(base)], u, v, linear);
    // Keeps the level between base and the last level, so LevelOfDetail's 1000 lands on the last
    // level.
    const float level = std::clamp(lod, float(base), float(last));
    if (stage.Mip == D3DTEXF_POINT)
        return Filter(stage, levels[std::size_t(std::floor(level + 0.5f))], u, v, linear);
    // Linear mips blend the two levels around the value: lod 1.25 gives 0.75 of level 1 plus 0.25
    // of level 2. At the last level, upper equals lower.
    const int lower = int(std::floor(level)), upper = std::min(lower + 1, last);
    const double t = double(level) - lower;
    const Rgba a = Filter(stage, levels[std::size_t(lower)], u, v, linear);
    const Rgba b = Filter(stage, levels[std::size_t(upper)], u, v, linear);
    Rgba out;
    for (std::size_t k = 0; k < 4; ++k)
        out[k] = (1 - t) * a[k] + t * b[k];
    return out;
}

// The face a cube direction points at and its coordinates on it, in 0..1 (Direct3D 9's table).
int CubeFace(const float d[3], float& u, float& v)
{
    // The face is that of the largest absolute component, with ties going to x, then y. Faces 0..5
    // are +x, -x, +y, -y, +z and -z, the order of D3DCUBEMAP_FACES that MakeTexture fills.
    const float ax = std::fabs(d[0]), ay = std::fabs(d[1]), az = std::fabs(d[2]);
    int face;
    float s, t, major;
    if (ax >= ay && ax >= az) {
        face = d[0] >= 0 ? 0 : 1;
        major = ax;
        s = d[0] >= 0 ? -d[2] : d[2];
        t = -d[1];
    } else if (ay >= az) {
        face = d[1] >= 0 ? 2 : 3;
        major = ay;
        s = d[0];
        t = d[1] >= 0 ? d[2] : -d[2];
    } else {
        face = d[2] >= 0 ? 4 : 5;
        major = az;
        s = d[2] >= 0 ? d[0] : -d[0];
        t = -d[1];
    }
    // s and t divided by the major component lie in [-1, 1] and map to [0, 1]. Direction (1, 0, 0)
    // gives face 0 at (0.5, 0.5). Direction (1, 0, -1) ties, takes face 0 with s 1 and so u 1.
    u = 0.5f * (s / major + 1.0f);
    v = 0.5f * (t / major + 1.0f);
    return face;
}

// The level of detail of a block from its first three lanes' coordinates on a level of the
// size: the longer of the steps along x and y, in texels.
float LevelOfDetail(const float u[3], const float v[3], int width, int height)
{
    // Derivatives are the lane differences, one pixel apart, scaled to texels of this size. u
    // stepping 1/16 per pixel on a width of 64 is 4 texels, and log2 4 gives lod 2.
    const float dudx = (u[1] - u[0]) * float(width), dvdx = (v[1] - v[0]) * float(height);
    const float dudy = (u[2] - u[0]) * float(width), dvdy = (v[2] - v[0]) * float(height);
    const float rho = std::max(std::sqrt(dudx * dudx + dvdx * dvdx),
                               std::sqrt(dudy * dudy + dvdy * dvdy));
    // A zero or NaN footprint gives -1000, which magnifies. An infinite one gives 1000, which
    // Sample clamps to the last level.
    if (!(rho > 0.0f) || !std::isfinite(rho))
        return rho > 0.0f ? 1000.0f : -1000.0f;
    return std::log2(rho);
}

// Selects the Cg lookup the pixel program makes, and so how the reference uses the fourth
// coordinate.
enum class Lookup { Tex2D, Proj, Bias, Lod, Cube };

// In Cg, tex2Dproj divides t.xy by t.w, tex2Dbias adds t.w to the level of detail, tex2Dlod takes
// t.w as the level, and texCUBE samples along t.xyz.
const char* FragmentOf(Lookup lookup)
{
    switch (lookup) {
    case Lookup::Tex2D:
        return "sampler2D tex; float4 main(float4 t : TEXCOORD0) : COLOR { return tex2D(tex, t.xy); }";
    case Lookup::Proj:
        return "sampler2D tex; float4 main(float4 t : TEXCOORD0) : COLOR { return tex2Dproj(tex, t); }";
    case Lookup::Bias:
        return "sampler2D tex; float4 main(float4 t : TEXCOORD0) : COLOR { return tex2Dbias(tex, t); }";
    case Lookup::Lod:
        return "sampler2D tex; float4 main(float4 t : TEXCOORD0) : COLOR { return tex2Dlod(tex, t); }";
    case Lookup::Cube:
        return "samplerCUBE tex; float4 main(float4 t : TEXCOORD0) : COLOR { return texCUBE(tex, t.xyz); }";
    }
    // Reached only for a value outside the enumerators.
    return "";
}

struct Case {
    const char* Name;
    D3DFORMAT Format;
    // Width and Height are in texels. Cube cases use only Width, as faces are square. Levels 0
    // asks the device for the whole chain down to 1 x 1.
    int Width, Height, Levels; // Levels 0: the whole chain
    Lookup Kind;
    Stage Sampler;
    // With Span 2 and centre u of -1, the corners' u lie in [-3, 1]. Wider spans stretch more
    // texels over the triangle and minify more.
    float Span; // texture coordinates over a triangle: from -Span to Span around a random point
};

// Short names for the Cases table.
constexpr DWORD Point = D3DTEXF_POINT, Linear = D3DTEXF_LINEAR, NoMip = D3DTEXF_NONE;
constexpr DWORD Wrap = D3DTADDRESS_WRAP, Mirror = D3DTADDRESS_MIRROR, Clamp = D3DTADDRESS_CLAMP,
                Border = D3DTADDRESS_BORDER, Once = D3DTADDRESS_MIRRORONCE;

// Builds a Stage in the order of its fields. Unless a case overrides them, addressing wraps and
// the border is 0x80FF4020.
Stage Sampling(DWORD mag, DWORD min, DWORD mip, DWORD u = Wrap, DWORD v = Wrap,
               D3DCOLOR border = 0x80FF4020, DWORD maxMip = 0, float bias = 0.0f)
{
    Stage s;
    s.Address[0] = u;
    s.Address[1] = v;
    s.Mag = mag;
    s.Min = min;
    s.Mip = mip;
    s.Border = border;
    s.MaxMipLevel = maxMip;
    s.Bias = bias;
    return s;
}

// gtest prints a case through this, by its name.
void PrintTo(const Case& c, std::ostream* os) { *os << c.Name; }

// Clip-space position and a four-component texture coordinate.
struct Vertex4 {
    // Thirty-two bytes per vertex, matching the declaration's offsets 0 and 16 and the stream
    // stride in DrawWith.
    float x, y, z, w;
    float t[4];
};

// Passes position and all four coordinates through unchanged, so the coordinate draw and the
// sampling draw interpolate the same values.
const char* const CoordinateVertex = R"(
struct Out { float4 pos : POSITION; float4 t : TEXCOORD0; };
Out main(float4 p : POSITION, float4 t : TEXCOORD0) { Out o; o.pos = p; o.t = t; return o; })";

// Writes the interpolated coordinate itself into the float target. The reference samples at
// exactly these values.
const char* const CoordinateFragment =
    "float4 main(float4 t : TEXCOORD0) : COLOR { return t; }";

} // namespace

class TextureReferenceTest : public RenderFixture, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override
    {
        RenderFixture::SetUp();
        // A device of shader model 3, for tex2Dlod in pixel programs.
        declaration.Reset();
        RecreateDevice(D3DVS_VERSION(3, 0), D3DPS_VERSION(3, 0));
        // Two float4 streams, position at 0 and coordinate at 16, matching Vertex4 and the
        // programs' POSITION and TEXCOORD0.
        const D3DVERTEXELEMENT9 elements[] = {
            {0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITION, 0},
            {0, 16, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_TEXCOORD, 0},
            D3DDECL_END()};
        UseDeclaration(elements);
        // A lockable target (TRUE) with 32-bit float channels. It keeps coordinates and samples
        // free of 8-bit rounding and lets Drawn read them back.
        ASSERT_EQ(D3D_OK, device->CreateRenderTarget(Width, Height, D3DFMT_A32B32G32R32F,
                                                     D3DMULTISAMPLE_NONE, 0, TRUE,
                                                     target.ReleaseAndGetAddressOf(), nullptr));
        // Keeps the original target so TearDown can restore it.
        ASSERT_EQ(D3D_OK, device->GetRenderTarget(0, back.ReleaseAndGetAddressOf()));
        ASSERT_EQ(D3D_OK, device->SetRenderTarget(0, target.Get()));
        // Depth testing is off, and culling too, since the random corners come in either winding.
        ASSERT_EQ(D3D_OK, device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE));
        ASSERT_EQ(D3D_OK, device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE));
    }

    void TearDown() override
    {
        // Unbinds the texture and restores the original target before the members are released,
        // and only when a device exists.
        if (device) {
            device->SetTexture(0, nullptr);
            device->SetRenderTarget(0, back.Get());
        }
        texture.Reset();
        target.Reset();
        back.Reset();
        RenderFixture::TearDown();
    }

    // Creates the case's texture with random content and decodes it for the reference.
    void MakeTexture(const Case& c)
    {
        // A fixed seed fills the same bytes on every run. The one seed runs through every face and
        // level.
        unsigned seed = 77;
        const bool cube = c.Kind == Lookup::Cube;
        if (cube) {
            Win32::ComPtr<IDirect3DCubeTexture9> t;
            // Cube faces are square, so only Width is passed.
            ASSERT_EQ(D3D_OK, device->CreateCubeTexture(UINT(c.Width), UINT(c.Levels), 0,
                                                        c.Format, D3DPOOL_MANAGED,
                                                        t.ReleaseAndGetAddressOf(), nullptr));
            // Faces run outside and levels inside, so faces[face] receives levels 0, 1, ... in
            // order, and its index equals the mip level.
            for (int face = 0; face < 6; ++face)
                for (UINT level = 0; level < t->GetLevelCount(); ++level) {
                    D3DSURFACE_DESC desc;
                    ASSERT_EQ(D3D_OK, t->GetLevelDesc(level, &desc));
                    D3DLOCKED_RECT locked;
                    ASSERT_EQ(D3D_OK, t->LockRect(D3DCUBEMAP_FACES(face), level, &locked,
                                                  nullptr, 0));
                    Fill(c.Format, locked, int(desc.Width), int(desc.Height), seed,
                         faces[std::size_t(face)]);
                    ASSERT_EQ(D3D_OK, t->UnlockRect(D3DCUBEMAP_FACES(face), level));
                }
            // Held as a base texture so the test can pass either kind to cgD3D9SetTexture.
            texture = Win32::ComPtr<IDirect3DBaseTexture9>(t.Get());
        } else {
            Win32::ComPtr<IDirect3DTexture9> t;
            ASSERT_EQ(D3D_OK, device->CreateTexture(UINT(c.Width), UINT(c.Height),
                                                    UINT(c.Levels), 0, c.Format, D3DPOOL_MANAGED,
                                                    t.ReleaseAndGetAddressOf(), nullptr));
            for (UINT level = 0; level < t->GetLevelCount(); ++level) {
                D3DSURFACE_DESC desc;
                ASSERT_EQ(D3D_OK, t->GetLevelDesc(level, &desc));
                D3DLOCKED_RECT locked;
                ASSERT_EQ(D3D_OK, t->LockRect(level, &locked, nullptr, 0));
                Fill(c.Format, locked, int(desc.Width), int(desc.Height), seed, faces[0]);
                ASSERT_EQ(D3D_OK, t->UnlockRect(level));
            }
            texture = Win32::ComPtr<IDirect3DBaseTexture9>(t.Get());
        }
    }

    static void Fill(D3DFORMAT format, const D3DLOCKED_RECT& locked, int width, int height,
                     unsigned& seed, std::vector<Image>& levels)
    {
        BYTE* bits = static_cast<BYTE*>(locked.pBits);
        if (Compressed(format)) {
            // Block formats are filled in whole 4 x 4 blocks, rounded up. A 2 x 2 DXT1 level is
            // one 8-byte block in one row, and its decode reads only the 2 x 2 texels.
            const int blocks = (width + 3) / 4, rows = (height + 3) / 4;
            FillLevel(format, bits, locked.Pitch, blocks * (format == D3DFMT_DXT1 ? 8 : 16),
                      rows, seed);
        } else {
            FillLevel(format, bits, locked.Pitch, width * BytesPerTexel(format), height, seed);
        }
        // Decoding the bits just written, while still locked, gives the reference the exact bytes
        // the device samples. Levels are appended, so Fill must be called in level order.
        levels.push_back(Decode(format, bits, locked.Pitch, width, height));
    }

    // The pixels of the target as floats, channel k of pixel (x, y) at [4 * (y * Width + x) + k].
    std::vector<float> Drawn()
    {
        D3DLOCKED_RECT locked;
        // Sixteen bytes (four floats) are copied per pixel per row, skipping any pitch padding.
        std::vector<float> pixels(4 * Width * Height);
        EXPECT_EQ(D3D_OK, target->LockRect(&locked, nullptr, D3DLOCK_READONLY));
        for (UINT y = 0; y < Height; ++y)
            std::memcpy(pixels.data() + 4 * Width * y,
                        static_cast<const BYTE*>(locked.pBits) + std::ptrdiff_t(y) * locked.Pitch,
                        16 * Width);
        EXPECT_EQ(D3D_OK, target->UnlockRect());
        return pixels;
    }

    std::vector<float> DrawWith(CGprogram fragment, const std::vector<Vertex4>& triangle)
    {
        EXPECT_EQ(D3D_OK, cgD3D9BindProgram(fragment));
        // Clearing to 0 leaves every channel zero where the triangle does not draw, which
        // covered() in the test relies on.
        EXPECT_EQ(D3D_OK, device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0));
        // A fresh managed buffer per draw, released when the function returns.
        Win32::ComPtr<IDirect3DVertexBuffer9> buffer;
        const UINT bytes = UINT(triangle.size() * sizeof(Vertex4));
        EXPECT_EQ(D3D_OK, device->CreateVertexBuffer(bytes, 0, 0, D3DPOOL_MANAGED,
                                                     buffer.ReleaseAndGetAddressOf(), nullptr));
        void* data = nullptr;
        EXPECT_EQ(D3D_OK, buffer->Lock(0, bytes, &data, 0));
        std::memcpy(data, triangle.data(), bytes);
        EXPECT_EQ(D3D_OK, buffer->Unlock());
        EXPECT_EQ(D3D_OK, device->SetStreamSource(0, buffer.Get(), 0, sizeof(Vertex4)));
        EXPECT_EQ(D3D_OK, device->BeginScene());
        EXPECT_EQ(D3D_OK, device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1));
        EXPECT_EQ(D3D_OK, device->EndScene());
        // Unbinds the stream before the buffer is released on return.
        EXPECT_EQ(D3D_OK, device->SetStreamSource(0, nullptr, 0, 0));
        return Drawn();
    }

    Win32::ComPtr<IDirect3DSurface9> target, back;
    Win32::ComPtr<IDirect3DBaseTexture9> texture;
    // faces[f][m] is mip level m of cube face f. A 2D texture fills only faces[0].
    std::array<std::vector<Image>, 6> faces; // only faces[0] for a 2D texture
};

TEST_P(TextureReferenceTest, EveryPixelSamplesAsTheReferenceDoes)
{
    // ASSERT inside MakeTexture returns only from that helper, so HasFatalFailure stops the test
    // here.
    const Case c = GetParam();
    MakeTexture(c);
    if (HasFatalFailure())
        return;
    // The pass-through vertex program, used by both the coordinate draw and the sampling draws.
    vertexProgram = Bind(CoordinateVertex, true);
    CGprogram coordinates = Bind(CoordinateFragment, false);
    CGprogram sampling = Bind(FragmentOf(c.Kind), false);
    CGparameter sampler = cgGetNamedParameter(sampling, "tex");
    ASSERT_EQ(D3D_OK, cgD3D9SetTexture(sampler, texture.Get()));
    const Stage& s = c.Sampler;
    // W takes u's address mode. The other states take their DWORDs straight from the case's Stage.
    const std::pair<D3DSAMPLERSTATETYPE, DWORD> states[] = {
        {D3DSAMP_ADDRESSU, s.Address[0]}, {D3DSAMP_ADDRESSV, s.Address[1]},
        {D3DSAMP_ADDRESSW, s.Address[0]}, {D3DSAMP_MAGFILTER, s.Mag},
        {D3DSAMP_MINFILTER, s.Min},       {D3DSAMP_MIPFILTER, s.Mip},
        {D3DSAMP_BORDERCOLOR, s.Border},  {D3DSAMP_MAXMIPLEVEL, s.MaxMipLevel}};
    for (const auto& [state, value] : states)
        ASSERT_EQ(D3D_OK, cgD3D9SetSamplerState(sampler, state, value));
    DWORD bias;
    // D3DSAMP_MIPMAPLODBIAS takes the float's bit pattern as a DWORD, hence memcpy rather than a
    // conversion.
    std::memcpy(&bias, &s.Bias, 4);
    ASSERT_EQ(D3D_OK, cgD3D9SetSamplerState(sampler, D3DSAMP_MIPMAPLODBIAS, bias));

    // Random triangles, each with perspective (w from 0.5 to 2) and coordinates spanning the
    // case's range around a random point; the fourth coordinate is the projection's divisor,
    // the bias or the level for the lookups that read it.
    unsigned seed = 1234;
    // Sixteen bits of the LCG state as a float in [0, 1]. The fixed seed makes every run draw the
    // same triangles.
    auto unit = [&] {
        seed = seed * 1103515245u + 12345u;
        return float((seed >> 8) & 0xFFFF) / 65535.0f;
    };
    constexpr int Triangles = 12;
    RenderTest::PathGuard guard;
    int compared = 0, wrong = 0;
    std::ostringstream first;
    for (int i = 0; i < Triangles; ++i) {
        std::vector<Vertex4> triangle;
        // The triangle's centre coordinate lies in [-2, 2] on each axis, so wrap and mirror see
        // values outside 0..1.
        const float cu = 4 * unit() - 2, cv = 4 * unit() - 2;
        for (int k = 0; k < 3; ++k) {
            const float w = 0.5f + 1.5f * unit();
            // Corners on three sides of the target, so the triangle covers much of it; inside
            // it, so the triangle is not clipped (the pieces of a clipped one interpolate the
            // pixels of a block they share each from its own corners).
            const float x = k == 0 ? -1.0f : k == 1 ? 0.6f * unit() + 0.4f : 2 * unit() - 1;
            const float y = k == 0 ? 2 * unit() - 1 : k == 1 ? -1.0f : 1.0f;
            // The position is multiplied by w, so the divide lands on (x, y) at depth 0.5, while w
            // still gives perspective to the coordinates.
            Vertex4 v{x * w, y * w, 0.5f * w, w, {}};
            v.t[0] = cu + c.Span * (2 * unit() - 1);
            v.t[1] = cv + c.Span * (2 * unit() - 1);
            v.t[2] = 2 * unit() - 1;
            // The fourth coordinate is the projection divisor in 0.5..2, the extra bias in -2..2,
            // or the explicit level in -1..4. Otherwise it is 1.
            v.t[3] = c.Kind == Lookup::Proj ? 0.5f + 1.5f * unit()
                     : c.Kind == Lookup::Bias ? 4 * unit() - 2
                     : c.Kind == Lookup::Lod  ? 5 * unit() - 1
                                              : 1.0f;
            if (c.Kind == Lookup::Cube) // directions toward every face, edges among them
                for (int j = 0; j < 3; ++j)
                    v.t[j] = 2 * unit() - 1;
            triangle.push_back(v);
        }
        // The coordinates are drawn once per triangle. The sampling draw then repeats on every
        // runnable instruction path against those same coordinates.
        const std::vector<float> coords = DrawWith(coordinates, triangle);
        for (InstructionPath::Path path : RenderTest::RunnablePaths()) {
            InstructionPath::Use(path);
            const std::vector<float> drawn = DrawWith(sampling, triangle);
            // Clear left every channel 0, so any nonzero channel marks a drawn pixel.
            auto covered = [&](int x, int y) {
                const float* t = &coords[std::size_t(4 * (y * int(Width) + x))];
                return t[0] != 0 || t[1] != 0 || t[2] != 0 || t[3] != 0;
            };
            for (int y = 0; y < int(Height); ++y)
                for (int x = 0; x < int(Width); ++x) {
                    // Clearing bit 0 gives the top-left pixel of the 2 x 2 block: pixel (5, 3)
                    // belongs to the block at (4, 2).
                    const int bx = x & ~1, by = y & ~1;
                    const bool whole = covered(bx, by) && covered(bx + 1, by) &&
                                       covered(bx, by + 1) && covered(bx + 1, by + 1);
                    if (!whole)
                        continue;
                    auto at = [&](int px, int py) {
                        return &coords[std::size_t(4 * (py * int(Width) + px))];
                    };
                    // Lanes 0, 1 and 2 are the block's top-left, top-right and bottom-left pixels,
                    // the x and y neighbours that LevelOfDetail differences.
                    const float* block[3] = {at(bx, by), at(bx + 1, by), at(bx, by + 1)};
                    const float* t = at(x, y);
                    Rgba expected;
                    if (c.Kind == Lookup::Cube) {
                        float u, v;
                        // Each pixel samples on the face its own direction points at, even when
                        // block[0] points at another.
                        const int face = CubeFace(t, u, v);
                        // The block's level of detail on the face of its first lane: every
                        // lane's direction scaled onto that face's plane.
                        float bu[3], bv[3];
                        float fu, fv;
                        // The face index halved gives the major axis: 0 for x, 1 for y, 2 for z.
                        const int axis = CubeFace(block[0], fu, fv) / 2;
                        for (int lane = 0; lane < 3; ++lane) {
                            float d[3] = {block[lane][0], block[lane][1], block[lane][2]};
                            // Scaling by |block[0][axis]| / |own| gives the lane the same
                            // magnitude on that axis. Copying the component then fixes its sign,
                            // so every lane lies on the plane of block[0]'s face.
                            const float own = std::fabs(d[axis]);
                            if (own > 0)
                                for (float& e : d)
                                    e *= std::fabs(block[0][axis]) / own;
                            d[axis] = block[0][axis];
                            CubeFace(d, bu[lane], bv[lane]);
                        }
                        // Level 0 of block[0]'s face supplies the size that LevelOfDetail scales
                        // by. All faces of a cube texture share one size.
                        const Image& top = faces[std::size_t(CubeFace(block[0], fu, fv))][0];
                        const float lod = LevelOfDetail(bu, bv, top.Width, top.Height) + s.Bias;
                        // Cube faces clamp at their edges, whatever the address modes.
                        Stage clamped = s;
                        clamped.Address[0] = clamped.Address[1] = D3DTADDRESS_CLAMP;
                        expected = Sample(clamped, faces[std::size_t(face)], u, v, lod);
                    } else {
                        float bu[3], bv[3], u = t[0], v = t[1];
                        for (int lane = 0; lane < 3; ++lane) {
                            // For tex2Dproj, each lane is divided by its own w before
                            // differencing, so the level of detail follows the projected
                            // coordinates.
                            const float q = c.Kind == Lookup::Proj ? block[lane][3] : 1.0f;
                            bu[lane] = block[lane][0] / q;
                            bv[lane] = block[lane][1] / q;
                        }
                        if (c.Kind == Lookup::Proj) {
                            u = t[0] / t[3];
                            v = t[1] / t[3];
                        }
                        const Image& top = faces[0][0];
                        float lod = LevelOfDetail(bu, bv, top.Width, top.Height) + s.Bias;
                        // tex2Dbias adds the pixel's own fourth coordinate on top of the sampler's
                        // bias.
                        if (c.Kind == Lookup::Bias)
                            lod += t[3];
                        // tex2Dlod drops the block's footprint: the level is the fourth coordinate
                        // plus the sampler bias.
                        if (c.Kind == Lookup::Lod)
                            lod = t[3] + s.Bias;
                        expected = Sample(s, faces[0], u, v, lod);
                    }
                    // Counts each pixel once per instruction path.
                    ++compared;
                    const float* got = &drawn[std::size_t(4 * (y * int(Width) + x))];
                    for (std::size_t k = 0; k < 4; ++k) {
                        // The reference weighs in double precision where the device rounds
                        // each float step, and for tex2Dbias the device takes the level of
                        // detail from coordinates built around the pixel (the steps scaled by
                        // 2^bias), whose rounding moves the blend weight by a few units of its
                        // last place. 4e-6 (32 steps of 2^-24, a thousandth of an 8-bit step)
                        // allows those, and no wrong texel, level, weight or channel.
                        if (std::fabs(got[k] - expected[k]) <= 4e-6)
                            continue;
                        // Records only the first five mismatches with their path, triangle, pixel
                        // and coordinate. The break makes a pixel count once however many channels
                        // differ.
                        if (++wrong <= 5)
                            first << "\n  path " << InstructionPath::Name(path) << ", triangle "
                                  << i << ", pixel (" << x << ", " << y << ") channel " << k
                                  << ": drawn " << got[k] << ", reference " << expected[k]
                                  << " at (" << t[0] << ", " << t[1] << ", " << t[2] << ", "
                                  << t[3] << ")";
                        break;
                    }
                }
        }
    }
    // Compared pixels are summed over paths, so 400 per triangle is a floor that fails when too
    // few whole blocks were covered to test much.
    EXPECT_GT(compared, 400 * Triangles) << "the triangles cover too little";
    EXPECT_EQ(0, wrong) << compared << " pixels compared" << first.str();
    // Unbinds the texture from the sampler before TearDown releases it.
    cgD3D9SetTexture(sampler, nullptr);
}

// One test instance per entry. Name becomes the instance name, so each must be unique and made
// only of letters and digits.
const Case Cases[] = {
    // Every format the device takes, minified and magnified on a mip chain.
    {"A8R8G8B8", D3DFMT_A8R8G8B8, 64, 32, 0, Lookup::Tex2D, Sampling(Linear, Linear, Linear), 3},
    {"X8R8G8B8", D3DFMT_X8R8G8B8, 32, 32, 0, Lookup::Tex2D, Sampling(Linear, Linear, Linear), 0.2f},
    {"R5G6B5", D3DFMT_R5G6B5, 32, 16, 0, Lookup::Tex2D, Sampling(Linear, Linear, Linear), 2},
    {"X1R5G5B5", D3DFMT_X1R5G5B5, 16, 16, 0, Lookup::Tex2D, Sampling(Linear, Linear, Point), 2},
    {"A1R5G5B5", D3DFMT_A1R5G5B5, 16, 32, 0, Lookup::Tex2D, Sampling(Linear, Linear, Linear), 2},
    {"A4R4G4B4", D3DFMT_A4R4G4B4, 16, 16, 0, Lookup::Tex2D, Sampling(Linear, Linear, Linear), 1},
    {"A8", D3DFMT_A8, 16, 16, 0, Lookup::Tex2D, Sampling(Linear, Linear, Linear), 1},
    {"L8", D3DFMT_L8, 32, 16, 0, Lookup::Tex2D, Sampling(Linear, Linear, Linear), 2},
    {"A8L8", D3DFMT_A8L8, 16, 16, 0, Lookup::Tex2D, Sampling(Linear, Linear, Linear), 1},
    {"V8U8", D3DFMT_V8U8, 16, 16, 0, Lookup::Tex2D, Sampling(Linear, Linear, Linear), 1},
    {"Q8W8V8U8", D3DFMT_Q8W8V8U8, 16, 16, 0, Lookup::Tex2D, Sampling(Linear, Linear, Linear), 1},
    {"DXT1", D3DFMT_DXT1, 32, 32, 0, Lookup::Tex2D, Sampling(Linear, Linear, Linear), 2},
    {"DXT3", D3DFMT_DXT3, 16, 16, 0, Lookup::Tex2D, Sampling(Linear, Linear, Linear), 1},
    {"DXT5", D3DFMT_DXT5, 16, 16, 0, Lookup::Tex2D, Sampling(Linear, Linear, Linear), 1},
    {"R16F", D3DFMT_R16F, 16, 16, 0, Lookup::Tex2D, Sampling(Linear, Linear, Linear), 1},
    {"G16R16F", D3DFMT_G16R16F, 16, 16, 0, Lookup::Tex2D, Sampling(Linear, Linear, Linear), 1},
    {"A16B16G16R16F", D3DFMT_A16B16G16R16F, 16, 8, 0, Lookup::Tex2D,
     Sampling(Linear, Linear, Linear), 1},
    {"R32F", D3DFMT_R32F, 16, 16, 0, Lookup::Tex2D, Sampling(Linear, Linear, Linear), 1},
    {"A32B32G32R32F", D3DFMT_A32B32G32R32F, 8, 16, 0, Lookup::Tex2D,
     Sampling(Linear, Linear, Linear), 1},
    // Sizes from one texel to a long thin one, without and with their chains.
    {"OneTexel", D3DFMT_A8R8G8B8, 1, 1, 1, Lookup::Tex2D, Sampling(Linear, Linear, Linear), 2},
    {"OneRow", D3DFMT_A8R8G8B8, 16, 1, 0, Lookup::Tex2D, Sampling(Linear, Linear, Linear), 3},
    {"Wide2048x16", D3DFMT_A8R8G8B8, 2048, 16, 0, Lookup::Tex2D,
     Sampling(Linear, Linear, Linear), 1},
    {"NotPowerOfTwo", D3DFMT_A8R8G8B8, 24, 10, 1, Lookup::Tex2D, Sampling(Linear, Linear, NoMip),
     1},
    // Filters: point everywhere, point mips, mixed magnification and minification.
    {"PointPoint", D3DFMT_A8R8G8B8, 32, 32, 0, Lookup::Tex2D, Sampling(Point, Point, Point), 2},
    {"PointMagLinearMin", D3DFMT_A8R8G8B8, 32, 32, 0, Lookup::Tex2D,
     Sampling(Point, Linear, Linear), 1},
    {"LinearMagPointMin", D3DFMT_A8R8G8B8, 32, 32, 0, Lookup::Tex2D,
     Sampling(Linear, Point, NoMip), 1},
    {"MaxMipLevel", D3DFMT_A8R8G8B8, 64, 64, 0, Lookup::Tex2D,
     Sampling(Linear, Linear, Linear, Wrap, Wrap, 0, 2), 4},
    {"NegativeBias", D3DFMT_A8R8G8B8, 64, 64, 0, Lookup::Tex2D,
     Sampling(Linear, Linear, Linear, Wrap, Wrap, 0, 0, -1.5f), 4},
    // Address modes and border colours, on each axis.
    {"Mirror", D3DFMT_A8R8G8B8, 16, 16, 0, Lookup::Tex2D,
     Sampling(Linear, Linear, Linear, Mirror, Mirror), 2},
    {"ClampWrap", D3DFMT_A8R8G8B8, 16, 8, 0, Lookup::Tex2D,
     Sampling(Linear, Linear, Linear, Clamp, Wrap), 2},
    {"BorderOpaque", D3DFMT_X8R8G8B8, 16, 16, 0, Lookup::Tex2D,
     Sampling(Linear, Linear, Linear, Border, Border, 0xFF20C040), 2},
    {"BorderTranslucentL8", D3DFMT_L8, 16, 16, 0, Lookup::Tex2D,
     Sampling(Linear, Point, Point, Border, Mirror, 0x4080FF00), 2},
    {"MirrorOnce", D3DFMT_A8R8G8B8, 16, 16, 0, Lookup::Tex2D,
     Sampling(Linear, Linear, Linear, Once, Once), 2},
    {"MirrorOnceFloat", D3DFMT_A16B16G16R16F, 16, 16, 0, Lookup::Tex2D,
     Sampling(Point, Linear, Point, Once, Clamp), 2},
    // The lookups that take a fourth coordinate.
    {"Proj", D3DFMT_A8R8G8B8, 32, 32, 0, Lookup::Proj, Sampling(Linear, Linear, Linear), 2},
    {"Bias", D3DFMT_A8R8G8B8, 32, 32, 0, Lookup::Bias, Sampling(Linear, Linear, Linear), 1},
    {"Lod", D3DFMT_A8R8G8B8, 32, 32, 0, Lookup::Lod, Sampling(Linear, Linear, Linear), 1},
    {"LodPoint", D3DFMT_R5G6B5, 32, 16, 0, Lookup::Lod, Sampling(Point, Point, Point), 1},
    // Cube maps: directions toward every face and across their edges.
    {"Cube", D3DFMT_A8R8G8B8, 16, 16, 0, Lookup::Cube, Sampling(Linear, Linear, Linear), 1},
    {"CubePoint", D3DFMT_X8R8G8B8, 8, 8, 1, Lookup::Cube, Sampling(Point, Point, NoMip), 1},
    {"CubeDxt1", D3DFMT_DXT1, 16, 16, 0, Lookup::Cube, Sampling(Linear, Linear, Point), 1},
};

// The generator returns each case's Name, which gtest requires to be a valid, unique identifier.
INSTANTIATE_TEST_SUITE_P(Cases, TextureReferenceTest, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.Name);
                         });
