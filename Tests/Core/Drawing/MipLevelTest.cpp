/*
 * Checks CreateMipLevel on Bitmaps: the size of each level as the source is halved and clamped at
 * one, that the pixel format is kept, and that levels 1 and 2 hold the average of each block of
 * source pixels.
 */
#include "Core/Drawing/MipLevel.h"

#include "Drawing/DrawingFixture.h"

#include <gtest/gtest.h>

using namespace Vl::Core::Drawing;
using namespace Vl::Tests;

TEST(MipLevelTest, SizesHalveAndNeverDropBelowOne)
{
    struct Case {
        int width, height, level, mipWidth, mipHeight;
    };
    // Each axis halves once per level and stops at 1 on its own. For 300x7 at level 2, the width
    // is 300 / 4 = 75 while the height goes 7, 3, 1. Levels past the last, such as 8 or 40 for
    // 256x128, stay 1x1.
    const Case cases[] = {
        {256, 128, 0, 256, 128}, {256, 128, 1, 128, 64}, {256, 128, 7, 2, 1},
        {256, 128, 8, 1, 1},     {256, 128, 40, 1, 1},   {300, 7, 2, 75, 1},
        {1, 1, 3, 1, 1},
    };
    Bitmap source;
    for (const Case& c : cases) {
        Bitmap image(c.width, c.height, Argb32());
        Bitmap mip = CreateMipLevel(image, c.level, false);
        EXPECT_EQ(mip.GetWidth(), c.mipWidth) << c.width << "x" << c.height << " level " << c.level;
        EXPECT_EQ(mip.GetHeight(), c.mipHeight) << c.width << "x" << c.height << " level " << c.level;
        EXPECT_TRUE(mip.GetFormat() == image.GetFormat());
    }
}

TEST(MipLevelTest, FilteredLevelAveragesEachBlock)
{
    Bitmap image(4, 4, Argb32());
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            // Top-left block alternates 0x00 and 0x40 in red; the rest is solid blue 0xff.
            SetPixel32(image, x, y, x < 2 && y < 2 ? 0xff000000u | ((x + y) % 2 ? 0x400000u : 0u)
                                                   : 0xff0000ffu);
        }
    }
    Bitmap level1 = CreateMipLevel(image, 1, false);
    // Level 1 averages each 2x2 block. The top-left red is (0 + 0x40 + 0x40 + 0) / 4 = 0x20, and
    // the other blocks are uniform blue.
    EXPECT_EQ(GetPixel32(level1, 0, 0), 0xff200000u);
    EXPECT_EQ(GetPixel32(level1, 1, 1), 0xff0000ffu);
    Bitmap level2 = CreateMipLevel(image, 2, false);
    // Level 2 averages all 16 pixels. Red is 0x80 / 16 = 0x08, and blue is 12 * 0xff / 16 =
    // 191.25, kept as 0xbf.
    EXPECT_EQ(GetPixel32(level2, 0, 0), 0xff0800bfu);
}
