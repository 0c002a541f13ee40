#pragma once
// A 64 x 48 device (X8R8G8B8 back buffer, D24S8 depth) with the Cg layer bound, and helpers to
// draw vertices through bound Cg programs and to read back what was drawn.

#include "Cg/CgD3d9Fixture.h"
#include "D3d9/Device.h"
#include "D3d9/Raster/TileScheduler.h"
#include "D3d9/Raster/Texel.h"

#include <cstring>
#include <vector>

namespace RenderTest {

// Clip-space position, colour, texture coordinates: POSITION (float4), COLOR0 (float4),
// TEXCOORD0 (float2).
struct Vertex {
    float x, y, z, w;
    float r, g, b, a;
    float u, v;
};

// Passes position, colour and texture coordinates through.
inline const char* const PassVertex = R"(
struct Out { float4 pos : POSITION; float4 col : COLOR0; float2 uv : TEXCOORD0; };
Out main(float4 p : POSITION, float4 c : COLOR0, float2 uv : TEXCOORD0)
{
    Out o;
    o.pos = p;
    o.col = c;
    o.uv = uv;
    return o;
})";

// The same through a matrix, as the engine's programs transform.
inline const char* const MatrixVertex = R"(
float4x4 WorldViewProjectionMatrix;
struct Out { float4 pos : POSITION; float4 col : COLOR0; float2 uv : TEXCOORD0; };
Out main(float4 p : POSITION, float4 c : COLOR0, float2 uv : TEXCOORD0)
{
    Out o;
    o.pos = mul(p, WorldViewProjectionMatrix);
    o.col = c;
    o.uv = uv;
    return o;
})";

inline const char* const ColorFragment = R"(
float4 main(float4 c : COLOR0) : COLOR { return c; })";

inline const char* const TextureFragment = R"(
sampler2D tex;
float4 main(float2 uv : TEXCOORD0) : COLOR { return tex2D(tex, uv); })";

} // namespace RenderTest

class RenderFixture : public CgD3d9Fixture {
protected:
    static constexpr UINT Width = 64;
    static constexpr UINT Height = 48;

    void SetUp() override
    {
        CgD3d9Fixture::SetUp();
        cgD3D9SetDevice(nullptr);
        device.Reset();
        parameters.BackBufferWidth = Width;
        parameters.BackBufferHeight = Height;
        ASSERT_EQ(D3D_OK, direct3d->CreateDevice(0, D3DDEVTYPE_HAL, window,
                                                 D3DCREATE_HARDWARE_VERTEXPROCESSING, &parameters,
                                                 device.ReleaseAndGetAddressOf()));
        ASSERT_EQ(D3D_OK, cgD3D9SetDevice(device.Get()));
        const D3DVERTEXELEMENT9 elements[] = {
            {0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITION, 0},
            {0, 16, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_COLOR, 0},
            {0, 32, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
            D3DDECL_END()};
        UseDeclaration(elements);
    }

    // Creates the vertex declaration of the elements and makes it the device's.
    void UseDeclaration(const D3DVERTEXELEMENT9* elements)
    {
        ASSERT_EQ(D3D_OK, device->CreateVertexDeclaration(elements,
                                                          declaration.ReleaseAndGetAddressOf()));
        ASSERT_EQ(D3D_OK, device->SetVertexDeclaration(declaration.Get()));
    }

    // Fills every level of a texture of 4-byte texels with bytes from the seed's sequence.
    static void FillRandom(IDirect3DTexture9* texture, unsigned& seed)
    {
        for (UINT level = 0; level < texture->GetLevelCount(); ++level) {
            D3DSURFACE_DESC desc;
            ASSERT_EQ(D3D_OK, texture->GetLevelDesc(level, &desc));
            D3DLOCKED_RECT locked;
            ASSERT_EQ(D3D_OK, texture->LockRect(level, &locked, nullptr, 0));
            for (UINT y = 0; y < desc.Height; ++y)
                for (UINT x = 0; x < 4 * desc.Width; ++x) {
                    seed = seed * 1103515245u + 12345u;
                    static_cast<BYTE*>(locked.pBits)[y * UINT(locked.Pitch) + x] =
                        BYTE(seed >> 16);
                }
            ASSERT_EQ(D3D_OK, texture->UnlockRect(level));
        }
    }

    void TearDown() override
    {
        declaration.Reset();
        D3d9::Raster::TileScheduler::SetThreads(0);
        CgD3d9Fixture::TearDown();
    }

    D3d9::Device& Device() { return *static_cast<D3d9::Device*>(device.Get()); }

    // Compiles, loads and binds a program of the device's latest profile.
    CGprogram Bind(const char* source, bool vertex)
    {
        CGprogram program = Compile(source, vertex ? cgD3D9GetLatestVertexProfile()
                                                   : cgD3D9GetLatestPixelProfile());
        EXPECT_EQ(D3D_OK, cgD3D9LoadProgram(program, CG_FALSE, 0));
        EXPECT_EQ(D3D_OK, cgD3D9BindProgram(program));
        return program;
    }

    void BindPrograms(const char* vertexSource = RenderTest::PassVertex,
                      const char* fragmentSource = RenderTest::ColorFragment)
    {
        vertexProgram = Bind(vertexSource, true);
        fragmentProgram = Bind(fragmentSource, false);
    }

    // Draws the vertices (inside BeginScene / EndScene) as primitives of the type.
    void Draw(D3DPRIMITIVETYPE type, const std::vector<RenderTest::Vertex>& vertices, UINT count)
    {
        Win32::ComPtr<IDirect3DVertexBuffer9> buffer;
        const UINT bytes = UINT(vertices.size() * sizeof(RenderTest::Vertex));
        ASSERT_EQ(D3D_OK, device->CreateVertexBuffer(bytes, 0, 0, D3DPOOL_MANAGED,
                                                     buffer.ReleaseAndGetAddressOf(), nullptr));
        void* data = nullptr;
        ASSERT_EQ(D3D_OK, buffer->Lock(0, bytes, &data, 0));
        std::memcpy(data, vertices.data(), bytes);
        ASSERT_EQ(D3D_OK, buffer->Unlock());
        ASSERT_EQ(D3D_OK, device->SetStreamSource(0, buffer.Get(), 0, sizeof(RenderTest::Vertex)));
        ASSERT_EQ(D3D_OK, device->DrawPrimitive(type, 0, count));
        ASSERT_EQ(D3D_OK, device->SetStreamSource(0, nullptr, 0, 0));
    }

    // A rectangle of clip space as two triangles (clockwise on screen), one colour, texture
    // coordinates 0..1 from its top-left corner.
    static std::vector<RenderTest::Vertex> Quad(float x0, float y0, float x1, float y1, float z,
                                                const float rgba[4])
    {
        auto v = [&](float x, float y, float u, float t) {
            return RenderTest::Vertex{x, y, z, 1, rgba[0], rgba[1], rgba[2], rgba[3], u, t};
        };
        return {v(x0, y1, 0, 0), v(x1, y1, 1, 0), v(x0, y0, 0, 1),
                v(x0, y0, 0, 1), v(x1, y1, 1, 0), v(x1, y0, 1, 1)};
    }

    void Begin(D3DCOLOR clear = 0xFF000000)
    {
        ASSERT_EQ(D3D_OK, device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER |
                                                        D3DCLEAR_STENCIL,
                                        clear, 1.0f, 0));
        ASSERT_EQ(D3D_OK, device->BeginScene());
    }

    const D3d9::PresentedFrame& End()
    {
        EXPECT_EQ(D3D_OK, device->EndScene());
        EXPECT_EQ(D3D_OK, device->Present(nullptr, nullptr, nullptr, nullptr));
        return Device().LastPresented();
    }

    // Colour of a pixel of the presented frame as 0..255 r, g, b.
    std::array<int, 3> Pixel(int x, int y)
    {
        const D3d9::PresentedFrame& f = Device().LastPresented();
        float rgba[4];
        D3d9::Raster::Texel::Read(f.Pixels.data(), f.Pitch, f.Format, x, y, rgba);
        return {int(rgba[0] * 255.0f + 0.5f), int(rgba[1] * 255.0f + 0.5f),
                int(rgba[2] * 255.0f + 0.5f)};
    }

    Win32::ComPtr<IDirect3DVertexDeclaration9> declaration;
    CGprogram vertexProgram = nullptr;
    CGprogram fragmentProgram = nullptr;
};
