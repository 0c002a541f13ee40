/*
 * Tests the free functions that map the engine's PixelFormat descriptions to Direct3D formats,
 * name formats for logging, report channel bit widths, and hand out the fixed format, depth and
 * multisample lists. Each test runs a table of cases through one function and names the failing
 * case in its message; no device is created.
 */
#include "OrrelD3d9/Formats.h"

#include "Core/Drawing/PixelFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace Vl::OrrelD3d9;
using Vl::Core::Drawing::PixelFormat;

namespace {

// The flag that marks the RGB cases. The luminance cases pass PixelFormat::IntegerFlag through the
// shorter constructor themselves.
constexpr std::uint32_t Rgb = PixelFormat::IntegerFlag;

// 32 bits with red, green and blue bytes from high to low and an alpha byte in the top eight bits.
PixelFormat Argb32() { return PixelFormat(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, Rgb); }

// surfaceType picks the target kind of the conversion. In these cases type 8 turns the masks into
// signed formats such as Q8W8V8U8 and V8U8.
struct ConversionCase {
    const char* name;
    int surfaceType;
    PixelFormat format;
    D3DFORMAT expected;
};

} // namespace

TEST(FormatsTest, PixelFormatsConvertByWidthsBitsAndMasks)
{
    // A case converts only when its bit count, flag and every mask agree with one Direct3D format.
    // The same masks at another width, an alpha width no format has, or a default PixelFormat all
    // give D3DFMT_UNKNOWN.
    const ConversionCase cases[] = {
        {"ARGB back buffer", 0, Argb32(), D3DFMT_A8R8G8B8},
        {"ARGB texture", 1, Argb32(), D3DFMT_A8R8G8B8},
        {"ARGB render target", 5, Argb32(), D3DFMT_A8R8G8B8},
        {"ARGB signed", 8, Argb32(), D3DFMT_Q8W8V8U8},
        {"XRGB back buffer", 0, PixelFormat(32, 0xFF0000, 0xFF00, 0xFF, 0, Rgb), D3DFMT_X8R8G8B8},
        // A 32-bit pixel must not be stored in a 24-bit format.
        {"XRGB texture", 1, PixelFormat(32, 0xFF0000, 0xFF00, 0xFF, 0, Rgb), D3DFMT_X8R8G8B8},
        {"RGB 24 texture", 1, PixelFormat(24, 0xFF0000, 0xFF00, 0xFF, 0, Rgb), D3DFMT_R8G8B8},
        {"R5G6B5", 1, PixelFormat(16, 0xF800, 0x7E0, 0x1F, 0, Rgb), D3DFMT_R5G6B5},
        {"X1R5G5B5", 1, PixelFormat(16, 0x7C00, 0x3E0, 0x1F, 0, Rgb), D3DFMT_X1R5G5B5},
        {"A1R5G5B5", 1, PixelFormat(16, 0x7C00, 0x3E0, 0x1F, 0x8000, Rgb), D3DFMT_A1R5G5B5},
        {"A4R4G4B4", 1, PixelFormat(16, 0xF00, 0xF0, 0xF, 0xF000, Rgb), D3DFMT_A4R4G4B4},
        {"R3G3B2", 1, PixelFormat(8, 0xE0, 0x1C, 0x3, 0, Rgb), D3DFMT_R3G3B2},
        {"A8 alone", 1, PixelFormat(8, 0, 0, 0, 0xFF, Rgb), D3DFMT_A8},
        {"A2R10G10B10", 1, PixelFormat(32, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000, Rgb),
         D3DFMT_A2R10G10B10},
        // Channels in another order than Direct3D's must not be taken for its format.
        {"ABGR", 1, PixelFormat(32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, Rgb), D3DFMT_UNKNOWN},
        {"5-6-5 masks in 32 bits", 1, PixelFormat(32, 0xF800, 0x7E0, 0x1F, 0, Rgb), D3DFMT_UNKNOWN},
        {"alpha of 3 bits", 1, PixelFormat(16, 0x1F00, 0xF0, 0xF, 0xE000, Rgb), D3DFMT_UNKNOWN},
        {"L8", 1, PixelFormat(8, 0xFF, 0, PixelFormat::IntegerFlag), D3DFMT_L8},
        {"A8L8", 1, PixelFormat(16, 0xFF, 0xFF00, PixelFormat::IntegerFlag), D3DFMT_A8L8},
        {"L16", 1, PixelFormat(16, 0xFFFF, 0, PixelFormat::IntegerFlag), D3DFMT_L16},
        {"A4L4", 1, PixelFormat(8, 0xF, 0xF0, PixelFormat::IntegerFlag), D3DFMT_A4L4},
        {"P8", 1, PixelFormat(8, 0, 0, 0, 0, PixelFormat::PaletteFlag), D3DFMT_P8},
        {"A8P8", 1, PixelFormat(16, 0, 0, 0, 0xFF00, PixelFormat::PaletteFlag), D3DFMT_A8P8},
        {"V8U8", 8, PixelFormat(16, 0xFF, 0, 0xFF00, 0, Rgb), D3DFMT_V8U8},
        {"V8U8 widths in 32 bits", 8, PixelFormat(32, 0xFF, 0, 0xFF00, 0, Rgb), D3DFMT_UNKNOWN},
        {"R16F", 1, PixelFormat(16, 0xFFFF, 0, 0, 0, PixelFormat::Float16Flag), D3DFMT_R16F},
        {"G16R16F", 1, PixelFormat(32, 0xFFFF, 0xFFFF0000, 0, 0, PixelFormat::Float16Flag),
         D3DFMT_G16R16F},
        {"R32F", 1, PixelFormat(32, 0xFFFFFFFF, 0, 0, 0, PixelFormat::Float32Flag), D3DFMT_R32F},
        {"empty format", 1, PixelFormat(), D3DFMT_UNKNOWN},
    };
    for (const ConversionCase& c : cases) {
        EXPECT_EQ(ConvertPixelFormat(c.surfaceType, c.format), c.expected) << c.name;
    }
}

// D3DFMT_UNKNOWN has a name of its own, distinct from the Unknown format text that every unnamed
// format gets. Unnamed formats include real ones such as A2R10G10B10 and any unlisted number like
// 12345.
TEST(FormatsTest, FormatNamesCoverTheLoggedFormatsOnly)
{
    EXPECT_STREQ(GetFormatName(D3DFMT_A8R8G8B8), "D3DFMT_A8R8G8B8");
    EXPECT_STREQ(GetFormatName(D3DFMT_X8R8G8B8), "D3DFMT_X8R8G8B8");
    EXPECT_STREQ(GetFormatName(D3DFMT_D24S8), "D3DFMT_D24S8");
    EXPECT_STREQ(GetFormatName(D3DFMT_UNKNOWN), "D3DFMT_UNKNOWN");
    EXPECT_STREQ(GetFormatName(D3DFMT_DXT5), "D3DFMT_DXT5");
    EXPECT_STREQ(GetFormatName(D3DFMT_INDEX32), "D3DFMT_INDEX32");
    for (D3DFORMAT unnamed : {D3DFMT_A2R10G10B10, D3DFMT_A8B8G8R8, D3DFMT_X8B8G8R8,
                              D3DFMT_G16R16, D3DFMT_CxV8U8, static_cast<D3DFORMAT>(12345)}) {
        EXPECT_STREQ(GetFormatName(unnamed), "Unknown format") << unnamed;
    }
}

// The widths depend only on the format. Colour formats fill red and alpha, depth formats fill
// depth and stencil, and L8 and A16B16G16R16F report zero in all four.
TEST(FormatsTest, ChannelWidthsOfTheFormatsTheDeviceChoosesBetween)
{
    const struct {
        D3DFORMAT format;
        int red, alpha, depth, stencil;
    } cases[] = {
        {D3DFMT_A8R8G8B8, 8, 8, 0, 0},  {D3DFMT_X8R8G8B8, 8, 0, 0, 0},
        {D3DFMT_R5G6B5, 5, 0, 0, 0},    {D3DFMT_A1R5G5B5, 5, 1, 0, 0},
        {D3DFMT_A4R4G4B4, 4, 4, 0, 0},  {D3DFMT_A8R3G3B2, 2, 8, 0, 0},
        {D3DFMT_A2R10G10B10, 10, 2, 0, 0}, {D3DFMT_D16, 0, 0, 16, 0},
        {D3DFMT_D15S1, 0, 0, 15, 1},    {D3DFMT_D24S8, 0, 0, 24, 8},
        {D3DFMT_D24X4S4, 0, 0, 24, 4},  {D3DFMT_D32F_LOCKABLE, 0, 0, 32, 0},
        {D3DFMT_L8, 0, 0, 0, 0},        {D3DFMT_A16B16G16R16F, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(GetFormatName(c.format));
        EXPECT_EQ(GetRedBits(c.format), c.red);
        EXPECT_EQ(GetAlphaBits(c.format), c.alpha);
        EXPECT_EQ(GetDepthBits(c.format), c.depth);
        EXPECT_EQ(GetStencilBits(c.format), c.stencil);
    }
}

// Without NONMASKABLE, multisample entry i for i from 1 up is i+1 samples. FormatChecksTest relies
// on this when it treats FindMultiSampleType's start as an index.
TEST(FormatsTest, FixedListsHoldTheirEntriesInOrder)
{
    const auto all = GetAllFormats();
    ASSERT_EQ(all.size(), 55u);
    EXPECT_EQ(all[0], D3DFMT_R8G8B8);
    EXPECT_EQ(all[54], D3DFMT_CxV8U8);
    EXPECT_EQ(std::count(all.begin(), all.end(), D3DFMT_P8), 0);

    const auto depth = GetDepthStencilFormats();
    ASSERT_EQ(depth.size(), 9u);
    EXPECT_EQ(depth[0], D3DFMT_D16_LOCKABLE);
    EXPECT_EQ(depth[8], D3DFMT_D24FS8);

    const auto samples = GetMultiSampleTypes();
    ASSERT_EQ(samples.size(), 16u);
    EXPECT_EQ(samples[0], D3DMULTISAMPLE_NONE);
    EXPECT_EQ(samples[1], D3DMULTISAMPLE_2_SAMPLES) << "NONMASKABLE is not in the list";
    EXPECT_EQ(samples[15], D3DMULTISAMPLE_16_SAMPLES);
}
