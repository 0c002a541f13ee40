/*
 * Tests Surface views and Bitmap::BlitImage. It covers clipping when the source overhangs the
 * target on any side, reading a borrowed buffer row by row through its pitch, and spreading an
 * 8-bit luminance source into ARGB. It also checks that Vl::Core::Debug::Exception is thrown for
 * bad view parameters and for formats the blit cannot convert.
 */
#include "Core/Drawing/Surface.h"

#include "Core/Debug/Exception.h"
#include "Drawing/DrawingFixture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Vl::Core::Drawing;
using namespace Vl::Tests;

TEST(SurfaceTest, BlitImageClipsAtEveryEdge)
{
    struct Case {
        int x, y;
    };
    // Fully inside, over each edge and corner, far outside, and larger than the target.
    const Case cases[] = {{1, 1}, {-2, 1}, {1, -2}, {6, 1}, {1, 6}, {-3, -3}, {7, 7},
                          {8, 0}, {0, 8}, {-4, 0}, {-1000000, 5}, {2147483000, 2147483000}};
    Bitmap source = MakeCoordinateBitmap(4, 4);
    for (const Case& c : cases) {
        Bitmap target(8, 8, Argb32());
        target.BlitImage(c.x, c.y, source);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                // The expectation uses the same translation: target (x, y) shows source (x - c.x,
                // y - c.y) when that falls inside the 4x4 source, and is 0 otherwise.
                int sx = x - c.x;
                int sy = y - c.y;
                bool inside = sx >= 0 && sx < 4 && sy >= 0 && sy < 4;
                std::uint32_t expected = inside ? GetPixel32(source, sx, sy) : 0u;
                ASSERT_EQ(GetPixel32(target, x, y), expected)
                    << "blit at (" << c.x << ", " << c.y << "), pixel (" << x << ", " << y << ")";
            }
        }
    }
    // A source larger than the target, placed at (-1, -1), shows only its middle, so target (0, 0)
    // is source (1, 1).
    Bitmap small(2, 2, Argb32());
    small.BlitImage(-1, -1, source);
    EXPECT_EQ(GetPixel32(small, 0, 0), GetPixel32(source, 1, 1));
    EXPECT_EQ(GetPixel32(small, 1, 1), GetPixel32(source, 2, 2));
}

TEST(SurfaceTest, BlitImageHonoursPitchOfAForeignSurface)
{
    // An 8-bit glyph with padding bytes at the end of each row, as a font rasteriser hands it.
    std::vector<std::uint8_t> glyph = {10, 20, 99, 99,
                                       30, 40, 99, 99};
    // Width 2 with pitch 4 means the second row starts at glyph[4], so both 99 padding bytes are
    // skipped. A blit that stepped by width would show 99 at (1, 2).
    Surface view(2, 2, 4, Luminance8(), glyph.data());
    Bitmap atlas(3, 3, Argb32());
    atlas.BlitImage(1, 1, view);
    EXPECT_EQ(GetPixel32(atlas, 0, 0), 0u);
    EXPECT_EQ(GetPixel32(atlas, 1, 1), 0xff0a0a0au) << "coverage in every colour channel, opaque";
    EXPECT_EQ(GetPixel32(atlas, 2, 1), 0xff141414u);
    EXPECT_EQ(GetPixel32(atlas, 1, 2), 0xff1e1e1eu);
    EXPECT_EQ(GetPixel32(atlas, 2, 2), 0xff282828u);
}

TEST(SurfaceTest, InvalidViewsAndUnconvertibleFormatsThrow)
{
    std::vector<std::uint8_t> memory(64);
    // Four Argb32 pixels take 16 bytes, so a pitch of 8 is refused.
    EXPECT_THROW(Surface(4, 4, 8, Argb32(), memory.data()), Vl::Core::Debug::Exception)
        << "pitch shorter than a row";
    EXPECT_THROW(Surface(-1, 4, 16, Argb32(), memory.data()), Vl::Core::Debug::Exception);
    EXPECT_THROW(Surface(4, 4, 16, Argb32(), nullptr), Vl::Core::Debug::Exception);

    // A 64-bit PixelFormat that the blit cannot convert to Argb32.
    PixelFormat half(64, 0xffff, 0xffff, 0xffff, 0xffff, 0x40000000);
    Bitmap floating(2, 2, half);
    Bitmap target(2, 2, Argb32());
    EXPECT_THROW(target.BlitImage(0, 0, floating), Vl::Core::Debug::Exception);
    Bitmap same(2, 2, half);
    EXPECT_NO_THROW(same.BlitImage(0, 0, floating)) << "equal formats copy bytes";
}
