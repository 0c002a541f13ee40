// Whole draws through the device and bound Cg programs, compared with expected images or with
// values worked out by hand.

#include "GoldenImage.h"
#include "InstructionPaths.h"
#include "RenderFixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

using RenderTest::InstructionPath;
using RenderTest::MatchesGolden;
using RenderTest::Vertex;

namespace {

const float Red[4] = {1, 0, 0, 1};
const float Green[4] = {0, 1, 0, 1};
const float Blue[4] = {0, 0, 1, 1};
const float White[4] = {1, 1, 1, 1};

Vertex At(float x, float y, float z, const float c[4], float w = 1.0f)
{
    return {x, y, z, w, c[0], c[1], c[2], c[3], 0, 0};
}

} // namespace

class RendererTest : public RenderFixture {};

struct CullCase {
    DWORD mode;
    const char* image;
    bool clockwiseDrawn;
    bool counterClockwiseDrawn;
};

void PrintTo(const CullCase& c, std::ostream* os) { *os << c.image; }

class RendererCullTest : public RenderFixture, public ::testing::WithParamInterface<CullCase> {};

TEST_P(RendererCullTest, CullModeDropsTrianglesOfOneScreenWinding)
{
    const CullCase c = GetParam();
    BindPrograms();
    Begin();
    ASSERT_EQ(D3D_OK, device->SetRenderState(D3DRS_CULLMODE, c.mode));
    // Left: clockwise on screen (y down); right: counter-clockwise.
    Draw(D3DPT_TRIANGLELIST,
         {At(-0.9f, 0.8f, 0.5f, Red), At(-0.1f, 0.8f, 0.5f, Red), At(-0.9f, -0.8f, 0.5f, Red),
          At(0.1f, 0.8f, 0.5f, Green), At(0.1f, -0.8f, 0.5f, Green), At(0.9f, 0.8f, 0.5f, Green)},
         2);
    End();
    EXPECT_EQ(c.clockwiseDrawn ? 255 : 0, Pixel(12, 12)[0]);
    EXPECT_EQ(c.counterClockwiseDrawn ? 255 : 0, Pixel(40, 12)[1]);
    EXPECT_TRUE(MatchesGolden(Device().LastPresented(), c.image));
}

INSTANTIATE_TEST_SUITE_P(Modes, RendererCullTest,
                         ::testing::Values(CullCase{D3DCULL_NONE, "CullNone", true, true},
                                           CullCase{D3DCULL_CW, "CullClockwise", false, true},
                                           CullCase{D3DCULL_CCW, "CullCounterClockwise", true,
                                                    false}),
                         [](const ::testing::TestParamInfo<CullCase>& info) {
                             return std::string(info.param.image);
                         });

TEST_F(RendererTest, NearerSurfacesHideFartherOnesInAnyDrawOrder)
{
    BindPrograms();
    Begin();
    auto quads = Quad(-0.8f, -0.6f, 0.2f, 0.6f, 0.5f, Red);
    auto green = Quad(-0.4f, -0.8f, 0.5f, 0.3f, 0.2f, Green);
    auto blue = Quad(-0.1f, -0.3f, 0.9f, 0.9f, 0.8f, Blue);
    quads.insert(quads.end(), green.begin(), green.end());
    quads.insert(quads.end(), blue.begin(), blue.end());
    Draw(D3DPT_TRIANGLELIST, quads, 6);
    End();
    EXPECT_EQ((std::array<int, 3>{0, 255, 0}), Pixel(30, 26)); // green over red and blue
    EXPECT_EQ((std::array<int, 3>{255, 0, 0}), Pixel(10, 24)); // red alone
    EXPECT_EQ((std::array<int, 3>{0, 0, 255}), Pixel(58, 4));  // blue alone
    EXPECT_TRUE(MatchesGolden(Device().LastPresented(), "DepthOrder"));
}

TEST_F(RendererTest, DepthFailStencilCountsOverlappingVolumes)
{
    BindPrograms();
    Begin();
    // The floor at depth 0.5 fills the depth buffer.
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1};
    Draw(D3DPT_TRIANGLELIST, Quad(-1, -1, 1, 1, 0.5f, grey), 2);
    // Two volumes that cross the floor: front caps at 0.3 (clockwise), back caps at 0.7
    // (counter-clockwise). Back faces behind the floor fail the depth test and count up.
    ASSERT_EQ(D3D_OK, device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE));
    ASSERT_EQ(D3D_OK, device->SetRenderState(D3DRS_COLORWRITEENABLE, 0));
    ASSERT_EQ(D3D_OK, device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE));
    ASSERT_EQ(D3D_OK, device->SetRenderState(D3DRS_STENCILENABLE, TRUE));
    ASSERT_EQ(D3D_OK, device->SetRenderState(D3DRS_TWOSIDEDSTENCILMODE, TRUE));
    ASSERT_EQ(D3D_OK, device->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_DECR));
    ASSERT_EQ(D3D_OK, device->SetRenderState(D3DRS_CCW_STENCILZFAIL, D3DSTENCILOP_INCR));
    auto volume = [&](float x0, float y0, float x1, float y1) {
        std::vector<Vertex> v = Quad(x0, y0, x1, y1, 0.3f, White);
        std::vector<Vertex> back = Quad(x0, y0, x1, y1, 0.7f, White);
        for (size_t i = 0; i < back.size(); i += 3)
            std::swap(back[i + 1], back[i + 2]); // seen from the eye: counter-clockwise
        v.insert(v.end(), back.begin(), back.end());
        return v;
    };
    Draw(D3DPT_TRIANGLELIST, volume(-0.8f, -0.6f, 0.3f, 0.6f), 4);
    Draw(D3DPT_TRIANGLELIST, volume(-0.2f, -0.9f, 0.8f, 0.2f), 4);
    // Show the counts: 1 dark red, 2 bright red.
    ASSERT_EQ(D3D_OK, device->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF));
    ASSERT_EQ(D3D_OK, device->SetRenderState(D3DRS_TWOSIDEDSTENCILMODE, FALSE));
    ASSERT_EQ(D3D_OK, device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE));
    ASSERT_EQ(D3D_OK, device->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP));
    ASSERT_EQ(D3D_OK, device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL));
    const float dark[4] = {0.5f, 0, 0, 1};
    for (DWORD count : {1u, 2u}) {
        ASSERT_EQ(D3D_OK, device->SetRenderState(D3DRS_STENCILREF, count));
        Draw(D3DPT_TRIANGLELIST, Quad(-1, -1, 1, 1, 0.0f, count == 1 ? dark : Red), 2);
    }
    End();
    EXPECT_EQ(128, Pixel(8, 20)[0]);  // first volume only
    EXPECT_EQ(255, Pixel(32, 26)[0]); // both
    EXPECT_EQ(128, Pixel(50, 40)[0]); // second only
    EXPECT_EQ(128, Pixel(60, 4)[1]);  // neither: the floor
    EXPECT_TRUE(MatchesGolden(Device().LastPresented(), "StencilVolumes"));
}

TEST_F(RendererTest, AlphaBlendAtThirtyPercentOverWhiteLeavesSeventyPercent)
{
    BindPrograms();
    Begin(0xFFFFFFFF);
    ASSERT_EQ(D3D_OK, device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE));
    ASSERT_EQ(D3D_OK, device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA));
    ASSERT_EQ(D3D_OK, device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA));
    const float black[4] = {0, 0, 0, 0.3f};
    Draw(D3DPT_TRIANGLELIST, Quad(-1, -1, 1, 1, 0.5f, black), 2);
    End();
    for (int channel : Pixel(20, 20))
        EXPECT_NEAR(0.7 * 255, channel, 0.6);
}

TEST_F(RendererTest, AlphaTestDropsPixelsOnTheFailingSideOfTheReference)
{
    BindPrograms();
    Begin();
    ASSERT_EQ(D3D_OK, device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE));
    ASSERT_EQ(D3D_OK, device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL));
    ASSERT_EQ(D3D_OK, device->SetRenderState(D3DRS_ALPHAREF, 128));
    // Alpha runs from 0 on the left to 1 on the right.
    const float clear[4] = {1, 1, 1, 0}, opaque[4] = {1, 1, 1, 1};
    Draw(D3DPT_TRIANGLELIST,
         {At(-1, 1, 0.5f, clear), At(1, 1, 0.5f, opaque), At(-1, -1, 0.5f, clear),
          At(-1, -1, 0.5f, clear), At(1, 1, 0.5f, opaque), At(1, -1, 0.5f, opaque)},
         2);
    End();
    EXPECT_EQ(0, Pixel(28, 10)[0]);
    EXPECT_EQ(255, Pixel(36, 10)[0]);
    EXPECT_TRUE(MatchesGolden(Device().LastPresented(), "AlphaTest"));
}

TEST_F(RendererTest, RenderTargetCanBeSampledAsATexture)
{
    Win32::ComPtr<IDirect3DTexture9> target;
    ASSERT_EQ(D3D_OK, device->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                            D3DPOOL_DEFAULT, target.ReleaseAndGetAddressOf(),
                                            nullptr));
    Win32::ComPtr<IDirect3DSurface9> surface, back;
    ASSERT_EQ(D3D_OK, target->GetSurfaceLevel(0, surface.ReleaseAndGetAddressOf()));
    ASSERT_EQ(D3D_OK, device->GetRenderTarget(0, back.ReleaseAndGetAddressOf()));
    BindPrograms();
    // A red triangle on blue into the 16 x 16 target, without depth.
    ASSERT_EQ(D3D_OK, device->SetRenderTarget(0, surface.Get()));
    ASSERT_EQ(D3D_OK, device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE));
    ASSERT_EQ(D3D_OK, device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0));
    ASSERT_EQ(D3D_OK, device->BeginScene());
    Draw(D3DPT_TRIANGLELIST, {At(-1, 1, 0.5f, Red), At(1, 1, 0.5f, Red), At(-1, -1, 0.5f, Red)},
         1);
    ASSERT_EQ(D3D_OK, device->EndScene());
    // Then the target, stretched over the back buffer with point sampling.
    ASSERT_EQ(D3D_OK, device->SetRenderTarget(0, back.Get()));
    BindPrograms(RenderTest::PassVertex, RenderTest::TextureFragment);
    ASSERT_EQ(D3D_OK, cgD3D9SetTexture(cgGetNamedParameter(fragmentProgram, "tex"), target.Get()));
    Begin();
    Draw(D3DPT_TRIANGLELIST, Quad(-1, -1, 1, 1, 0.5f, White), 2);
    End();
    EXPECT_EQ((std::array<int, 3>{255, 0, 0}), Pixel(4, 4));
    EXPECT_EQ((std::array<int, 3>{0, 0, 255}), Pixel(60, 44));
    EXPECT_TRUE(MatchesGolden(Device().LastPresented(), "RenderToTexture"));
    ASSERT_EQ(D3D_OK, cgD3D9SetTexture(cgGetNamedParameter(fragmentProgram, "tex"), nullptr));
    ASSERT_EQ(D3D_OK, device->SetTexture(0, nullptr));
}

TEST_F(RendererTest, TriangleCrossingTheEyePlaneIsClippedNotWrapped)
{
    BindPrograms(RenderTest::MatrixVertex, RenderTest::ColorFragment);
    // A left-handed perspective projection (near 1, far 100, 90 degrees), row-vector form.
    const float n = 1.0f, f = 100.0f, q = f / (f - n);
    const D3DMATRIX projection = {{{0.75f, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, q, 1}, {0, 0, -n * q, 0}}};
    ASSERT_EQ(D3D_OK, cgD3D9SetUniformMatrix(
                          cgGetNamedParameter(vertexProgram, "WorldViewProjectionMatrix"),
                          &projection));
    ASSERT_EQ(D3D_OK, device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE));
    Begin();
    // A floor below the eye reaching from in front of it to behind it (w from 10 to -5).
    const float c1[4] = {1, 0.5f, 0, 1}, c2[4] = {0, 0.5f, 1, 1};
    Draw(D3DPT_TRIANGLELIST,
         {At(-4, -1, 10, c1), At(4, -1, 10, c1), At(0, -1, -5, c2)}, 1);
    End();
    EXPECT_EQ((std::array<int, 3>{0, 0, 0}), Pixel(32, 4)); // nothing wraps above the horizon
    EXPECT_NE(0, Pixel(32, 46)[2]);                          // the near part reaches the bottom
    EXPECT_TRUE(MatchesGolden(Device().LastPresented(), "EyePlaneClip"));
}

TEST_F(RendererTest, OcclusionQueryCountsPixelsThatPassDepthAndStencil)
{
    BindPrograms();
    Win32::ComPtr<IDirect3DQuery9> query;
    ASSERT_EQ(D3D_OK, device->CreateQuery(D3DQUERYTYPE_OCCLUSION, query.ReleaseAndGetAddressOf()));
    auto count = [&](const std::vector<Vertex>& quad) {
        EXPECT_EQ(D3D_OK, query->Issue(D3DISSUE_BEGIN));
        Draw(D3DPT_TRIANGLELIST, quad, 2);
        EXPECT_EQ(D3D_OK, query->Issue(D3DISSUE_END));
        DWORD pixels = 0;
        EXPECT_EQ(S_OK, query->GetData(&pixels, sizeof(pixels), D3DGETDATA_FLUSH));
        return pixels;
    };
    Begin();
    // 32 x 24 pixels: x from -0.5 to 0.5 covers columns 16..47, y rows 12..35.
    EXPECT_EQ(32u * 24u, count(Quad(-0.5f, -0.5f, 0.5f, 0.5f, 0.5f, Red)));
    EXPECT_EQ(0u, count(Quad(-0.5f, -0.5f, 0.5f, 0.5f, 0.9f, Green)));     // behind
    EXPECT_EQ(16u * 24u, count(Quad(0.0f, -0.5f, 1.0f, 0.5f, 0.7f, Blue))); // half behind
    EXPECT_EQ(64u * 48u - 32u * 24u - 16u * 24u, count(Quad(-1, -1, 1, 1, 0.8f, White)));
    End();
}

TEST_F(RendererTest, ScreenQuadMatchesTexelsToPixelsUnderTheHalfTexelOffset)
{
    // A texture the size of the target with a different colour in every texel.
    Win32::ComPtr<IDirect3DTexture9> texture;
    ASSERT_EQ(D3D_OK, device->CreateTexture(Width, Height, 1, 0, D3DFMT_A8R8G8B8,
                                            D3DPOOL_MANAGED, texture.ReleaseAndGetAddressOf(),
                                            nullptr));
    D3DLOCKED_RECT locked;
    ASSERT_EQ(D3D_OK, texture->LockRect(0, &locked, nullptr, 0));
    auto texel = [](UINT x, UINT y) {
        return DWORD(0xFF000000u | (x * 4) << 16 | (y * 5) << 8 | ((x * 7 + y * 3) & 0xFF));
    };
    for (UINT y = 0; y < Height; ++y)
        for (UINT x = 0; x < Width; ++x) {
            const DWORD value = texel(x, y);
            std::memcpy(static_cast<BYTE*>(locked.pBits) + y * UINT(locked.Pitch) + 4 * x,
                        &value, 4);
        }
    ASSERT_EQ(D3D_OK, texture->UnlockRect(0));
    BindPrograms(RenderTest::PassVertex, RenderTest::TextureFragment);
    CGparameter sampler = cgGetNamedParameter(fragmentProgram, "tex");
    ASSERT_EQ(D3D_OK, cgD3D9SetTexture(sampler, texture.Get()));
    for (D3DSAMPLERSTATETYPE s : {D3DSAMP_MINFILTER, D3DSAMP_MAGFILTER})
        ASSERT_EQ(D3D_OK, cgD3D9SetSamplerState(sampler, s, D3DTEXF_LINEAR));
    Begin();
    // Corners moved half a pixel up and left, as the platform's pixel centres ask.
    const float dx = 1.0f / Width, dy = 1.0f / Height;
    Draw(D3DPT_TRIANGLELIST, Quad(-1 - dx, -1 + dy, 1 - dx, 1 + dy, 0.5f, White), 2);
    const D3d9::PresentedFrame& frame = End();
    int mismatches = 0;
    for (UINT y = 0; y < Height; ++y)
        for (UINT x = 0; x < Width; ++x) {
            DWORD pixel;
            std::memcpy(&pixel, frame.Pixels.data() + y * frame.Pitch + 4 * x, 4);
            mismatches += (pixel & 0xFFFFFF) != (texel(x, y) & 0xFFFFFF) ? 1 : 0;
        }
    EXPECT_EQ(0, mismatches);
    ASSERT_EQ(D3D_OK, cgD3D9SetTexture(sampler, nullptr));
    ASSERT_EQ(D3D_OK, device->SetTexture(0, nullptr));
}

TEST_F(RendererTest, SharedEdgesAreFilledExactlyOnce)
{
    BindPrograms();
    Begin();
    ASSERT_EQ(D3D_OK, device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE));
    ASSERT_EQ(D3D_OK, device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE));
    ASSERT_EQ(D3D_OK, device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE));
    ASSERT_EQ(D3D_OK, device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE));
    ASSERT_EQ(D3D_OK, device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE));
    // A fan around an off-centre point whose edges cross pixel centres at many slopes, plus a
    // grid of quads whose edges lie exactly on pixel centres.
    const float quarter[4] = {0.25f, 0.25f, 0.25f, 1};
    std::vector<Vertex> fan{At(0.13f, -0.07f, 0.5f, quarter)};
    for (int i = 0; i <= 12; ++i) {
        const float a = float(i) * 3.14159265f / 6.0f;
        fan.push_back(At(2.0f * std::cos(a), 2.0f * std::sin(a), 0.5f, quarter));
    }
    Draw(D3DPT_TRIANGLEFAN, fan, 12);
    for (int i = 0; i < 4; ++i) {
        const float x0 = -1.0f + 0.5f * float(i);
        Draw(D3DPT_TRIANGLELIST, Quad(x0, -1, x0 + 0.5f, 1, 0.5f, quarter), 2);
    }
    End();
    for (UINT y = 0; y < Height; ++y)
        for (UINT x = 0; x < Width; ++x)
            ASSERT_EQ(128, Pixel(int(x), int(y))[0]) << "pixel " << x << ", " << y;
}

TEST_F(RendererTest, BranchingProgramShadesEachPixelOfABlockOnItsOwnPath)
{
    // Chooses per pixel (the 2 x 2 blocks disagree along the diagonal) and loops a
    // per-pixel number of times.
    BindPrograms(RenderTest::PassVertex, R"(
float4 main(float2 uv : TEXCOORD0) : COLOR
{
    float4 c = float4(0, 0, 0, 1);
    if (uv.x > uv.y) {
        c.r = 1;
    } else {
        for (int i = 0; i < 4; i++) {
            if (i < uv.x * 8) c.g += 0.25;
        }
    }
    if (uv.y > 0.9) discard;
    return c;
})");
    Begin();
    Draw(D3DPT_TRIANGLELIST, Quad(-1, -1, 1, 1, 0.5f, White), 2);
    End();
    EXPECT_EQ((std::array<int, 3>{255, 0, 0}), Pixel(40, 10));
    EXPECT_EQ((std::array<int, 3>{0, 0, 0}), Pixel(10, 47)); // discarded
    EXPECT_TRUE(MatchesGolden(Device().LastPresented(), "BranchingProgram"));
}

TEST_F(RendererTest, LinesPointsAndWireframe)
{
    BindPrograms(R"(
struct Out { float4 pos : POSITION; float4 col : COLOR0; float size : PSIZE; };
Out main(float4 p : POSITION, float4 c : COLOR0, float2 uv : TEXCOORD0)
{
    Out o;
    o.pos = p;
    o.col = c;
    o.size = uv.x;
    return o;
})",
                 RenderTest::ColorFragment);
    Begin();
    Draw(D3DPT_LINELIST,
         {At(-0.9f, 0.9f, 0.5f, Red), At(0.9f, 0.2f, 0.5f, Red), At(-0.8f, -0.9f, 0.5f, Green),
          At(-0.6f, 0.8f, 0.5f, Green)},
         2);
    std::vector<Vertex> points{At(0.2f, -0.5f, 0.5f, White), At(0.6f, -0.5f, 0.5f, Blue)};
    points[0].u = 1.0f; // one pixel
    points[1].u = 6.0f; // six by six
    Draw(D3DPT_POINTLIST, points, 2);
    ASSERT_EQ(D3D_OK, device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME));
    Draw(D3DPT_TRIANGLELIST,
         {At(-0.4f, 0.6f, 0.5f, White), At(0.6f, 0.6f, 0.5f, White), At(-0.4f, -0.2f, 0.5f, White)},
         1);
    End();
    EXPECT_TRUE(MatchesGolden(Device().LastPresented(), "LinesPointsWireframe"));
}

TEST_F(RendererTest, WithoutProgramsTheFallbackDrawsPositionsAndDiffuseColour)
{
    Begin();
    Draw(D3DPT_TRIANGLELIST, Quad(-0.5f, -0.5f, 0.5f, 0.5f, 0.5f, Green), 2);
    End();
    EXPECT_EQ((std::array<int, 3>{0, 255, 0}), Pixel(32, 24));
    EXPECT_EQ((std::array<int, 3>{0, 0, 0}), Pixel(4, 4));
}

TEST_F(RendererTest, ImageIsIdenticalWhateverTheNumberOfThreads)
{
    auto drawScene = [&](int threads) {
        D3d9::Raster::TileScheduler::SetThreads(threads);
        BindPrograms();
        Begin();
        ASSERT_EQ(D3D_OK, device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE));
        ASSERT_EQ(D3D_OK, device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA));
        ASSERT_EQ(D3D_OK, device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA));
        ASSERT_EQ(D3D_OK, device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE));
        std::vector<Vertex> v;
        unsigned seed = 12345;
        auto next = [&] {
            seed = seed * 1103515245u + 12345u;
            return float((seed >> 8) & 0xFFFF) / 65535.0f;
        };
        for (int i = 0; i < 300; ++i) {
            const float c[4] = {next(), next(), next(), 0.2f + 0.6f * next()};
            v.push_back(At(next() * 2.4f - 1.2f, next() * 2.4f - 1.2f, next(), c));
        }
        Draw(D3DPT_TRIANGLELIST, v, 100);
        ASSERT_EQ(D3D_OK, device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE));
        End();
    };
    drawScene(1);
    const std::vector<BYTE> single = Device().LastPresented().Pixels;
    drawScene(7);
    EXPECT_TRUE(single == Device().LastPresented().Pixels);
}

// Every instruction path (the portable copies of the rasteriser, the pixel writer, the input
// mixing, texture filtering and the program executor, and the AVX2 and AVX-512 ones the
// processor has) draws the same bits: large and tiny textured triangles, minified and magnified,
// blended over each other with the depth test on, from one worker and from several.
TEST_F(RendererTest, EveryInstructionPathDrawsTheSameBits)
{
    RenderTest::PathGuard guard;
    Win32::ComPtr<IDirect3DTexture9> texture;
    ASSERT_EQ(D3D_OK, device->CreateTexture(64, 32, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                            texture.ReleaseAndGetAddressOf(), nullptr));
    unsigned seed = 4242;
    FillRandom(texture.Get(), seed);
    ASSERT_FALSE(HasFatalFailure());
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    std::vector<Vertex> v;
    auto unit = [&] { return float(next() & 0xFFFF) / 65535.0f; };
    for (int i = 0; i < 240; ++i) {
        // Every fourth triangle a few pixels wide, the others up to the whole target; texture
        // coordinates over a twentieth of the texture to eight repeats of it.
        const float size = i % 4 == 0 ? 0.15f : 2.4f, span = i % 3 == 0 ? 0.05f : 8.0f;
        const float cx = unit() * 2 - 1, cy = unit() * 2 - 1, z = unit();
        const float c[4] = {unit(), unit(), unit(), 0.3f + 0.7f * unit()};
        for (int k = 0; k < 3; ++k) {
            Vertex vertex = At(cx + size * (unit() - 0.5f), cy + size * (unit() - 0.5f), z, c);
            vertex.u = span * (unit() - 0.5f);
            vertex.v = span * (unit() - 0.5f);
            v.push_back(vertex);
        }
    }
    BindPrograms(RenderTest::PassVertex, R"(
sampler2D tex;
float4 main(float4 c : COLOR0, float2 uv : TEXCOORD0) : COLOR
{
    float4 t = tex2D(tex, uv);
    return float4(t.rgb * c.rgb + (t.a > 0.5 ? 0.1 : 0.0), c.a);
})");
    CGparameter sampler = cgGetNamedParameter(fragmentProgram, "tex");
    ASSERT_EQ(D3D_OK, cgD3D9SetTexture(sampler, texture.Get()));
    for (auto filter : {D3DSAMP_MINFILTER, D3DSAMP_MAGFILTER, D3DSAMP_MIPFILTER})
        ASSERT_EQ(D3D_OK, cgD3D9SetSamplerState(sampler, filter, D3DTEXF_LINEAR));
    auto drawScene = [&](int threads) -> std::vector<BYTE> {
        D3d9::Raster::TileScheduler::SetThreads(threads);
        Begin();
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        Draw(D3DPT_TRIANGLELIST, v, UINT(v.size() / 3));
        // Opaque, depth-tested and written, over what is there: the simple pixel writes.
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        Draw(D3DPT_TRIANGLELIST, std::vector<Vertex>(v.begin(), v.begin() + 90), 30);
        return End().Pixels;
    };
    std::vector<BYTE> first;
    for (InstructionPath::Path path : RenderTest::RunnablePaths())
        for (int threads : {1, 3}) {
            const char* name = InstructionPath::Name(InstructionPath::Use(path));
            const std::vector<BYTE> frame = drawScene(threads);
            if (first.empty())
                first = frame;
            else
                EXPECT_TRUE(frame == first) << "path " << name << ", " << threads << " threads";
        }
    cgD3D9SetTexture(sampler, nullptr);
}

// Inputs a draw does not feed (a vertex input the declaration lacks, a pixel input no vertex
// output matches) read (0, 0, 0, 1) on every worker's runner, however many workers share the
// vertices and the tiles.
TEST_F(RendererTest, InputsTheDrawDoesNotFeedReadTheirDefaultsOnEveryWorker)
{
    BindPrograms(R"(
struct Out { float4 pos : POSITION; float4 col : COLOR0; };
Out main(float4 p : POSITION, float4 extra : TEXCOORD3)
{
    Out o;
    o.pos = p;
    o.col = float4(extra.w, extra.x, 0, 1);
    return o;
})",
                 R"(
float4 main(float4 c : COLOR0, float4 lost : TEXCOORD5) : COLOR
{
    return c + float4(0, 0, lost.w, 0);
})");
    // Quads of 2 x 2 pixels over the whole target: thousands of vertices, hundreds of tiles' worth
    // of blocks.
    std::vector<Vertex> v;
    const float none[4] = {0, 0, 0, 0};
    for (UINT y = 0; y < Height; y += 2)
        for (UINT x = 0; x < Width; x += 2) {
            auto clip = [](UINT at, UINT size) { return 2.0f * float(at) / float(size) - 1.0f; };
            for (const Vertex& corner : Quad(clip(x, Width), -clip(y + 2, Height),
                                             clip(x + 2, Width), -clip(y, Height), 0.5f, none))
                v.push_back(corner);
        }
    for (int threads : {1, 8}) {
        D3d9::Raster::TileScheduler::SetThreads(threads);
        Begin();
        Draw(D3DPT_TRIANGLELIST, v, UINT(v.size() / 3));
        End();
        int wrong = 0;
        for (UINT y = 0; y < Height; ++y)
            for (UINT x = 0; x < Width; ++x)
                wrong += Pixel(int(x), int(y)) != std::array<int, 3>{255, 0, 255};
        EXPECT_EQ(0, wrong) << threads << " threads";
    }
}

// A draw of many primitives is set up in pieces on several workers and put back together; the
// picture must be the one its primitives make drawn a few at a time, in order. Blending makes the
// order show, and primitives crossing the view volume's planes make vertices of their own.
struct LargeDrawCase {
    D3DPRIMITIVETYPE type;
    UINT verticesPerPrimitive;
    const char* name;
};

void PrintTo(const LargeDrawCase& c, std::ostream* os) { *os << c.name; }

class RendererLargeDrawTest : public RenderFixture,
                              public ::testing::WithParamInterface<LargeDrawCase> {};

TEST_P(RendererLargeDrawTest, OneDrawOfManyPrimitivesMatchesTheSameDrawnInSmallCalls)
{
    const LargeDrawCase& c = GetParam();
    constexpr UINT Primitives = 7000, Small = 250;
    std::vector<Vertex> v;
    unsigned seed = 2024;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return float((seed >> 8) & 0xFFFF) / 65535.0f;
    };
    for (UINT p = 0; p < Primitives; ++p) {
        // Small primitives around centres a little beyond the view, depths a little beyond
        // 0..1, so some are clipped on every side.
        const float cx = next() * 2.6f - 1.3f, cy = next() * 2.6f - 1.3f, cz = next() * 1.4f - 0.2f;
        const float colour[4] = {next(), next(), next(), 0.3f + 0.5f * next()};
        for (UINT k = 0; k < c.verticesPerPrimitive; ++k)
            v.push_back(At(cx + next() * 0.3f - 0.15f, cy + next() * 0.3f - 0.15f,
                           cz + next() * 0.2f - 0.1f, colour));
    }
    Win32::ComPtr<IDirect3DVertexBuffer9> buffer;
    const UINT bytes = UINT(v.size() * sizeof(Vertex));
    ASSERT_EQ(D3D_OK, device->CreateVertexBuffer(bytes, 0, 0, D3DPOOL_MANAGED,
                                                 buffer.ReleaseAndGetAddressOf(), nullptr));
    void* data = nullptr;
    ASSERT_EQ(D3D_OK, buffer->Lock(0, bytes, &data, 0));
    std::memcpy(data, v.data(), bytes);
    ASSERT_EQ(D3D_OK, buffer->Unlock());

    auto drawScene = [&](UINT perCall) {
        D3d9::Raster::TileScheduler::SetThreads(4);
        BindPrograms();
        Begin();
        ASSERT_EQ(D3D_OK, device->SetStreamSource(0, buffer.Get(), 0, sizeof(Vertex)));
        ASSERT_EQ(D3D_OK, device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE));
        ASSERT_EQ(D3D_OK, device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA));
        ASSERT_EQ(D3D_OK, device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA));
        ASSERT_EQ(D3D_OK, device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE));
        ASSERT_EQ(D3D_OK, device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE));
        for (UINT first = 0; first < Primitives; first += perCall)
            ASSERT_EQ(D3D_OK, device->DrawPrimitive(c.type, first * c.verticesPerPrimitive,
                                                    std::min(perCall, Primitives - first)));
        ASSERT_EQ(D3D_OK, device->SetStreamSource(0, nullptr, 0, 0));
        End();
    };
    drawScene(Small);
    const std::vector<BYTE> small = Device().LastPresented().Pixels;
    drawScene(Primitives);
    EXPECT_TRUE(small == Device().LastPresented().Pixels);
}

INSTANTIATE_TEST_SUITE_P(Types, RendererLargeDrawTest,
                         ::testing::Values(LargeDrawCase{D3DPT_TRIANGLELIST, 3, "triangles"},
                                           LargeDrawCase{D3DPT_LINELIST, 2, "lines"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RendererTest, UserClipPlanesDropPixelsOnTheirNegativeSide)
{
    BindPrograms();
    const float keepRight[4] = {1, 0, 0, 0};     // x >= 0
    const float keepBelow[4] = {0, -1, 0, 0.5f}; // y <= 0.5
    ASSERT_EQ(D3D_OK, device->SetClipPlane(0, keepRight));
    ASSERT_EQ(D3D_OK, device->SetClipPlane(1, keepBelow));
    Begin();
    ASSERT_EQ(D3D_OK, device->SetRenderState(D3DRS_CLIPPLANEENABLE, 0x1));
    Draw(D3DPT_TRIANGLELIST, Quad(-1, -1, 1, 1, 0.5f, Red), 2);
    ASSERT_EQ(D3D_OK, device->SetRenderState(D3DRS_CLIPPLANEENABLE, 0x3));
    Draw(D3DPT_TRIANGLELIST, Quad(-1, -1, 1, 1, 0.4f, Green), 2);
    End();
    EXPECT_EQ((std::array<int, 3>{0, 0, 0}), Pixel(31, 30));   // left of x = 0
    EXPECT_EQ((std::array<int, 3>{255, 0, 0}), Pixel(32, 4));  // right, above y = 0.5: red
    EXPECT_EQ((std::array<int, 3>{0, 255, 0}), Pixel(32, 30)); // right, below: green
    EXPECT_EQ((std::array<int, 3>{255, 0, 0}), Pixel(63, 11)); // y = 0.5 is row 12
    EXPECT_EQ((std::array<int, 3>{0, 255, 0}), Pixel(63, 12));
}

TEST_F(RendererTest, ComponentsAVertexProgramLeavesUnwrittenReachThePixelsAsZeroZeroZeroOne)
{
    // Texture coordinates written as two components and read as four.
    BindPrograms(R"(
struct Out { float4 pos : POSITION; float2 uv : TEXCOORD0; };
Out main(float4 p : POSITION, float2 uv : TEXCOORD0)
{
    Out o;
    o.pos = p;
    o.uv = uv;
    return o;
})",
                 R"(
float4 main(float4 t : TEXCOORD0) : COLOR { return float4(t.z, t.w, t.x, 1); })");
    Begin();
    Draw(D3DPT_TRIANGLELIST, Quad(-1, -1, 1, 1, 0.5f, White), 2);
    End();
    int wrong = 0;
    for (UINT y = 0; y < Height; ++y)
        for (UINT x = 0; x < Width; ++x) {
            const std::array<int, 3> p = Pixel(int(x), int(y));
            wrong += p[0] != 0 || p[1] != 255 || std::abs(p[2] - int(x * 255 / (Width - 1))) > 5;
        }
    EXPECT_EQ(0, wrong);
}

// Strips and fans, indexed with 16- or 32-bit indices or not, are assembled into triangles a
// batch at a time; each draw must make the picture of its triangles listed one by one: the same
// triangles, in order (blending shows it), with one winding (culling shows it), across batches.
struct AssemblyCase {
    D3DPRIMITIVETYPE type;
    D3DFORMAT indices; // D3DFMT_UNKNOWN: not indexed
    const char* name;
};

void PrintTo(const AssemblyCase& c, std::ostream* os) { *os << c.name; }

class RendererAssemblyTest : public RenderFixture,
                             public ::testing::WithParamInterface<AssemblyCase> {};

TEST_P(RendererAssemblyTest, DrawsWhatItsTrianglesListedOneByOneDraw)
{
    const AssemblyCase& c = GetParam();
    // Enough triangles for several batches, and vertices that end part of the way through a
    // run of four lanes.
    constexpr UINT Primitives = 151, Count = Primitives + 2, Unused = 3;
    std::vector<Vertex> v;
    unsigned seed = 77;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return float((seed >> 8) & 0xFFFF) / 65535.0f;
    };
    for (UINT i = 0; i < Count; ++i) {
        // Corners a little beyond the view on every side, so some triangles are clipped.
        const float colour[4] = {next(), next(), next(), 0.3f + 0.5f * next()};
        v.push_back(At(next() * 2.4f - 1.2f, next() * 2.4f - 1.2f, next(), colour));
    }
    std::vector<Vertex> listed;
    for (UINT p = 0; p < Primitives; ++p) {
        const bool odd = c.type == D3DPT_TRIANGLESTRIP && p % 2 == 1;
        const UINT a = c.type == D3DPT_TRIANGLEFAN ? 0 : odd ? p + 1 : p;
        const UINT b = odd ? p : p + 1;
        listed.insert(listed.end(), {v[a], v[b], v[p + 2]});
    }
    auto begin = [&] {
        BindPrograms();
        Begin();
        ASSERT_EQ(D3D_OK, device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE));
        ASSERT_EQ(D3D_OK, device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA));
        ASSERT_EQ(D3D_OK, device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA));
        ASSERT_EQ(D3D_OK, device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW));
        ASSERT_EQ(D3D_OK, device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE));
    };
    begin();
    Draw(D3DPT_TRIANGLELIST, listed, Primitives);
    End();
    const std::vector<BYTE> expected = Device().LastPresented().Pixels;

    begin();
    if (c.indices == D3DFMT_UNKNOWN) {
        Draw(c.type, v, Primitives);
    } else {
        // The vertices stored last first after a few unused ones, found through their indices;
        // the index list starts after two unused indices.
        std::vector<Vertex> stored(Unused, At(0, 0, 0.5f, White));
        stored.insert(stored.end(), v.rbegin(), v.rend());
        std::vector<DWORD> indices = {0, 1};
        for (UINT i = 0; i < Count; ++i)
            indices.push_back(Unused + Count - 1 - i);
        const UINT size = c.indices == D3DFMT_INDEX32 ? 4 : 2;
        Win32::ComPtr<IDirect3DIndexBuffer9> indexBuffer;
        ASSERT_EQ(D3D_OK, device->CreateIndexBuffer(UINT(indices.size()) * size, 0, c.indices,
                                                    D3DPOOL_MANAGED,
                                                    indexBuffer.ReleaseAndGetAddressOf(), nullptr));
        BYTE* data = nullptr;
        ASSERT_EQ(D3D_OK, indexBuffer->Lock(0, 0, reinterpret_cast<void**>(&data), 0));
        for (size_t i = 0; i < indices.size(); ++i)
            std::memcpy(data + i * size, &indices[i], size); // little-endian: the low bytes
        ASSERT_EQ(D3D_OK, indexBuffer->Unlock());
        Win32::ComPtr<IDirect3DVertexBuffer9> buffer;
        const UINT bytes = UINT(stored.size() * sizeof(Vertex));
        ASSERT_EQ(D3D_OK, device->CreateVertexBuffer(bytes, 0, 0, D3DPOOL_MANAGED,
                                                     buffer.ReleaseAndGetAddressOf(), nullptr));
        void* vertices = nullptr;
        ASSERT_EQ(D3D_OK, buffer->Lock(0, bytes, &vertices, 0));
        std::memcpy(vertices, stored.data(), bytes);
        ASSERT_EQ(D3D_OK, buffer->Unlock());
        ASSERT_EQ(D3D_OK, device->SetStreamSource(0, buffer.Get(), 0, sizeof(Vertex)));
        ASSERT_EQ(D3D_OK, device->SetIndices(indexBuffer.Get()));
        ASSERT_EQ(D3D_OK, device->DrawIndexedPrimitive(c.type, 0, Unused, Count, 2, Primitives));
        ASSERT_EQ(D3D_OK, device->SetIndices(nullptr));
        ASSERT_EQ(D3D_OK, device->SetStreamSource(0, nullptr, 0, 0));
    }
    End();
    EXPECT_TRUE(expected == Device().LastPresented().Pixels);
}

INSTANTIATE_TEST_SUITE_P(
    Types, RendererAssemblyTest,
    ::testing::Values(AssemblyCase{D3DPT_TRIANGLESTRIP, D3DFMT_UNKNOWN, "strip"},
                      AssemblyCase{D3DPT_TRIANGLESTRIP, D3DFMT_INDEX16, "strip16"},
                      AssemblyCase{D3DPT_TRIANGLESTRIP, D3DFMT_INDEX32, "strip32"},
                      AssemblyCase{D3DPT_TRIANGLEFAN, D3DFMT_UNKNOWN, "fan"},
                      AssemblyCase{D3DPT_TRIANGLEFAN, D3DFMT_INDEX16, "fan16"},
                      AssemblyCase{D3DPT_TRIANGLEFAN, D3DFMT_INDEX32, "fan32"}),
    [](const auto& info) { return std::string(info.param.name); });
