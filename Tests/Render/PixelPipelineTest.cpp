// The steps after the pixel program: depth compare functions, stencil operations and masks,
// blend factors and operations, the colour write mask.

#include "RenderFixture.h"

#include "D3d9/Raster/PixelPipeline.h"
#include "D3d9/Surface.h"

#include <cmath>

using RenderTest::Vertex;

namespace {

const float White[4] = {1, 1, 1, 1};

} // namespace

class PixelPipelineTest : public RenderFixture {
protected:
    void SetUp() override
    {
        RenderFixture::SetUp();
        BindPrograms();
    }

    void Fill(float z, const float color[4] = White)
    {
        Draw(D3DPT_TRIANGLELIST, Quad(-1, -1, 1, 1, z, color), 2);
    }

    void SetState(D3DRENDERSTATETYPE state, DWORD value)
    {
        ASSERT_EQ(D3D_OK, device->SetRenderState(state, value));
    }

    // Clears colour to black, depth to 0.5 and stencil to the value.
    void ClearAll(DWORD stencil)
    {
        ASSERT_EQ(D3D_OK, device->Clear(0, nullptr,
                                        D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL,
                                        0xFF000000, 0.5f, stencil));
    }

    bool Drawn() { return Pixel(20, 20)[0] == 255; }
};

struct DepthCase {
    DWORD func;
    bool nearer, equal, farther;
};

TEST_F(PixelPipelineTest, DepthCompareFunctionsAgainstTheStoredDepth)
{
    const DepthCase cases[] = {
        {D3DCMP_NEVER, false, false, false},     {D3DCMP_LESS, true, false, false},
        {D3DCMP_EQUAL, false, true, false},      {D3DCMP_LESSEQUAL, true, true, false},
        {D3DCMP_GREATER, false, false, true},    {D3DCMP_NOTEQUAL, true, false, true},
        {D3DCMP_GREATEREQUAL, false, true, true}, {D3DCMP_ALWAYS, true, true, true}};
    SetState(D3DRS_ZWRITEENABLE, FALSE);
    for (const DepthCase& c : cases) {
        SetState(D3DRS_ZFUNC, c.func);
        const bool expected[3] = {c.nearer, c.equal, c.farther};
        const float z[3] = {0.25f, 0.5f, 0.75f};
        for (int i = 0; i < 3; ++i) {
            ClearAll(0);
            ASSERT_EQ(D3D_OK, device->BeginScene());
            Fill(z[i]);
            End();
            EXPECT_EQ(expected[i], Drawn()) << "function " << c.func << ", z " << z[i];
        }
    }
}

TEST_F(PixelPipelineTest, DepthWriteKeepsTheNearestSurface)
{
    const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1};
    ClearAll(0);
    ASSERT_EQ(D3D_OK, device->BeginScene());
    Fill(0.3f, red);
    Fill(0.4f, green); // behind what was written: hidden
    End();
    EXPECT_EQ((std::array<int, 3>{255, 0, 0}), Pixel(20, 20));
    SetState(D3DRS_ZWRITEENABLE, FALSE);
    ClearAll(0);
    ASSERT_EQ(D3D_OK, device->BeginScene());
    Fill(0.3f, red);
    Fill(0.4f, green); // nothing was written: drawn
    End();
    EXPECT_EQ((std::array<int, 3>{0, 255, 0}), Pixel(20, 20));
}

struct StencilCase {
    DWORD op;
    DWORD before;
    DWORD after;
};

TEST_F(PixelPipelineTest, StencilOperationsChangeTheStoredValue)
{
    const StencilCase cases[] = {
        {D3DSTENCILOP_KEEP, 5, 5},        {D3DSTENCILOP_ZERO, 5, 0},
        {D3DSTENCILOP_REPLACE, 5, 9},     {D3DSTENCILOP_INCRSAT, 5, 6},
        {D3DSTENCILOP_INCRSAT, 255, 255}, {D3DSTENCILOP_DECRSAT, 5, 4},
        {D3DSTENCILOP_DECRSAT, 0, 0},     {D3DSTENCILOP_INVERT, 5, 250},
        {D3DSTENCILOP_INCR, 255, 0},      {D3DSTENCILOP_DECR, 0, 255},
        {D3DSTENCILOP_INCR, 7, 8},        {D3DSTENCILOP_DECR, 7, 6}};
    SetState(D3DRS_STENCILENABLE, TRUE);
    SetState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    for (const StencilCase& c : cases) {
        ClearAll(c.before);
        ASSERT_EQ(D3D_OK, device->BeginScene());
        SetState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
        SetState(D3DRS_STENCILPASS, c.op);
        SetState(D3DRS_STENCILREF, 9);
        SetState(D3DRS_COLORWRITEENABLE, 0);
        Fill(0.5f);
        // Only pixels whose stencil now equals the expected value get drawn.
        SetState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
        SetState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
        SetState(D3DRS_STENCILREF, c.after);
        SetState(D3DRS_COLORWRITEENABLE, 0xF);
        Fill(0.5f);
        End();
        EXPECT_TRUE(Drawn()) << "op " << c.op << " from " << c.before;
    }
}

TEST_F(PixelPipelineTest, StencilMasksLimitWhatIsComparedAndWritten)
{
    SetState(D3DRS_STENCILENABLE, TRUE);
    ClearAll(0x35);
    ASSERT_EQ(D3D_OK, device->BeginScene());
    // Compares only the low bits (0x5 == 0x5) and writes only them.
    SetState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    SetState(D3DRS_STENCILMASK, 0x0F);
    SetState(D3DRS_STENCILREF, 0xA5);
    SetState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
    SetState(D3DRS_STENCILWRITEMASK, 0x0C);
    SetState(D3DRS_COLORWRITEENABLE, 0);
    Fill(0.5f);
    // 0x35 with bits 0x0C taken from 0xA5: 0x35.
    SetState(D3DRS_STENCILMASK, 0xFF);
    SetState(D3DRS_STENCILWRITEMASK, 0xFF);
    SetState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    SetState(D3DRS_STENCILREF, 0x35);
    SetState(D3DRS_COLORWRITEENABLE, 0xF);
    Fill(0.5f);
    End();
    EXPECT_TRUE(Drawn());

    ClearAll(0x35);
    ASSERT_EQ(D3D_OK, device->BeginScene());
    SetState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    SetState(D3DRS_STENCILREF, 0x36);
    Fill(0.5f); // 0x36 != 0x35 with every bit compared
    End();
    EXPECT_FALSE(Drawn());
}

struct BlendCase {
    DWORD src, dest, op;
    float red; // expected red for source 0.8 (alpha 0.25) over destination 0.2 (alpha 0.5)
};

TEST_F(PixelPipelineTest, BlendFactorsAndOperationsCombineSourceAndDestination)
{
    const float da = 128.0f / 255.0f;
    const BlendCase cases[] = {
        {D3DBLEND_ONE, D3DBLEND_ZERO, D3DBLENDOP_ADD, 0.8f},
        {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, 0.35f},
        {D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, D3DBLENDOP_ADD, 0.16f},
        {D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, D3DBLENDOP_ADD, 0.16f},
        {D3DBLEND_INVSRCCOLOR, D3DBLEND_INVDESTCOLOR, D3DBLENDOP_ADD, 0.32f},
        {D3DBLEND_INVDESTALPHA, D3DBLEND_DESTALPHA, D3DBLENDOP_ADD, 0.8f * (1 - da) + 0.2f * da},
        {D3DBLEND_SRCALPHASAT, D3DBLEND_ONE, D3DBLENDOP_ADD, 0.4f},
        {D3DBLEND_BOTHSRCALPHA, D3DBLEND_ONE, D3DBLENDOP_ADD, 0.35f},
        {D3DBLEND_BOTHINVSRCALPHA, D3DBLEND_ONE, D3DBLENDOP_ADD, 0.8f * 0.75f + 0.2f * 0.25f},
        {D3DBLEND_BLENDFACTOR, D3DBLEND_INVBLENDFACTOR, D3DBLENDOP_ADD,
         0.8f * 0.25f + 0.2f * 0.75f},
        {D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_SUBTRACT, 0.6f},
        {D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_REVSUBTRACT, 0.0f},
        {D3DBLEND_ZERO, D3DBLEND_ZERO, D3DBLENDOP_MIN, 0.2f},
        {D3DBLEND_ZERO, D3DBLEND_ZERO, D3DBLENDOP_MAX, 0.8f}};
    // A target with alpha, so the destination alpha is kept.
    Win32::ComPtr<IDirect3DSurface9> target;
    ASSERT_EQ(D3D_OK, device->CreateRenderTarget(8, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0,
                                                 TRUE, target.ReleaseAndGetAddressOf(), nullptr));
    ASSERT_EQ(D3D_OK, device->SetRenderTarget(0, target.Get()));
    SetState(D3DRS_ZENABLE, D3DZB_FALSE);
    SetState(D3DRS_ALPHABLENDENABLE, TRUE);
    SetState(D3DRS_BLENDFACTOR, 0x40404040);
    const float source[4] = {0.8f, 0.6f, 0.4f, 0.25f};
    for (const BlendCase& c : cases) {
        ASSERT_EQ(D3D_OK, device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x80336699, 1.0f, 0));
        SetState(D3DRS_SRCBLEND, c.src);
        SetState(D3DRS_DESTBLEND, c.dest);
        SetState(D3DRS_BLENDOP, c.op);
        ASSERT_EQ(D3D_OK, device->BeginScene());
        Fill(0.5f, source);
        ASSERT_EQ(D3D_OK, device->EndScene());
        D3DLOCKED_RECT locked;
        ASSERT_EQ(D3D_OK, target->LockRect(&locked, nullptr, D3DLOCK_READONLY));
        const BYTE red = static_cast<const BYTE*>(locked.pBits)[2];
        ASSERT_EQ(D3D_OK, target->UnlockRect());
        EXPECT_NEAR(c.red * 255.0f, float(red), 1.0f)
            << "src " << c.src << " dest " << c.dest << " op " << c.op;
    }
}

TEST_F(PixelPipelineTest, SeparateAlphaBlendAndWriteMaskKeepDestinationChannels)
{
    Win32::ComPtr<IDirect3DSurface9> target;
    ASSERT_EQ(D3D_OK, device->CreateRenderTarget(8, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0,
                                                 TRUE, target.ReleaseAndGetAddressOf(), nullptr));
    ASSERT_EQ(D3D_OK, device->SetRenderTarget(0, target.Get()));
    SetState(D3DRS_ZENABLE, D3DZB_FALSE);
    auto draw = [&]() -> DWORD {
        EXPECT_EQ(D3D_OK, device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x80336699, 1.0f, 0));
        EXPECT_EQ(D3D_OK, device->BeginScene());
        const float source[4] = {1, 1, 1, 1};
        Fill(0.5f, source);
        EXPECT_EQ(D3D_OK, device->EndScene());
        D3DLOCKED_RECT locked;
        EXPECT_EQ(D3D_OK, target->LockRect(&locked, nullptr, D3DLOCK_READONLY));
        DWORD pixel;
        std::memcpy(&pixel, locked.pBits, 4);
        EXPECT_EQ(D3D_OK, target->UnlockRect());
        return pixel;
    };
    SetState(D3DRS_ALPHABLENDENABLE, TRUE);
    SetState(D3DRS_SEPARATEALPHABLENDENABLE, TRUE);
    SetState(D3DRS_SRCBLENDALPHA, D3DBLEND_ZERO);
    SetState(D3DRS_DESTBLENDALPHA, D3DBLEND_ONE);
    EXPECT_EQ(0x80FFFFFFu, draw());
    SetState(D3DRS_ALPHABLENDENABLE, FALSE);
    SetState(D3DRS_COLORWRITEENABLE, 0x1 | 0x8); // red and alpha
    EXPECT_EQ(0xFFFF6699u, draw());
}

// Depth and colour values out of range and NaN, from the program, through the common state (depth
// test and write, no blending, every channel) and through the same state with an alpha test
// that passes everything: both give the same picture, whatever the depth function. Once with the
// depth from the program, once with the depth of the triangles (whose pixels the common state
// writes a 2 x 2 block at a time).
TEST_F(PixelPipelineTest, CommonStateWritesWhatTheFullPipelineWrites)
{
    const char* const programDepth = R"(
float4 main(float2 uv : TEXCOORD0, out float depth : DEPTH) : COLOR
{
    depth = uv.x * 1.4 - 0.2 + (uv.y > 0.8 ? sqrt(uv.y - 2.0) : 0.0);
    return float4(uv.x * 3.0 - 1.0, sqrt(uv.y - 0.5), 1.5, uv.y);
})";
    const char* const triangleDepth = R"(
float4 main(float2 uv : TEXCOORD0) : COLOR
{
    return float4(uv.x * 3.0 - 1.0, sqrt(uv.y - 0.5), 1.5 - uv.y * 2.0, uv.y);
})";
    auto draw = [&](DWORD func, bool alphaTest, std::vector<BYTE>& frame) {
        SetState(D3DRS_ZFUNC, func);
        SetState(D3DRS_ALPHATESTENABLE, alphaTest ? TRUE : FALSE);
        SetState(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS);
        SetState(D3DRS_CULLMODE, D3DCULL_NONE);
        ClearAll(0);
        ASSERT_EQ(D3D_OK, device->BeginScene());
        // Two quads whose depths cross: sloped across x, and their texture coordinates mirrored.
        for (bool mirror : {false, true}) {
            std::vector<Vertex> quad = Quad(-1, -1, 1, 1, 0.5f, White);
            for (Vertex& v : quad) {
                v.z = 0.2f + 0.6f * (mirror ? 1.0f - v.u : v.u);
                if (mirror)
                    v.u = 1.0f - v.u;
            }
            Draw(D3DPT_TRIANGLELIST, quad, 2);
        }
        frame = End().Pixels;
    };
    for (const char* program : {programDepth, triangleDepth}) {
        BindPrograms(RenderTest::PassVertex, program);
        for (DWORD func :
             {DWORD(D3DCMP_LESS), DWORD(D3DCMP_GREATEREQUAL), DWORD(D3DCMP_NOTEQUAL)}) {
            std::vector<BYTE> common, full;
            draw(func, false, common);
            draw(func, true, full);
            EXPECT_TRUE(common == full)
                << "function " << func << (program == programDepth ? ", program depth" : "");
        }
    }
}

// Clearing depth alone rewrites the depth bits of a depth-stencil surface and keeps the stencil.
TEST_F(PixelPipelineTest, DepthOnlyClearKeepsTheStencil)
{
    SetState(D3DRS_STENCILENABLE, TRUE);
    SetState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    SetState(D3DRS_STENCILREF, 3);
    SetState(D3DRS_ZWRITEENABLE, FALSE);
    for (const float z : {0.1f, 0.3f}) {
        ClearAll(3);
        ASSERT_EQ(D3D_OK, device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.2f, 0));
        ASSERT_EQ(D3D_OK, device->BeginScene());
        Fill(z);
        End();
        EXPECT_EQ(z < 0.2f, Drawn()) << "z " << z;
    }
}

// A 2 x 2 block in the common state (depth test and write or not, no blending, every channel)
// is tested and written four pixels at once where it lies wholly inside the target; it must
// leave the same depths and colours, and answer the same pixels, as writing its covered pixels
// one at a time, and so must its depth steps followed by its colour steps, block by block, for
// runs of blocks side by side (tested and written several blocks at once) or for batches of
// such runs in one call. Every depth
// function, stored depths equal to the incoming ones, depths and colours out of range and NaN,
// every coverage mask; an X8R8G8B8 target of even size and an A8R8G8B8 one of odd size (whose
// last column and row are partial blocks).
TEST_F(PixelPipelineTest, WholeBlocksWriteWhatSinglePixelsWrite)
{
    struct Target {
        D3DFORMAT format;
        UINT width, height;
    };
    const Target targets[] = {{D3DFMT_X8R8G8B8, 64, 48}, {D3DFMT_A8R8G8B8, 63, 47}};
    Win32::ComPtr<IDirect3DSurface9> backBuffer, depthBuffer;
    ASSERT_EQ(D3D_OK, device->GetRenderTarget(0, backBuffer.ReleaseAndGetAddressOf()));
    ASSERT_EQ(D3D_OK, device->GetDepthStencilSurface(depthBuffer.ReleaseAndGetAddressOf()));
    auto& depth = *static_cast<D3d9::Surface*>(depthBuffer.Get());
    unsigned seed = 3;
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    auto random = [&] { return float(next() % 10000) / 10000.0f; };
    for (const Target& t : targets) {
        Win32::ComPtr<IDirect3DSurface9> surface = backBuffer;
        if (t.format != D3DFMT_X8R8G8B8) {
            ASSERT_EQ(D3D_OK, device->CreateRenderTarget(t.width, t.height, t.format,
                                                         D3DMULTISAMPLE_NONE, 0, FALSE,
                                                         surface.ReleaseAndGetAddressOf(),
                                                         nullptr));
        }
        ASSERT_EQ(D3D_OK, device->SetRenderTarget(0, surface.Get()));
        auto& target = *static_cast<D3d9::Surface*>(surface.Get());
        const std::size_t targetBytes = std::size_t(target.Pitch()) * t.height;
        const std::size_t depthBytes = std::size_t(depth.Pitch()) * depth.Desc().Height;
        for (DWORD func = D3DCMP_NEVER; func <= D3DCMP_ALWAYS; ++func) {
            for (BOOL write : {TRUE, FALSE}) {
                SetState(D3DRS_ZENABLE, D3DZB_TRUE);
                SetState(D3DRS_ZFUNC, func);
                SetState(D3DRS_ZWRITEENABLE, write);
                // Random stored colours and depths (with stencil bits).
                for (std::size_t i = 0; i < targetBytes; ++i)
                    target.Bits()[i] = BYTE(next());
                for (std::size_t i = 0; i < depthBytes; ++i)
                    depth.Bits()[i] = BYTE(next());
                const std::vector<BYTE> colours(target.Bits(), target.Bits() + targetBytes);
                const std::vector<BYTE> depths(depth.Bits(), depth.Bits() + depthBytes);
                const D3d9::Raster::PixelPipeline pipeline(Device().State());
                struct Block {
                    int x, y;
                    unsigned mask;
                    float z[4];
                    float color[4 * 4]; // channel by channel
                    int components;
                };
                std::vector<Block> blocks;
                for (int y = 0; y < int(t.height); y += 2) {
                    // One count of colour components a row, so that a row's runs share it.
                    const int components = next() % 2 ? 4 : 3;
                    for (int x = 0; x < int(t.width); x += 2) {
                        Block b{x, y, next() % 16, {}, {}, components};
                        if (x + 1 >= int(t.width))
                            b.mask &= 0b0101;
                        if (y + 1 >= int(t.height))
                            b.mask &= 0b0011;
                        for (int lane = 0; lane < 4; ++lane) {
                            const int px = std::min(x + (lane & 1), int(t.width) - 1);
                            const int py = std::min(y + (lane >> 1), int(t.height) - 1);
                            std::uint32_t stored;
                            std::memcpy(&stored, depths.data() + py * depth.Pitch() + px * 4, 4);
                            switch (next() % 8) {
                            case 0: b.z[lane] = float((stored >> 8) / 16777215.0); break;
                            case 1: b.z[lane] = next() % 2 ? -0.25f : 1.5f; break;
                            case 2: b.z[lane] = next() % 4 ? random() : std::nanf(""); break;
                            default: b.z[lane] = random(); break;
                            }
                        }
                        for (float& c : b.color)
                            c = next() % 16 ? random() * 1.2f - 0.1f : std::nanf("");
                        blocks.push_back(b);
                    }
                }
                std::vector<unsigned> together, alone;
                for (const Block& b : blocks)
                    together.push_back(
                        pipeline.WriteBlock(b.x, b.y, b.mask, b.z, true, b.color, 4, b.components));
                const std::vector<BYTE> blockColours(target.Bits(), target.Bits() + targetBytes);
                const std::vector<BYTE> blockDepths(depth.Bits(), depth.Bits() + depthBytes);
                // The same in two halves: depth first, then colour for the pixels that passed.
                std::copy(colours.begin(), colours.end(), target.Bits());
                std::copy(depths.begin(), depths.end(), depth.Bits());
                std::vector<unsigned> halves;
                for (const Block& b : blocks) {
                    halves.push_back(pipeline.TestBlock(b.x, b.y, b.mask, b.z, true));
                    pipeline.ColorBlock(b.x, b.y, halves.back(), b.color, 4, b.components);
                }
                const std::vector<BYTE> halfColours(target.Bits(), target.Bits() + targetBytes);
                const std::vector<BYTE> halfDepths(depth.Bits(), depth.Bits() + depthBytes);
                // The same in two halves a run of blocks side by side at a time: runs of 1 to 9
                // blocks within a row, so groups of four blocks and the blocks left over.
                std::copy(colours.begin(), colours.end(), target.Bits());
                std::copy(depths.begin(), depths.end(), depth.Bits());
                // Blocks [first, end) (of one row) side by side: their masks appended to masks,
                // their depths and colours laid out for one call.
                std::vector<float> z, color;
                auto lay = [&](std::size_t first, std::size_t end, std::vector<unsigned>& masks) {
                    const int n = int(end - first);
                    z.assign(4 * std::size_t(n), 0.0f);
                    color.assign(16 * std::size_t(n), 0.0f);
                    for (int i = 0; i < n; ++i) {
                        const Block& b = blocks[first + std::size_t(i)];
                        masks.push_back(b.mask);
                        for (int lane = 0; lane < 4; ++lane) {
                            z[std::size_t(4 * i + lane)] = b.z[lane];
                            for (int k = 0; k < 4; ++k)
                                color[std::size_t(4 * n * k + 4 * i + lane)] = b.color[4 * k + lane];
                        }
                    }
                    return n;
                };
                // The row's blocks from first, up to most of them.
                auto cut = [&](std::size_t first, std::size_t most) {
                    std::size_t end = std::min(blocks.size(), first + most);
                    while (blocks[end - 1].y != blocks[first].y)
                        --end;
                    return end;
                };
                std::vector<unsigned> runs;
                for (std::size_t first = 0, end = 0; first < blocks.size(); first = end) {
                    end = cut(first, 1 + next() % 9);
                    const int n = lay(first, end, runs);
                    unsigned* masks = runs.data() + first;
                    const Block& b = blocks[first];
                    pipeline.TestBlocks(b.x, b.y, n, masks, z.data(), true);
                    pipeline.ColorBlocks(b.x, b.y, n, masks, color.data(), 4 * n, b.components);
                }
                const std::vector<BYTE> runColours(target.Bits(), target.Bits() + targetBytes);
                const std::vector<BYTE> runDepths(depth.Bits(), depth.Bits() + depthBytes);
                // The same a batch of up to sixteen blocks at a time, cut into runs anywhere.
                std::copy(colours.begin(), colours.end(), target.Bits());
                std::copy(depths.begin(), depths.end(), depth.Bits());
                std::vector<unsigned> batches;
                for (std::size_t first = 0, end = 0; first < blocks.size(); first = end) {
                    end = cut(first, 1 + next() % 16);
                    const int n = lay(first, end, batches);
                    int x[16], y[16];
                    for (int i = 0; i < n; ++i) {
                        x[i] = blocks[first + std::size_t(i)].x;
                        y[i] = blocks[first + std::size_t(i)].y;
                    }
                    const unsigned starts = (next() & ((1u << n) - 1)) | 1;
                    unsigned* masks = batches.data() + first;
                    pipeline.TestRuns(n, starts, x, y, masks, z.data(), 0xFFFF);
                    pipeline.ColorRuns(n, starts, x, y, masks, color.data(), 4 * n,
                                       blocks[first].components);
                }
                const std::vector<BYTE> batchColours(target.Bits(), target.Bits() + targetBytes);
                const std::vector<BYTE> batchDepths(depth.Bits(), depth.Bits() + depthBytes);
                std::copy(colours.begin(), colours.end(), target.Bits());
                std::copy(depths.begin(), depths.end(), depth.Bits());
                for (const Block& b : blocks) {
                    unsigned passed = 0;
                    for (int lane = 0; lane < 4; ++lane) {
                        if (!(b.mask & (1u << lane)))
                            continue;
                        float c[4] = {0, 0, 0, 1};
                        for (int k = 0; k < b.components; ++k)
                            c[k] = b.color[4 * k + lane];
                        if (pipeline.Write(b.x + (lane & 1), b.y + (lane >> 1), b.z[lane], true,
                                           c))
                            passed |= 1u << lane;
                    }
                    alone.push_back(passed);
                }
                const std::string what = "format " + std::to_string(t.format) + ", function " +
                                         std::to_string(func) + (write ? ", depth write" : "");
                EXPECT_EQ(alone, together) << what;
                EXPECT_EQ(alone, halves) << what;
                EXPECT_EQ(alone, runs) << what;
                EXPECT_EQ(alone, batches) << what;
                EXPECT_TRUE(blockDepths == std::vector<BYTE>(depth.Bits(), depth.Bits() + depthBytes))
                    << what;
                EXPECT_TRUE(halfDepths == blockDepths) << what;
                EXPECT_TRUE(runDepths == blockDepths) << what;
                EXPECT_TRUE(batchDepths == blockDepths) << what;
                // Rows compared up to the width: the rest of a row is padding.
                for (UINT y = 0; y < t.height; ++y) {
                    ASSERT_EQ(0, std::memcmp(blockColours.data() + y * target.Pitch(),
                                             target.Bits() + y * target.Pitch(), 4 * t.width))
                        << what << ", row " << y;
                    ASSERT_EQ(0, std::memcmp(halfColours.data() + y * target.Pitch(),
                                             target.Bits() + y * target.Pitch(), 4 * t.width))
                        << what << ", row " << y << " in two halves";
                    ASSERT_EQ(0, std::memcmp(runColours.data() + y * target.Pitch(),
                                             target.Bits() + y * target.Pitch(), 4 * t.width))
                        << what << ", row " << y << " in runs";
                    ASSERT_EQ(0, std::memcmp(batchColours.data() + y * target.Pitch(),
                                             target.Bits() + y * target.Pitch(), 4 * t.width))
                        << what << ", row " << y << " in batches";
                }
            }
        }
    }
    ASSERT_EQ(D3D_OK, device->SetRenderTarget(0, backBuffer.Get()));
}
