// The reference scenes of the llvmpipe comparison program (shared/bench/llvmpipe-fill), drawn
// through the device's Direct3D 9 and Cg interfaces at 640 x 480 with per-pixel Blinn-Phong
// lighting from one point light and a trilinear 256 x 256 texture:
//   Fill      8 full-screen quads back to front, every layer passing the depth test;
//   Overdraw  the same quads front to back, only the nearest passing (counted as fill);
//   Geometry  a 50,880-triangle UV sphere, one indexed draw, back faces culled.
// Each runs on one rasteriser thread (argument 1) and on every core (argument 0) and reports
// pixels/s or triangles/s, and the pixels that passed in one frame (an occlusion query).
// VL_SCENE_IMAGE=prefix writes frame 0 of each scene as prefix-<scene>.ppm.

#include "Cg/cg.h"
#include "Cg/cgD3D9.h"
#include "D3d9/Adapter.h"
#include "D3d9/Raster/TileScheduler.h"
#include "Support/LitScenePrograms.h"
#include "Win32/ComPtr.h"
#include "Win32/WindowRegistry.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The sphere grid has 161 x 161 = 25921 vertices, and 2 x 160 x 159 = 50880 triangles once the
// pole rows drop one triangle per slice.
constexpr int Width = 640, Height = 480, Layers = 8, Slices = 160, Stacks = 160;
constexpr float Pi = 3.14159265358979f;
// The layers at z from -10 to -3 lie between Near and Far.
constexpr float FovY = 60.0f, Near = 0.5f, Far = 20.0f;

// 32 bytes per vertex: position at 0, normal at 12, uv at 24, matching the declaration in the
// constructor.
struct Vertex {
    float pos[3], normal[3], uv[2];
};

// 4 x 4 matrices stored column by column (column vectors, right-handed). Stored as they are, a
// D3DMATRIX holds the transpose, which is the same transform for row vectors (mul(p, M)).
struct Matrix {
    // Element (row, column) is m[column * 4 + row], so a translation sits in m[12..14].
    float m[16];
};

Matrix Identity() { return {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}; }

// r = a * b with r(row, c) = sum over k of a(row, k) * b(k, c). Applied to a column vector, b acts
// first, so Multiply(Translate, Rotate) rotates and then translates.
Matrix Multiply(const Matrix& a, const Matrix& b)
{
    Matrix r{};
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float s = 0;
            for (int k = 0; k < 4; ++k)
                s += a.m[k * 4 + row] * b.m[c * 4 + k];
            r.m[c * 4 + row] = s;
        }
    return r;
}

// Perspective with depth 0..1 in clip space, as the platform's rasteriser expects.
Matrix Perspective(float fovyDegrees, float aspect, float n, float f)
{
    // t is the cotangent of half the field of view: for 60 degrees, 1 / tan(30°) ≈ 1.732.
    const float t = 1.0f / std::tan(fovyDegrees * Pi / 360.0f);
    Matrix r{};
    r.m[0] = t / aspect;
    r.m[5] = t;
    // Clip z = z * f / (n - f) + f n / (n - f), and m[11] puts -z into w. View z = -n gives depth
    // 0, and z = -f gives clip z = f = w, that is depth 1. The camera looks down -z.
    r.m[10] = f / (n - f);
    r.m[11] = -1.0f;
    r.m[14] = f * n / (n - f);
    return r;
}

Matrix Translate(float x, float y, float z)
{
    Matrix r = Identity();
    r.m[12] = x;
    r.m[13] = y;
    r.m[14] = z;
    return r;
}

// The columns (0, cos, sin) and (0, -sin, cos) turn y toward z for a positive angle.
Matrix RotateX(float a)
{
    Matrix r = Identity();
    r.m[5] = std::cos(a);
    r.m[6] = std::sin(a);
    r.m[9] = -std::sin(a);
    r.m[10] = std::cos(a);
    return r;
}

// The columns (cos, 0, -sin) and (sin, 0, cos) turn z toward x for a positive angle.
Matrix RotateY(float a)
{
    Matrix r = Identity();
    r.m[0] = std::cos(a);
    r.m[2] = -std::sin(a);
    r.m[8] = std::sin(a);
    r.m[10] = std::cos(a);
    return r;
}

// The 16 floats are copied unchanged, so the D3DMATRIX holds the transpose, as the Matrix comment
// states.
D3DMATRIX ToD3d(const Matrix& m)
{
    D3DMATRIX d;
    std::memcpy(&d, m.m, sizeof(d));
    return d;
}

class Scenes {
public:
    // The device and cgD3D9SetDevice come before Load, which loads programs into the device.
    // MakeTexture comes after the fragment program exists, because it looks up that program's
    // "tex" parameter. The projection is set before the meshes are built.
    Scenes()
    {
        D3d9::Adapter::Reset();
        mWindow = Win32::WindowRegistry::Create(Width, Height);
        mDirect3d = Win32::ComPtr<IDirect3D9>::Adopt(Direct3DCreate9(D3D_SDK_VERSION));
        D3DPRESENT_PARAMETERS p{};
        p.BackBufferWidth = Width;
        p.BackBufferHeight = Height;
        // Each pixel is 4 bytes in B, G, R, A order, which is what Save reads.
        p.BackBufferFormat = D3DFMT_A8R8G8B8;
        p.BackBufferCount = 1;
        p.SwapEffect = D3DSWAPEFFECT_DISCARD;
        p.hDeviceWindow = mWindow;
        p.Windowed = TRUE;
        p.EnableAutoDepthStencil = TRUE;
        p.AutoDepthStencilFormat = D3DFMT_D24S8;
        p.Flags = 1; // a lockable back buffer, to save frames
        mDirect3d->CreateDevice(0, D3DDEVTYPE_HAL, mWindow, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p,
                                device.ReleaseAndGetAddressOf());
        mContext = cgCreateContext();
        cgD3D9SetDevice(device.Get());
        mVertexProgram = Load(Vl::Bench::LitVertexSource, cgD3D9GetLatestVertexProfile());
        mFragmentProgram = Load(Vl::Bench::LitFragmentSource, cgD3D9GetLatestPixelProfile());
        MakeTexture();
        cgD3D9BindProgram(mVertexProgram);
        cgD3D9BindProgram(mFragmentProgram);

        const D3DVERTEXELEMENT9 elements[] = {
            {0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
            {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0},
            {0, 24, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
            D3DDECL_END()};
        device->CreateVertexDeclaration(elements, mDeclaration.ReleaseAndGetAddressOf());
        device->SetVertexDeclaration(mDeclaration.Get());
        // The depth test is strict LESS against a buffer cleared to 1.0, so only a fragment nearer
        // than everything drawn so far passes.
        device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        mProjection = Perspective(FovY, float(Width) / float(Height), Near, Far);
        MakeLayers();
        MakeSphere();
    }

    // The thread count is not reset here; each benchmark function resets it.
    ~Scenes()
    {
        device->SetStreamSource(0, nullptr, 0, 0);
        device->SetIndices(nullptr);
        device->SetTexture(0, nullptr);
        for (Mesh* mesh : {&mLayers, &mSphere}) {
            mesh->vertices.Reset();
            mesh->indices.Reset();
        }
        mDeclaration.Reset();
        mTexture.Reset();
        cgDestroyContext(mContext);
        cgD3D9SetDevice(nullptr);
        device.Reset();
        mDirect3d.Reset();
        Win32::WindowRegistry::Destroy(mWindow);
    }

    // 8 layers facing the camera, culling off: farthest first (every layer passes the depth
    // test) or nearest first (only the nearest does).
    void DrawLayers(bool frontToBack)
    {
        // An identity world means the layers are already in view space, with the camera at the
        // origin looking down -z.
        Begin(Identity(), {1.2f, 0.8f, -1.5f});
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        Bind(mLayers);
        for (int i = 0; i < Layers; ++i) {
            // Layer 0 is at z = -10, the farthest. frontToBack false draws 0 to 7, far to near;
            // true draws 7 first, at z = -3.
            const int layer = frontToBack ? Layers - 1 - i : i;
            // Each draw reads its own 6 indices at layer * 6, which reference the 4 vertices from
            // layer * 4.
            device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, UINT(layer * 4), 4,
                                         UINT(layer * 6), 2);
        }
        device->EndScene();
    }

    // The sphere turned by 2 degrees a frame, back faces culled.
    void DrawGeometry(int frame)
    {
        // The sphere's centre is d units in front of the camera. The light is placed 3 units
        // nearer the camera than the centre.
        const float d = 2.129f;
        // The sphere is first spun about y by frame x 2 degrees, then tilted 0.4 radians about x,
        // then moved to z = -d.
        const Matrix world = Multiply(Translate(0, 0, -d),
                                      Multiply(RotateX(0.4f), RotateY(float(frame) * 2.0f * Pi / 180.0f)));
        Begin(world, {-2.0f, 2.5f, -d + 3.0f});
        // The sphere's front faces run counter-clockwise as seen: culling clockwise ones drops
        // its back faces.
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
        Bind(mSphere);
        device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, mSphere.vertexCount, 0,
                                     mSphere.indexCount / 3);
        device->EndScene();
    }

    // The pixels that pass the depth test in one frame drawn by draw.
    template <class Draw>
    DWORD PassedPixels(const Draw& draw)
    {
        // The function returns 0 if the device cannot create an occlusion query, and LayerScene
        // then reports an error. The query brackets exactly one call of draw, and a single GetData
        // call with D3DGETDATA_FLUSH reads the count.
        Win32::ComPtr<IDirect3DQuery9> query;
        if (FAILED(device->CreateQuery(D3DQUERYTYPE_OCCLUSION, query.ReleaseAndGetAddressOf())))
            return 0;
        query->Issue(D3DISSUE_BEGIN);
        draw();
        query->Issue(D3DISSUE_END);
        DWORD passed = 0;
        query->GetData(&passed, sizeof(passed), D3DGETDATA_FLUSH);
        return passed;
    }

    // Writes the back buffer as a binary PPM file.
    void Save(const std::string& path)
    {
        // The back buffer can be locked only because of the flag set in the constructor. The
        // function writes nothing if the surface is missing or the lock fails.
        Win32::ComPtr<IDirect3DSurface9> back;
        device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, back.ReleaseAndGetAddressOf());
        D3DLOCKED_RECT locked;
        if (!back || FAILED(back->LockRect(&locked, nullptr, D3DLOCK_READONLY)))
            return;
        if (FILE* file = std::fopen(path.c_str(), "wb")) {
            // A binary PPM holds a text header followed by 3 bytes per pixel, row by row from the
            // top.
            std::fprintf(file, "P6\n%d %d\n255\n", Width, Height);
            for (int y = 0; y < Height; ++y)
                for (int x = 0; x < Width; ++x) {
                    // Rows are addressed through Pitch, and the stored B, G, R bytes are reordered
                    // to R, G, B.
                    const BYTE* p = static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch + 4 * x;
                    const BYTE rgb[3] = {p[2], p[1], p[0]};
                    std::fwrite(rgb, 1, 3, file);
                }
            std::fclose(file);
        }
        // The unlock runs whether or not the file could be opened.
        back->UnlockRect();
    }

    Win32::ComPtr<IDirect3DDevice9> device;

private:
    // Upload fills the buffers and records the counts, and DrawGeometry uses those counts for its
    // draw.
    struct Mesh {
        Win32::ComPtr<IDirect3DVertexBuffer9> vertices;
        Win32::ComPtr<IDirect3DIndexBuffer9> indices;
        UINT vertexCount = 0;
        UINT indexCount = 0;
    };

    // A compile failure prints the Cg listing and aborts, so later code can rely on both programs
    // existing.
    CGprogram Load(const char* source, CGprofile profile)
    {
        CGprogram program = cgCreateProgram(mContext, CG_SOURCE, source, profile, nullptr, nullptr);
        if (!program) {
            std::fprintf(stderr, "%s\n", cgGetLastListing(mContext));
            std::abort();
        }
        cgD3D9LoadProgram(program, CG_FALSE, 0);
        return program;
    }

    // The parameter is looked up by name on every call.
    void Uniform(CGprogram program, const char* name, const float* values)
    {
        cgD3D9SetUniform(cgGetNamedParameter(program, name), values);
    }

    // Begin sets the uniforms, clears colour and depth (depth to 1.0), and opens the scene. The
    // caller draws and must call EndScene. The eye sits at the origin because there is no separate
    // view matrix.
    void Begin(const Matrix& world, const float (&light)[3])
    {
        const D3DMATRIX wvp = ToD3d(Multiply(mProjection, world));
        const D3DMATRIX w = ToD3d(world);
        cgD3D9SetUniformMatrix(cgGetNamedParameter(mVertexProgram, "WorldViewProjection"), &wvp);
        cgD3D9SetUniformMatrix(cgGetNamedParameter(mVertexProgram, "World"), &w);
        const float color[3] = {1.0f, 0.95f, 0.85f}, atten[3] = {1.0f, 0.10f, 0.05f};
        const float eye[3] = {0, 0, 0}, ambient[3] = {0.10f, 0.10f, 0.12f}, shininess = 32.0f;
        Uniform(mFragmentProgram, "LightPos", light);
        Uniform(mFragmentProgram, "LightColor", color);
        Uniform(mFragmentProgram, "Atten", atten);
        Uniform(mFragmentProgram, "EyePos", eye);
        Uniform(mFragmentProgram, "Ambient", ambient);
        Uniform(mFragmentProgram, "Shininess", &shininess);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_ARGB(255, 26, 26, 51),
                      1.0f, 0);
        device->BeginScene();
    }

    void Bind(const Mesh& mesh)
    {
        device->SetStreamSource(0, mesh.vertices.Get(), 0, sizeof(Vertex));
        device->SetIndices(mesh.indices.Get());
    }

    // 256 x 256 checker cells with grid lines, and a box-filtered mip chain.
    void MakeTexture()
    {
        // Zero levels requests the full chain: 9 levels, 256 down to 1.
        constexpr int Size = 256;
        device->CreateTexture(Size, Size, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                              mTexture.ReleaseAndGetAddressOf(), nullptr);
        std::vector<BYTE> level(Size * Size * 4); // B, G, R, A per texel
        for (int y = 0; y < Size; ++y)
            for (int x = 0; x < Size; ++x) {
                BYTE* p = &level[size_t(y * Size + x) * 4];
                // Cells are 32 texels wide, 8 x 8 cells in all. Checked cells are flat. The others
                // form a gradient with red from 40 to 167 (40 + 255 / 2) and green from 90 to 175
                // (90 + 255 / 3).
                const int check = ((x / 32) ^ (y / 32)) & 1;
                BYTE r = BYTE(check ? 235 : 40 + x / 2), g = BYTE(check ? 190 : 90 + y / 3),
                     b = BYTE(check ? 120 : 210);
                if (x % 32 < 2 || y % 32 < 2)
                    r = g = b = 25;
                p[0] = b;
                p[1] = g;
                p[2] = r;
                p[3] = 255;
            }
        int size = Size;
        // Each pass copies the tightly packed current level into mip index, row by row at the
        // surface's Pitch, and then averages it 2 x 2 into the next, half-size level.
        for (DWORD index = 0; index < mTexture->GetLevelCount(); ++index) {
            D3DLOCKED_RECT locked;
            mTexture->LockRect(index, &locked, nullptr, 0);
            for (int y = 0; y < size; ++y)
                std::memcpy(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch,
                            &level[size_t(y * size) * 4], size_t(size) * 4);
            mTexture->UnlockRect(index);
            // With the full chain, the 1 x 1 level is also the last index, so the break and the
            // loop bound end together.
            if (size == 1)
                break;
            const int half = size / 2;
            std::vector<BYTE> next(size_t(half * half) * 4);
            for (int y = 0; y < half; ++y)
                for (int x = 0; x < half; ++x)
                    for (int k = 0; k < 4; ++k) {
                        auto at = [&](int xx, int yy) {
                            return int(level[size_t(yy * size + xx) * 4 + size_t(k)]);
                        };
                        // The + 2 rounds to nearest: texels 25, 25, 235 and 235 give (520 + 2) / 4
                        // = 130.
                        next[size_t(y * half + x) * 4 + size_t(k)] =
                            BYTE((at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) +
                                  at(2 * x + 1, 2 * y + 1) + 2) /
                                 4);
                    }
            level.swap(next);
            size = half;
        }
        CGparameter sampler = cgGetNamedParameter(mFragmentProgram, "tex");
        cgD3D9SetTexture(sampler, mTexture.Get());
        cgD3D9SetSamplerState(sampler, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        cgD3D9SetSamplerState(sampler, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        cgD3D9SetSamplerState(sampler, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
        // Wrap addressing is needed because the layer uvs run to 4 x 3 and the sphere's to 4 x 2.
        cgD3D9SetSamplerState(sampler, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
        cgD3D9SetSamplerState(sampler, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    }

    // Each call replaces the mesh's buffers. Indices are 4-byte D3DFMT_INDEX32 values.
    void Upload(Mesh& mesh, const std::vector<Vertex>& vertices, const std::vector<DWORD>& indices)
    {
        void* data = nullptr;
        device->CreateVertexBuffer(UINT(vertices.size() * sizeof(Vertex)), 0, 0, D3DPOOL_MANAGED,
                                   mesh.vertices.ReleaseAndGetAddressOf(), nullptr);
        mesh.vertices->Lock(0, 0, &data, 0);
        std::memcpy(data, vertices.data(), vertices.size() * sizeof(Vertex));
        mesh.vertices->Unlock();
        device->CreateIndexBuffer(UINT(indices.size() * 4), 0, D3DFMT_INDEX32, D3DPOOL_MANAGED,
                                  mesh.indices.ReleaseAndGetAddressOf(), nullptr);
        mesh.indices->Lock(0, 0, &data, 0);
        std::memcpy(data, indices.data(), indices.size() * 4);
        mesh.indices->Unlock();
        mesh.vertexCount = UINT(vertices.size());
        mesh.indexCount = UINT(indices.size());
    }

    // Each layer 2 % larger than the view at its depth, its texture repeated 4 x 3 times.
    void MakeLayers()
    {
        std::vector<Vertex> vertices;
        std::vector<DWORD> indices;
        // ty = tan(30°) ≈ 0.577 is the view's half-height at distance 1, and tx ≈ 0.577 x 640 /
        // 480 ≈ 0.770 is its half-width.
        const float ty = std::tan(FovY * Pi / 360.0f), tx = ty * Width / Height;
        for (int layer = 0; layer < Layers; ++layer) {
            // Half extents grow with distance, and 1.02 pushes the edges past the screen. At z =
            // -10, hx ≈ 7.85 and hy ≈ 5.89.
            const float z = -10.0f + float(layer), hx = -z * tx * 1.02f, hy = -z * ty * 1.02f;
            const float corner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (const auto& c : corner)
                vertices.push_back({{c[0] * hx, c[1] * hy, z},
                                    {0, 0, 1},
                                    {(c[0] * 0.5f + 0.5f) * 4.0f, (c[1] * 0.5f + 0.5f) * 3.0f}});
            // Two triangles per layer, (0, 1, 2) and (0, 2, 3), offset by the layer's first
            // vertex.
            for (DWORD k : {0, 1, 2, 0, 2, 3})
                indices.push_back(DWORD(layer * 4) + k);
        }
        Upload(mLayers, vertices, indices);
    }

    // A unit sphere; the pole rows have one triangle per slice, so none is degenerate.
    void MakeSphere()
    {
        std::vector<Vertex> vertices;
        std::vector<DWORD> indices;
        // The grid is (Stacks + 1) x (Slices + 1). Column i = Slices repeats the position of i = 0
        // but with u = 4, so the texture does not jump at the seam.
        for (int j = 0; j <= Stacks; ++j)
            for (int i = 0; i <= Slices; ++i) {
                const float th = 2.0f * Pi * float(i) / Slices, ph = Pi * float(j) / Stacks;
                Vertex v{};
                // ph runs from 0 at the top pole (y = 1) to Pi at the bottom pole (y = -1), and th
                // runs around the y axis.
                v.normal[0] = std::sin(ph) * std::sin(th);
                v.normal[1] = std::cos(ph);
                v.normal[2] = std::sin(ph) * std::cos(th);
                // On a unit sphere the position equals the normal.
                std::memcpy(v.pos, v.normal, sizeof(v.pos));
                v.uv[0] = 4.0f * float(i) / Slices;
                v.uv[1] = 2.0f * float(j) / Stacks;
                vertices.push_back(v);
            }
        for (int j = 0; j < Stacks; ++j)
            for (int i = 0; i < Slices; ++i) {
                // a is at stack j, slice i; b is the next slice, c the next stack and d the
                // diagonal.
                const DWORD a = DWORD(j * (Slices + 1) + i), b = a + 1, c = a + Slices + 1, d = c + 1;
                // In row 0, a and b are both the top pole, so (a, c, b) would be degenerate. In
                // the last row, c and d are both the bottom pole, so (b, c, d) is skipped. That
                // gives 160 x (2 x 160 - 2) = 50880 triangles.
                if (j != 0)
                    indices.insert(indices.end(), {a, c, b});
                if (j != Stacks - 1)
                    indices.insert(indices.end(), {b, c, d});
            }
        Upload(mSphere, vertices, indices);
    }

    HWND mWindow = nullptr;
    Win32::ComPtr<IDirect3D9> mDirect3d;
    CGcontext mContext = nullptr;
    CGprogram mVertexProgram = nullptr;
    CGprogram mFragmentProgram = nullptr;
    Win32::ComPtr<IDirect3DTexture9> mTexture;
    Win32::ComPtr<IDirect3DVertexDeclaration9> mDeclaration;
    Mesh mLayers, mSphere;
    Matrix mProjection{};
};

void SaveFrame(Scenes& scenes, const char* scene)
{
    // The frame saved is whatever the back buffer holds, which is the one frame drawn inside the
    // occlusion query.
    if (const char* prefix = std::getenv("VL_SCENE_IMAGE"))
        scenes.Save(std::string(prefix) + "-" + scene + ".ppm");
}

// Both layer scenes: 8 screens of pixels submitted a frame.
void LayerScene(benchmark::State& state, bool frontToBack, const char* scene)
{
    // The thread count is set before Scenes, and so the device, is created.
    D3d9::Raster::TileScheduler::SetThreads(int(state.range(0)));
    Scenes scenes;
    // One frame is drawn and counted before timing starts.
    const DWORD passed = scenes.PassedPixels([&] { scenes.DrawLayers(frontToBack); });
    SaveFrame(scenes, scene);
    // Every layer covers the screen: all eight pass drawn back to front, the nearest alone
    // front to back.
    const DWORD expected = DWORD(Width * Height * (frontToBack ? 1 : Layers));
    if (passed != expected) {
        const std::string error = std::string(scene) + ": " + std::to_string(passed) +
                                  " pixels passed the depth test, not " + std::to_string(expected);
        state.SkipWithError(error.c_str());
        // The thread count is reset on this early return as well as at the end.
        D3d9::Raster::TileScheduler::SetThreads(0);
        return;
    }
    for (auto _ : state)
        scenes.DrawLayers(frontToBack);
    // Both orders count 2457600 submitted pixels per frame, so Overdraw includes the fragments its
    // depth test rejects.
    const double pixels = double(Width) * Height * Layers;
    state.counters["pixels/s"] = benchmark::Counter(pixels * double(state.iterations()),
                                                     benchmark::Counter::kIsRate);
    state.counters["passed"] = double(passed);
    state.SetLabel(state.range(0) == 1 ? "1 thread" : "all cores");
    D3d9::Raster::TileScheduler::SetThreads(0);
}

void Fill(benchmark::State& state) { LayerScene(state, false, "fill"); }
BENCHMARK(Fill)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void Overdraw(benchmark::State& state) { LayerScene(state, true, "overdraw"); }
BENCHMARK(Overdraw)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void Geometry(benchmark::State& state)
{
    D3d9::Raster::TileScheduler::SetThreads(int(state.range(0)));
    Scenes scenes;
    // The counted frame and the first timed frame both use rotation frame 0.
    const DWORD passed = scenes.PassedPixels([&] { scenes.DrawGeometry(0); });
    SaveFrame(scenes, "geometry");
    int frame = 0;
    for (auto _ : state)
        scenes.DrawGeometry(frame++);
    // Triangles are counted as submitted, before back faces are culled.
    const double triangles = 2.0 * Slices * (Stacks - 1);
    state.counters["triangles/s"] = benchmark::Counter(triangles * double(state.iterations()),
                                                        benchmark::Counter::kIsRate);
    state.counters["passed"] = double(passed);
    state.SetLabel(state.range(0) == 1 ? "1 thread" : "all cores");
    D3d9::Raster::TileScheduler::SetThreads(0);
}
// Each run lasts at least 2 seconds.
BENCHMARK(Geometry)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace
