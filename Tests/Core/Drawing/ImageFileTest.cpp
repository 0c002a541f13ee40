#include "Core/Drawing/ImageFile.h"

#include "Core/Debug/Exception.h"
#include "Core/Io/Files.h"
#include "Drawing/DrawingFixture.h"
#include "Support/TempFiles.h"

#include <gtest/gtest.h>
#include <png.h>

#include <string>
#include <vector>

using namespace Vl::Core::Drawing;
using namespace Vl::Tests;

namespace {

void Put16(std::string& bytes, int value)
{
    bytes += char(value & 0xff);
    bytes += char((value >> 8) & 0xff);
}

void Put32(std::string& bytes, std::uint32_t value)
{
    Put16(bytes, int(value & 0xffff));
    Put16(bytes, int(value >> 16));
}

// A 24-bit BMP written by hand: rows bottom-up, each padded to 4 bytes.
std::string MakeBmp(int width, int height, std::uint32_t (*colour)(int x, int y))
{
    int rowBytes = (width * 3 + 3) / 4 * 4;
    std::string bytes = "BM";
    Put32(bytes, std::uint32_t(54 + rowBytes * height));
    Put32(bytes, 0);
    Put32(bytes, 54);
    Put32(bytes, 40);
    Put32(bytes, std::uint32_t(width));
    Put32(bytes, std::uint32_t(height));
    Put16(bytes, 1);
    Put16(bytes, 24);
    for (int i = 0; i < 6; ++i) {
        Put32(bytes, 0);
    }
    for (int y = height - 1; y >= 0; --y) {
        std::string row;
        for (int x = 0; x < width; ++x) {
            std::uint32_t c = colour(x, y);
            row += char(c & 0xff);
            row += char((c >> 8) & 0xff);
            row += char((c >> 16) & 0xff);
        }
        row.resize(size_t(rowBytes), '\0');
        bytes += row;
    }
    return bytes;
}

// A 32-bit TGA written by hand with the bottom-left origin (rows bottom-up).
std::string MakeTga(int width, int height, std::uint32_t (*colour)(int x, int y))
{
    std::string bytes(18, '\0');
    bytes[2] = 2;
    bytes[12] = char(width);
    bytes[14] = char(height);
    bytes[16] = 32;
    bytes[17] = 8;
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            Put32(bytes, colour(x, y));
        }
    }
    return bytes;
}

std::uint32_t Pattern(int x, int y)
{
    return 0x80000000u | std::uint32_t(x * 40) << 16 | std::uint32_t(y * 60) << 8 | 0x11;
}

std::uint32_t OpaquePattern(int x, int y)
{
    return Pattern(x, y) | 0xff000000u;
}

} // namespace

TEST(ImageFileTest, HandWrittenBmpAndTgaLoadTopRowFirst)
{
    std::string bmp = TempPath("pattern.bmp");
    std::string tga = TempPath("pattern.tga");
    Vl::Core::Io::WriteTextFile(bmp, MakeBmp(3, 2, OpaquePattern));
    Vl::Core::Io::WriteTextFile(tga, MakeTga(3, 2, Pattern));

    Bitmap fromBmp = LoadImageFile(bmp);
    ASSERT_EQ(fromBmp.GetWidth(), 3);
    ASSERT_EQ(fromBmp.GetHeight(), 2);
    EXPECT_TRUE(fromBmp.GetFormat() == Rgb24()) << "no alpha: 24-bit RGB";
    fromBmp.ReformatImage(Argb32());

    Bitmap fromTga = LoadImageFile(tga);
    EXPECT_TRUE(fromTga.GetFormat() == Argb32());
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(GetPixel32(fromBmp, x, y), OpaquePattern(x, y)) << x << "," << y;
            EXPECT_EQ(GetPixel32(fromTga, x, y), Pattern(x, y)) << x << "," << y;
        }
    }
}

TEST(ImageFileTest, SavedTgaAndPngReadBackWithAlpha)
{
    Bitmap image(5, 4, Argb32());
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 5; ++x) {
            SetPixel32(image, x, y, std::uint32_t(x * 50) << 24 | (Pattern(x, y) & 0xffffff));
        }
    }
    for (const char* name : {"saved.tga", "saved.png"}) {
        std::string fileName = TempPath(name);
        image.SaveImage(fileName, 1.0f);
        Bitmap loaded = LoadImageFile(fileName);
        ASSERT_EQ(loaded.GetWidth(), 5) << name;
        ASSERT_EQ(loaded.GetHeight(), 4) << name;
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 5; ++x) {
                ASSERT_EQ(GetPixel32(loaded, x, y), GetPixel32(image, x, y))
                    << name << " pixel " << x << "," << y;
            }
        }
    }
    std::string tga = Vl::Core::Io::ReadTextFile(TempPath("saved.tga"));
    ASSERT_EQ(tga.size(), 18u + 5 * 4 * 4);
    EXPECT_EQ(tga[2], 2) << "uncompressed true colour";
    EXPECT_EQ(tga[16], 32);
    EXPECT_EQ(tga[17], 0x28) << "8 alpha bits, top-left origin";
}

TEST(ImageFileTest, BadFilesThrowNamingTheFile)
{
    std::string truncated = TempPath("truncated.png");
    std::string garbage = TempPath("garbage.tga");
    std::string huge = TempPath("huge.bmp");
    Vl::Core::Io::WriteTextFile(truncated, std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16));
    Vl::Core::Io::WriteTextFile(garbage, "not an image at all");
    std::string header = MakeBmp(1, 1, OpaquePattern);
    header[18] = header[19] = header[20] = char(0x7f);   // width far beyond the limit
    Vl::Core::Io::WriteTextFile(huge, header);
    for (const std::string& fileName :
         {truncated, garbage, huge, TempPath("missing.png")}) {
        try {
            LoadImageFile(fileName);
            ADD_FAILURE() << "no exception for " << fileName;
        } catch (const Vl::Core::Debug::Exception& e) {
            EXPECT_NE(std::string(e.what()).find(fileName), std::string::npos) << e.what();
        }
    }
    Bitmap image(2, 2, Argb32());
    EXPECT_THROW(image.SaveImage(TempPath("image.gif")), Vl::Core::Debug::Exception);
    EXPECT_THROW(Bitmap().SaveImage(TempPath("empty.png")), Vl::Core::Debug::Exception);
}

// The decoder fills missing pixels with zeros: every file cut short is refused, whatever the
// format and wherever the cut, and a tiny file whose header claims a huge picture is refused at
// once instead of loading gigabytes of zeros.
TEST(ImageFileTest, TruncatedImagesAreRefused)
{
    Bitmap image(5, 4, Argb32());
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 5; ++x) {
            SetPixel32(image, x, y, Pattern(x, y));
        }
    }
    image.SaveImage(TempPath("whole.png"), 1.0f);
    // Run-length TGA of 2 x 2: one run of three pixels and one raw pixel.
    std::string rle(18, '\0');
    rle[2] = 10;
    rle[12] = 2;
    rle[14] = 2;
    rle[16] = 32;
    rle[17] = 8;
    rle += '\x82';
    Put32(rle, 0xff112233u);
    rle += '\x00';
    Put32(rle, 0xff445566u);
    const std::pair<const char*, std::string> files[] = {
        {"bmp", MakeBmp(3, 2, OpaquePattern)},
        {"tga", MakeTga(3, 2, Pattern)},
        {"tga", rle},
        {"png", Vl::Core::Io::ReadTextFile(TempPath("whole.png"))},
    };
    for (const auto& [extension, bytes] : files) {
        const std::string name = TempPath(std::string("cut.") + extension);
        EXPECT_NO_THROW(LoadImageMemory(bytes, name)) << extension;
        for (std::size_t length = bytes.size() - 1; length > 0; --length) {
            try {
                LoadImageMemory(bytes.substr(0, length), name);
                ADD_FAILURE() << extension << " cut to " << length << " bytes loaded";
            } catch (const Vl::Core::Debug::Exception& e) {
                EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
            }
        }
    }
    // 118 bytes claiming 16384 x 16384 pixels, and a BMP cut inside its 40-byte header whose
    // pixels would start at byte 32 (the decoder reads the missing header as zeros).
    std::string claim = MakeTga(5, 5, Pattern).substr(0, 118);
    claim[12] = claim[14] = 0;
    claim[13] = claim[15] = 0x40;
    std::string bmpClaim = MakeBmp(1792, 1, OpaquePattern).substr(0, 32);
    bmpClaim[10] = 32;
    bmpClaim[22] = char(0xff);
    bmpClaim[23] = 0x27;
    for (const auto& [name, bytes] : {std::pair{"claim.tga", claim}, std::pair{"claim.bmp", bmpClaim}}) {
        try {
            LoadImageMemory(bytes, name);
            ADD_FAILURE() << name << ": the claim was believed";
        } catch (const Vl::Core::Debug::Exception& e) {
            EXPECT_NE(std::string(e.what()).find("truncated"), std::string::npos) << e.what();
        }
    }
}

// A BMP with a negative height stores its top row first; it loads like the bottom-up one.
TEST(ImageFileTest, TopDownBmpLoads)
{
    const std::string bottomUp = MakeBmp(3, 2, OpaquePattern);
    std::string topDown = bottomUp.substr(0, 54);
    const int rowBytes = 12;
    topDown[22] = topDown[23] = topDown[24] = topDown[25] = char(0xff); // height -1 ...
    topDown[22] = char(0xfe);                                           // ... now -2
    topDown += bottomUp.substr(54 + rowBytes, rowBytes);
    topDown += bottomUp.substr(54, rowBytes);
    const Bitmap loaded = LoadImageMemory(topDown, "topdown.bmp");
    ASSERT_EQ(loaded.GetWidth(), 3);
    ASSERT_EQ(loaded.GetHeight(), 2);
    Bitmap expected = LoadImageMemory(bottomUp, "bottomup.bmp");
    Bitmap actual = loaded;
    expected.ReformatImage(Argb32());
    actual.ReformatImage(Argb32());
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(GetPixel32(actual, x, y), GetPixel32(expected, x, y)) << x << "," << y;
        }
    }
}

namespace {

void AppendPngBytes(png_structp png, png_bytep data, png_size_t size)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), size);
}

void FlushNothing(png_structp) {}

// Channel c of pixel (x, y) of the test pictures.
int Channel(int x, int y, int c)
{
    return (x * 7 + y * 13 + c * 50) % 256;
}

// A PNG of the colour type and depth written with libpng; 16-bit samples repeat their byte.
std::string MakePng(int width, int height, int colourType, int depth, bool interlaced)
{
    const int channels = colourType == PNG_COLOR_TYPE_RGBA         ? 4
                         : colourType == PNG_COLOR_TYPE_RGB        ? 3
                         : colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                   : 1;
    std::string bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &bytes, AppendPngBytes, FlushNothing);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), depth, colourType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<std::vector<png_byte>> rows(static_cast<std::size_t>(height));
    std::vector<png_bytep> pointers;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < channels; ++c) {
                for (int b = 0; b < depth / 8; ++b) {
                    rows[std::size_t(y)].push_back(png_byte(Channel(x, y, c)));
                }
            }
        }
        pointers.push_back(rows[std::size_t(y)].data());
    }
    png_set_rows(png, info, pointers.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

} // namespace

// An image past the largest size the caller can use is halved while it is read, each pixel the
// average of the block it stands for; one that fits reads as it always did.
TEST(ImageFileTest, ImagesPastTheLargestSizeAreHalvedWhileRead)
{
    struct Case {
        const char* name;
        int colourType;
        int depth;
        bool alpha;
    };
    const Case cases[] = {
        {"RGBA", PNG_COLOR_TYPE_RGBA, 8, true},
        {"RGB", PNG_COLOR_TYPE_RGB, 8, false},
        {"grey", PNG_COLOR_TYPE_GRAY, 8, false},
        {"grey and alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, true},
        {"16-bit RGB", PNG_COLOR_TYPE_RGB, 16, false},
    };
    const int width = 37;
    const int height = 21;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = MakePng(width, height, c.colourType, c.depth, false);
        const Bitmap whole = LoadImageMemory(bytes, "whole.png");
        const Bitmap fitting = LoadImageMemory(bytes, "fitting.png", width, height);
        ASSERT_EQ(fitting.GetWidth(), width);
        EXPECT_EQ(std::memcmp(fitting.GetRow(0), whole.GetRow(0),
                              std::size_t(whole.GetPitch()) * std::size_t(height)),
                  0);

        // 37 x 21 within 10 x 6: each side halved twice, to 9 x 5 blocks of 4 x 4 pixels.
        const Bitmap reduced = LoadImageMemory(bytes, "reduced.png", 10, 6);
        ASSERT_EQ(reduced.GetWidth(), 9);
        ASSERT_EQ(reduced.GetHeight(), 5);
        EXPECT_EQ(reduced.GetFormat(), c.alpha ? Argb32() : Rgb24());
        const bool grey =
            c.colourType == PNG_COLOR_TYPE_GRAY || c.colourType == PNG_COLOR_TYPE_GRAY_ALPHA;
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 9; ++x) {
                const std::uint8_t* pixel = reduced.GetRow(y) + x * (c.alpha ? 4 : 3);
                // Blue, green, red (and alpha) from the lowest byte up.
                for (int k = 0; k < (c.alpha ? 4 : 3); ++k) {
                    const int channel = k == 3 ? (grey ? 1 : 3) : grey ? 0 : 2 - k;
                    int sum = 0;
                    for (int dy = 0; dy < 4; ++dy) {
                        for (int dx = 0; dx < 4; ++dx) {
                            sum += Channel(4 * x + dx, 4 * y + dy, channel);
                        }
                    }
                    EXPECT_NEAR(pixel[k], (sum + 8) / 16, 0) << x << "," << y << " byte " << k;
                }
            }
        }
    }
    // An interlaced PNG comes in passes: it is decoded whole, then shrunk to the same size.
    const Bitmap interlaced =
        LoadImageMemory(MakePng(width, height, PNG_COLOR_TYPE_RGB, 8, true), "passes.png", 10, 6);
    EXPECT_EQ(interlaced.GetWidth(), 9);
    EXPECT_EQ(interlaced.GetHeight(), 5);
    // So is any other kind of file.
    const Bitmap bmp = LoadImageMemory(
        MakeBmp(width, height, [](int x, int y) { return std::uint32_t(x + y); }), "a.bmp", 10, 6);
    EXPECT_EQ(bmp.GetWidth(), 9);
    EXPECT_EQ(bmp.GetHeight(), 5);
}

// A white PNG shrunk to one pixel: every one of its 2^25 pixels counts in the average, which must
// not wrap around however many pixels one block holds.
TEST(ImageFileTest, ShrinkingToOnePixelAveragesEveryPixel)
{
    const int width = 8192;
    const int height = 4096;
    std::string bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &bytes, AppendPngBytes, FlushNothing);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> white(std::size_t(width), 255);
    for (int y = 0; y < height; ++y) {
        png_write_row(png, white.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);

    const Bitmap reduced = LoadImageMemory(bytes, "white.png", 1, 1);
    ASSERT_EQ(reduced.GetWidth(), 1);
    ASSERT_EQ(reduced.GetHeight(), 1);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(int(reduced.GetRow(0)[k]), 255) << "channel " << k;
    }
}
