/*
 * Checks Bitmap construction, copying, pixel-format conversion and resizing, reading and writing
 * pixels through the fixture's 32-bit helpers. A new bitmap must be zero-filled with packed rows,
 * and bad sizes must throw Exception. Copies, assignments and a Bitmap built from a Surface view
 * must each hold their own pixels.
 */
#include "Core/Drawing/Bitmap.h"

#include "Core/Debug/Exception.h"
#include "Drawing/DrawingFixture.h"

#include <gtest/gtest.h>

using namespace Vl::Core::Drawing;
using namespace Vl::Tests;

TEST(BitmapTest, NewBitmapIsZeroFilledAndPacked)
{
    Bitmap bitmap(5, 3, Rgb24());
    EXPECT_EQ(bitmap.GetWidth(), 5);
    EXPECT_EQ(bitmap.GetHeight(), 3);
    // Pitch 15 is 5 pixels of 3 bytes with no row padding, so the 3 rows span the 45 bytes checked
    // below.
    EXPECT_EQ(bitmap.GetPitch(), 15);
    EXPECT_EQ(bitmap.GetBitsPerPixel(), 24);
    for (int i = 0; i < 45; ++i) {
        ASSERT_EQ(bitmap.GetPixels()[i], 0);
    }
    EXPECT_THROW(Bitmap(-1, 2, Argb32()), Vl::Core::Debug::Exception);
    // Both a negative width and a square with MaxSide on each side are refused.
    EXPECT_THROW(Bitmap(Bitmap::MaxSide, Bitmap::MaxSide, Argb32()), Vl::Core::Debug::Exception);
}

TEST(BitmapTest, CopiesOwnTheirPixels)
{
    Bitmap original = MakeCoordinateBitmap(3, 2);
    Bitmap copy(original);
    Bitmap assigned;
    assigned = original;
    SetPixel32(original, 0, 0, 0x12345678);
    // The copies still hold the coordinate pattern's black (0,0) after the original is
    // overwritten.
    EXPECT_EQ(GetPixel32(copy, 0, 0), 0xff000000u);
    EXPECT_EQ(GetPixel32(assigned, 0, 0), 0xff000000u);
    Bitmap moved(std::move(copy));
    // Pixel (2,1) of the coordinate bitmap is 0xff000000 | 1 << 8 | 2.
    EXPECT_EQ(GetPixel32(moved, 2, 1), 0xff000102u);

    Surface view = original;
    Bitmap fromView(view);
    EXPECT_EQ(GetPixel32(fromView, 0, 0), 0x12345678u);
    EXPECT_NE(fromView.GetPixels(), original.GetPixels());
}

TEST(BitmapTest, ReformatTurns24BitRgbInto32BitArgb)
{
    Bitmap bitmap(2, 1, Rgb24());
    const std::uint8_t pixels[] = {0x30, 0x20, 0x10, 0xff, 0x80, 0x00};   // B, G, R per pixel
    std::memcpy(bitmap.GetPixels(), pixels, sizeof pixels);
    bitmap.ReformatImage(Argb32());
    EXPECT_TRUE(bitmap.GetFormat() == Argb32());
    EXPECT_EQ(bitmap.GetPitch(), 8);
    // Blue 0x30, green 0x20 and red 0x10 read back in native order as 0xff102030, with alpha set
    // opaque.
    EXPECT_EQ(GetPixel32(bitmap, 0, 0), 0xff102030u);
    EXPECT_EQ(GetPixel32(bitmap, 1, 0), 0xff0080ffu);
}

TEST(BitmapTest, ResizeAveragesWhenShrinkingAndKeepsNearestWithoutFilter)
{
    Bitmap bitmap(4, 2, Argb32());
    // Left 2x2 block black and white in a checker, right block all 0x80 grey.
    SetPixel32(bitmap, 0, 0, 0xff000000);
    SetPixel32(bitmap, 1, 0, 0xffffffff);
    SetPixel32(bitmap, 0, 1, 0xffffffff);
    SetPixel32(bitmap, 1, 1, 0xff000000);
    for (int y = 0; y < 2; ++y) {
        SetPixel32(bitmap, 2, y, 0xff808080);
        SetPixel32(bitmap, 3, y, 0xff808080);
    }
    Bitmap filtered = bitmap;
    filtered.ResizeImage(2, 1, true);
    ASSERT_EQ(filtered.GetWidth(), 2);
    ASSERT_EQ(filtered.GetHeight(), 1);
    // Two black and two white pixels average 127.5, which is expected here as 0x80, the same as
    // the grey block.
    EXPECT_EQ(GetPixel32(filtered, 0, 0), 0xff808080u);
    EXPECT_EQ(GetPixel32(filtered, 1, 0), 0xff808080u);

    Bitmap nearest = bitmap;
    nearest.ResizeImage(2, 1, false);
    EXPECT_EQ(GetPixel32(nearest, 0, 0), 0xff000000u);
    EXPECT_EQ(GetPixel32(nearest, 1, 0), 0xff808080u);

    Bitmap grown = MakeCoordinateBitmap(2, 2);
    grown.ResizeImage(600, 300, true);
    EXPECT_EQ(grown.GetWidth(), 600);
    EXPECT_EQ(GetPixel32(grown, 0, 0), 0xff000000u);
    // Growing keeps the corner colours: (599,299) maps back to source pixel (1,1), which is
    // 0xff000101.
    EXPECT_EQ(GetPixel32(grown, 599, 299), 0xff000101u);
}
