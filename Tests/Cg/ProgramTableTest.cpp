// Programs of the kinds users write (lighting, bump mapping, cube-map reflection and refraction
// with dispersion, toon shading, fog, projective texturing, key-frame blending, particles,
// skinning, vertex displacement, mipmap levels), compiled for the device's latest profiles,
// loaded with cgD3D9LoadProgram and drawn as one-pixel points on a float target: each pixel holds
// the program's result for one vertex, checked against the same mathematics in C++.
#include "Cg/CgD3d9Fixture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using F4 = std::array<float, 4>;

// One vertex: POSITION (placed by the fixture), NORMAL, TEXCOORD0, TEXCOORD1, BLENDWEIGHT,
// BLENDINDICES, each a float4.
struct Vertex {
    F4 pos, normal, t0, t1, weight, index;
};

// Works on all four lanes, while Dot3 and Normalize3 below read only x, y and z, so w values pass
// through the reference maths without changing a dot product.
F4 Add(const F4& a, const F4& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2], a[3] + b[3]}; }
F4 Sub(const F4& a, const F4& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2], a[3] - b[3]}; }
F4 Scale(const F4& a, float s) { return {a[0] * s, a[1] * s, a[2] * s, a[3] * s}; }
// Ignores w, so a uniform padded with a zero w and a position with w 1 give the same
// three-component dot product.
float Dot3(const F4& a, const F4& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
F4 Normalize3(const F4& a)
{
    // A zero-length input divides by zero and yields non-finite components, so each caller passes
    // a non-zero vector here.
    const float len = std::sqrt(Dot3(a, a));
    return {a[0] / len, a[1] / len, a[2] / len, 0};
}
// Computes a + (b - a) * t, so t 0 gives a and t 1 gives b, the same argument order as Cg's
// lerp(a, b, t) in the programs.
F4 Lerp(const F4& a, const F4& b, float t) { return Add(a, Scale(Sub(b, a), t)); }
float Saturate(float x) { return std::clamp(x, 0.0f, 1.0f); }
// Computes i - 2 (n . i) n; n must already be unit length, and each caller normalises it first.
F4 Reflect(const F4& i, const F4& n) { return Sub(i, Scale(n, 2 * Dot3(n, i))); }
F4 Refract(const F4& i, const F4& n, float eta)
{
    // cosi is the cosine between the reversed incident ray and the normal, with both taken as unit
    // vectors; k is the squared cosine of the transmitted angle.
    const float cosi = -Dot3(i, n);
    const float k = 1 - eta * eta * (1 - cosi * cosi);
    // Written as !(k > 0) so that zero, negative and NaN values of k all return the zero vector
    // instead of reaching the square root.
    if (!(k > 0)) {
        return {0, 0, 0, 0};
    }
    return Add(Scale(i, eta), Scale(n, eta * cosi - std::sqrt(k)));
}
// Row vector times a row-major 4 x 4 matrix (the rows are the constant registers).
F4 Mul(const F4& v, const std::array<float, 16>& m)
{
    F4 out{};
    for (size_t c = 0; c < 4; ++c) {
        // Output column c is v dotted with column c of m, so elements 12 to 14 act as a
        // translation for a point whose w is 1; with Identity, v comes back unchanged.
        out[c] = v[0] * m[c] + v[1] * m[4 + c] + v[2] * m[8 + c] + v[3] * m[12 + c];
    }
    return out;
}
// An A8R8G8B8 texel as a sample.
F4 Texel(std::uint32_t argb)
{
    // Red, green and blue come from bits 16, 8 and 0 into x, y and z, and alpha from bit 24 into
    // w, each divided by 255, so the sample is in the R, G, B, A order of the float target.
    return {float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f,
            float(argb & 0xFF) / 255.0f, float(argb >> 24) / 255.0f};
}

// Used as WorldViewProj, so each program's clip position equals the position PointPosition stores
// in its vertex.
const std::array<float, 16> Identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Solid colours of the cube faces +X, -X, +Y, -Y, +Z, -Z.
const std::uint32_t FaceColours[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF,
                                      0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
// Picks the face by the largest absolute component, as a cube lookup does: ties go to X before Y
// before Z, and a component of zero counts as positive. The faces are one texel each, so only the
// face matters.
F4 CubeSample(const F4& d)
{
    const float ax = std::fabs(d[0]), ay = std::fabs(d[1]), az = std::fabs(d[2]);
    int face = 0;
    if (ax >= ay && ax >= az) {
        face = d[0] >= 0 ? 0 : 1;
    } else if (ay >= az) {
        face = d[1] >= 0 ? 2 : 3;
    } else {
        face = d[2] >= 0 ? 4 : 5;
    }
    return Texel(FaceColours[face]);
}

// A 4 x 4 texture of distinct texels, and the three solid levels of a mipmapped one.
std::uint32_t GridTexel(int x, int y)
{
    // Red grows with x, green with y and blue falls with both; for x and y in 0..3 every channel
    // stays within a byte, e.g. (1, 2) gives 100, 160, 185 and (3, 3) gives 220, 230, 75.
    return 0xFF000000u | std::uint32_t(40 + 60 * x) << 16 | std::uint32_t(20 + 70 * y) << 8 |
           std::uint32_t(255 - 50 * x - 10 * y);
}
F4 GridSample(float u, float v)
{
    // Floors the fractional part of t times 4: 0.375 gives 1.5, so texel 1, and -0.25 gives
    // fraction 0.75, so texel 3. The cases pick coordinates at texel centres, so the device's
    // point sampling lands on the same texel.
    auto wrap = [](float t) { return int(std::floor((t - std::floor(t)) * 4)); };
    return Texel(GridTexel(wrap(u), wrap(v)));
}
// One solid colour for each of the three mip levels that Levels builds, indexed by level.
const std::uint32_t LevelColours[3] = {0xFF102030, 0xFF405060, 0xFF708090};

// Declared early because ProgramCase::setup takes the fixture by reference.
class ProgramTableFixture;

// One row of the table: a vertex and fragment program in Cg source, a callback for their uniforms
// and textures, the vertices to draw, and C++ code that recomputes the expected pixel for each
// vertex.
struct ProgramCase {
    // Also used as the test's name and by PrintTo.
    const char* name;
    const char* vertex;
    const char* fragment;
    // Sets uniforms and textures of the bound programs.
    std::function<void(ProgramTableFixture&, CGprogram vertex, CGprogram fragment)> setup;
    // At most Width / Spacing, i.e. 8, vertices; pos is left empty here and replaced by the test.
    std::vector<Vertex> vertices;
    // Receives the vertex after its pos has been filled in, so cases that read POSITION compute
    // with the same point the program saw.
    std::function<F4(const Vertex&)> reference;
    // Absolute for expected values up to 1 in magnitude, and relative above that.
    float tolerance;
};

// googletest calls this to print a parameter, so a failing case is reported by its name instead of
// raw bytes.
void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.name; }

class ProgramTableFixture : public CgD3d9Fixture, public testing::WithParamInterface<ProgramCase> {
public:
    // One row of 64 pixels, so with Spacing 8 the sample pixels are 0, 8, ..., 56.
    static constexpr UINT Width = 64;
    static constexpr int Spacing = 8; // pixels between points: room for points up to 8 wide

    void SetUp() override
    {
        CgD3d9Fixture::SetUp();
        // Asks for a device with shader model 3.0 so the latest profiles are vs_3_0 and ps_3_0, as
        // the test asserts.
        RecreateDevice(D3DVS_VERSION(3, 0), D3DPS_VERSION(3, 0));
        // A lockable target with 32-bit float channels, so the test can lock it to read values
        // back, and results below 0 or above 1 (displacements, particle offsets) come back
        // unclamped and unquantised.
        ASSERT_EQ(D3D_OK, device->CreateRenderTarget(Width, 1, D3DFMT_A32B32G32R32F,
                                                     D3DMULTISAMPLE_NONE, 0, TRUE,
                                                     target.ReleaseAndGetAddressOf(), nullptr));
        ASSERT_EQ(D3D_OK, device->SetRenderTarget(0, target.Get()));
        // With depth testing off, every point writes its pixel whatever its z is.
        ASSERT_EQ(D3D_OK, device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE));
        std::vector<D3DVERTEXELEMENT9> elements;
        const BYTE usages[6] = {D3DDECLUSAGE_POSITION, D3DDECLUSAGE_NORMAL, D3DDECLUSAGE_TEXCOORD,
                                D3DDECLUSAGE_TEXCOORD, D3DDECLUSAGE_BLENDWEIGHT,
                                D3DDECLUSAGE_BLENDINDICES};
        // Element k sits at byte 16 k as a float4; only the second TEXCOORD (k 3) gets usage index
        // 1, which gives the layout of Vertex.
        for (WORD k = 0; k < 6; ++k) {
            elements.push_back({0, WORD(16 * k), D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT,
                                usages[k], BYTE(k == 3 ? 1 : 0)});
        }
        elements.push_back(D3DDECL_END());
        ASSERT_EQ(D3D_OK, device->CreateVertexDeclaration(elements.data(),
                                                          declaration.ReleaseAndGetAddressOf()));
        ASSERT_EQ(D3D_OK, device->SetVertexDeclaration(declaration.Get()));
    }

    void TearDown() override
    {
        // Releases the objects this fixture created before the base fixture's TearDown runs.
        textures.clear();
        declaration.Reset();
        target.Reset();
        CgD3d9Fixture::TearDown();
    }

    // The floats go over as a raw array, so the caller must give as many as the parameter holds:
    // 16 for a float4x4, 64 for Bones[4]. ASSERT_TRUE leaves only this function on a missing name,
    // but the failure is still recorded.
    static void Set(CGprogram program, const char* name, std::vector<float> values)
    {
        CGparameter p = cgGetNamedParameter(program, name);
        ASSERT_TRUE(p) << name;
        EXPECT_EQ(D3D_OK, cgD3D9SetUniform(p, values.data())) << name;
    }

    // A texture for a sampler parameter, point-sampled (mipmaps: point mip filter).
    void SetTexture(CGprogram program, const char* name, IDirect3DBaseTexture9* texture)
    {
        CGparameter p = cgGetNamedParameter(program, name);
        ASSERT_TRUE(p) << name;
        EXPECT_EQ(D3D_OK, cgD3D9SetTexture(p, texture));
        // Point filtering for minification, magnification and mip selection, so each lookup
        // returns one whole texel, as GridSample and Texel(LevelColours[...]) assume.
        EXPECT_EQ(D3D_OK, cgD3D9SetSamplerState(p, D3DSAMP_MINFILTER, D3DTEXF_POINT));
        EXPECT_EQ(D3D_OK, cgD3D9SetSamplerState(p, D3DSAMP_MAGFILTER, D3DTEXF_POINT));
        EXPECT_EQ(D3D_OK, cgD3D9SetSamplerState(p, D3DSAMP_MIPFILTER, D3DTEXF_POINT));
    }

    // A single-level 4 x 4 texture of GridTexel values.
    IDirect3DBaseTexture9* Grid() { return Texture(4, 1, [](int, int x, int y) { return GridTexel(x, y); }); }
    IDirect3DBaseTexture9* Levels()
    {
        // A 4 x 4 texture with three levels of 4, 2 and 1 texels on a side, each filled with
        // LevelColours[level] whatever x and y are.
        return Texture(4, 3, [](int level, int, int) { return LevelColours[level]; });
    }

    // The callback receives (level, x, y) and returns an A8R8G8B8 texel.
    IDirect3DBaseTexture9* Texture(UINT size, UINT levels,
                                   const std::function<std::uint32_t(int, int, int)>& texel)
    {
        Win32::ComPtr<IDirect3DTexture9> texture;
        EXPECT_EQ(D3D_OK, device->CreateTexture(size, size, levels, 0, D3DFMT_A8R8G8B8,
                                                D3DPOOL_MANAGED, texture.ReleaseAndGetAddressOf(),
                                                nullptr));
        for (UINT level = 0; level < levels; ++level) {
            D3DLOCKED_RECT rect{};
            EXPECT_EQ(D3D_OK, texture->LockRect(level, &rect, nullptr, 0));
            // The level's edge never goes below 1: size 4 gives 4, 2, 1.
            const UINT edge = std::max(size >> level, 1u);
            for (UINT y = 0; y < edge; ++y) {
                // Rows advance by Pitch, which may be wider than edge * 4 bytes.
                auto* row = reinterpret_cast<std::uint32_t*>(static_cast<BYTE*>(rect.pBits) +
                                                             y * UINT(rect.Pitch));
                for (UINT x = 0; x < edge; ++x) {
                    row[x] = texel(int(level), int(x), int(y));
                }
            }
            EXPECT_EQ(D3D_OK, texture->UnlockRect(level));
        }
        // Recorded in textures, which TearDown clears.
        textures.push_back(Win32::ComPtr<IDirect3DBaseTexture9>(texture.Get()));
        return texture.Get();
    }

    // Six one-texel faces filled in D3DCUBEMAP_FACES order, +X, -X, +Y, -Y, +Z, -Z, the same order
    // as FaceColours and the face numbers in CubeSample.
    IDirect3DBaseTexture9* Cube()
    {
        Win32::ComPtr<IDirect3DCubeTexture9> cube;
        EXPECT_EQ(D3D_OK, device->CreateCubeTexture(1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                                    cube.ReleaseAndGetAddressOf(), nullptr));
        for (int face = 0; face < 6; ++face) {
            D3DLOCKED_RECT rect{};
            EXPECT_EQ(D3D_OK, cube->LockRect(D3DCUBEMAP_FACES(face), 0, &rect, nullptr, 0));
            *static_cast<std::uint32_t*>(rect.pBits) = FaceColours[face];
            EXPECT_EQ(D3D_OK, cube->UnlockRect(D3DCUBEMAP_FACES(face), 0));
        }
        textures.push_back(Win32::ComPtr<IDirect3DBaseTexture9>(cube.Get()));
        return cube.Get();
    }

    // Clip-space position of the point drawn on pixel (Spacing * i, 0).
    static F4 PointPosition(size_t i)
    {
        // Pixel x is 8 i + 0.25, mapped to clip space as 2 x / 64 - 1, and clip y 0.5 lands a
        // quarter of the way into the single row; for i 2, x is 16.25 and clip x is -0.4921875.
        // The quarter-pixel offset keeps the point off pixel edges.
        const float x = float(Spacing) * float(i) + 0.25f;
        return {2 * x / float(Width) - 1, 1 - 2 * 0.25f, 0.5f, 1};
    }

    Win32::ComPtr<IDirect3DSurface9> target;
    Win32::ComPtr<IDirect3DVertexDeclaration9> declaration;
    std::vector<Win32::ComPtr<IDirect3DBaseTexture9>> textures;
};

// Compiles the case's programs, loads them, runs setup, binds them, draws the vertices as points
// with identity WorldViewProj, then reads back sample pixel 8 i for vertex i and compares all four
// channels with the reference.
TEST_P(ProgramTableFixture, DrawsTheValuesOfTheReference)
{
    const ProgramCase& c = GetParam();
    const CGprofile vertexProfile = cgD3D9GetLatestVertexProfile();
    const CGprofile pixelProfile = cgD3D9GetLatestPixelProfile();
    // The cases use vs_3_0 and ps_3_0 features (tex2Dlod in a vertex program, PSIZE, five
    // interpolators), so other profiles stop the test.
    ASSERT_EQ(vertexProfile, CG_PROFILE_VS_3_0);
    ASSERT_EQ(pixelProfile, CG_PROFILE_PS_3_0);
    // A null-terminated option list; only the vertex program gets the device's optimal options.
    const char* options[] = {cgD3D9GetOptimalOptions(vertexProfile), nullptr};
    CGprogram vp = cgCreateProgram(context, CG_SOURCE, c.vertex, vertexProfile, nullptr, options);
    // On a compile error, the compiler listing is shown with the failure.
    ASSERT_TRUE(vp) << cgGetLastListing(context);
    CGprogram fp = cgCreateProgram(context, CG_SOURCE, c.fragment, pixelProfile, nullptr, nullptr);
    ASSERT_TRUE(fp) << cgGetLastListing(context);
    // CG_TRUE turns on parameter shadowing; 0 passes no assembly flags.
    ASSERT_EQ(D3D_OK, cgD3D9LoadProgram(vp, CG_TRUE, 0));
    ASSERT_EQ(D3D_OK, cgD3D9LoadProgram(fp, CG_TRUE, 0));
    // Setup runs once both programs are loaded and before they are bound.
    c.setup(*this, vp, fp);
    // Set only when the program declares the parameter, since Set would fail on a missing name.
    if (cgGetNamedParameter(vp, "WorldViewProj")) {
        Set(vp, "WorldViewProj", std::vector<float>(Identity.begin(), Identity.end()));
    }
    ASSERT_EQ(D3D_OK, cgD3D9BindProgram(vp));
    ASSERT_EQ(D3D_OK, cgD3D9BindProgram(fp));

    // A copy, so the constant table keeps its empty positions.
    std::vector<Vertex> vertices = c.vertices;
    // Keeps the last point's pixel, 8 (n - 1), inside the 64-pixel row.
    ASSERT_LE(vertices.size(), size_t(Width / Spacing));
    for (size_t i = 0; i < vertices.size(); ++i) {
        vertices[i].pos = PointPosition(i);
    }
    // Clears the target to zero before drawing.
    ASSERT_EQ(D3D_OK, device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0));
    ASSERT_EQ(D3D_OK, device->BeginScene());
    Win32::ComPtr<IDirect3DVertexBuffer9> buffer;
    const UINT bytes = UINT(vertices.size() * sizeof(Vertex));
    ASSERT_EQ(D3D_OK, device->CreateVertexBuffer(bytes, 0, 0, D3DPOOL_MANAGED,
                                                 buffer.ReleaseAndGetAddressOf(), nullptr));
    void* data = nullptr;
    ASSERT_EQ(D3D_OK, buffer->Lock(0, bytes, &data, 0));
    std::memcpy(data, vertices.data(), bytes);
    ASSERT_EQ(D3D_OK, buffer->Unlock());
    ASSERT_EQ(D3D_OK, device->SetStreamSource(0, buffer.Get(), 0, sizeof(Vertex)));
    // One point per vertex; with PassFragment, each sample pixel holds the interpolators of one
    // vertex only.
    ASSERT_EQ(D3D_OK, device->DrawPrimitive(D3DPT_POINTLIST, 0, UINT(vertices.size())));
    // Stream 0 is unset before the local buffer goes out of scope.
    ASSERT_EQ(D3D_OK, device->SetStreamSource(0, nullptr, 0, 0));
    ASSERT_EQ(D3D_OK, device->EndScene());

    D3DLOCKED_RECT rect{};
    ASSERT_EQ(D3D_OK, target->LockRect(&rect, nullptr, D3DLOCK_READONLY));
    for (size_t i = 0; i < vertices.size(); ++i) {
        F4 pixel{};
        // Pixel 8 i starts at byte 16 * 8 * i of row 0 (128 i, e.g. 384 for i 3); each pixel is
        // four floats in R, G, B, A order, matching F4, and Pitch is not needed for row 0.
        std::memcpy(pixel.data(), static_cast<const BYTE*>(rect.pBits) + 16 * Spacing * i, 16);
        const F4 expected = c.reference(vertices[i]);
        for (size_t k = 0; k < 4; ++k) {
            // The allowed error is tolerance * max(1, |expected|): with 1e-4, an expected 0.5
            // allows 1e-4 and an expected 1.06 allows about 1.06e-4.
            EXPECT_NEAR(pixel[k], expected[k], c.tolerance * std::max(1.0f, std::fabs(expected[k])))
                << "vertex " << i << " component " << k;
        }
    }
    EXPECT_EQ(D3D_OK, target->UnlockRect());
}

// pos is left zero because the test replaces it; channels not given are zero.
Vertex V(F4 normal, F4 t0 = {}, F4 t1 = {}, F4 weight = {}, F4 index = {})
{
    return Vertex{{}, normal, t0, t1, weight, index};
}

// Shared uniform values of the cases.
const F4 LightDir = {0.3f, 0.8f, -0.5f, 0};
const F4 EyePos = {0, 0, -5, 0};

// Passes TEXCOORD0 straight to the pixel, so vertex-only cases are read back through it.
const char* const PassFragment = "float4 main(float4 v : TEXCOORD0) : COLOR { return v; }";

const ProgramCase Cases[] = {
    {"VertexLightingWithLit",
     R"(float4x4 WorldViewProj;
float3 LightDir;
float3 EyePos;
float4 Diffuse;
float4 Specular;
float Shininess;
struct Out { float4 pos : POSITION; float4 colour : TEXCOORD0; };
Out main(float4 p : POSITION, float3 n : NORMAL)
{
    Out o;
    o.pos = mul(p, WorldViewProj);
    float3 N = normalize(n);
    float3 L = normalize(LightDir);
    float3 H = normalize(L + normalize(EyePos - p.xyz));
    float4 k = lit(dot(N, L), dot(N, H), Shininess);
    o.colour = Diffuse * k.y + Specular * k.z;
    o.colour.w = 1;
    return o;
})",
     PassFragment,
     [](ProgramTableFixture&, CGprogram vp, CGprogram) {
         // Only the first three components of the shared vectors go to the float3 parameters.
         ProgramTableFixture::Set(vp, "LightDir", {LightDir[0], LightDir[1], LightDir[2]});
         ProgramTableFixture::Set(vp, "EyePos", {EyePos[0], EyePos[1], EyePos[2]});
         ProgramTableFixture::Set(vp, "Diffuse", {0.8f, 0.6f, 0.4f, 1});
         ProgramTableFixture::Set(vp, "Specular", {0.5f, 0.5f, 1, 1});
         ProgramTableFixture::Set(vp, "Shininess", {16});
     },
     {V({0, 0, -1}), V({0, 2, 0}), V({1, 1, -1}), V({0, -1, 0}), V({0.3f, 0.8f, -2})},
     [](const Vertex& v) {
         // Spells out lit(): the diffuse factor is max(N.L, 0), and the specular factor is
         // max(N.H, 0) to the 16th, used only when N.L > 0. E.g. the normal (0, -1, 0) faces away
         // from the light, so the result is (0, 0, 0, 1).
         const F4 N = Normalize3(v.normal);
         const F4 L = Normalize3(LightDir);
         const F4 H = Normalize3(Add(L, Normalize3(Sub(EyePos, v.pos))));
         const float nl = Dot3(N, L);
         const float spec = nl > 0 ? std::pow(std::max(Dot3(N, H), 0.0f), 16.0f) : 0.0f;
         F4 c = Add(Scale(F4{0.8f, 0.6f, 0.4f, 1}, std::max(nl, 0.0f)),
                    Scale(F4{0.5f, 0.5f, 1, 1}, spec));
         // Alpha is forced to 1, as o.colour.w = 1 does.
         c[3] = 1;
         return c;
     },
     1e-4f},
    {"PixelPhong",
     R"(float4x4 WorldViewProj;
struct Out { float4 pos : POSITION; float3 n : TEXCOORD0; float3 p : TEXCOORD1; };
Out main(float4 p : POSITION, float3 n : NORMAL, float4 world : TEXCOORD1)
{
    Out o;
    o.pos = mul(p, WorldViewProj);
    o.n = n;
    o.p = world.xyz;
    return o;
})",
     R"(float3 LightPos;
float3 EyePos;
float4 Ambient;
float4 Kd;
float Shine;
float4 main(float3 N : TEXCOORD0, float3 P : TEXCOORD1) : COLOR
{
    N = normalize(N);
    float3 L = normalize(LightPos - P);
    float3 V = normalize(EyePos - P);
    float3 R = reflect(-L, N);
    float diffuse = saturate(dot(N, L));
    float specular = pow(saturate(dot(R, V)), Shine);
    return Ambient + Kd * diffuse + specular;
})",
     [](ProgramTableFixture&, CGprogram, CGprogram fp) {
         ProgramTableFixture::Set(fp, "LightPos", {2, 3, -4});
         ProgramTableFixture::Set(fp, "EyePos", {EyePos[0], EyePos[1], EyePos[2]});
         ProgramTableFixture::Set(fp, "Ambient", {0.1f, 0.1f, 0.1f, 0});
         ProgramTableFixture::Set(fp, "Kd", {0.7f, 0.5f, 0.3f, 1});
         ProgramTableFixture::Set(fp, "Shine", {8});
     },
     {V({0, 0, -1}, {}, {0, 0, 0, 1}), V({0.2f, 0.5f, -1}, {}, {1, 1, 0, 1}),
      V({0, 1, 0}, {}, {-1, 0, 1, 1}), V({1, 0, 0}, {}, {0, 2, -1, 1})},
     [](const Vertex& v) {
         const F4 N = Normalize3(v.normal);
         // The world position comes from TEXCOORD1 and not from the point's position, so P is the
         // same for the vertex and the reference.
         const F4 P = v.t1;
         const F4 L = Normalize3(Sub(F4{2, 3, -4, 0}, P));
         const F4 V = Normalize3(Sub(EyePos, P));
         // Reflects the reversed light direction, like reflect(-L, N).
         const F4 R = Reflect(Scale(L, -1), N);
         const float diffuse = Saturate(Dot3(N, L));
         const float specular = std::pow(Saturate(Dot3(R, V)), 8.0f);
         const F4 kd = {0.7f, 0.5f, 0.3f, 1};
         // Ambient has alpha 0 and Kd alpha 1, and specular is added to all four channels, alpha
         // included, as the fragment program adds a scalar.
         return Add(Add(F4{0.1f, 0.1f, 0.1f, 0}, Scale(kd, diffuse)),
                    F4{specular, specular, specular, specular});
     },
     1e-4f},
    {"BumpMapping",
     R"(float4x4 WorldViewProj;
float3 LightDir;
struct Out { float4 pos : POSITION; float2 uv : TEXCOORD0; float3 L : TEXCOORD1; };
Out main(float4 p : POSITION, float3 n : NORMAL, float2 uv : TEXCOORD0, float3 t : TEXCOORD1)
{
    Out o;
    o.pos = mul(p, WorldViewProj);
    o.uv = uv;
    float3 b = cross(n, t);
    float3x3 toTangent = float3x3(t, b, n);
    o.L = mul(toTangent, LightDir);
    return o;
})",
     R"(sampler2D NormalMap;
float4 main(float2 uv : TEXCOORD0, float3 L : TEXCOORD1) : COLOR
{
    float3 n = tex2D(NormalMap, uv).xyz * 2 - 1;
    float d = saturate(dot(normalize(n), normalize(L)));
    return float4(d, d, d, 1);
})",
     [](ProgramTableFixture& f, CGprogram vp, CGprogram fp) {
         ProgramTableFixture::Set(vp, "LightDir", {LightDir[0], LightDir[1], LightDir[2]});
         f.SetTexture(fp, "NormalMap", f.Grid());
     },
     {V({0, 0, -1}, {0.125f, 0.125f}, {1, 0, 0}), V({0, 0, -1}, {0.375f, 0.625f}, {1, 0, 0}),
      V({0, 1, 0}, {0.875f, 0.375f}, {1, 0, 0}), V({0.6f, 0, -0.8f}, {0.625f, 0.875f}, {0.8f, 0, 0.6f})},
     [](const Vertex& v) {
         // b is n x t; L's components are t . L, b . L and n . L, as mul(float3x3(t, b, n),
         // LightDir) dots each row with the vector.
         const F4& n = v.normal;
         const F4& t = v.t1;
         const F4 b = {n[1] * t[2] - n[2] * t[1], n[2] * t[0] - n[0] * t[2],
                       n[0] * t[1] - n[1] * t[0], 0};
         const F4 L = {Dot3(t, LightDir), Dot3(b, LightDir), Dot3(n, LightDir), 0};
         // E.g. uv (0.375, 0.625) selects texel (1, 2), so 100, 160, 185 over 255 expand to a bump
         // of about (-0.216, 0.255, 0.451).
         const F4 texel = GridSample(v.t0[0], v.t0[1]);
         const F4 bump = {texel[0] * 2 - 1, texel[1] * 2 - 1, texel[2] * 2 - 1, 0};
         const float d = Saturate(Dot3(Normalize3(bump), Normalize3(L)));
         return F4{d, d, d, 1};
     },
     1e-4f},
    {"CubeMapReflection",
     R"(float4x4 WorldViewProj;
float3 EyePos;
struct Out { float4 pos : POSITION; float3 R : TEXCOORD0; };
Out main(float4 p : POSITION, float3 n : NORMAL)
{
    Out o;
    o.pos = mul(p, WorldViewProj);
    float3 I = p.xyz - EyePos;
    o.R = reflect(I, normalize(n));
    return o;
})",
     R"(samplerCUBE Environment;
float4 main(float3 R : TEXCOORD0) : COLOR { return texCUBE(Environment, R); })",
     [](ProgramTableFixture& f, CGprogram vp, CGprogram fp) {
         ProgramTableFixture::Set(vp, "EyePos", {EyePos[0], EyePos[1], EyePos[2]});
         f.SetTexture(fp, "Environment", f.Cube());
     },
     {V({0, 0, -1}), V({0, 0, 1}), V({0.5f, 0.2f, -0.3f}), V({-1, 0, -0.4f}), V({0, -1, -0.8f}),
      V({0.1f, 1, -0.2f})},
     [](const Vertex& v) {
         // The incident vector is not normalised, since only its direction picks the face. E.g.
         // normal (0, 0, -1) at point (x, 0.5, 0.5) gives I (x, 0.5, 5.5) and R (x, 0.5, -5.5), on
         // face -Z.
         return CubeSample(Reflect(Sub(v.pos, EyePos), Normalize3(v.normal)));
     },
     1e-5f},
    {"RefractionWithChromaticDispersion",
     R"(float4x4 WorldViewProj;
float3 EyePos;
float3 EtaRatio;
float FresnelBias;
float FresnelScale;
float FresnelPower;
struct Out {
    float4 pos : POSITION;
    float3 R : TEXCOORD0; float3 TRed : TEXCOORD1; float3 TGreen : TEXCOORD2;
    float3 TBlue : TEXCOORD3; float fresnel : TEXCOORD4;
};
Out main(float4 p : POSITION, float3 n : NORMAL)
{
    Out o;
    o.pos = mul(p, WorldViewProj);
    float3 I = normalize(p.xyz - EyePos);
    float3 N = normalize(n);
    o.R = reflect(I, N);
    o.TRed = refract(I, N, EtaRatio.x);
    o.TGreen = refract(I, N, EtaRatio.y);
    o.TBlue = refract(I, N, EtaRatio.z);
    o.fresnel = max(0, min(1, FresnelBias + FresnelScale * pow(1 + dot(I, N), FresnelPower)));
    return o;
})",
     R"(samplerCUBE Environment;
float4 main(float3 R : TEXCOORD0, float3 TRed : TEXCOORD1, float3 TGreen : TEXCOORD2,
            float3 TBlue : TEXCOORD3, float fresnel : TEXCOORD4) : COLOR
{
    float4 reflected = texCUBE(Environment, R);
    float4 refracted;
    refracted.r = texCUBE(Environment, TRed).r;
    refracted.g = texCUBE(Environment, TGreen).g;
    refracted.b = texCUBE(Environment, TBlue).b;
    refracted.a = 1;
    return lerp(refracted, reflected, fresnel);
})",
     [](ProgramTableFixture& f, CGprogram vp, CGprogram fp) {
         ProgramTableFixture::Set(vp, "EyePos", {EyePos[0], EyePos[1], EyePos[2]});
         ProgramTableFixture::Set(vp, "EtaRatio", {0.65f, 0.67f, 0.69f});
         ProgramTableFixture::Set(vp, "FresnelBias", {0.1f});
         ProgramTableFixture::Set(vp, "FresnelScale", {0.8f});
         ProgramTableFixture::Set(vp, "FresnelPower", {2});
         f.SetTexture(fp, "Environment", f.Cube());
     },
     {V({0, 0, -1}), V({0.7f, 0.1f, -0.5f}), V({-0.3f, 0.9f, -0.4f}), V({0.1f, -0.6f, -0.7f}),
      V({-0.8f, -0.2f, -0.45f})},
     [](const Vertex& v) {
         const F4 I = Normalize3(Sub(v.pos, EyePos));
         const F4 N = Normalize3(v.normal);
         const F4 reflected = CubeSample(Reflect(I, N));
         // Each eta ratio sets the direction for one channel only, and refracted alpha is 1, as in
         // the fragment program.
         const F4 refracted = {CubeSample(Refract(I, N, 0.65f))[0],
                               CubeSample(Refract(I, N, 0.67f))[1],
                               CubeSample(Refract(I, N, 0.69f))[2], 1};
         // 0.1 + 0.8 (1 + I . N) squared, clamped to 0..1, mirroring FresnelBias, FresnelScale and
         // FresnelPower 2.
         const float fresnel =
             std::max(0.0f, std::min(1.0f, 0.1f + 0.8f * std::pow(1 + Dot3(I, N), 2.0f)));
         // Fresnel 0 gives the refracted colour and 1 the reflected colour.
         return Lerp(refracted, reflected, fresnel);
     },
     1e-4f},
    {"ToonShading",
     R"(float4x4 WorldViewProj;
struct Out { float4 pos : POSITION; float3 n : TEXCOORD0; };
Out main(float4 p : POSITION, float3 n : NORMAL)
{
    Out o;
    o.pos = mul(p, WorldViewProj);
    o.n = n;
    return o;
})",
     R"(float3 LightDir;
float3 ViewDir;
float4 Tint;
float4 main(float3 n : TEXCOORD0) : COLOR
{
    float3 N = normalize(n);
    float d = max(dot(N, normalize(LightDir)), 0);
    float band = floor(d * 3) / 3 + 0.25 * smoothstep(0.9, 1.0, d);
    float outline = step(0.3, abs(dot(N, normalize(ViewDir))));
    return float4(Tint.rgb * band * outline, 1);
})",
     [](ProgramTableFixture&, CGprogram, CGprogram fp) {
         ProgramTableFixture::Set(fp, "LightDir", {LightDir[0], LightDir[1], LightDir[2]});
         ProgramTableFixture::Set(fp, "ViewDir", {0, 0, -1});
         ProgramTableFixture::Set(fp, "Tint", {1, 0.5f, 0.25f, 1});
     },
     {V({0.35f, 0.8f, -0.45f}), V({0, 0, -1}), V({0, 1, -0.1f}), V({0.5f, 0.5f, -0.7f}),
      V({0, -1, 0})},
     [](const Vertex& v) {
         const F4 N = Normalize3(v.normal);
         const float d = std::max(Dot3(N, Normalize3(LightDir)), 0.0f);
         // smoothstep(0.9, 1, d) spelled out: t = saturate((d - 0.9) / 0.1), then t * t * (3 - 2
         // t).
         const float t = Saturate((d - 0.9f) / 0.1f);
         // E.g. the first normal is almost along LightDir, with d about 0.997, so band is
         // floor(2.99) / 3 = 2/3 plus about 0.25.
         const float band = std::floor(d * 3) / 3 + 0.25f * (t * t * (3 - 2 * t));
         // step(0.3, x) is 1 when x >= 0.3. E.g. normal (0, 1, -0.1) gives |N . view| about
         // 0.0995, so the pixel is black with alpha 1.
         const float outline = std::fabs(Dot3(N, F4{0, 0, -1, 0})) >= 0.3f ? 1.0f : 0.0f;
         // The Tint (1, 0.5, 0.25) is applied channel by channel.
         return F4{band * outline, 0.5f * band * outline, 0.25f * band * outline, 1};
     },
     1e-4f},
    {"ExponentialSquaredFog",
     R"(float4x4 WorldViewProj;
float4x4 WorldView;
float FogDensity;
struct Out { float4 pos : POSITION; float fog : TEXCOORD0; float4 colour : TEXCOORD1; };
Out main(float4 p : POSITION, float4 colour : TEXCOORD0, float4 world : TEXCOORD1)
{
    Out o;
    o.pos = mul(p, WorldViewProj);
    float distance = length(mul(world, WorldView).xyz);
    float f = FogDensity * distance;
    o.fog = exp2(-f * f * 1.442695);
    o.colour = colour;
    return o;
})",
     R"(float4 FogColour;
float4 main(float fog : TEXCOORD0, float4 colour : TEXCOORD1) : COLOR
{
    return lerp(FogColour, colour, saturate(fog));
})",
     [](ProgramTableFixture&, CGprogram vp, CGprogram fp) {
         // In the row-vector convention this scales by 2, and the last row moves z by 10.
         ProgramTableFixture::Set(vp, "WorldView", {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 10, 1});
         ProgramTableFixture::Set(vp, "FogDensity", {0.05f});
         ProgramTableFixture::Set(fp, "FogColour", {0.5f, 0.6f, 0.7f, 1});
     },
     {V({}, {1, 0, 0, 1}, {0, 0, 0, 1}), V({}, {0, 1, 0, 1}, {1, 2, 3, 1}),
      V({}, {0, 0, 1, 0.5f}, {-5, 0, 20, 1}), V({}, {1, 1, 1, 1}, {0, 0, 100, 1})},
     [](const Vertex& v) {
         const std::array<float, 16> worldView = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 10, 1};
         const F4 eye = Mul(v.t1, worldView);
         // exp2(-f * f * 1.442695) is about exp(-f * f), because 1.442695 is about log2(e).
         const float f = 0.05f * std::sqrt(Dot3(eye, eye));
         // E.g. world (0, 0, 0) maps to eye (0, 0, 10), so f is 0.5 and fog about 0.779; world (0,
         // 0, 100) maps to z 210, so f is 10.5 and fog is near 0, leaving FogColour.
         const float fog = Saturate(std::exp2(-f * f * 1.442695f));
         // Fog 1 keeps the vertex colour, including the third vertex's alpha of 0.5.
         return Lerp(F4{0.5f, 0.6f, 0.7f, 1}, v.t0, fog);
     },
     1e-4f},
    {"ProjectiveTexturing",
     R"(float4x4 WorldViewProj;
float4x4 TextureMatrix;
struct Out { float4 pos : POSITION; float4 projected : TEXCOORD0; };
Out main(float4 p : POSITION, float4 world : TEXCOORD1)
{
    Out o;
    o.pos = mul(p, WorldViewProj);
    o.projected = mul(world, TextureMatrix);
    return o;
})",
     R"(sampler2D Slide;
float4 main(float4 projected : TEXCOORD0) : COLOR
{
    // Nothing is projected behind the projector.
    return projected.w < 0 ? float4(0, 0, 0, 0) : tex2Dproj(Slide, projected);
})",
     [](ProgramTableFixture& f, CGprogram vp, CGprogram fp) {
         // For world (x, y, z, 1) these rows give projected = (0.5 x + 0.5 z, -0.5 y + 0.5 z, 0,
         // z), so w is world z, and tex2Dproj divides x and y by it.
         ProgramTableFixture::Set(vp, "TextureMatrix",
                                  {0.5f, 0, 0, 0, 0, -0.5f, 0, 0, 0.5f, 0.5f, 0, 1, 0, 0, 0, 0});
         f.SetTexture(fp, "Slide", f.Grid());
     },
     {V({}, {}, {0.1f, 0.2f, 2, 1}), V({}, {}, {-1, 0.5f, 3, 1}), V({}, {}, {2.6f, -2.9f, 4, 1}),
      V({}, {}, {0.3f, 0.3f, -2, 1}), V({}, {}, {-0.4f, -0.45f, 1, 1})},
     [](const Vertex& v) {
         const F4& w = v.t1;
         // w[2] is the projected w, so vertex (0.3, 0.3, -2) returns zero, like the fragment
         // program.
         if (w[2] < 0) {
             return F4{0, 0, 0, 0};
         }
         // E.g. (0.1, 0.2, 2) gives u = 1.05 / 2 = 0.525 and v = 0.9 / 2 = 0.45, so texel (2, 1).
         return GridSample((0.5f * w[0] + 0.5f * w[2]) / w[2], (-0.5f * w[1] + 0.5f * w[2]) / w[2]);
     },
     1e-5f},
    {"KeyFrameBlending",
     R"(float4x4 WorldViewProj;
float Blend;
float3 LightDir;
struct Out { float4 pos : POSITION; float4 blended : TEXCOORD0; };
Out main(float4 p : POSITION, float3 key0 : TEXCOORD0, float3 key1 : TEXCOORD1,
         float3 normal0 : NORMAL, float3 normal1 : BLENDWEIGHT)
{
    Out o;
    o.pos = mul(p, WorldViewProj);
    float3 q = lerp(key0, key1, Blend);
    float3 n = normalize(lerp(normal0, normal1, Blend));
    o.blended = float4(q, saturate(dot(n, normalize(LightDir))));
    return o;
})",
     PassFragment,
     [](ProgramTableFixture&, CGprogram vp, CGprogram) {
         ProgramTableFixture::Set(vp, "Blend", {0.3f});
         ProgramTableFixture::Set(vp, "LightDir", {LightDir[0], LightDir[1], LightDir[2]});
     },
     {V({0, 1, 0}, {0, 0, 0}, {1, 2, 3}, {1, 0, 0}), V({0, 0, -1}, {-1, -1, -1}, {1, 1, 1}, {0, 1, -1}),
      V({1, 1, 0}, {5, 6, 7}, {5, 6, 7}, {-1, 1, 0})},
     [](const Vertex& v) {
         // Blend is 0.3; the second normal arrives through BLENDWEIGHT, so it is read from
         // v.weight. E.g. normals (0, 1, 0) and (1, 0, 0) blend to (0.3, 0.7, 0) before
         // normalising.
         F4 q = Lerp(v.t0, v.t1, 0.3f);
         const F4 n = Normalize3(Lerp(v.normal, v.weight, 0.3f));
         // w is replaced with the lighting term, as the program packs it into o.blended.w.
         q[3] = Saturate(Dot3(n, Normalize3(LightDir)));
         return q;
     },
     1e-4f},
    {"Particles",
     R"(float4x4 WorldViewProj;
float Time;
float3 Gravity;
float PointScale;
struct Out { float4 pos : POSITION; float4 state : TEXCOORD0; float size : PSIZE; };
Out main(float4 p : POSITION, float4 velocity : TEXCOORD0, float4 birth : TEXCOORD1)
{
    Out o;
    float t = Time - birth.x;
    float3 offset = velocity.xyz * t + 0.5 * Gravity * t * t;
    o.pos = mul(p, WorldViewProj);
    o.state = float4(offset, 1 - saturate(t / birth.y));
    o.size = PointScale / (1 + t);
    return o;
})",
     PassFragment,
     [](ProgramTableFixture&, CGprogram vp, CGprogram) {
         // Time 2; each particle's birth.x is its birth time and birth.y its lifetime.
         ProgramTableFixture::Set(vp, "Time", {2});
         ProgramTableFixture::Set(vp, "Gravity", {0, -9.8f, 0});
         ProgramTableFixture::Set(vp, "PointScale", {6});
     },
     {V({}, {1, 5, 0}, {0, 4}), V({}, {-2, 1, 3}, {1.5f, 1}), V({}, {0, 0, 0}, {-3, 2})},
     [](const Vertex& v) {
         // E.g. the second particle has t 0.5 and lifetime 1, so it fades to 0.5; the third has t
         // 5 and lifetime 2, so it fades to 0. PSIZE of 6 / (1 + t) gives points 2, 4 and 1 pixels
         // wide; it is not read back and stays below Spacing.
         const float t = 2 - v.t1[0];
         const F4 offset = Add(Scale(v.t0, t), Scale(F4{0, -9.8f, 0, 0}, 0.5f * t * t));
         return F4{offset[0], offset[1], offset[2], 1 - Saturate(t / v.t1[1])};
     },
     1e-4f},
    {"SkinningWithTwoBones",
     R"(float4x4 WorldViewProj;
float4x4 Bones[4];
struct Out { float4 pos : POSITION; float4 skinned : TEXCOORD0; };
Out main(float4 p : POSITION, float4 q : TEXCOORD0, float4 w : BLENDWEIGHT, float4 i : BLENDINDICES)
{
    Out o;
    o.pos = mul(p, WorldViewProj);
    o.skinned = mul(q, Bones[i.x]) * w.x + mul(q, Bones[i.y]) * w.y;
    return o;
})",
     PassFragment,
     [](ProgramTableFixture&, CGprogram vp, CGprogram) {
         // Four 4 x 4 matrices of 16 floats each are sent in one Set as the 64 floats of Bones.
         std::vector<float> bones;
         for (int b = 0; b < 4; ++b) {
             // Bone b: scale by (b + 1) and move by (b, 2b, -b).
             const float s = float(b + 1);
             const std::vector<float> m = {s, 0, 0, 0, 0, s, 0, 0, 0, 0, s, 0,
                                           float(b), float(2 * b), float(-b), 1};
             bones.insert(bones.end(), m.begin(), m.end());
         }
         ProgramTableFixture::Set(vp, "Bones", bones);
     },
     {V({}, {1, 2, 3, 1}, {}, {0.25f, 0.75f}, {0, 3}), V({}, {-1, 0, 1, 1}, {}, {1, 0}, {2, 0}),
      V({}, {0.5f, 0.5f, 0.5f, 1}, {}, {0.5f, 0.5f}, {1, 2})},
     [](const Vertex& v) {
         // Maps xyz to s * xyz + (b, 2b, -b) with w 1, which equals mul(q, Bones[b]) because every
         // q here has w 1. Indices are whole floats, so int() is exact.
         auto bone = [&](float index) {
             const int b = int(index);
             const float s = float(b + 1);
             return Add(Scale(F4{v.t0[0], v.t0[1], v.t0[2], 0}, s),
                        F4{float(b), float(2 * b), float(-b), 1});
         };
         // E.g. vertex 0 blends bone 0, (1, 2, 3, 1), and bone 3, (7, 14, 9, 1), by 0.25 and 0.75
         // into (5.5, 11, 7.5, 1).
         return Add(Scale(bone(v.index[0]), v.weight[0]), Scale(bone(v.index[1]), v.weight[1]));
     },
     1e-5f},
    {"VertexDisplacementWithTex2Dlod",
     R"(float4x4 WorldViewProj;
sampler2D Height;
float Amount;
struct Out { float4 pos : POSITION; float4 displaced : TEXCOORD0; };
Out main(float4 p : POSITION, float3 n : NORMAL, float4 uv : TEXCOORD0)
{
    Out o;
    o.pos = mul(p, WorldViewProj);
    float h = tex2Dlod(Height, float4(uv.xy, 0, 0)).g;
    o.displaced = float4(n * h * Amount, h);
    return o;
})",
     PassFragment,
     [](ProgramTableFixture& f, CGprogram vp, CGprogram) {
         ProgramTableFixture::Set(vp, "Amount", {3});
         // The sampler belongs to the vertex program, so this case fetches a texture in the vertex
         // shader.
         f.SetTexture(vp, "Height", f.Grid());
     },
     {V({0, 1, 0}, {0.125f, 0.125f}), V({1, 0, 0}, {0.625f, 0.375f}), V({0, 0, -1}, {0.875f, 0.875f})},
     [](const Vertex& v) {
         // Green of the level-0 texel; e.g. uv (0.625, 0.375) selects texel (2, 1), green 90 / 255
         // is about 0.353, and normal (1, 0, 0) gives x about 1.059.
         const float h = GridSample(v.t0[0], v.t0[1])[1];
         return F4{v.normal[0] * h * 3, v.normal[1] * h * 3, v.normal[2] * h * 3, h};
     },
     1e-5f},
    {"MipmapLevelsWithTex2Dlod",
     R"(float4x4 WorldViewProj;
struct Out { float4 pos : POSITION; float4 uv : TEXCOORD0; };
Out main(float4 p : POSITION, float4 uv : TEXCOORD0)
{
    Out o;
    o.pos = mul(p, WorldViewProj);
    o.uv = uv;
    return o;
})",
     R"(sampler2D Map;
float4 main(float4 uv : TEXCOORD0) : COLOR { return tex2Dlod(Map, float4(uv.xy, 0, uv.w)); })",
     [](ProgramTableFixture& f, CGprogram, CGprogram fp) { f.SetTexture(fp, "Map", f.Levels()); },
     {V({}, {0.3f, 0.3f, 0, 0}), V({}, {0.3f, 0.3f, 0, 1}), V({}, {0.3f, 0.3f, 0, 2}),
      V({}, {0.3f, 0.3f, 0, 7}), V({}, {0.3f, 0.3f, 0, -3})},
     [](const Vertex& v) {
         // The level of detail comes from w, while uv stays fixed because each level is one solid
         // colour.
         const float lod = v.t0[3];
         // Non-positive lod gives level 0; otherwise it is rounded to nearest and clamped to the
         // last of the three levels: 1 gives 1, 7 gives 2 and -3 gives 0.
         const int level = lod <= 0 ? 0 : std::min(int(std::floor(lod + 0.5f)), 2);
         return Texel(LevelColours[level]);
     },
     1e-6f},
};

// One test per entry of Cases, named by its name field, so names must be unique and usable as
// googletest names.
INSTANTIATE_TEST_SUITE_P(Programs, ProgramTableFixture, testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
