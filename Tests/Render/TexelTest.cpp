#include "D3d9/Raster/Texel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using D3d9::Raster::Texel;

struct TexelCase {
    D3DFORMAT format;
    float rgba[4];
};

// Channels a format does not store read 1 (Direct3D 9's defaults).
TEST(TexelTest, WrittenColoursReadBackWithinTheFormatsPrecision)
{
    const TexelCase cases[] = {
        {D3DFMT_A8R8G8B8, {0.2f, 0.4f, 0.6f, 0.8f}},   {D3DFMT_X8R8G8B8, {0.2f, 0.4f, 0.6f, 1}},
        {D3DFMT_A8B8G8R8, {0.2f, 0.4f, 0.6f, 0.8f}},   {D3DFMT_R5G6B5, {1, 0.5f, 0, 1}},
        {D3DFMT_A1R5G5B5, {0, 1, 1, 0}},               {D3DFMT_A4R4G4B4, {0.2f, 0.4f, 0.6f, 0.8f}},
        {D3DFMT_A16B16G16R16F, {-2.5f, 1000, 0.125f, 1}}, {D3DFMT_R32F, {3.75f, 1, 1, 1}},
        {D3DFMT_A32B32G32R32F, {-1, 2, 1e6f, 0.5f}},   {D3DFMT_A2R10G10B10, {0.1f, 0.5f, 0.9f, 1}},
        {D3DFMT_G16R16, {0.25f, 0.75f, 1, 1}}};
    for (const TexelCase& c : cases) {
        BYTE pixel[16] = {};
        Texel::Write(pixel, c.format, c.rgba);
        float back[4];
        Texel::Read(pixel, 16, c.format, 0, 0, back);
        const float step = c.format == D3DFMT_A4R4G4B4 ? 1.0f / 15 : c.format == D3DFMT_R5G6B5 ? 1.0f / 31 : 1.0f / 255;
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(c.rgba[k], back[k], step * 0.5f + 1e-6f) << "format " << c.format << " channel " << k;
    }
}

TEST(TexelTest, IntegerTargetsClampAndIgnoreNotANumber)
{
    BYTE pixel[4];
    const float wild[4] = {2.0f, -1.0f, std::nanf(""), 0.5f};
    Texel::Write(pixel, D3DFMT_A8R8G8B8, wild);
    EXPECT_EQ(0, pixel[0]);   // blue: NaN
    EXPECT_EQ(0, pixel[1]);   // green: clamped up
    EXPECT_EQ(255, pixel[2]); // red: clamped down
    EXPECT_EQ(128, pixel[3]);
}

TEST(TexelTest, CompressedBlocksDecodeTheirPalettes)
{
    // DXT1: colour 0 pure red (565), colour 1 pure blue; row 0 uses indices 0, 1, 2, 3.
    BYTE dxt1[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0, 0, 0};
    float c[4];
    Texel::Read(dxt1, 8, D3DFMT_DXT1, 0, 0, c);
    EXPECT_FLOAT_EQ(1, c[0]);
    Texel::Read(dxt1, 8, D3DFMT_DXT1, 1, 0, c);
    EXPECT_FLOAT_EQ(1, c[2]);
    Texel::Read(dxt1, 8, D3DFMT_DXT1, 2, 0, c); // two thirds red, one third blue
    EXPECT_NEAR(2.0f / 3, c[0], 1e-5f);
    EXPECT_NEAR(1.0f / 3, c[2], 1e-5f);
    Texel::Read(dxt1, 8, D3DFMT_DXT1, 1, 1, c); // row 1 is index 0
    EXPECT_FLOAT_EQ(1, c[0]);

    // DXT5: alpha 255 and 0 with eight steps; texel 1 takes code 1 (alpha 0), texel 2 code 2.
    BYTE dxt5[16] = {255, 0, 0x08 | (2 << 6), 0, 0, 0, 0, 0, 0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0};
    Texel::Read(dxt5, 16, D3DFMT_DXT5, 0, 0, c);
    EXPECT_FLOAT_EQ(1, c[3]);
    Texel::Read(dxt5, 16, D3DFMT_DXT5, 1, 0, c);
    EXPECT_FLOAT_EQ(0, c[3]);
    Texel::Read(dxt5, 16, D3DFMT_DXT5, 2, 0, c);
    EXPECT_NEAR(6.0f / 7, c[3], 1e-5f);
}
