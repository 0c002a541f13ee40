// Texture sampling as pixel programs see it: addressing modes, mip level selection from the
// pixel block, cube faces; the fast filtering of wrapped 8-bit textures against the general one.

#include "InstructionPaths.h"
#include "RenderFixture.h"

#include "D3d9/Raster/Sampler.h"
#include "D3d9/Raster/TexelRun.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

using RenderTest::InstructionPath;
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
    FillRandom(texture.Get(), seed);
    ASSERT_FALSE(HasFatalFailure());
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


namespace {

// Coordinates for the sampler tests below: mostly inside a few repeats of the texture, some on
// its edges (where the wrap joins both ends in one footprint) and some beyond what the fast
// steps convert (huge, infinite, NaN).
float Coordinate(unsigned& seed, int i)
{
    seed = seed * 1103515245u + 12345u;
    const float r = float(seed >> 8) / float(1u << 24);
    switch (i % 23) {
    case 5: return std::nanf("");
    case 11: return i % 2 ? INFINITY : -INFINITY;
    case 17: return r < 0.5f ? -3.0e8f : 3.0e8f;
    case 19: return float(int(r * 8.0f)) / 4.0f; // on a texel edge of every level
    default: return (r - 0.5f) * 6.0f;
    }
}

} // namespace

// The filtering loop has copies that read texels with AVX2 or AVX-512 gathers and one with plain
// loads; all must give the same bits for every lane count, with and without a second level, with
// and without alpha, and agree on which coordinates are beyond them. (A copy the processor lacks
// runs the next narrower one.)
TEST(TexelRunTest, GatherAndPlainCopiesGiveTheSameBits)
{
    using D3d9::Raster::TexelRun;
    // Two levels, 32 x 16 and 16 x 8, rows padded beyond the texels.
    std::vector<BYTE> big(40 * 4 * 16), small(20 * 4 * 8);
    unsigned seed = 7;
    for (BYTE& b : big)
        b = BYTE((seed = seed * 1103515245u + 12345u) >> 16);
    for (BYTE& b : small)
        b = BYTE((seed = seed * 1103515245u + 12345u) >> 16);
    // A level wide enough for coordinates beyond the fast steps (1e6 texture widths).
    std::vector<BYTE> wideLevel(4 * 4096 * 2, 0x5A);
    const TexelRun::Level normal{big.data(), 160, 32, 16}, b{small.data(), 80, 16, 8};
    const TexelRun::Level wideA{wideLevel.data(), 4 * 4096, 4096, 2};
    for (int lanes : {4, 8, 12, 20, 60, 64}) {
        for (int variant = 0; variant < 4; ++variant) {
            const bool alpha = variant & 1, second = variant & 2;
            float u[64], v[64], t[64];
            // Only lane 40 of 60, on the wide level, has a coordinate beyond the fast steps.
            const bool beyond = lanes == 60;
            const TexelRun::Level& a = beyond ? wideA : normal;
            for (int l = 0; l < lanes; ++l) {
                u[l] = Coordinate(seed, l == 40 ? 17 : l + 3 * variant);
                v[l] = Coordinate(seed, l + 7);
                t[l] = l % 3 == 0 ? 0.0f : float(l) / 64.0f;
                for (float* c : {&u[l], &v[l]})
                    if (!(beyond && c == &u[40]) && std::isfinite(*c) && std::fabs(*c) > 10.0f)
                        *c = 0.75f;
            }
            constexpr int Stride = 70;
            float plain[4 * Stride];
            std::fill(plain, plain + 4 * Stride, -1.0f);
            const int plainDone = TexelRun::Filter(TexelRun::Path::Plain, a,
                                                   second ? &b : nullptr, t, u, v, lanes, alpha,
                                                   plain, Stride);
            // All lanes, or those before the vector holding lane 40.
            ASSERT_EQ(beyond ? 40 : lanes, plainDone) << lanes << " lanes, variant " << variant;
            EXPECT_EQ(-1.0f, plain[lanes]) << "only the lanes asked for are written";
            EXPECT_EQ(-1.0f, plain[plainDone]) << "lanes not done are left as they were";
            for (TexelRun::Path path : {TexelRun::Path::Gather, TexelRun::Path::Gather16}) {
                float wide[4 * Stride];
                std::fill(wide, wide + 4 * Stride, -1.0f);
                const int done = TexelRun::Filter(path, a, second ? &b : nullptr, t, u, v,
                                                  lanes, alpha, wide, Stride);
                const bool sixteen =
                    path == TexelRun::Path::Gather16 &&
                    InstructionPath::Widest() == InstructionPath::Path::Avx512;
                ASSERT_EQ(beyond ? (sixteen ? 32 : 40) : lanes,
                          done)
                    << lanes << " lanes, variant " << variant << ", path " << int(path);
                for (int k = 0; k < 4; ++k)
                    EXPECT_EQ(0, std::memcmp(plain + k * Stride, wide + k * Stride,
                                             sizeof(float) * std::size_t(done)))
                        << lanes << " lanes, variant " << variant << ", path " << int(path);
            }
        }
    }
    // At texel centres the filter gives the texel itself: every byte value n reads n / 255
    // exactly, in every copy.
    std::vector<std::uint32_t> bytes(256);
    for (std::uint32_t n = 0; n < 256; ++n)
        bytes[n] = n << 16 | (255 - n) << 8 | (n ^ 0x55) | n << 24; // r, g, b, a
    const TexelRun::Level ramp{reinterpret_cast<const BYTE*>(bytes.data()), 4 * 256, 256, 1};
    for (TexelRun::Path path :
         {TexelRun::Path::Plain, TexelRun::Path::Gather, TexelRun::Path::Gather16}) {
        for (int first = 0; first < 256; first += 64) {
            float u[64], v[64], out[4 * 64];
            for (int l = 0; l < 64; ++l) {
                u[l] = (float(first + l) + 0.5f) / 256.0f;
                v[l] = 0.5f;
            }
            ASSERT_EQ(64, TexelRun::Filter(path, ramp, nullptr, nullptr, u, v, 64, true, out, 64));
            for (int l = 0; l < 64; ++l) {
                const int n = first + l;
                const float expected[4] = {float(n) / 255.0f, float(255 - n) / 255.0f,
                                           float(n ^ 0x55) / 255.0f, float(n) / 255.0f};
                for (int k = 0; k < 4; ++k)
                    ASSERT_EQ(expected[k], out[k * 64 + l])
                        << "byte " << n << ", channel " << k << ", path " << int(path);
            }
        }
    }
    // Finite coordinates of normal size never need the lane-by-lane path.
    float u[8] = {0.1f, 0.9f, -3.5f, 2.0f, 0.0f, 1.0f, 0.5f, 0.25f}, t[8] = {}, out[32];
    EXPECT_EQ(8, TexelRun::Filter(normal, &b, t, u, u, 8, true, out, 8));
}

// A coordinate within the fast steps' range on the first level can lie beyond it on a larger
// second level: every copy then leaves the vector to the lane-by-lane path, but only where that
// level is blended in.
TEST(TexelRunTest, ASecondLevelLargerThanTheFirstChecksItsOwnRange)
{
    using D3d9::Raster::TexelRun;
    std::vector<BYTE> small(4 * 16 * 8, 0x40), wide(4 * 4096 * 2, 0x80);
    const TexelRun::Level a{small.data(), 4 * 16, 16, 8}, b{wide.data(), 4 * 4096, 4096, 2};
    struct Case {
        const TexelRun::Level* second;
        float weight;
        int done;
    };
    // u = 1e6 is 1.6e7 texels on a, 4.1e9 on b.
    const Case cases[] = {{&b, 0.5f, 0}, {&b, 0.0f, 16}, {&a, 0.5f, 16}, {nullptr, 0.5f, 16}};
    for (TexelRun::Path path :
         {TexelRun::Path::Plain, TexelRun::Path::Gather, TexelRun::Path::Gather16}) {
        for (const Case& c : cases) {
            float u[16], v[16], t[16], out[4 * 16];
            std::fill(u, u + 16, 0.3f);
            std::fill(v, v + 16, 0.6f);
            std::fill(t, t + 16, c.weight);
            u[5] = 1.0e6f;
            EXPECT_EQ(c.done, TexelRun::Filter(path, a, c.second, t, u, v, 16, true, out, 16))
                << "path " << int(path) << ", second level " << (c.second == &b ? "wide" : "small")
                << ", weight " << c.weight;
        }
    }
}

// The sampler filters textures of 8-bit (A|X)RGB texels, wrapped, many blocks at a time; the
// same grey texels stored in a luminance or luminance-alpha texture take the general path one
// lane at a time. For blocks at every kind of scale in one call (magnified, between two
// levels, beyond the last level, mixed block by block) and every mip filter, both must give the
// same bits.
struct FormatPair {
    D3DFORMAT fast, general;
};
struct MipBias {
    DWORD mip;
    float bias;
};

TEST_F(SamplerTest, ManyBlocksAtOnceFilterAsTheGeneralPathDoes)
{
    const FormatPair pairs[] = {{D3DFMT_X8R8G8B8, D3DFMT_L8}, {D3DFMT_A8R8G8B8, D3DFMT_A8L8}};
    // 24 blocks (more than one batch of the fast path), each a 2 x 2 pixel footprint of a size
    // from 1/8 of a texel to 64 texels; neighbouring blocks share their scale in pairs.
    constexpr int Lanes = 96, Stride = 100;
    unsigned seed = 5;
    float coords[2 * Stride] = {};
    for (int block = 0; block < Lanes / 4; ++block) {
        const float step = std::ldexp(1.0f, (block / 2) % 10 - 3) / 32.0f;
        const float u0 = Coordinate(seed, block % 5 == 3 ? 19 : 1);
        const float v0 = Coordinate(seed, block == 7 ? 5 : 2);
        const float du = block % 7 == 0 ? step * 0.37f : step, dv = step * float(block % 3 + 1) / 2;
        for (int lane = 0; lane < 4; ++lane) {
            coords[4 * block + lane] = u0 + du * float(lane & 1);
            coords[Stride + 4 * block + lane] = v0 + dv * float(lane >> 1);
        }
    }
    coords[4 * 11 + 1] = INFINITY; // an infinite footprint
    for (const FormatPair& pair : pairs) {
        Win32::ComPtr<IDirect3DTexture9> fast, general;
        ASSERT_EQ(D3D_OK, device->CreateTexture(32, 16, 0, 0, pair.fast, D3DPOOL_MANAGED,
                                                fast.ReleaseAndGetAddressOf(), nullptr));
        ASSERT_EQ(D3D_OK, device->CreateTexture(32, 16, 0, 0, pair.general, D3DPOOL_MANAGED,
                                                general.ReleaseAndGetAddressOf(), nullptr));
        const bool alpha = pair.general == D3DFMT_A8L8;
        for (UINT level = 0; level < fast->GetLevelCount(); ++level) {
            D3DSURFACE_DESC desc;
            ASSERT_EQ(D3D_OK, fast->GetLevelDesc(level, &desc));
            D3DLOCKED_RECT one, other;
            ASSERT_EQ(D3D_OK, fast->LockRect(level, &one, nullptr, 0));
            ASSERT_EQ(D3D_OK, general->LockRect(level, &other, nullptr, 0));
            for (UINT y = 0; y < desc.Height; ++y)
                for (UINT x = 0; x < desc.Width; ++x) {
                    seed = seed * 1103515245u + 12345u;
                    // Mostly opaque, as most textures are, with translucent texels between.
                    const BYTE grey = BYTE(seed >> 24), a = seed % 7 ? 255 : BYTE(seed >> 16);
                    BYTE* p = static_cast<BYTE*>(one.pBits) + y * UINT(one.Pitch) + 4 * x;
                    BYTE* q = static_cast<BYTE*>(other.pBits) + y * UINT(other.Pitch);
                    p[0] = p[1] = p[2] = grey;
                    p[3] = a; // read only with alpha
                    if (alpha) {
                        q[2 * x] = grey;
                        q[2 * x + 1] = a;
                    } else {
                        q[x] = grey;
                    }
                }
            ASSERT_EQ(D3D_OK, fast->UnlockRect(level));
            ASSERT_EQ(D3D_OK, general->UnlockRect(level));
        }
        // A bias moves magnified footprints (up to one texel) to minified levels and back.
        for (const auto [mip, bias] : {MipBias{D3DTEXF_NONE, 0.0f}, MipBias{D3DTEXF_POINT, 0.0f},
                                       MipBias{D3DTEXF_LINEAR, 0.0f}, MipBias{D3DTEXF_LINEAR, 0.75f},
                                       MipBias{D3DTEXF_LINEAR, -0.5f}}) {
            for (DWORD min : {D3DTEXF_POINT, D3DTEXF_LINEAR}) {
                // Count -1: two coordinates, most detailed level 2; block false: lookups at
                // level of detail -1.
                struct Lookup {
                    int count;
                    bool block;
                };
                for (const auto [count, block] : {Lookup{2, true}, Lookup{1, true},
                                                  Lookup{-1, true}, Lookup{2, false}}) {
                    float results[2][4 * Stride];
                    int i = 0;
                    for (IDirect3DTexture9* texture : {fast.Get(), general.Get()}) {
                        ASSERT_EQ(D3D_OK, device->SetTexture(0, texture));
                        ASSERT_EQ(D3D_OK, device->SetSamplerState(0, D3DSAMP_MIPFILTER, mip));
                        ASSERT_EQ(D3D_OK, device->SetSamplerState(0, D3DSAMP_MINFILTER, min));
                        ASSERT_EQ(D3D_OK, device->SetSamplerState(0, D3DSAMP_MAGFILTER,
                                                                  D3DTEXF_LINEAR));
                        ASSERT_EQ(D3D_OK, device->SetSamplerState(0, D3DSAMP_MAXMIPLEVEL,
                                                                  count < 0 ? 2 : 0));
                        DWORD biasBits;
                        std::memcpy(&biasBits, &bias, sizeof(biasBits));
                        ASSERT_EQ(D3D_OK,
                                  device->SetSamplerState(0, D3DSAMP_MIPMAPLODBIAS, biasBits));
                        D3d9::Raster::Sampler sampler(Device().State(), 0);
                        std::fill(results[i], results[i] + 4 * Stride, 0.0f);
                        sampler.FetchLanes(0, D3d9::TextureKind::Tex2D, coords, std::abs(count),
                                           Lanes, Stride, block, results[i]);
                        // The results written over the coordinates, as a program writing its
                        // lookup to the register holding the coordinates does: the same.
                        float inPlace[4 * Stride] = {};
                        std::copy(coords, coords + 2 * Stride, inPlace);
                        sampler.FetchLanes(0, D3d9::TextureKind::Tex2D, inPlace, std::abs(count),
                                           Lanes, Stride, block, inPlace);
                        for (int k = 0; k < 4; ++k)
                            ASSERT_EQ(0, std::memcmp(results[i] + k * Stride, inPlace + k * Stride,
                                                     sizeof(float) * Lanes))
                                << "in place, format " << pair.fast << " channel " << k;
                        ++i;
                    }
                    for (int k = 0; k < 4; ++k)
                        for (int lane = 0; lane < Lanes; ++lane) {
                            const float a = results[0][k * Stride + lane];
                            const float b = results[1][k * Stride + lane];
                            ASSERT_EQ(0, std::memcmp(&a, &b, 4))
                                << "format " << pair.fast << " mip " << mip << " bias " << bias
                                << " min " << min
                                << " count " << count << " block " << block << " channel " << k
                                << " lane " << lane << ": " << a << " vs " << b;
                        }
                }
            }
        }
    }
}
