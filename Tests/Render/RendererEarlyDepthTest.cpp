// Testing depth and stencil before the pixel program must not change what a draw does: each
// scene is drawn with the early tests allowed and with every pixel tested after its program, and
// the two must leave the same colours, depths and stencil values byte for byte and count the same
// pixels in an occlusion query.

#include "RenderFixture.h"

#include "D3d9/Raster/Renderer.h"
#include "D3d9/Surface.h"

#include <functional>
#include <string>

using RenderTest::Vertex;

namespace {

// Colour from the vertex, alpha from the texture coordinates, so that alpha varies per pixel.
const char* const ShadedFragment = R"(
float4 main(float4 c : COLOR0, float2 uv : TEXCOORD0) : COLOR
{
    return float4(c.rgb * (0.5 + 0.5 * uv.x), uv.y);
})";

// Discards a band of pixels: whether a pixel is written depends on the program.
const char* const DiscardFragment = R"(
float4 main(float4 c : COLOR0, float2 uv : TEXCOORD0) : COLOR
{
    if (uv.x > 0.3 && uv.x < 0.6) discard;
    return c;
})";

// Writes its own depth: the interpolated one pushed back across the left part.
const char* const DepthFragment = R"(
float4 main(float4 c : COLOR0, float2 uv : TEXCOORD0, float4 p : POSITION,
            out float depth : DEPTH) : COLOR
{
    depth = uv.x < 0.5 ? 0.9 : 0.25;
    return c;
})";

// A loop whose length the program cannot know: a run may cut it off.
const char* const LoopFragment = R"(
float4 main(float4 c : COLOR0, float2 uv : TEXCOORD0) : COLOR
{
    float4 sum = 0;
    for (float i = 0; i < uv.x * 4; i += 1)
        sum += c * 0.25;
    return sum;
})";

struct EarlyCase {
    const char* name;
    const char* fragment;                             // null: no programs (the fallback)
    std::function<void(IDirect3DDevice9&)> state;     // render states besides the defaults
};

void PrintTo(const EarlyCase& c, std::ostream* os) { *os << c.name; }

void Set(IDirect3DDevice9& d, D3DRENDERSTATETYPE state, DWORD value)
{
    ASSERT_EQ(D3D_OK, d.SetRenderState(state, value));
}

std::function<void(IDirect3DDevice9&)> DepthFunc(DWORD func, BOOL write = TRUE)
{
    return [=](IDirect3DDevice9& d) {
        Set(d, D3DRS_ZFUNC, func);
        Set(d, D3DRS_ZWRITEENABLE, write);
    };
}

// Two-sided stencil with a different operation for every outcome on each side.
void TwoSidedStencil(IDirect3DDevice9& d)
{
    Set(d, D3DRS_STENCILENABLE, TRUE);
    Set(d, D3DRS_TWOSIDEDSTENCILMODE, TRUE);
    Set(d, D3DRS_STENCILFUNC, D3DCMP_LESSEQUAL);
    Set(d, D3DRS_STENCILREF, 1);
    Set(d, D3DRS_STENCILFAIL, D3DSTENCILOP_INCRSAT);
    Set(d, D3DRS_STENCILZFAIL, D3DSTENCILOP_INCR);
    Set(d, D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
    Set(d, D3DRS_CCW_STENCILFUNC, D3DCMP_NOTEQUAL);
    Set(d, D3DRS_CCW_STENCILFAIL, D3DSTENCILOP_INVERT);
    Set(d, D3DRS_CCW_STENCILZFAIL, D3DSTENCILOP_DECR);
    Set(d, D3DRS_CCW_STENCILPASS, D3DSTENCILOP_ZERO);
    Set(d, D3DRS_STENCILWRITEMASK, 0x7F);
}

} // namespace

class RendererEarlyDepthTest : public RenderFixture,
                               public ::testing::WithParamInterface<EarlyCase> {
protected:
    struct Result {
        std::vector<BYTE> colors, depths;
        DWORD passed = 0;
    };

    void TearDown() override
    {
        D3d9::Raster::Renderer::SetEarlyDepth(true);
        RenderFixture::TearDown();
    }

    // Draws the case's scene: sloped and flat quads that cross each other, edges off the 2 x 2
    // blocks, a counter-clockwise triangle, a quad at the depth already stored, and a quad
    // hidden in some tiles and not in others, in five draws.
    Result DrawScene(const EarlyCase& c, bool early, int threads)
    {
        D3d9::Raster::Renderer::SetEarlyDepth(early);
        D3d9::Raster::TileScheduler::SetThreads(threads);
        Result result;
        EXPECT_EQ(D3D_OK, device->Clear(0, nullptr,
                                        D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL,
                                        0xFF203040, 0.75f, 1));
        EXPECT_EQ(D3D_OK, device->BeginScene());
        Set(*device.Get(), D3DRS_CULLMODE, D3DCULL_NONE);
        c.state(*device.Get());
        Win32::ComPtr<IDirect3DQuery9> query;
        EXPECT_EQ(D3D_OK, device->CreateQuery(D3DQUERYTYPE_OCCLUSION,
                                              query.ReleaseAndGetAddressOf()));
        EXPECT_EQ(D3D_OK, query->Issue(D3DISSUE_BEGIN));
        const float red[4] = {1, 0.2f, 0.1f, 1}, green[4] = {0.1f, 1, 0.3f, 1},
                    blue[4] = {0.2f, 0.3f, 1, 1}, white[4] = {1, 1, 1, 1};
        auto v = [](float x, float y, float z, const float k[4], float u, float t) {
            return Vertex{x, y, z, 1, k[0], k[1], k[2], k[3], u, t};
        };
        // A slope from near at the left to far at the right, and a flat quad through it.
        std::vector<Vertex> first = {v(-0.93f, 0.81f, 0.1f, red, 0, 0),
                                     v(0.87f, 0.81f, 0.95f, red, 1, 0),
                                     v(-0.93f, -0.77f, 0.1f, red, 0, 1),
                                     v(-0.93f, -0.77f, 0.1f, red, 0, 1),
                                     v(0.87f, 0.81f, 0.95f, red, 1, 0),
                                     v(0.87f, -0.77f, 0.95f, red, 1, 1)};
        const std::vector<Vertex> flat = Quad(-0.55f, -0.95f, 0.61f, 0.43f, 0.5f, green);
        first.insert(first.end(), flat.begin(), flat.end());
        Draw(D3DPT_TRIANGLELIST, first, 4);
        // A counter-clockwise triangle across both, and a quad at the depth of the clear.
        std::vector<Vertex> second = {v(-0.71f, 0.97f, 0.4f, blue, 0, 0),
                                      v(0.2f, -0.99f, 0.6f, blue, 0.5f, 1),
                                      v(0.99f, 0.67f, 0.3f, blue, 1, 0.2f)};
        const std::vector<Vertex> back = Quad(-1, -1, 1, 1, 0.75f, white);
        second.insert(second.end(), back.begin(), back.end());
        Draw(D3DPT_TRIANGLELIST, second, 3);
        // The flat quad again, exactly where it was.
        Draw(D3DPT_TRIANGLELIST, flat, 2);
        // A near quad over the left half (the first column of tiles), then a far one over
        // everything: behind what the left tiles hold by then, in front of the right ones.
        Draw(D3DPT_TRIANGLELIST, Quad(-1, -1, 0, 1, 0.05f, blue), 2);
        Draw(D3DPT_TRIANGLELIST, Quad(-1, -1, 1, 1, 0.9f, green), 2);
        EXPECT_EQ(D3D_OK, query->Issue(D3DISSUE_END));
        EXPECT_EQ(D3D_OK, query->GetData(&result.passed, sizeof(result.passed),
                                         D3DGETDATA_FLUSH));
        End();
        const D3d9::PresentedFrame& frame = Device().LastPresented();
        result.colors = frame.Pixels;
        Win32::ComPtr<IDirect3DSurface9> surface;
        EXPECT_EQ(D3D_OK, device->GetDepthStencilSurface(surface.ReleaseAndGetAddressOf()));
        auto& depth = *static_cast<D3d9::Surface*>(surface.Get());
        result.depths.assign(depth.Bits(), depth.Bits() + depth.Pitch() * depth.Desc().Height);
        return result;
    }
};

TEST_P(RendererEarlyDepthTest, TestingBeforeTheProgramChangesNoPixelDepthStencilOrCount)
{
    const EarlyCase& c = GetParam();
    if (c.fragment)
        BindPrograms(RenderTest::PassVertex, c.fragment);
    const Result late = DrawScene(c, false, 1);
    const Result early = DrawScene(c, true, 0);
    const Result earlyAlone = DrawScene(c, true, 1);
    EXPECT_EQ(std::string(c.name) == "Never", late.passed == 0); // the scene draws something
    EXPECT_EQ(late.passed, early.passed);
    EXPECT_TRUE(late.colors == early.colors);
    EXPECT_TRUE(late.depths == early.depths);
    EXPECT_EQ(late.passed, earlyAlone.passed);
    EXPECT_TRUE(late.colors == earlyAlone.colors);
    EXPECT_TRUE(late.depths == earlyAlone.depths);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RendererEarlyDepthTest,
    ::testing::Values(
        EarlyCase{"Never", ShadedFragment, DepthFunc(D3DCMP_NEVER)},
        EarlyCase{"Less", ShadedFragment, DepthFunc(D3DCMP_LESS)},
        EarlyCase{"Equal", ShadedFragment, DepthFunc(D3DCMP_EQUAL)},
        EarlyCase{"LessEqual", ShadedFragment, DepthFunc(D3DCMP_LESSEQUAL)},
        EarlyCase{"Greater", ShadedFragment, DepthFunc(D3DCMP_GREATER)},
        EarlyCase{"NotEqual", ShadedFragment, DepthFunc(D3DCMP_NOTEQUAL)},
        EarlyCase{"GreaterEqual", ShadedFragment, DepthFunc(D3DCMP_GREATEREQUAL)},
        EarlyCase{"Always", ShadedFragment, DepthFunc(D3DCMP_ALWAYS)},
        EarlyCase{"LessWithoutDepthWrites", ShadedFragment, DepthFunc(D3DCMP_LESS, FALSE)},
        EarlyCase{"GreaterWithoutDepthWrites", ShadedFragment,
                  DepthFunc(D3DCMP_GREATER, FALSE)},
        EarlyCase{"TwoSidedStencil", ShadedFragment, TwoSidedStencil},
        EarlyCase{"StencilWithoutDepthTest", ShadedFragment,
                  [](IDirect3DDevice9& d) {
                      TwoSidedStencil(d);
                      Set(d, D3DRS_ZENABLE, D3DZB_FALSE);
                  }},
        EarlyCase{"AlphaTest", ShadedFragment,
                  [](IDirect3DDevice9& d) {
                      Set(d, D3DRS_ALPHATESTENABLE, TRUE);
                      Set(d, D3DRS_ALPHAFUNC, D3DCMP_GREATER);
                      Set(d, D3DRS_ALPHAREF, 0x60);
                  }},
        EarlyCase{"ClipPlanes", ShadedFragment,
                  [](IDirect3DDevice9& d) {
                      const float diagonal[4] = {1, 1, 0, 0.3f}, right[4] = {-1, 0, 0, 0.7f};
                      ASSERT_EQ(D3D_OK, d.SetClipPlane(0, diagonal));
                      ASSERT_EQ(D3D_OK, d.SetClipPlane(1, right));
                      Set(d, D3DRS_CLIPPLANEENABLE, 0x3);
                  }},
        EarlyCase{"BlendingAndStencil", ShadedFragment,
                  [](IDirect3DDevice9& d) {
                      TwoSidedStencil(d);
                      Set(d, D3DRS_ALPHABLENDENABLE, TRUE);
                      Set(d, D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
                      Set(d, D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
                  }},
        EarlyCase{"NoColourWrites", ShadedFragment,
                  [](IDirect3DDevice9& d) { Set(d, D3DRS_COLORWRITEENABLE, 0); }},
        EarlyCase{"Discard", DiscardFragment, DepthFunc(D3DCMP_LESSEQUAL)},
        EarlyCase{"ProgramDepth", DepthFragment, DepthFunc(D3DCMP_LESS)},
        EarlyCase{"Loop", LoopFragment, DepthFunc(D3DCMP_LESS)},
        EarlyCase{"WithoutPrograms", nullptr, DepthFunc(D3DCMP_LESS)}),
    [](const ::testing::TestParamInfo<EarlyCase>& info) { return std::string(info.param.name); });
