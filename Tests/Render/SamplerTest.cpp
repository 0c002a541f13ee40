// Texture sampling as pixel programs see it: addressing modes, mip level selection from the
// pixel block, cube faces.

#include "RenderFixture.h"

#include <string>

using RenderTest::Vertex;

namespace {

const DWORD Colors[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFFFF00FF,
                        0xFF00FFFF, 0xFF808080, 0xFFFFFFFF};

void Fill(IDirect3DSurface9* surface, DWORD color)
{
    D3DSURFACE_DESC desc;
    surface->GetDesc(&desc);
    D3DLOCKED_RECT locked;
    surface->LockRect(&locked, nullptr, 0);
    for (UINT y = 0; y < desc.Height; ++y)
        for (UINT x = 0; x < desc.Width; ++x)
            std::memcpy(static_cast<BYTE*>(locked.pBits) + y * UINT(locked.Pitch) + 4 * x, &color,
                        4);
    surface->UnlockRect();
}

} // namespace

class SamplerTest : public RenderFixture {
protected:
    void TearDown() override
    {
        if (fragmentProgram)
            if (CGparameter p = cgGetFirstParameter(fragmentProgram, CG_PROGRAM))
                for (; p; p = cgGetNextParameter(p))
                    if (cgGetParameterType(p) == CG_SAMPLER2D || cgGetParameterType(p) == CG_SAMPLERCUBE)
                        cgD3D9SetTexture(p, nullptr);
        device->SetTexture(0, nullptr);
        RenderFixture::TearDown();
    }

    // Index into Colors of the pixel's colour, -1 for none of them.
    int ColorAt(int x, int y)
    {
        const auto p = Pixel(x, y);
        const DWORD rgb = DWORD(p[0]) << 16 | DWORD(p[1]) << 8 | DWORD(p[2]);
        for (int i = 0; i < int(std::size(Colors)); ++i)
            if ((Colors[i] & 0xFFFFFF) == rgb)
                return i;
        return -1;
    }

    void SetSampler(D3DSAMPLERSTATETYPE type, DWORD value)
    {
        ASSERT_EQ(D3D_OK, cgD3D9SetSamplerState(cgGetNamedParameter(fragmentProgram, "tex"), type,
                                                value));
    }
};

struct AddressCase {
    DWORD mode;
    const char* texels; // texel index seen in each of 16 columns of four pixels; b: border
};

TEST_F(SamplerTest, AddressingModesMapCoordinatesOutsideTheTexture)
{
    const AddressCase cases[] = {{D3DTADDRESS_WRAP, "0123012301230123"},
                                 {D3DTADDRESS_CLAMP, "0000012333333333"},
                                 {D3DTADDRESS_MIRROR, "3210012332100123"},
                                 {D3DTADDRESS_BORDER, "bbbb0123bbbbbbbb"},
                                 {D3DTADDRESS_MIRRORONCE, "3210012333333333"}};
    Win32::ComPtr<IDirect3DTexture9> texture;
    ASSERT_EQ(D3D_OK, device->CreateTexture(4, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                            texture.ReleaseAndGetAddressOf(), nullptr));
    D3DLOCKED_RECT locked;
    ASSERT_EQ(D3D_OK, texture->LockRect(0, &locked, nullptr, 0));
    std::memcpy(locked.pBits, Colors, 16);
    ASSERT_EQ(D3D_OK, texture->UnlockRect(0));
    BindPrograms(RenderTest::PassVertex, RenderTest::TextureFragment);
    ASSERT_EQ(D3D_OK, cgD3D9SetTexture(cgGetNamedParameter(fragmentProgram, "tex"), texture.Get()));
    SetSampler(D3DSAMP_BORDERCOLOR, Colors[6]);
    for (const AddressCase& c : cases) {
        SetSampler(D3DSAMP_ADDRESSU, c.mode);
        Begin();
        // u runs from -1 to 3 across the 64 pixels: four pixels per texel.
        const float white[4] = {1, 1, 1, 1};
        std::vector<Vertex> quad = Quad(-1, -1, 1, 1, 0.5f, white);
        for (Vertex& v : quad)
            v.u = v.u * 4.0f - 1.0f;
        Draw(D3DPT_TRIANGLELIST, quad, 2);
        End();
        std::string seen;
        for (int column = 0; column < 16; ++column) {
            const int i = ColorAt(4 * column + 2, 20);
            seen += i == 6 ? 'b' : char('0' + i);
        }
        EXPECT_EQ(c.texels, seen) << "mode " << c.mode;
    }
}

struct MipCase {
    DWORD mipFilter;
    float bias;
    DWORD maxMipLevel;
    int level;       // expected level, or
    int blendOf = -1; // with level: an even mix of the two levels
};

TEST_F(SamplerTest, LevelOfDetailComesFromThePixelBlock)
{
    const MipCase cases[] = {{D3DTEXF_NONE, 0.0f, 0, 0},       {D3DTEXF_POINT, 0.0f, 0, 2},
                             {D3DTEXF_LINEAR, 0.0f, 0, 2},     {D3DTEXF_POINT, 1.0f, 0, 3},
                             {D3DTEXF_LINEAR, 0.5f, 0, 2, 3},  {D3DTEXF_POINT, 0.0f, 4, 4},
                             {D3DTEXF_POINT, 9.0f, 0, 6}};
    // 64 x 64, one colour per level.
    Win32::ComPtr<IDirect3DTexture9> texture;
    ASSERT_EQ(D3D_OK, device->CreateTexture(64, 64, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                            texture.ReleaseAndGetAddressOf(), nullptr));
    ASSERT_EQ(7u, texture->GetLevelCount());
    for (UINT level = 0; level < 7; ++level) {
        Win32::ComPtr<IDirect3DSurface9> surface;
        ASSERT_EQ(D3D_OK, texture->GetSurfaceLevel(level, surface.ReleaseAndGetAddressOf()));
        Fill(surface.Get(), Colors[level]);
    }
    BindPrograms(RenderTest::PassVertex, RenderTest::TextureFragment);
    ASSERT_EQ(D3D_OK, cgD3D9SetTexture(cgGetNamedParameter(fragmentProgram, "tex"), texture.Get()));
    for (const MipCase& c : cases) {
        SetSampler(D3DSAMP_MIPFILTER, c.mipFilter);
        float bias = c.bias;
        DWORD biasBits;
        std::memcpy(&biasBits, &bias, 4);
        SetSampler(D3DSAMP_MIPMAPLODBIAS, biasBits);
        SetSampler(D3DSAMP_MAXMIPLEVEL, c.maxMipLevel);
        Begin();
        // 16 x 16 pixels show the 64 x 64 texture: a level of detail of 2.
        const float white[4] = {1, 1, 1, 1};
        Draw(D3DPT_TRIANGLELIST, Quad(-0.25f, -1.0f / 3, 0.25f, 1.0f / 3, 0.5f, white), 2);
        End();
        if (c.blendOf < 0) {
            EXPECT_EQ(c.level, ColorAt(32, 24)) << "filter " << c.mipFilter << " bias " << c.bias;
        } else {
            const auto p = Pixel(32, 24);
            const DWORD a = Colors[c.level], b = Colors[c.blendOf];
            for (int k = 0; k < 3; ++k) {
                const int shift = 16 - 8 * k;
                const float mix = 0.5f * float((a >> shift) & 0xFF) + 0.5f * float((b >> shift) & 0xFF);
                EXPECT_NEAR(mix, float(p[size_t(k)]), 1.5f) << "channel " << k;
            }
        }
    }
}

TEST_F(SamplerTest, CubeLookupPicksTheFaceOfTheMajorAxis)
{
    Win32::ComPtr<IDirect3DCubeTexture9> cube;
    ASSERT_EQ(D3D_OK, device->CreateCubeTexture(2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                                cube.ReleaseAndGetAddressOf(), nullptr));
    for (int face = 0; face < 6; ++face) {
        Win32::ComPtr<IDirect3DSurface9> surface;
        ASSERT_EQ(D3D_OK, cube->GetCubeMapSurface(D3DCUBEMAP_FACES(face), 0,
                                                  surface.ReleaseAndGetAddressOf()));
        Fill(surface.Get(), Colors[face]);
    }
    BindPrograms(RenderTest::PassVertex, R"(
samplerCUBE tex;
float3 direction;
float4 main(float2 uv : TEXCOORD0) : COLOR { return texCUBE(tex, direction); })");
    ASSERT_EQ(D3D_OK, cgD3D9SetTexture(cgGetNamedParameter(fragmentProgram, "tex"), cube.Get()));
    const float directions[6][3] = {{1, 0.2f, -0.3f}, {-1, 0.1f, 0.4f}, {0.3f, 1, 0.2f},
                                    {-0.2f, -1, 0.1f}, {0.1f, 0.3f, 1},  {0.4f, -0.1f, -1}};
    for (int face = 0; face < 6; ++face) {
        ASSERT_EQ(D3D_OK, cgD3D9SetUniform(cgGetNamedParameter(fragmentProgram, "direction"),
                                           directions[face]));
        ASSERT_EQ(D3D_OK, cgD3D9BindProgram(fragmentProgram));
        Begin();
        const float white[4] = {1, 1, 1, 1};
        Draw(D3DPT_TRIANGLELIST, Quad(-1, -1, 1, 1, 0.5f, white), 2);
        End();
        EXPECT_EQ(face, ColorAt(32, 24)) << "face " << face;
    }
}

// Wrapped 8-bit textures are read by a shorter path; mirrored addressing takes the general one.
// Where no filter footprint reaches an edge the two modes read the same texels, so the pictures
// must be the same: magnified (bilinear) and minified between two levels (trilinear).
TEST_F(SamplerTest, WrappedEightBitTexturesFilterAsTheGeneralPathDoes)
{
    Win32::ComPtr<IDirect3DTexture9> texture;
    ASSERT_EQ(D3D_OK, device->CreateTexture(256, 256, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                            texture.ReleaseAndGetAddressOf(), nullptr));
    unsigned seed = 99;
    for (UINT level = 0; level < texture->GetLevelCount(); ++level) {
        D3DSURFACE_DESC desc;
        ASSERT_EQ(D3D_OK, texture->GetLevelDesc(level, &desc));
        D3DLOCKED_RECT locked;
        ASSERT_EQ(D3D_OK, texture->LockRect(level, &locked, nullptr, 0));
        for (UINT y = 0; y < desc.Height; ++y)
            for (UINT x = 0; x < 4 * desc.Width; ++x) {
                seed = seed * 1103515245u + 12345u;
                static_cast<BYTE*>(locked.pBits)[y * UINT(locked.Pitch) + x] = BYTE(seed >> 16);
            }
        ASSERT_EQ(D3D_OK, texture->UnlockRect(level));
    }
    BindPrograms(RenderTest::PassVertex, RenderTest::TextureFragment);
    ASSERT_EQ(D3D_OK, cgD3D9SetTexture(cgGetNamedParameter(fragmentProgram, "tex"), texture.Get()));
    SetSampler(D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    SetSampler(D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    SetSampler(D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    // Texture coordinates spans: 0.03 of the texture over the target magnifies, 0.5 minifies
    // it by about 2 to 2.7 (levels 1 and 2).
    for (float span : {0.03f, 0.5f}) {
        std::vector<std::vector<BYTE>> frames;
        for (DWORD mode : {DWORD(D3DTADDRESS_WRAP), DWORD(D3DTADDRESS_MIRROR)}) {
            SetSampler(D3DSAMP_ADDRESSU, mode);
            SetSampler(D3DSAMP_ADDRESSV, mode);
            const float white[4] = {1, 1, 1, 1};
            std::vector<Vertex> quad = Quad(-1, -1, 1, 1, 0.5f, white);
            for (Vertex& v : quad) {
                v.u = 0.25f + span * v.u;
                v.v = 0.25f + span * v.v;
            }
            Begin();
            Draw(D3DPT_TRIANGLELIST, quad, 2);
            frames.push_back(End().Pixels);
        }
        EXPECT_TRUE(frames[0] == frames[1]) << "span " << span;
    }
}

