#include "Core/Drawing/ImageFile.h"

#include "Core/Debug/Exception.h"
#include "Core/Io/Files.h"
#include "Drawing/DrawingFixture.h"
#include "Drawing/JpegFixture.h"
#include "Support/TempFiles.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>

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

// A TGA's alpha is what its descriptor declares: a 32-bit picture declaring no alpha bits has
// padding in its fourth byte (often 0, which once made every pixel transparent), and a 16-bit
// picture declaring one alpha bit keeps it in the top bit (once read as opaque).
TEST(ImageFileTest, TgaAlphaFollowsTheAlphaBitsItsHeaderDeclares)
{
    const struct {
        const char* name;
        int bits;
        int alphaBits;
        std::uint32_t stored;   // the pixel as written: 32 bits ARGB, or 16 bits ARRRRRGGGGGBBBBB
        std::uint32_t expected; // read back as ARGB
        bool alpha;             // the picture has an alpha channel
    } cases[] = {
        {"32 bits, 8 alpha bits", 32, 8, 0x40102030u, 0x40102030u, true},
        {"32 bits, no alpha bits, fourth byte 0", 32, 0, 0x00102030u, 0xff102030u, false},
        {"32 bits, no alpha bits, fourth byte 0x40", 32, 0, 0x40102030u, 0xff102030u, false},
        {"16 bits, 1 alpha bit, clear", 16, 1, 0x001fu, 0x000000ffu, true},
        {"16 bits, 1 alpha bit, set", 16, 1, 0x801fu, 0xff0000ffu, true},
        {"16 bits, no alpha bits, top bit clear", 16, 0, 0x001fu, 0xff0000ffu, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes(18, '\0');
        bytes[2] = 2;
        bytes[12] = 2;
        bytes[14] = 1;
        bytes[16] = char(c.bits);
        bytes[17] = char(c.alphaBits);
        for (int x = 0; x < 2; ++x) {
            if (c.bits == 32) {
                Put32(bytes, c.stored);
            } else {
                Put16(bytes, int(c.stored));
            }
        }
        Bitmap image = LoadImageMemory(bytes, "alpha.tga");
        EXPECT_EQ(image.GetFormat() == Argb32(), c.alpha);
        image.ReformatImage(Argb32());
        EXPECT_EQ(GetPixel32(image, 1, 0), c.expected);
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

// The rows written as a PNG of the colour type and depth with libpng; before is called with the
// write structures ahead of the writing (to give a palette, or turn checks off).
std::string WritePng(int width, int height, int colourType, int depth, bool interlaced,
                     std::vector<std::vector<png_byte>>& rows, int transforms,
                     const std::function<void(png_structp, png_infop)>& before = {})
{
    std::string bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &bytes, AppendPngBytes, FlushNothing);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), depth, colourType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (before) {
        before(png, info);
    }
    std::vector<png_bytep> pointers;
    for (std::vector<png_byte>& row : rows) {
        pointers.push_back(row.data());
    }
    png_set_rows(png, info, pointers.data());
    png_write_png(png, info, transforms, nullptr);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

// A PNG of the colour type and depth written with libpng; 16-bit samples repeat their byte.
std::string MakePng(int width, int height, int colourType, int depth, bool interlaced)
{
    const int channels = colourType == PNG_COLOR_TYPE_RGBA         ? 4
                         : colourType == PNG_COLOR_TYPE_RGB        ? 3
                         : colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                   : 1;
    std::vector<std::vector<png_byte>> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < channels; ++c) {
                for (int b = 0; b < depth / 8; ++b) {
                    rows[std::size_t(y)].push_back(png_byte(Channel(x, y, c)));
                }
            }
        }
    }
    return WritePng(width, height, colourType, depth, interlaced, rows, PNG_TRANSFORM_IDENTITY);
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
    // An interlaced PNG comes in passes: it shrinks to the same size.
    const Bitmap interlaced =
        LoadImageMemory(MakePng(width, height, PNG_COLOR_TYPE_RGB, 8, true), "passes.png", 10, 6);
    EXPECT_EQ(interlaced.GetWidth(), 9);
    EXPECT_EQ(interlaced.GetHeight(), 5);
    // So does any other kind of file.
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

namespace {

void ExpectRefused(const std::string& bytes, const std::string& name, const std::string& reason)
{
    try {
        LoadImageMemory(bytes, name);
        ADD_FAILURE() << name << " loaded";
    } catch (const Vl::Core::Debug::Exception& e) {
        EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << e.what();
    }
}

// A TGA of the given type, bits and origin: colour-mapped pictures index a map of 256 greys.
std::string MakeTgaOf(int type, int bits, bool topFirst, int width, int height)
{
    std::string bytes(18, '\0');
    bytes[2] = char(type);
    const bool mapped = (type & 7) == 1;
    if (mapped) {
        bytes[1] = 1;
        bytes[5] = 0;
        bytes[6] = 1; // 256 entries
        bytes[7] = 24;
    }
    bytes[12] = char(width);
    bytes[14] = char(height);
    bytes[16] = char(bits);
    bytes[17] = char((bits == 32 ? 8 : 0) | (topFirst ? 0x20 : 0));
    if (mapped) {
        for (int i = 0; i < 256; ++i) {
            bytes += std::string(3, char(255 - i));
        }
    }
    const bool runLength = type >= 9;
    for (int row = 0; row < height; ++row) {
        const int y = topFirst ? row : height - 1 - row;
        for (int x = 0; x < width; ++x) {
            if (runLength) {
                bytes += '\0'; // a raw packet of one pixel
            }
            const std::uint32_t c = Pattern(x, y);
            if (bits == 8) {
                bytes += char((x * 9 + y * 5) & 0xff);
            } else if (bits == 16) {
                Put16(bytes, int(((c >> 19) & 31) << 10 | ((c >> 11) & 31) << 5 | ((c >> 3) & 31)));
            } else {
                bytes += char(c & 0xff);
                bytes += char((c >> 8) & 0xff);
                bytes += char((c >> 16) & 0xff);
                if (bits == 32) {
                    bytes += char(c >> 24);
                }
            }
        }
    }
    return bytes;
}

// A BMP of 1, 4 or 8 bits indexing a palette of greys.
std::string MakePaletteBmp(int bits, int width, int height)
{
    const int colours = 1 << bits;
    const int rowBytes = (width * bits + 31) / 32 * 4;
    const int offset = 54 + colours * 4;
    std::string bytes = "BM";
    Put32(bytes, std::uint32_t(offset + rowBytes * height));
    Put32(bytes, 0);
    Put32(bytes, std::uint32_t(offset));
    Put32(bytes, 40);
    Put32(bytes, std::uint32_t(width));
    Put32(bytes, std::uint32_t(height));
    Put16(bytes, 1);
    Put16(bytes, bits);
    for (int i = 0; i < 6; ++i) {
        Put32(bytes, 0);
    }
    for (int i = 0; i < colours; ++i) {
        const int grey = i * 255 / (colours - 1);
        Put32(bytes, std::uint32_t(grey * 0x010101));
    }
    for (int y = height - 1; y >= 0; --y) {
        std::string row(std::size_t(rowBytes), '\0');
        for (int x = 0; x < width; ++x) {
            const int index = (x + y) % colours;
            const int bit = x * bits;
            row[std::size_t(bit / 8)] = char(row[std::size_t(bit / 8)] | (index << (8 - bits - bit % 8)));
        }
        bytes += row;
    }
    return bytes;
}

// The picture shrunk by 2^shiftX x 2^shiftY blocks, averaged from the whole one.
Bitmap AverageBlocks(Bitmap whole, int shiftX, int shiftY)
{
    whole.ReformatImage(Argb32());
    Bitmap reduced(whole.GetWidth() >> shiftX, whole.GetHeight() >> shiftY, Argb32());
    const int block = 1 << (shiftX + shiftY);
    for (int y = 0; y < reduced.GetHeight(); ++y) {
        for (int x = 0; x < reduced.GetWidth(); ++x) {
            std::uint32_t value = 0;
            for (int k = 0; k < 4; ++k) {
                int sum = 0;
                for (int dy = 0; dy < 1 << shiftY; ++dy) {
                    for (int dx = 0; dx < 1 << shiftX; ++dx) {
                        sum += int((GetPixel32(whole, (x << shiftX) + dx, (y << shiftY) + dy) >>
                                    (8 * k)) & 0xff);
                    }
                }
                value |= std::uint32_t((sum + block / 2) / block) << (8 * k);
            }
            SetPixel32(reduced, x, y, value);
        }
    }
    return reduced;
}

} // namespace

// A file is read by what it holds, not by its name, and only as one of the four formats art
// uses: a cut-off HDR picture called "cut.png" (once an endless loop), a PSD, a GIF and other
// files are refused at their header, naming the file.
TEST(ImageFileTest, OnlyPngJpegBmpAndTgaAreReadWhateverTheName)
{
    std::string hdr = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 64 +X 64\n";
    hdr += std::string(369 - hdr.size(), '\x02');
    std::string psd = "8BPS";
    psd += std::string("\0\1\0\0\0\0\0\0\0\3\0\0\0\x10\0\0\0\x10\0\x08\0\3", 22);
    psd.resize(114, '\0');
    const std::pair<const char*, std::string> refused[] = {
        {"cut.png", hdr},
        {"lying.psd", psd},
        {"picture.gif", std::string("GIF89a\x02\0\x02\0\0\0\0", 13) + std::string(20, '\0')},
        {"netpbm.tga", "P6\n2 2\n255\n" + std::string(12, '\x7f')},
        {"empty.png", ""},
    };
    for (const auto& [name, bytes] : refused) {
        SCOPED_TRACE(name);
        ExpectRefused(bytes, name, "not a PNG, JPEG, BMP or TGA file");
    }
    // The same pictures under each other's names load as what they are.
    const Bitmap tga = LoadImageMemory(MakeTga(3, 2, Pattern), "really-a-tga.png");
    EXPECT_EQ(GetPixel32(tga, 2, 1), Pattern(2, 1));
    const Bitmap png = LoadImageMemory(MakePng(4, 3, PNG_COLOR_TYPE_RGB, 8, false), "png.tga");
    EXPECT_EQ(png.GetWidth(), 4);
    const Bitmap jpeg = LoadImageMemory(MakeJpeg(16, 8, false), "jpeg.bmp");
    EXPECT_EQ(jpeg.GetWidth(), 16);
    EXPECT_TRUE(jpeg.GetFormat() == Rgb24());
}

// JPEG pictures, baseline and progressive, read close to what was written; every cut is refused,
// and so is a small file whose frame claims 16384 x 16384 (once decoded whole, for half a minute
// and gigabytes of grey).
TEST(ImageFileTest, JpegsLoadAndCutOrLyingOnesAreRefused)
{
    for (const bool progressive : {false, true}) {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        const std::string bytes = MakeJpeg(40, 24, progressive);
        Bitmap loaded = LoadImageMemory(bytes, "smooth.jpg");
        ASSERT_EQ(loaded.GetWidth(), 40);
        ASSERT_EQ(loaded.GetHeight(), 24);
        loaded.ReformatImage(Argb32());
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{20, 12}, std::pair{39, 23}}) {
            const std::uint32_t pixel = GetPixel32(loaded, x, y);
            EXPECT_NEAR(int((pixel >> 16) & 0xff), x * 255 / 40, 10) << x << "," << y;
            EXPECT_NEAR(int((pixel >> 8) & 0xff), y * 255 / 24, 10) << x << "," << y;
            EXPECT_NEAR(int(pixel & 0xff), 128, 10) << x << "," << y;
        }
        for (std::size_t length = bytes.size() - 1; length > 2; --length) {
            EXPECT_THROW(LoadImageMemory(bytes.substr(0, length), "cut.jpg"),
                         Vl::Core::Debug::Exception)
                << "cut to " << length << " bytes";
        }
        // The frame header's height and width, both 16384.
        std::string lying = bytes;
        const std::size_t frame = lying.find(progressive ? "\xFF\xC2" : "\xFF\xC0");
        ASSERT_NE(frame, std::string::npos);
        lying[frame + 5] = lying[frame + 7] = 0x40;
        lying[frame + 6] = lying[frame + 8] = 0;
        ExpectRefused(lying, "lying.jpg", "");
    }
}

// Every format shrinks while it is read to the block averages of the whole picture: the result
// is the same as shrinking the picture after reading it whole.
TEST(ImageFileTest, EveryFormatShrinksToTheBlockAverages)
{
    const int width = 37;
    const int height = 21;
    const std::pair<const char*, std::string> files[] = {
        {"PNG", MakePng(width, height, PNG_COLOR_TYPE_RGBA, 8, false)},
        {"interlaced PNG", MakePng(width, height, PNG_COLOR_TYPE_RGB, 8, true)},
        {"BMP 24", MakeBmp(width, height, OpaquePattern)},
        {"BMP 1", MakePaletteBmp(1, width, height)},
        {"BMP 4", MakePaletteBmp(4, width, height)},
        {"BMP 8", MakePaletteBmp(8, width, height)},
        {"TGA 32 bottom-up", MakeTgaOf(2, 32, false, width, height)},
        {"TGA 24 top-down", MakeTgaOf(2, 24, true, width, height)},
        {"TGA 16", MakeTgaOf(2, 16, false, width, height)},
        {"TGA mapped", MakeTgaOf(1, 8, false, width, height)},
        {"TGA grey", MakeTgaOf(3, 8, true, width, height)},
        {"TGA run-length", MakeTgaOf(10, 32, false, width, height)},
        {"TGA mapped run-length", MakeTgaOf(9, 8, true, width, height)},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        const Bitmap whole = LoadImageMemory(bytes, "whole");
        ASSERT_EQ(whole.GetWidth(), width);
        ASSERT_EQ(whole.GetHeight(), height);
        // 37 x 21 within 10 x 3: halved twice across, three times down.
        Bitmap reduced = LoadImageMemory(bytes, "reduced", 10, 3);
        const Bitmap expected = AverageBlocks(whole, 2, 3);
        ASSERT_EQ(reduced.GetWidth(), 9);
        ASSERT_EQ(reduced.GetHeight(), 2);
        EXPECT_TRUE(reduced.GetFormat() == whole.GetFormat());
        reduced.ReformatImage(Argb32());
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 9; ++x) {
                EXPECT_EQ(GetPixel32(reduced, x, y), GetPixel32(expected, x, y)) << x << "," << y;
            }
        }
    }
    // A JPEG is scaled by its decoder first: close to the averages, not equal.
    const std::string jpeg = MakeJpeg(64, 48, false);
    Bitmap reduced = LoadImageMemory(jpeg, "reduced.jpg", 8, 12);
    ASSERT_EQ(reduced.GetWidth(), 8);
    ASSERT_EQ(reduced.GetHeight(), 12);
    reduced.ReformatImage(Argb32());
    const Bitmap expected = AverageBlocks(LoadImageMemory(jpeg, "whole.jpg"), 3, 2);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 8; ++x) {
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(int((GetPixel32(reduced, x, y) >> (8 * k)) & 0xff),
                            int((GetPixel32(expected, x, y) >> (8 * k)) & 0xff), 4)
                    << x << "," << y << " byte " << k;
            }
        }
    }
}

// A file is judged by its header before the rest is read: a huge file of another kind, or one
// with an image's header but larger than any picture, is refused without being read (once,
// gigabytes read into memory for minutes).
TEST(ImageFileTest, HugeFilesAreRefusedBeforeTheyAreRead)
{
    const std::string zeros = TempPath("zeros.tga");
    const std::string padded = TempPath("padded.png");
    Vl::Core::Io::WriteTextFile(zeros, "");
    Vl::Core::Io::WriteTextFile(padded, MakePng(2, 2, PNG_COLOR_TYPE_RGB, 8, false));
    // Sparse files: they take no room on the disk.
    std::filesystem::resize_file(zeros, MaxImageFileBytes * 2);
    std::filesystem::resize_file(padded, MaxImageFileBytes + 1);
    for (const auto& [fileName, reason] :
         {std::pair{zeros, std::string("not a PNG, JPEG, BMP or TGA file")},
          std::pair{padded, std::string("is too large")}}) {
        try {
            LoadImageFile(fileName);
            ADD_FAILURE() << fileName << " loaded";
        } catch (const Vl::Core::Debug::Exception& e) {
            EXPECT_NE(std::string(e.what()).find(fileName), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << e.what();
        }
        std::filesystem::remove(fileName);
    }
}

// An 8-bit BMP whose pixels start right after its header has no palette: refused, not read with
// its pixels taken for colours.
TEST(ImageFileTest, BmpWithoutRoomForItsPaletteIsRefused)
{
    std::string bytes = MakePaletteBmp(8, 4, 2);
    bytes.erase(54, 256 * 4);
    bytes[10] = 54;
    bytes[11] = 0;
    ExpectRefused(bytes, "nopalette.bmp", "without a palette");
}

namespace {

void PutChunk(std::string& png, const char* type, const std::string& data)
{
    const auto be32 = [&png](std::uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            png += char((value >> shift) & 0xff);
        }
    };
    be32(std::uint32_t(data.size()));
    const std::string typed = std::string(type, 4) + data;
    png += typed;
    be32(std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size()))));
}

} // namespace

// An 8 x 8 PNG whose compressed data goes on with 16 MB of zeros after its last row (a file of
// a few kilobytes; a megabyte holds a gigabyte) is refused before anything is inflated, instead
// of being inflated to its end; the same picture without the tail loads.
TEST(ImageFileTest, PngWithMoreDataThanItsPictureIsRefused)
{
    std::string raw;
    for (int y = 0; y < 8; ++y) {
        raw += '\0';
        for (int x = 0; x < 8 * 3; ++x) {
            raw += char(x * 10 + y);
        }
    }
    const auto make = [&raw](std::size_t tail) {
        z_stream stream{};
        deflateInit(&stream, 9);
        std::string input = raw + std::string(tail, '\0');
        std::string compressed(deflateBound(&stream, uLong(input.size())), '\0');
        stream.next_in = reinterpret_cast<Bytef*>(input.data());
        stream.avail_in = uInt(input.size());
        stream.next_out = reinterpret_cast<Bytef*>(compressed.data());
        stream.avail_out = uInt(compressed.size());
        deflate(&stream, Z_FINISH);
        compressed.resize(stream.total_out);
        deflateEnd(&stream);
        std::string png("\x89PNG\r\n\x1a\n", 8);
        PutChunk(png, "IHDR", std::string("\0\0\0\x08\0\0\0\x08\x08\x02\0\0\0", 13));
        PutChunk(png, "IDAT", compressed);
        PutChunk(png, "IEND", "");
        return png;
    };
    EXPECT_EQ(LoadImageMemory(make(0), "plain.png").GetWidth(), 8);
    ExpectRefused(make(std::size_t(16) << 20), "tail.png", "more than the picture can need");
}

namespace {

// A PNG of palette indices (x + 2y) % modulus over a palette of greys with the given entries,
// written with libpng, which is told not to check the indices.
std::string MakePalettePng(int width, int height, int depth, int entries, int modulus,
                           bool interlaced)
{
    std::vector<png_color> palette(static_cast<std::size_t>(entries));
    for (int i = 0; i < entries; ++i) {
        const auto grey = png_byte(i * 255 / std::max(entries - 1, 1));
        palette[std::size_t(i)] = {grey, grey, grey};
    }
    std::vector<std::vector<png_byte>> rows(static_cast<std::size_t>(height),
                                            std::vector<png_byte>(static_cast<std::size_t>(width)));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            rows[std::size_t(y)][std::size_t(x)] = png_byte((x + 2 * y) % modulus);
        }
    }
    return WritePng(width, height, PNG_COLOR_TYPE_PALETTE, depth, interlaced, rows,
                    PNG_TRANSFORM_PACKING, [&palette, entries](png_structp png, png_infop info) {
                        png_set_check_for_invalid_index(png, 0);
                        png_set_PLTE(png, info, palette.data(), entries);
                    });
}

} // namespace

// A pixel naming a colour past the end of its palette has no colour: the file is refused, naming
// it, whether it is read whole or shrunk (once such pixels read as black or a made-up colour
// without a word). The same pictures with every index inside their palettes load.
TEST(ImageFileTest, PaletteIndicesBeyondThePaletteAreRefused)
{
    std::string bmpFewColours = MakePaletteBmp(8, 7, 3); // indices up to 8
    bmpFewColours[46] = 4;                               // only 4 colours given
    std::string bmpFourBits = MakePaletteBmp(4, 7, 3);   // 16 colours given, indices up to 8
    bmpFourBits[46] = 6;
    const struct {
        const char* name;
        std::string bytes;
        std::string fitting;
    } cases[] = {
        {"8-bit.png", MakePalettePng(7, 5, 8, 5, 9, false), MakePalettePng(7, 5, 8, 9, 9, false)},
        {"4-bit interlaced.png", MakePalettePng(9, 9, 4, 3, 16, true),
         MakePalettePng(9, 9, 4, 16, 16, true)},
        {"1-bit.png", MakePalettePng(5, 2, 1, 1, 2, false), MakePalettePng(5, 2, 1, 2, 2, false)},
        {"8-bit.bmp", bmpFewColours, MakePaletteBmp(8, 7, 3)},
        {"4-bit.bmp", bmpFourBits, MakePaletteBmp(4, 7, 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NO_THROW(LoadImageMemory(c.fitting, c.name));
        ExpectRefused(c.bytes, c.name, "outside the palette");
        try {
            LoadImageMemory(c.bytes, c.name, 2, 1);
            ADD_FAILURE() << "shrunk, it loaded";
        } catch (const Vl::Core::Debug::Exception& e) {
            EXPECT_NE(std::string(e.what()).find("outside the palette"), std::string::npos)
                << e.what();
        }
    }
    // Indices inside the palette take its colours: (3 + 2) % 9 is grey 5 of 0..8.
    Bitmap fitting = LoadImageMemory(MakePalettePng(7, 5, 8, 9, 9, false), "fitting.png");
    fitting.ReformatImage(Argb32());
    EXPECT_EQ(GetPixel32(fitting, 3, 1), 0xff000000u | 159u * 0x010101u);
}

// Every critical chunk carries a check word over its type and data: a PNG whose header, palette,
// picture data or end chunk does not match its check word is damaged and refused, naming the
// file and the chunk (once a wrong header check word loaded without a word). A damaged chunk that
// only adds information (a text) is skipped, as PNG readers do.
TEST(ImageFileTest, PngWithADamagedChunkIsRefused)
{
    const std::string good = MakePalettePng(6, 4, 8, 16, 16, false);
    EXPECT_NO_THROW(LoadImageMemory(good, "good.png"));
    // The chunk's check word: the last four bytes of its 12 + length.
    const auto damaged = [](std::string png, const std::string& type) {
        const std::size_t at = png.find(type) - 4;
        const std::size_t length = std::size_t(std::uint8_t(png[at])) << 24 |
                                   std::size_t(std::uint8_t(png[at + 1])) << 16 |
                                   std::size_t(std::uint8_t(png[at + 2])) << 8 |
                                   std::size_t(std::uint8_t(png[at + 3]));
        png[at + 8 + length + 3] = char(png[at + 8 + length + 3] ^ 0x01);
        return png;
    };
    for (const char* type : {"IHDR", "PLTE", "IDAT", "IEND"}) {
        SCOPED_TRACE(type);
        ExpectRefused(damaged(good, type), "damaged.png", std::string("chunk ") + type);
    }
    std::string text = good;
    const std::size_t end = text.find("IEND") - 4;
    std::string chunk;
    PutChunk(chunk, "tEXt", std::string("Comment\0hello", 13));
    text.insert(end, chunk);
    EXPECT_NO_THROW(LoadImageMemory(text, "text.png"));
    EXPECT_NO_THROW(LoadImageMemory(damaged(text, "tEXt"), "damaged text.png"));
}
