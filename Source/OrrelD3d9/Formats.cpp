/*
 * Holds the fixed Direct3D 9 format tables that the device code draws on, and the rules that turn
 * an engine pixel format into a Direct3D format. ConvertPixelFormat reads the channel widths and
 * picks a candidate from the pixel format's flags and widths. It then accepts the candidate only
 * when the layout table agrees on bits per pixel and, for integer formats with masks, on every
 * channel mask. The remaining functions hand out the lists, look up format names and answer
 * channel bit counts for a given format.
 */
#include "OrrelD3d9/Formats.h"

#include "Core/Drawing/PixelFormat.h"

#include <cstdint>
#include <iterator>

namespace Vl::OrrelD3d9 {
namespace {

using Vl::Core::Drawing::PixelFormat;

constexpr D3DFORMAT AllFormats[] = {
    D3DFMT_R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5,
    D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_R3G3B2, D3DFMT_A8, D3DFMT_A8R3G3B2,
    D3DFMT_X4R4G4B4, D3DFMT_A2B10G10R10, D3DFMT_A8B8G8R8, D3DFMT_X8B8G8R8, D3DFMT_G16R16,
    D3DFMT_A2R10G10B10, D3DFMT_A16B16G16R16, D3DFMT_A8P8, D3DFMT_L8, D3DFMT_A8L8, D3DFMT_A4L4,
    D3DFMT_V8U8, D3DFMT_L6V5U5, D3DFMT_X8L8V8U8, D3DFMT_Q8W8V8U8, D3DFMT_V16U16,
    D3DFMT_A2W10V10U10, D3DFMT_UYVY, D3DFMT_R8G8_B8G8, D3DFMT_YUY2, D3DFMT_G8R8_G8B8,
    D3DFMT_DXT1, D3DFMT_DXT2, D3DFMT_DXT3, D3DFMT_DXT4, D3DFMT_DXT5, D3DFMT_D16_LOCKABLE,
    D3DFMT_D32, D3DFMT_D15S1, D3DFMT_D24S8, D3DFMT_D24X8, D3DFMT_D24X4S4, D3DFMT_D16,
    D3DFMT_D32F_LOCKABLE, D3DFMT_D24FS8, D3DFMT_L16, D3DFMT_Q16W16V16U16, D3DFMT_MULTI2_ARGB8,
    D3DFMT_R16F, D3DFMT_G16R16F, D3DFMT_A16B16G16R16F, D3DFMT_R32F, D3DFMT_G32R32F,
    D3DFMT_A32B32G32R32F, D3DFMT_CxV8U8};
// The static_asserts pin each table's length, so adding or dropping an entry fails to compile
// until the count is changed too.
static_assert(std::size(AllFormats) == 55);

// The depth-stencil formats, in the same order they have in AllFormats; GetSupportedFormats tests
// only these for the depth surface types.
constexpr D3DFORMAT DepthStencilFormats[] = {
    D3DFMT_D16_LOCKABLE, D3DFMT_D32, D3DFMT_D15S1, D3DFMT_D24S8, D3DFMT_D24X8,
    D3DFMT_D24X4S4, D3DFMT_D16, D3DFMT_D32F_LOCKABLE, D3DFMT_D24FS8};
static_assert(std::size(DepthStencilFormats) == 9);

// D3DMULTISAMPLE_NONMASKABLE is left out, so the configured value 1 asks for two samples.
constexpr D3DMULTISAMPLE_TYPE MultiSampleTypes[] = {
    D3DMULTISAMPLE_NONE, D3DMULTISAMPLE_2_SAMPLES, D3DMULTISAMPLE_3_SAMPLES,
    D3DMULTISAMPLE_4_SAMPLES, D3DMULTISAMPLE_5_SAMPLES, D3DMULTISAMPLE_6_SAMPLES,
    D3DMULTISAMPLE_7_SAMPLES, D3DMULTISAMPLE_8_SAMPLES, D3DMULTISAMPLE_9_SAMPLES,
    D3DMULTISAMPLE_10_SAMPLES, D3DMULTISAMPLE_11_SAMPLES, D3DMULTISAMPLE_12_SAMPLES,
    D3DMULTISAMPLE_13_SAMPLES, D3DMULTISAMPLE_14_SAMPLES, D3DMULTISAMPLE_15_SAMPLES,
    D3DMULTISAMPLE_16_SAMPLES};
static_assert(std::size(MultiSampleTypes) == 16);

struct FormatName {
    D3DFORMAT format;
    const char* name;
};

#define VL_FORMAT_NAME(Format) {Format, #Format}
// Name table for GetFormatName. The macro turns each enumerator into its own spelling, so an entry
// like {D3DFMT_D24S8, "D3DFMT_D24S8"} needs no hand-written text. It also holds D3DFMT_UNKNOWN,
// D3DFMT_P8 and the vertex and index formats, none of which are in AllFormats.
constexpr FormatName FormatNames[] = {
    VL_FORMAT_NAME(D3DFMT_UNKNOWN), VL_FORMAT_NAME(D3DFMT_R8G8B8),
    VL_FORMAT_NAME(D3DFMT_A8R8G8B8), VL_FORMAT_NAME(D3DFMT_X8R8G8B8),
    VL_FORMAT_NAME(D3DFMT_R5G6B5), VL_FORMAT_NAME(D3DFMT_X1R5G5B5),
    VL_FORMAT_NAME(D3DFMT_A1R5G5B5), VL_FORMAT_NAME(D3DFMT_A4R4G4B4),
    VL_FORMAT_NAME(D3DFMT_R3G3B2), VL_FORMAT_NAME(D3DFMT_A8), VL_FORMAT_NAME(D3DFMT_A8R3G3B2),
    VL_FORMAT_NAME(D3DFMT_X4R4G4B4), VL_FORMAT_NAME(D3DFMT_A2B10G10R10),
    VL_FORMAT_NAME(D3DFMT_A16B16G16R16), VL_FORMAT_NAME(D3DFMT_A8P8), VL_FORMAT_NAME(D3DFMT_P8),
    VL_FORMAT_NAME(D3DFMT_L8), VL_FORMAT_NAME(D3DFMT_A8L8), VL_FORMAT_NAME(D3DFMT_A4L4),
    VL_FORMAT_NAME(D3DFMT_V8U8), VL_FORMAT_NAME(D3DFMT_L6V5U5), VL_FORMAT_NAME(D3DFMT_X8L8V8U8),
    VL_FORMAT_NAME(D3DFMT_Q8W8V8U8), VL_FORMAT_NAME(D3DFMT_V16U16),
    VL_FORMAT_NAME(D3DFMT_A2W10V10U10), VL_FORMAT_NAME(D3DFMT_D16_LOCKABLE),
    VL_FORMAT_NAME(D3DFMT_D32), VL_FORMAT_NAME(D3DFMT_D15S1), VL_FORMAT_NAME(D3DFMT_D24S8),
    VL_FORMAT_NAME(D3DFMT_D24X8), VL_FORMAT_NAME(D3DFMT_D24X4S4), VL_FORMAT_NAME(D3DFMT_D16),
    VL_FORMAT_NAME(D3DFMT_D32F_LOCKABLE), VL_FORMAT_NAME(D3DFMT_D24FS8),
    VL_FORMAT_NAME(D3DFMT_L16), VL_FORMAT_NAME(D3DFMT_VERTEXDATA),
    VL_FORMAT_NAME(D3DFMT_INDEX16), VL_FORMAT_NAME(D3DFMT_INDEX32),
    VL_FORMAT_NAME(D3DFMT_Q16W16V16U16), VL_FORMAT_NAME(D3DFMT_R16F),
    VL_FORMAT_NAME(D3DFMT_G16R16F), VL_FORMAT_NAME(D3DFMT_A16B16G16R16F),
    VL_FORMAT_NAME(D3DFMT_R32F), VL_FORMAT_NAME(D3DFMT_G32R32F),
    VL_FORMAT_NAME(D3DFMT_A32B32G32R32F), VL_FORMAT_NAME(D3DFMT_MULTI2_ARGB8),
    VL_FORMAT_NAME(D3DFMT_DXT1), VL_FORMAT_NAME(D3DFMT_DXT2), VL_FORMAT_NAME(D3DFMT_DXT3),
    VL_FORMAT_NAME(D3DFMT_DXT4), VL_FORMAT_NAME(D3DFMT_DXT5), VL_FORMAT_NAME(D3DFMT_YUY2),
    VL_FORMAT_NAME(D3DFMT_UYVY), VL_FORMAT_NAME(D3DFMT_R8G8_B8G8),
    VL_FORMAT_NAME(D3DFMT_G8R8_G8B8)};
#undef VL_FORMAT_NAME
static_assert(std::size(FormatNames) == 55);

// Memory layout of the formats ConvertPixelFormat answers: bits per pixel and, for the integer
// colour formats whose channels fit a 32-bit pixel, the channel masks.
struct FormatLayout {
    D3DFORMAT format;
    std::uint32_t bits;
    bool hasMasks;
    std::uint32_t red, green, blue, alpha;
};

// The masks apply to the pixel value; A8R8G8B8, for example, keeps alpha in 0xFF000000 and blue in
// 0xFF. Rows with hasMasks false are checked on bits per pixel alone.
constexpr FormatLayout Layouts[] = {
    {D3DFMT_R8G8B8, 24, true, 0xFF0000, 0xFF00, 0xFF, 0},
    {D3DFMT_A8R8G8B8, 32, true, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},
    {D3DFMT_X8R8G8B8, 32, true, 0xFF0000, 0xFF00, 0xFF, 0},
    {D3DFMT_R5G6B5, 16, true, 0xF800, 0x7E0, 0x1F, 0},
    {D3DFMT_X1R5G5B5, 16, true, 0x7C00, 0x3E0, 0x1F, 0},
    {D3DFMT_A1R5G5B5, 16, true, 0x7C00, 0x3E0, 0x1F, 0x8000},
    {D3DFMT_A4R4G4B4, 16, true, 0xF00, 0xF0, 0xF, 0xF000},
    {D3DFMT_R3G3B2, 8, true, 0xE0, 0x1C, 0x3, 0},
    {D3DFMT_A8, 8, true, 0, 0, 0, 0xFF},
    {D3DFMT_A8R3G3B2, 16, true, 0xE0, 0x1C, 0x3, 0xFF00},
    {D3DFMT_X4R4G4B4, 16, true, 0xF00, 0xF0, 0xF, 0},
    {D3DFMT_G16R16, 32, true, 0xFFFF, 0xFFFF0000, 0, 0},
    {D3DFMT_A2R10G10B10, 32, true, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000},
    {D3DFMT_A16B16G16R16, 64, false, 0, 0, 0, 0},
    {D3DFMT_A8P8, 16, false, 0, 0, 0, 0},
    {D3DFMT_P8, 8, false, 0, 0, 0, 0},
    {D3DFMT_L8, 8, false, 0, 0, 0, 0},
    {D3DFMT_A8L8, 16, false, 0, 0, 0, 0},
    {D3DFMT_A4L4, 8, false, 0, 0, 0, 0},
    {D3DFMT_L16, 16, false, 0, 0, 0, 0},
    {D3DFMT_V8U8, 16, false, 0, 0, 0, 0},
    {D3DFMT_L6V5U5, 16, false, 0, 0, 0, 0},
    {D3DFMT_X8L8V8U8, 32, false, 0, 0, 0, 0},
    {D3DFMT_Q8W8V8U8, 32, false, 0, 0, 0, 0},
    {D3DFMT_V16U16, 32, false, 0, 0, 0, 0},
    {D3DFMT_A2W10V10U10, 32, false, 0, 0, 0, 0},
    {D3DFMT_Q16W16V16U16, 64, false, 0, 0, 0, 0},
    {D3DFMT_R16F, 16, false, 0, 0, 0, 0},
    {D3DFMT_G16R16F, 32, false, 0, 0, 0, 0},
    {D3DFMT_A16B16G16R16F, 64, false, 0, 0, 0, 0},
    {D3DFMT_R32F, 32, false, 0, 0, 0, 0},
    {D3DFMT_G32R32F, 64, false, 0, 0, 0, 0},
    {D3DFMT_A32B32G32R32F, 128, false, 0, 0, 0, 0},
};

// Channel widths in bits taken from the pixel format; for a luminance format, r holds the
// luminance width and g and b are zero.
struct Widths {
    int r, g, b, a;
};

// Any width not matched falls through to L8, which Fits then refuses unless the pixel format
// really has 8 bits per pixel.
D3DFORMAT ChooseLuminance(const Widths& w)
{
    if (w.r == 16) return D3DFMT_L16;
    if (w.r == 4) return D3DFMT_A4L4;
    if (w.r == 8 && w.a == 8) return D3DFMT_A8L8;
    return D3DFMT_L8;
}

// The order of the tests matters. A 16-bit red is tested first, so four 16-bit channels give
// Q16W16V16U16 and any other 16-bit red gives V16U16. The 8-8-8-8 and 8-8-8-0 cases come before
// V8U8, so V8U8 only catches the 8-bit red and blue pairs that remain.
D3DFORMAT ChooseSigned(const Widths& w)
{
    if (w.r == 16) return (w.b == 16 && w.g == 16) ? D3DFMT_Q16W16V16U16 : D3DFMT_V16U16;
    if (w.a == 2 && w.r == 10) return D3DFMT_A2W10V10U10;
    if (w.r == 8 && w.g == 8 && w.b == 8 && w.a == 8) return D3DFMT_Q8W8V8U8;
    if (w.r == 8 && w.g == 8 && w.b == 8 && w.a == 0) return D3DFMT_X8L8V8U8;
    if (w.r == 8 && w.b == 8) return D3DFMT_V8U8;
    if (w.r == 6) return D3DFMT_L6V5U5;
    return D3DFMT_UNKNOWN;
}

// The alpha width picks the family first. Without alpha, a red width of 5 splits on green: 5 gives
// X1R5G5B5, anything else R5G6B5. With 8-bit alpha, red 8 gives A8R8G8B8, red 0 the alpha-only A8,
// and other red widths A8R3G3B2.
D3DFORMAT ChooseRgb(const Widths& w, std::uint32_t bits)
{
    switch (w.a) {
    case 0:
        switch (w.r) {
        case 3: return D3DFMT_R3G3B2;
        case 4: return D3DFMT_X4R4G4B4;
        case 5: return w.g == 5 ? D3DFMT_X1R5G5B5 : D3DFMT_R5G6B5;
        // Eight-bit channels without alpha come as 24 or 32 bits per pixel.
        case 8: return bits == 24 ? D3DFMT_R8G8B8 : D3DFMT_X8R8G8B8;
        case 16: return D3DFMT_G16R16;
        default: return D3DFMT_UNKNOWN;
        }
    case 1: return D3DFMT_A1R5G5B5;
    case 2: return D3DFMT_A2R10G10B10;
    case 4: return D3DFMT_A4R4G4B4;
    case 8:
        if (w.r == 8) return D3DFMT_A8R8G8B8;
        if (w.r == 0) return D3DFMT_A8;
        return D3DFMT_A8R3G3B2;
    case 16: return D3DFMT_A16B16G16R16;
    default: return D3DFMT_UNKNOWN;
    }
}

// Counts the channels at the given size: four gives the four-channel format, red and green the
// two-channel one, otherwise the one-channel one. Example: a float16 format with red 32 and green
// 16 gets R16F, which Fits then refuses because the pixel has 48 bits, not 16.
D3DFORMAT ChooseFloat(const Widths& w, int size, D3DFORMAT four, D3DFORMAT two, D3DFORMAT one)
{
    if (w.r == size && w.g == size && w.b == size && w.a == size) return four;
    if (w.r == size && w.g == size) return two;
    return one;
}

// Flag order decides: palette comes before luminance, and luminance comes before everything else.
// A format without masks gets nothing. Type 8 is tested before the integer and float split, so a
// type-8 request goes to ChooseSigned whatever those flags say.
D3DFORMAT Choose(int surfaceType, const PixelFormat& format, const Widths& w)
{
    const std::uint32_t flags = format.GetFlags();
    if (flags & PixelFormat::PaletteFlag) return w.a == 8 ? D3DFMT_A8P8 : D3DFMT_P8;
    if (flags & PixelFormat::LuminanceFlag) return ChooseLuminance(w);
    if (!(flags & PixelFormat::MasksFlag)) return D3DFMT_UNKNOWN;
    if (surfaceType == 8) return ChooseSigned(w);
    if (flags & PixelFormat::IntegerFlag) return ChooseRgb(w, format.GetBitsPerPixel());
    if (flags & PixelFormat::Float16Flag)
        return ChooseFloat(w, 16, D3DFMT_A16B16G16R16F, D3DFMT_G16R16F, D3DFMT_R16F);
    if (flags & PixelFormat::Float32Flag)
        return ChooseFloat(w, 32, D3DFMT_A32B32G32R32F, D3DFMT_G32R32F, D3DFMT_R32F);
    return D3DFMT_UNKNOWN;
}

// True when the Direct3D format stores pixels as the pixel format describes them.
bool Fits(D3DFORMAT chosen, const PixelFormat& format)
{
    for (const FormatLayout& layout : Layouts) {
        if (layout.format != chosen) continue;
        // Bits must match exactly. Example: an integer format of 8-bit channels stored as BGR (red
        // mask 0xFF) is chosen as R8G8B8 or X8R8G8B8, and is then refused here because its red
        // mask differs.
        if (layout.bits != format.GetBitsPerPixel()) return false;
        if (!layout.hasMasks || !(format.GetFlags() & PixelFormat::IntegerFlag)) return true;
        return layout.red == format.GetRedMask() && layout.green == format.GetGreenMask() &&
               layout.blue == format.GetBlueMask() && layout.alpha == format.GetAlphaMask();
    }
    // A chosen format with no Layouts row is refused.
    return false;
}

} // namespace

// Each getter hands its static array and the array's element count to FixedList.
FixedList<D3DFORMAT> GetAllFormats() { return {AllFormats, std::size(AllFormats)}; }

FixedList<D3DFORMAT> GetDepthStencilFormats()
{
    return {DepthStencilFormats, std::size(DepthStencilFormats)};
}

FixedList<D3DMULTISAMPLE_TYPE> GetMultiSampleTypes()
{
    return {MultiSampleTypes, std::size(MultiSampleTypes)};
}

// Example: an integer format with masks, red, green and blue widths 5, 6 and 5, no alpha, 16 bits
// per pixel and masks 0xF800, 0x7E0 and 0x1F. ChooseRgb sees alpha 0, red 5 and green 6, so it
// picks R5G6B5. Fits then finds 16 bits and equal masks, so R5G6B5 is answered.
D3DFORMAT ConvertPixelFormat(int surfaceType, const PixelFormat& format)
{
    Widths w{format.GetChannelSize(PixelFormat::Red), format.GetChannelSize(PixelFormat::Green),
             format.GetChannelSize(PixelFormat::Blue), format.GetChannelSize(PixelFormat::Alpha)};
    if (format.GetFlags() & PixelFormat::LuminanceFlag) {
        // A luminance format keeps its luminance mask in the blue place; its width stands for
        // the red width of the format rules.
        if (w.r == 0) w.r = format.GetChannelSize(PixelFormat::Luminance);
        w.g = w.b = 0;
    }
    const D3DFORMAT chosen = Choose(surfaceType, format, w);
    // A failed choice and a layout mismatch both give D3DFMT_UNKNOWN, so callers get one answer
    // for any pixel format that Direct3D cannot store as it is.
    if (chosen == D3DFMT_UNKNOWN || !Fits(chosen, format)) {
        return D3DFMT_UNKNOWN;
    }
    return chosen;
}

// Linear search; a format missing from the name table, such as D3DFMT_G16R16 or D3DFMT_CxV8U8,
// gives "Unknown format".
const char* GetFormatName(D3DFORMAT format)
{
    for (const FormatName& entry : FormatNames) {
        if (entry.format == format) return entry.name;
    }
    return "Unknown format";
}

// Answers the red bit count the switch lists for a set of colour formats, and 0 for every other
// format, including depth, luminance, float and compressed ones.
int GetRedBits(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_R8G8B8: case D3DFMT_A8R8G8B8: case D3DFMT_X8R8G8B8: return 8;
    case D3DFMT_R5G6B5: case D3DFMT_X1R5G5B5: case D3DFMT_A1R5G5B5: return 5;
    case D3DFMT_A4R4G4B4: case D3DFMT_X4R4G4B4: return 4;
    case D3DFMT_R3G3B2: case D3DFMT_A8R3G3B2: return 2;
    case D3DFMT_A2B10G10R10: case D3DFMT_A2R10G10B10: return 10;
    default: return 0;
    }
}

// Formats with an X channel, such as X8R8G8B8 or X1R5G5B5, answer 0, as do all formats not listed.
int GetAlphaBits(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_A8R8G8B8: case D3DFMT_A8R3G3B2: return 8;
    case D3DFMT_A1R5G5B5: return 1;
    case D3DFMT_A4R4G4B4: return 4;
    case D3DFMT_A2B10G10R10: case D3DFMT_A2R10G10B10: return 2;
    default: return 0;
    }
}

// D24X8 and D24X4S4 answer 24 because their padding and stencil bits are not counted as depth;
// colour formats answer 0.
int GetDepthBits(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_D16_LOCKABLE: case D3DFMT_D16: return 16;
    case D3DFMT_D32: case D3DFMT_D32F_LOCKABLE: return 32;
    case D3DFMT_D15S1: return 15;
    case D3DFMT_D24S8: case D3DFMT_D24X8: case D3DFMT_D24X4S4: case D3DFMT_D24FS8: return 24;
    default: return 0;
    }
}

// Answers 0 for depth formats without stencil, such as D16 or D24X8, so a non-zero answer means
// the depth format carries stencil bits.
int GetStencilBits(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_D15S1: return 1;
    case D3DFMT_D24S8: case D3DFMT_D24FS8: return 8;
    case D3DFMT_D24X4S4: return 4;
    default: return 0;
    }
}

} // namespace Vl::OrrelD3d9
