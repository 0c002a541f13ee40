// The software rasteriser drawing with a lit, textured program at 640 x 480: vertices per second
// (a dense mesh covering few pixels) and pixels per second (full-screen quads), on one thread
// (argument 1) and on every core (argument 0).

#include "Cg/cg.h"
#include "Cg/cgD3D9.h"
#include "D3d9/Adapter.h"
#include "D3d9/Raster/TileScheduler.h"
#include "Win32/ComPtr.h"
#include "Win32/WindowRegistry.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The position is multiplied by WorldViewProjectionMatrix, which the constructor sets to identity,
// so mesh positions are already in clip space. d is the clamped dot product of the normal with the
// reversed light direction, so the grey factor 0.2 + 0.8 * d runs from 0.2 for a normal facing
// away from the light to 1.0.
const char* const LitVertex = R"(
float4x4 WorldViewProjectionMatrix;
float4 LightDirection;
struct Out { float4 pos : POSITION; float4 light : COLOR0; float2 uv : TEXCOORD0; };
Out main(float4 p : POSITION, float3 n : NORMAL, float2 uv : TEXCOORD0)
{
    Out o;
    o.pos = mul(p, WorldViewProjectionMatrix);
    float d = max(dot(n, -LightDirection.xyz), 0.0);
    o.light = float4(0.2 + 0.8 * d, 0.2 + 0.8 * d, 0.2 + 0.8 * d, 1.0);
    o.uv = uv;
    return o;
})";

// Each pixel costs one filtered texture sample multiplied by the interpolated lighting colour.
const char* const TexturedFragment = R"(
sampler2D tex;
float4 main(float4 light : COLOR0, float2 uv : TEXCOORD0) : COLOR
{
    return tex2D(tex, uv) * light;
})";

// The layout must match the declaration built in the constructor: position at byte 0, normal at
// 16, texture coordinate at 28, 36 bytes per vertex.
struct Vertex {
    float x, y, z, w;
    float nx, ny, nz;
    float u, v;
};

// The constructor sets up the whole pipeline once, SetMesh replaces the bound vertex and index
// buffers, and Draw renders one frame with whatever mesh is bound.
class Scene {
public:
    Scene()
    {
        D3d9::Adapter::Reset();
        window = Win32::WindowRegistry::Create(640, 480);
        direct3d = Win32::ComPtr<IDirect3D9>::Adopt(Direct3DCreate9(D3D_SDK_VERSION));
        // Width and height stay zero, so in windowed mode Direct3D 9 sizes the back buffer from
        // the window's client area, here 640 x 480.
        D3DPRESENT_PARAMETERS p{};
        p.BackBufferFormat = D3DFMT_X8R8G8B8;
        p.BackBufferCount = 1;
        p.SwapEffect = D3DSWAPEFFECT_DISCARD;
        p.hDeviceWindow = window;
        p.Windowed = TRUE;
        p.EnableAutoDepthStencil = TRUE;
        p.AutoDepthStencilFormat = D3DFMT_D24S8;
        direct3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p,
                               device.ReleaseAndGetAddressOf());
        context = cgCreateContext();
        cgD3D9SetDevice(device.Get());
        vertexProgram = Load(LitVertex, cgD3D9GetLatestVertexProfile());
        fragmentProgram = Load(TexturedFragment, cgD3D9GetLatestPixelProfile());
        // With identity, the clip-space positions from SetMesh are used unchanged.
        const D3DMATRIX identity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
        cgD3D9SetUniformMatrix(cgGetNamedParameter(vertexProgram, "WorldViewProjectionMatrix"),
                               &identity);
        // 0.09 + 0.16 + 0.75 is about 1, so the direction is unit length.
        const float light[4] = {0.3f, -0.4f, 0.866f, 0};
        cgD3D9SetUniform(cgGetNamedParameter(vertexProgram, "LightDirection"), light);

        // Zero levels requests the full mip chain, 256 down to 1, and the loop below fills every
        // level at its own size.
        device->CreateTexture(256, 256, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                              texture.ReleaseAndGetAddressOf(), nullptr);
        for (DWORD level = 0; level < texture->GetLevelCount(); ++level) {
            D3DSURFACE_DESC desc;
            texture->GetLevelDesc(level, &desc);
            D3DLOCKED_RECT locked;
            texture->LockRect(level, &locked, nullptr, 0);
            for (UINT y = 0; y < desc.Height; ++y)
                for (UINT x = 0; x < desc.Width; ++x) {
                    // Bit 3 of x ^ y flips every 8 texels, so each level gets 8 x 8 texel squares.
                    // Levels of 8 x 8 or smaller have x, y < 8, so they hold only the second
                    // colour.
                    const DWORD c = ((x ^ y) & 8) ? 0xFFC08040 : 0xFF4080C0;
                    // Rows are addressed through Pitch, which can be larger than 4 x the width.
                    std::memcpy(static_cast<BYTE*>(locked.pBits) + y * UINT(locked.Pitch) + 4 * x,
                                &c, 4);
                }
            texture->UnlockRect(level);
        }
        CGparameter sampler = cgGetNamedParameter(fragmentProgram, "tex");
        cgD3D9SetTexture(sampler, texture.Get());
        cgD3D9SetSamplerState(sampler, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        cgD3D9SetSamplerState(sampler, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        cgD3D9SetSamplerState(sampler, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
        // Both programs are bound once here and are used by every later draw.
        cgD3D9BindProgram(vertexProgram);
        cgD3D9BindProgram(fragmentProgram);

        const D3DVERTEXELEMENT9 elements[] = {
            {0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITION, 0},
            {0, 16, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0},
            {0, 28, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
            D3DDECL_END()};
        device->CreateVertexDeclaration(elements, declaration.ReleaseAndGetAddressOf());
        device->SetVertexDeclaration(declaration.Get());
        // Culling is off, so winding does not matter. ZFUNC ALWAYS makes every fragment of the
        // overlapping dense mesh pass the depth test and get shaded.
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    }

    // Stream, indices and texture are unbound before their objects are released. The Cg context
    // goes before Cg is detached from the device, and then the device, Direct3D and the window are
    // released. Finally the scheduler is set back to 0, the every-core setting.
    ~Scene()
    {
        device->SetStreamSource(0, nullptr, 0, 0);
        device->SetIndices(nullptr);
        device->SetTexture(0, nullptr);
        vertexBuffer.Reset();
        indexBuffer.Reset();
        declaration.Reset();
        texture.Reset();
        cgDestroyContext(context);
        cgD3D9SetDevice(nullptr);
        device.Reset();
        direct3d.Reset();
        Win32::WindowRegistry::Destroy(window);
        D3d9::Raster::TileScheduler::SetThreads(0);
    }

    // A grid of side x side vertices over the clip-space rectangle, two triangles per cell.
    UINT SetMesh(int side, float x0, float y0, float x1, float y1)
    {
        std::vector<Vertex> vertices;
        for (int j = 0; j < side; ++j)
            for (int i = 0; i < side; ++i) {
                // side must be at least 2, or side - 1 is zero. s and t run from 0 to 1 inclusive,
                // so side = 2 puts vertices exactly on the rectangle's corners.
                const float s = float(i) / float(side - 1), t = float(j) / float(side - 1);
                // The normals vary over one full turn of sine and cosine across the grid, so
                // lighting changes from vertex to vertex. The texture repeats 4 times each way.
                const float a = 6.2831853f * s, b = 6.2831853f * t;
                vertices.push_back({x0 + (x1 - x0) * s, y0 + (y1 - y0) * t, 0.5f, 1.0f,
                                    std::sin(a) * 0.5f, std::cos(b) * 0.5f, 0.7f, s * 4, t * 4});
            }
        std::vector<DWORD> indices;
        for (int j = 0; j + 1 < side; ++j)
            for (int i = 0; i + 1 < side; ++i) {
                // a is the cell's top-left vertex, b the one to its right, c the one below and d
                // the diagonal. For side 128 there are 127 x 127 = 16129 cells, giving 32258
                // triangles.
                const DWORD a = DWORD(j * side + i), b = a + 1, c = a + DWORD(side), d = c + 1;
                indices.insert(indices.end(), {a, b, c, c, b, d});
            }
        Fill(vertices, indices);
        return UINT(indices.size() / 3);
    }

    // vertices is the count of vertices the indices may reference from base 0. No Present follows,
    // so an iteration is only BeginScene, one draw and EndScene.
    void Draw(UINT vertices, UINT triangles)
    {
        device->BeginScene();
        device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, vertices, 0, triangles);
        device->EndScene();
    }

    Win32::ComPtr<IDirect3DDevice9> device;

private:
    // The program is compiled with no extra arguments and loaded without parameter shadowing.
    CGprogram Load(const char* source, CGprofile profile)
    {
        CGprogram program = cgCreateProgram(context, CG_SOURCE, source, profile, nullptr, nullptr);
        cgD3D9LoadProgram(program, CG_FALSE, 0);
        return program;
    }

    // Each call creates new managed buffers that replace the previous ones. Indices are 4 bytes
    // each, matching DWORD and D3DFMT_INDEX32. Both buffers are then bound on stream 0 with a
    // 36-byte stride.
    void Fill(const std::vector<Vertex>& vertices, const std::vector<DWORD>& indices)
    {
        void* data = nullptr;
        device->CreateVertexBuffer(UINT(vertices.size() * sizeof(Vertex)), 0, 0, D3DPOOL_MANAGED,
                                   vertexBuffer.ReleaseAndGetAddressOf(), nullptr);
        vertexBuffer->Lock(0, 0, &data, 0);
        std::memcpy(data, vertices.data(), vertices.size() * sizeof(Vertex));
        vertexBuffer->Unlock();
        device->CreateIndexBuffer(UINT(indices.size() * 4), 0, D3DFMT_INDEX32, D3DPOOL_MANAGED,
                                  indexBuffer.ReleaseAndGetAddressOf(), nullptr);
        indexBuffer->Lock(0, 0, &data, 0);
        std::memcpy(data, indices.data(), indices.size() * 4);
        indexBuffer->Unlock();
        device->SetStreamSource(0, vertexBuffer.Get(), 0, sizeof(Vertex));
        device->SetIndices(indexBuffer.Get());
    }

    HWND window = nullptr;
    Win32::ComPtr<IDirect3D9> direct3d;
    CGcontext context = nullptr;
    CGprogram vertexProgram = nullptr;
    CGprogram fragmentProgram = nullptr;
    Win32::ComPtr<IDirect3DTexture9> texture;
    Win32::ComPtr<IDirect3DVertexDeclaration9> declaration;
    Win32::ComPtr<IDirect3DVertexBuffer9> vertexBuffer;
    Win32::ComPtr<IDirect3DIndexBuffer9> indexBuffer;
};

// A 128 x 128 vertex mesh squeezed into about 32 x 24 pixels: the vertex stage dominates.
void Vertices(benchmark::State& state)
{
    // The thread count is set before the Scene, and so the device, is created.
    D3d9::Raster::TileScheduler::SetThreads(int(state.range(0)));
    Scene scene;
    const int side = 128;
    // The mesh spans 0.1 of the 2-unit clip range on each axis: 640 x 0.05 = 32 by 480 x 0.05 = 24
    // pixels.
    const UINT triangles = scene.SetMesh(side, -0.05f, -0.05f, 0.05f, 0.05f);
    for (auto _ : state)
        scene.Draw(UINT(side * side), triangles);
    // 128 x 128 = 16384 vertices are counted per frame.
    state.SetItemsProcessed(state.iterations() * side * side);
    state.SetLabel("vertices");
}
// Real time is used because the rasteriser's work can run on threads other than the benchmark's.
BENCHMARK(Vertices)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// Two triangles over the whole 640 x 480 target: the pixel stage dominates.
void Pixels(benchmark::State& state)
{
    D3d9::Raster::TileScheduler::SetThreads(int(state.range(0)));
    Scene scene;
    // side 2 gives 4 vertices and one cell, that is 2 triangles covering the whole clip square.
    const UINT triangles = scene.SetMesh(2, -1, -1, 1, 1);
    for (auto _ : state)
        scene.Draw(4, triangles);
    // 640 x 480 = 307200 pixels per frame.
    state.SetItemsProcessed(state.iterations() * 640 * 480);
    state.SetLabel("pixels");
}
BENCHMARK(Pixels)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
