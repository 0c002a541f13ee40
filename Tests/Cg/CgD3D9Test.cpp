/*
 * Tests the Cg layer's Direct3D 9 binding against the fixture's device. The tests compile programs
 * with the fixture's Compile, load them, and then bind them. They check which profiles are
 * reported for given device shader versions. They check how uniform, texture and sampler values
 * reach the device: values are held with a shadowing program until it is bound, and go out at once
 * when it is already bound or shadowing is off. They also cover vertex declarations and error
 * codes. DeviceLog counts the device calls that were made and LiveObjects counts device, shader
 * and texture objects still alive, so ownership is checked by those numbers. Call order matters
 * throughout: most value calls report NOTLOADED until the program is loaded, and nothing reaches
 * the device without a device set.
 */
#include "Cg/CgD3d9Fixture.h"
#include "Cg/Programs.h"

#include "D3d9/DeviceLog.h"
#include "D3d9/LiveObjects.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using Float4 = std::array<float, 4>;

// Uniforms of every shape the value calls handle, all used so that none is optimised away.
const char* const Uniforms = R"(
float4x4 M;
float4 colors[3];
float scales[2];
float4x4 Bones[2][3];
float4 main(float4 p : POSITION) : POSITION
{
    float4 q = mul(p, M) + colors[0] + colors[1] + colors[2];
    q.x = q.x * scales[0] + scales[1];
    return mul(q, Bones[1][2]) + mul(q, Bones[0][0]);
})";

// A pixel program with a float4 uniform and a sampler passed as a uniform argument of main. The
// tests reach that sampler as the parameter named "image".
const char* const Textured = R"(
float4 tint;
float4 main(float2 uv : TEXCOORD0, uniform sampler2D image) : COLOR
{
    return tex2D(image, uv) * tint;
})";

// More pixel constants than shader model 2 offers.
const char* const ManyPixelConstants = R"(
float4 table[40];
float4 main(float2 uv : TEXCOORD0) : COLOR { return table[int(uv.x)]; })";

// Fills a matrix row-major with start, start + 1, ..., start + 15. For example, Counting(200) has
// row 3 = {212, 213, 214, 215}, so each register the tests read can be predicted from the start
// value.
D3DMATRIX Counting(float start)
{
    D3DMATRIX m{};
    for (int i = 0; i < 16; ++i) {
        // i / 4 picks the row and i % 4 the column, so m.m[2][1] = start + 9.
        m.m[i / 4][i % 4] = start + float(i);
    }
    return m;
}

// Makes a 4 x 4, single-level A8R8G8B8 managed texture. If creation fails, the EXPECT records it
// and an empty pointer is still returned.
Win32::ComPtr<IDirect3DTexture9> MakeTexture(IDirect3DDevice9* device)
{
    Win32::ComPtr<IDirect3DTexture9> texture;
    EXPECT_EQ(D3D_OK, device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                            texture.ReleaseAndGetAddressOf(), nullptr));
    return texture;
}

// Returns the texture bound at a stage without holding a reference, or null when the stage is
// empty. The pointer is only fit for comparing, and is valid only while something else keeps the
// texture alive.
IDirect3DBaseTexture9* TextureAt(IDirect3DDevice9* device, DWORD stage)
{
    IDirect3DBaseTexture9* texture = nullptr;
    EXPECT_EQ(D3D_OK, device->GetTexture(stage, &texture));
    Win32::ComPtr<IDirect3DBaseTexture9>::Adopt(texture);   // drop the reference Get added
    return texture;
}

// Reads one sampler state of the device. It gives 0 if the call fails, after the EXPECT has
// recorded the failure.
DWORD SamplerStateAt(IDirect3DDevice9* device, DWORD sampler, D3DSAMPLERSTATETYPE type)
{
    DWORD value = 0;
    EXPECT_EQ(D3D_OK, device->GetSamplerState(sampler, type, &value));
    return value;
}

// Shader versions the device reports, and the latest vertex and pixel profiles the layer must
// return for them. The name labels the instance.
struct ProfileCase {
    const char* name;
    DWORD vertexVersion;
    DWORD pixelVersion;
    CGprofile vertexProfile;
    CGprofile pixelProfile;
};

// gtest prints the parameter by this name instead of dumping its bytes.
void PrintTo(const ProfileCase& c, std::ostream* os) { *os << c.name; }

class CgD3D9Test : public CgD3d9Fixture {
};

class CgD3D9ProfileTest : public CgD3d9Fixture, public ::testing::WithParamInterface<ProfileCase> {
};

} // namespace

TEST_P(CgD3D9ProfileTest, LatestProfilesFollowTheDeviceShaderVersions)
{
    const ProfileCase& c = GetParam();
    // Replaces the device with one whose caps report these versions, so the profile queries read
    // the new caps.
    RecreateDevice(c.vertexVersion, c.pixelVersion);
    EXPECT_EQ(c.vertexProfile, cgD3D9GetLatestVertexProfile());
    EXPECT_EQ(c.pixelProfile, cgD3D9GetLatestPixelProfile());
}

// Version 1.0 gets no profile, while pixel version 1.4 gets PS_1_3. The mixed case shows that the
// vertex and pixel sides are chosen independently.
INSTANTIATE_TEST_SUITE_P(
    Versions, CgD3D9ProfileTest,
    ::testing::Values(
        ProfileCase{"None", D3DVS_VERSION(0, 0), D3DPS_VERSION(0, 0), CG_PROFILE_UNKNOWN,
                    CG_PROFILE_UNKNOWN},
        ProfileCase{"Version10", D3DVS_VERSION(1, 0), D3DPS_VERSION(1, 0), CG_PROFILE_UNKNOWN,
                    CG_PROFILE_UNKNOWN},
        ProfileCase{"Version11", D3DVS_VERSION(1, 1), D3DPS_VERSION(1, 1), CG_PROFILE_VS_1_1,
                    CG_PROFILE_PS_1_1},
        ProfileCase{"Pixel14", D3DVS_VERSION(1, 1), D3DPS_VERSION(1, 4), CG_PROFILE_VS_1_1,
                    CG_PROFILE_PS_1_3},
        ProfileCase{"Version20", D3DVS_VERSION(2, 0), D3DPS_VERSION(2, 0), CG_PROFILE_VS_2_0,
                    CG_PROFILE_PS_2_0},
        ProfileCase{"Version30", D3DVS_VERSION(3, 0), D3DPS_VERSION(3, 0), CG_PROFILE_VS_3_0,
                    CG_PROFILE_PS_3_0},
        ProfileCase{"MixedVertex30Pixel11", D3DVS_VERSION(3, 0), D3DPS_VERSION(1, 1),
                    CG_PROFILE_VS_3_0, CG_PROFILE_PS_1_1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CgD3D9Test, WithoutDeviceNoProfileOrOptionsAndTheLoadFails)
{
    // Compiling needs no device. Optimal options are non-empty only while a device is set.
    CGprogram program = Compile(CgTestPrograms::BoxVertex, CG_PROFILE_VS_2_0);
    EXPECT_STRNE("", cgD3D9GetOptimalOptions(CG_PROFILE_VS_2_0));
    cgD3D9SetDevice(nullptr);
    EXPECT_EQ(nullptr, cgD3D9GetDevice());
    EXPECT_EQ(CG_PROFILE_UNKNOWN, cgD3D9GetLatestVertexProfile());
    EXPECT_EQ(CG_PROFILE_UNKNOWN, cgD3D9GetLatestPixelProfile());
    EXPECT_STREQ("", cgD3D9GetOptimalOptions(CG_PROFILE_VS_2_0));
    // The load fails with NODEVICE, and the last-error call reports that same code.
    EXPECT_EQ(CGD3D9ERR_NODEVICE, cgD3D9LoadProgram(program, CG_TRUE, 0));
    EXPECT_EQ(CGD3D9ERR_NODEVICE, cgD3D9GetLastError());
    EXPECT_FALSE(cgD3D9IsProgramLoaded(program));
}

TEST_F(CgD3D9Test, LoadAndBindPutTheShaderAndTheShadowedValuesOnTheDevice)
{
    CGprogram program = Compile(CgTestPrograms::BoxVertex, CG_PROFILE_VS_2_0);
    // CG_TRUE loads with shadowing: values set while the program is unbound are kept by the layer.
    ASSERT_EQ(D3D_OK, cgD3D9LoadProgram(program, CG_TRUE, 0));
    EXPECT_TRUE(cgD3D9IsProgramLoaded(program));
    const int color = RegisterOf(program, "color");
    ASSERT_GE(color, 0);

    // Not bound yet: the value waits with the program.
    const Float4 red{1, 0, 0, 1};
    ASSERT_EQ(D3D_OK, cgD3D9SetUniform(cgGetNamedParameter(program, "color"), red.data()));
    // The register still reads zero because the value waits with the unbound program.
    EXPECT_EQ((Float4{0, 0, 0, 0}), VertexRegister(color));

    ASSERT_EQ(D3D_OK, cgD3D9BindProgram(program));
    IDirect3DVertexShader9* shader = nullptr;
    // GetVertexShader adds a reference, which Adopt takes over so it is released when held goes
    // out of scope.
    ASSERT_EQ(D3D_OK, device->GetVertexShader(&shader));
    auto held = Win32::ComPtr<IDirect3DVertexShader9>::Adopt(shader);
    ASSERT_TRUE(held);
    // The device shader runs the very executable the program compiled to, compared by pointer.
    EXPECT_EQ(reinterpret_cast<Cg::Program*>(program)->GetExecutable(), held->GetCode());
    EXPECT_EQ(red, VertexRegister(color));

    // Bound: a new value reaches the device at once.
    const Float4 green{0, 1, 0, 1};
    ASSERT_EQ(D3D_OK, cgD3D9SetUniform(cgGetNamedParameter(program, "color"), green.data()));
    EXPECT_EQ(green, VertexRegister(color));
    EXPECT_EQ(D3D_OK, cgD3D9GetLastError());
}

TEST_F(CgD3D9Test, BindingAnotherProgramStopsWritesThroughAndRebindRestoresValues)
{
    CGprogram a = Compile(CgTestPrograms::BoxVertex, CG_PROFILE_VS_2_0);
    CGprogram b = Compile(CgTestPrograms::OccluderVertex, CG_PROFILE_VS_2_0);
    ASSERT_EQ(D3D_OK, cgD3D9LoadProgram(a, CG_TRUE, 0));
    ASSERT_EQ(D3D_OK, cgD3D9LoadProgram(b, CG_TRUE, 0));
    const int color = RegisterOf(a, "color");
    const Float4 blue{0, 0, 1, 1};
    ASSERT_EQ(D3D_OK, cgD3D9BindProgram(a));
    // Binding b unbinds a, so a's later value must not reach the device until a is bound again.
    ASSERT_EQ(D3D_OK, cgD3D9BindProgram(b));
    ASSERT_EQ(D3D_OK, cgD3D9SetUniform(cgGetNamedParameter(a, "color"), blue.data()));
    EXPECT_NE(blue, VertexRegister(color));
    ASSERT_EQ(D3D_OK, cgD3D9BindProgram(a));
    // Rebinding a uploads its shadowed value.
    EXPECT_EQ(blue, VertexRegister(color));
}

TEST_F(CgD3D9Test, WithoutShadowingValuesGoToTheDeviceAtOnceAndBindUploadsNothing)
{
    CGprogram program = Compile(CgTestPrograms::BoxVertex, CG_PROFILE_VS_2_0);
    // CG_FALSE loads without shadowing, so the value below goes to the device although the program
    // is not bound.
    ASSERT_EQ(D3D_OK, cgD3D9LoadProgram(program, CG_FALSE, 0));
    const int color = RegisterOf(program, "color");
    const Float4 value{0.5f, 0.25f, 0.125f, 1};
    ASSERT_EQ(D3D_OK, cgD3D9SetUniform(cgGetNamedParameter(program, "color"), value.data()));
    EXPECT_EQ(value, VertexRegister(color));

    // SetVertexShaderConstantF calls are counted before and after the bind. An equal count shows
    // the bind uploaded nothing.
    const int uploads = D3d9::DeviceLog::Calls(D3d9::DeviceMethod::SetVertexShaderConstantF);
    ASSERT_EQ(D3D_OK, cgD3D9BindProgram(program));
    EXPECT_EQ(uploads, D3d9::DeviceLog::Calls(D3d9::DeviceMethod::SetVertexShaderConstantF));
}

TEST_F(CgD3D9Test, MatricesAndArraysReachTheirRegistersUntransposed)
{
    CGprogram program = Compile(Uniforms, CG_PROFILE_VS_2_0);
    ASSERT_EQ(D3D_OK, cgD3D9LoadProgram(program, CG_TRUE, 0));
    ASSERT_EQ(D3D_OK, cgD3D9BindProgram(program));

    const D3DMATRIX m = Counting(0);
    // Each matrix row lands in one register in the order given, with no transpose.
    ASSERT_EQ(D3D_OK, cgD3D9SetUniformMatrix(cgGetNamedParameter(program, "M"), &m));
    const int mRegister = RegisterOf(program, "M");
    for (int row = 0; row < 4; ++row) {
        const float* r = m.m[row];
        EXPECT_EQ((Float4{r[0], r[1], r[2], r[3]}), VertexRegister(mRegister + row)) << row;
    }

    // Elements 1 and 2 of a float4 array; element 0 stays as it was.
    const float colors[] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Start 1 and count 2 write elements 1 and 2, each taking four floats from colors, so colors +
    // 4 goes to element 2.
    ASSERT_EQ(D3D_OK, cgD3D9SetUniformArray(cgGetNamedParameter(program, "colors"), 1, 2, colors));
    const int colorsRegister = RegisterOf(program, "colors");
    EXPECT_EQ((Float4{0, 0, 0, 0}), VertexRegister(colorsRegister));
    EXPECT_EQ((Float4{1, 2, 3, 4}), VertexRegister(colorsRegister + 1));
    EXPECT_EQ((Float4{5, 6, 7, 8}), VertexRegister(colorsRegister + 2));

    // A float array: packed values, one register each.
    const float scales[] = {0.5f, 2.0f};
    // Each float of the array takes its own register, with the value in the x component.
    ASSERT_EQ(D3D_OK, cgD3D9SetUniform(cgGetNamedParameter(program, "scales"), scales));
    const int scalesRegister = RegisterOf(program, "scales");
    EXPECT_EQ(0.5f, VertexRegister(scalesRegister)[0]);
    EXPECT_EQ(2.0f, VertexRegister(scalesRegister + 1)[0]);

    // Flat elements 4 and 5 of Bones[2][3] are Bones[1][1] and Bones[1][2].
    const D3DMATRIX bones[] = {Counting(100), Counting(200)};
    // Bones[2][3] is indexed flat as i * 3 + j, and each matrix takes four registers. So element 4
    // (Bones[1][1]) starts at register + 16, and element 5 (Bones[1][2]) ends at + 23 with
    // Counting(200)'s last row.
    ASSERT_EQ(D3D_OK,
              cgD3D9SetUniformMatrixArray(cgGetNamedParameter(program, "Bones"), 4, 2, bones));
    const int bonesRegister = RegisterOf(program, "Bones");
    EXPECT_EQ(RegisterOf(program, "Bones[1][1]"), bonesRegister + 16);
    EXPECT_EQ((Float4{100, 101, 102, 103}), VertexRegister(bonesRegister + 16));
    EXPECT_EQ((Float4{212, 213, 214, 215}), VertexRegister(bonesRegister + 23));

    // Past the end: refused, nothing written.
    const D3DMATRIX extra[] = {Counting(900), Counting(950)};
    // Start 5 with count 2 would need element 6 of six (0..5), so the call is refused. Register +
    // 23 still holds the earlier 212..215.
    EXPECT_EQ(CGD3D9ERR_OUTOFRANGE,
              cgD3D9SetUniformMatrixArray(cgGetNamedParameter(program, "Bones"), 5, 2, extra));
    EXPECT_EQ(CGD3D9ERR_OUTOFRANGE, cgD3D9GetLastError());
    EXPECT_EQ((Float4{212, 213, 214, 215}), VertexRegister(bonesRegister + 23));
    // A start of 0xFFFFFFFF plus count 2 would wrap to 1 in 32 bits. The call is still refused.
    EXPECT_EQ(CGD3D9ERR_OUTOFRANGE,
              cgD3D9SetUniformArray(cgGetNamedParameter(program, "colors"), 0xFFFFFFFFu, 2,
                                    colors));
}

// Both programs use stage 0. Textures and sampler states are recorded per program and applied when
// that program is bound.
TEST_F(CgD3D9Test, TexturesAndSamplerStatesOfEachProgramAreReappliedOnBind)
{
    CGprogram a = Compile(Textured, CG_PROFILE_PS_2_0);
    CGprogram b = Compile(CgTestPrograms::SkyFragment, CG_PROFILE_PS_2_0);
    ASSERT_EQ(D3D_OK, cgD3D9LoadProgram(a, CG_TRUE, 0));
    ASSERT_EQ(D3D_OK, cgD3D9LoadProgram(b, CG_TRUE, 0));
    auto textureA = MakeTexture(device.Get());
    auto textureB = MakeTexture(device.Get());
    CGparameter imageA = cgGetNamedParameter(a, "image");
    CGparameter imageB = cgGetNamedParameter(b, "diffuseTexture");
    ASSERT_EQ(D3D_OK, cgD3D9SetTexture(imageA, textureA.Get()));
    ASSERT_EQ(D3D_OK, cgD3D9SetSamplerState(imageA, D3DSAMP_MINFILTER, D3DTEXF_ANISOTROPIC));
    ASSERT_EQ(D3D_OK, cgD3D9SetTexture(imageB, textureB.Get()));
    ASSERT_EQ(D3D_OK, cgD3D9SetSamplerState(imageB, D3DSAMP_MINFILTER, D3DTEXF_POINT));
    EXPECT_EQ(nullptr, TextureAt(device.Get(), 0)) << "nothing reaches the device before a bind";

    // Binding b puts b's texture and its point min filter on stage 0.
    ASSERT_EQ(D3D_OK, cgD3D9BindProgram(b));
    EXPECT_EQ(textureB.Get(), TextureAt(device.Get(), 0));
    EXPECT_EQ(DWORD(D3DTEXF_POINT), SamplerStateAt(device.Get(), 0, D3DSAMP_MINFILTER));

    // Binding a replaces them with a's texture and anisotropic filter.
    ASSERT_EQ(D3D_OK, cgD3D9BindProgram(a));
    EXPECT_EQ(textureA.Get(), TextureAt(device.Get(), 0));
    EXPECT_EQ(DWORD(D3DTEXF_ANISOTROPIC), SamplerStateAt(device.Get(), 0, D3DSAMP_MINFILTER));

    // The bound program's sampler changes at once.
    ASSERT_EQ(D3D_OK, cgD3D9SetSamplerState(imageA, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR));
    EXPECT_EQ(DWORD(D3DTEXF_LINEAR), SamplerStateAt(device.Get(), 0, D3DSAMP_MAGFILTER));

    // Pixel constants go to the pixel registers.
    const Float4 tint{0.25f, 0.5f, 0.75f, 1};
    // tint is a pixel-program uniform, so it is read from the pixel registers rather than the
    // vertex ones.
    ASSERT_EQ(D3D_OK, cgD3D9SetUniform(cgGetNamedParameter(a, "tint"), tint.data()));
    EXPECT_EQ(tint, PixelRegister(RegisterOf(a, "tint")));

    // The layer's references go with the program.
    ASSERT_EQ(D3D_OK, cgD3D9SetTexture(imageA, nullptr));
    ASSERT_EQ(D3D_OK, cgD3D9UnloadProgram(b));
    EXPECT_EQ(nullptr, TextureAt(device.Get(), 0));
}

TEST_F(CgD3D9Test, VertexDeclarationOfASkinningProgramHasOneStreamPerInput)
{
    CGprogram program = Compile(CgTestPrograms::Skinning, CG_PROFILE_VS_2_0);
    D3DVERTEXELEMENT9 declaration[MAXD3DDECLLENGTH];
    // The skinning program's vertex declaration is asked for without loading it.
    ASSERT_EQ(CG_TRUE, cgD3D9GetVertexDeclaration(program, declaration));

    // Each input gets its own stream at offset 0, and the end marker is compared as well.
    const D3DVERTEXELEMENT9 expected[] = {
        {0, 0, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {1, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
        {2, 0, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_BLENDWEIGHT, 0},
        {3, 0, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_BLENDINDICES, 0},
        D3DDECL_END()};
    for (size_t i = 0; i < std::size(expected); ++i) {
        const D3DVERTEXELEMENT9& e = expected[i];
        const D3DVERTEXELEMENT9& a = declaration[i];
        // Fields are widened to int so one comparison covers the whole element and prints it on
        // mismatch.
        EXPECT_EQ(std::vector<int>({e.Stream, e.Offset, e.Type, e.Method, e.Usage, e.UsageIndex}),
                  std::vector<int>({a.Stream, a.Offset, a.Type, a.Method, a.Usage, a.UsageIndex}))
            << "element " << i;
    }

    // The device accepts it as it stands.
    Win32::ComPtr<IDirect3DVertexDeclaration9> made;
    // The device is given the declaration exactly as the layer returned it.
    EXPECT_EQ(D3D_OK, device->CreateVertexDeclaration(declaration, made.ReleaseAndGetAddressOf()));
}

TEST_F(CgD3D9Test, VertexDeclarationLeavesOutUnusedInputsAndRefusesFragmentPrograms)
{
    CGprogram vertex = Compile(CgTestPrograms::UnusedBoneSkinning, CG_PROFILE_VS_2_0);
    D3DVERTEXELEMENT9 declaration[MAXD3DDECLLENGTH];
    ASSERT_EQ(CG_TRUE, cgD3D9GetVertexDeclaration(vertex, declaration));
    std::string usages;
    // The loop walks the elements until the end marker's stream 0xFF.
    for (const D3DVERTEXELEMENT9* e = declaration; e->Stream != 0xFF; ++e) {
        usages += std::to_string(e->Usage) + "." + std::to_string(e->UsageIndex) + " ";
    }
    EXPECT_EQ("0.0 3.0 5.0 ", usages);   // position, normal, texture coordinate 0

    CGprogram fragment = Compile(CgTestPrograms::SkyFragment, CG_PROFILE_PS_2_0);
    // The calls refuse a fragment program, a null output array and a null program, each with
    // CG_FALSE.
    EXPECT_EQ(CG_FALSE, cgD3D9GetVertexDeclaration(fragment, declaration));
    EXPECT_EQ(CG_FALSE, cgD3D9GetVertexDeclaration(vertex, nullptr));
    EXPECT_EQ(CG_FALSE, cgD3D9GetVertexDeclaration(nullptr, declaration));
}

TEST_F(CgD3D9Test, ValueCallsReportUnloadedProgramsAndWrongParameters)
{
    CGprogram program = Compile(Textured, CG_PROFILE_PS_2_0);
    CGparameter tint = cgGetNamedParameter(program, "tint");
    CGparameter image = cgGetNamedParameter(program, "image");
    const Float4 value{1, 1, 1, 1};
    const D3DMATRIX m = Counting(0);
    auto texture = MakeTexture(device.Get());

    // Before the load, each of these calls reports NOTLOADED, and the last error holds it.
    EXPECT_EQ(CGD3D9ERR_NOTLOADED, cgD3D9BindProgram(program));
    EXPECT_EQ(CGD3D9ERR_NOTLOADED, cgD3D9SetUniform(tint, value.data()));
    EXPECT_EQ(CGD3D9ERR_NOTLOADED, cgD3D9SetTexture(image, texture.Get()));
    EXPECT_EQ(CGD3D9ERR_NOTLOADED, cgD3D9UnloadProgram(program));
    EXPECT_EQ(CGD3D9ERR_NOTLOADED, cgD3D9GetLastError());

    ASSERT_EQ(D3D_OK, cgD3D9LoadProgram(program, CG_TRUE, 0));
    // The calls run in order while the array is initialized. Each result is stored with the code
    // it must equal.
    const struct {
        const char* call;
        HRESULT result;
        HRESULT expected;
    } cases[] = {
        {"matrix into a float4", cgD3D9SetUniformMatrix(tint, &m), CGD3D9ERR_NOTMATRIX},
        {"texture into a float4", cgD3D9SetTexture(tint, texture.Get()), CGD3D9ERR_NOTSAMPLER},
        {"value into a sampler", cgD3D9SetUniform(image, value.data()), CGD3D9ERR_NOTUNIFORM},
        {"null value", cgD3D9SetUniform(tint, nullptr), CGD3D9ERR_NULLVALUE},
        {"sampler state 0", cgD3D9SetSamplerState(image, D3DSAMPLERSTATETYPE(0), 1),
         CGD3D9ERR_INVALIDPARAM},
        {"sampler state past the end", cgD3D9SetSamplerState(image, D3DSAMPLERSTATETYPE(99), 1),
         CGD3D9ERR_INVALIDPARAM},
        {"null parameter", cgD3D9SetUniform(nullptr, value.data()), CGD3D9ERR_INVALIDPARAM},
        {"null program", cgD3D9BindProgram(nullptr), CGD3D9ERR_INVALIDPARAM}};
    for (const auto& c : cases) {
        // On mismatch, the translated text of the actual result is printed as well.
        EXPECT_EQ(c.expected, c.result) << c.call << ": " << cgD3D9TranslateHRESULT(c.result);
    }
    // The core Cg error state ends at the invalid program handle error.
    EXPECT_EQ(CG_INVALID_PROGRAM_HANDLE_ERROR, cgGetError());
}

TEST_F(CgD3D9Test, UnsettingTheDeviceUnloadsProgramsAndLeavesTheDeviceAlone)
{
    CGprogram program = Compile(CgTestPrograms::BoxVertex, CG_PROFILE_VS_2_0);
    ASSERT_EQ(D3D_OK, cgD3D9LoadProgram(program, CG_TRUE, 0));
    ASSERT_EQ(D3D_OK, cgD3D9BindProgram(program));
    // Unsetting the device unloads every loaded program.
    ASSERT_EQ(D3D_OK, cgD3D9SetDevice(nullptr));
    EXPECT_FALSE(cgD3D9IsProgramLoaded(program));

    // The log is cleared here, so the check below sees only calls made after the device was unset.
    D3d9::DeviceLog::Reset();
    const Float4 value{1, 2, 3, 4};
    // With no device, SetUniform reports NODEVICE, while BindProgram reports NOTLOADED because the
    // program was unloaded.
    EXPECT_EQ(CGD3D9ERR_NODEVICE, cgD3D9SetUniform(cgGetNamedParameter(program, "color"),
                                                   value.data()));
    EXPECT_EQ(CGD3D9ERR_NOTLOADED, cgD3D9BindProgram(program));
    EXPECT_EQ(CGD3D9ERR_NODEVICE, cgD3D9LoadProgram(program, CG_TRUE, 0));
    EXPECT_TRUE(D3d9::DeviceLog::Entries().empty()) << "the unset device was called";
}

TEST_F(CgD3D9Test, TheLayerKeepsItsDeviceAliveUntilUnset)
{
    // The fixture drops its own reference. A count of 1 then shows the layer still holds the
    // device and it can be used.
    device.Reset();
    EXPECT_EQ(1, D3d9::LiveObjects::Count(D3d9::ObjectKind::Device));
    D3DCAPS9 caps{};
    EXPECT_EQ(D3D_OK, cgD3D9GetDevice()->GetDeviceCaps(&caps));
    cgD3D9SetDevice(nullptr);
    // Unsetting releases the layer's reference, and the device dies.
    EXPECT_EQ(0, D3d9::LiveObjects::Count(D3d9::ObjectKind::Device));
}

TEST_F(CgD3D9Test, DestroyingOrUnloadingAProgramReleasesItsDeviceShader)
{
    using D3d9::LiveObjects;
    using D3d9::ObjectKind;
    CGprogram vertex = Compile(CgTestPrograms::BoxVertex, CG_PROFILE_VS_2_0);
    CGprogram fragment = Compile(Textured, CG_PROFILE_PS_2_0);
    ASSERT_EQ(D3D_OK, cgD3D9LoadProgram(vertex, CG_TRUE, 0));
    ASSERT_EQ(D3D_OK, cgD3D9LoadProgram(fragment, CG_TRUE, 0));
    auto texture = MakeTexture(device.Get());
    ASSERT_EQ(D3D_OK, cgD3D9SetTexture(cgGetNamedParameter(fragment, "image"), texture.Get()));
    // The test releases its reference, leaving the layer's hold on the texture as the only one.
    texture.Reset();
    EXPECT_EQ(1, LiveObjects::Count(ObjectKind::VertexShader));
    EXPECT_EQ(1, LiveObjects::Count(ObjectKind::PixelShader));
    EXPECT_EQ(1, LiveObjects::Count(ObjectKind::Texture)) << "the layer keeps the texture";

    // Loading again replaces the shader rather than adding one.
    ASSERT_EQ(D3D_OK, cgD3D9LoadProgram(vertex, CG_TRUE, 0));
    EXPECT_EQ(1, LiveObjects::Count(ObjectKind::VertexShader));

    // Destroying the program releases its vertex shader without an explicit unload.
    cgDestroyProgram(vertex);
    EXPECT_EQ(0, LiveObjects::Count(ObjectKind::VertexShader));
    // Unloading the fragment program releases both its shader and its hold on the texture.
    ASSERT_EQ(D3D_OK, cgD3D9UnloadProgram(fragment));
    EXPECT_EQ(0, LiveObjects::Count(ObjectKind::PixelShader));
    EXPECT_EQ(0, LiveObjects::Count(ObjectKind::Texture));
}

TEST_F(CgD3D9Test, LoadRefusesProgramsTheDeviceCannotRun)
{
    CGprogram vs30 = Compile(CgTestPrograms::BoxVertex, CG_PROFILE_VS_3_0);
    CGprogram pixel = Compile(ManyPixelConstants, CG_PROFILE_PS_2_0);
    // The fixture's device refuses both programs with INVALIDPROFILE: the vs_3_0 program, and the
    // ps_2_0 program whose array exceeds ps_2_0's constants.
    EXPECT_EQ(CGD3D9ERR_INVALIDPROFILE, cgD3D9LoadProgram(vs30, CG_TRUE, 0));
    EXPECT_EQ(CGD3D9ERR_INVALIDPROFILE, cgD3D9LoadProgram(pixel, CG_TRUE, 0));

    // After the device is recreated with shader version 3.0 on both sides, both programs load.
    RecreateDevice(D3DVS_VERSION(3, 0), D3DPS_VERSION(3, 0));
    EXPECT_EQ(D3D_OK, cgD3D9LoadProgram(vs30, CG_TRUE, 0));
    EXPECT_EQ(D3D_OK, cgD3D9LoadProgram(pixel, CG_TRUE, 0));
}

TEST_F(CgD3D9Test, AFailedShaderCreationIsReportedAndLeavesTheProgramUnloaded)
{
    CGprogram program = Compile(CgTestPrograms::BoxVertex, CG_PROFILE_VS_2_0);
    // FailNext makes only the next CreateVertexShader call fail with the given code. The load
    // passes that code through and leaves the program unloaded.
    D3d9::Adapter::FailNext(D3d9::DeviceMethod::CreateVertexShader, E_OUTOFMEMORY);
    EXPECT_EQ(E_OUTOFMEMORY, cgD3D9LoadProgram(program, CG_TRUE, 0));
    EXPECT_EQ(E_OUTOFMEMORY, cgD3D9GetLastError());
    EXPECT_FALSE(cgD3D9IsProgramLoaded(program));
    // The translation of an HRESULT names it.
    EXPECT_NE(std::string::npos, std::string(cgD3D9TranslateHRESULT(E_OUTOFMEMORY))
                                     .find("E_OUTOFMEMORY"));
    // Translation of a Cg error matches the core library's error string.
    EXPECT_STREQ(cgGetErrorString(CG_COMPILER_ERROR), cgD3D9TranslateCGerror(CG_COMPILER_ERROR));

    // A failed reload keeps the program as it was loaded.
    ASSERT_EQ(D3D_OK, cgD3D9LoadProgram(program, CG_TRUE, 0));
    // This reload fails after a good load. The earlier shader stays in place, so the program is
    // still loaded and can be bound.
    D3d9::Adapter::FailNext(D3d9::DeviceMethod::CreateVertexShader, E_OUTOFMEMORY);
    EXPECT_EQ(E_OUTOFMEMORY, cgD3D9LoadProgram(program, CG_TRUE, 0));
    EXPECT_TRUE(cgD3D9IsProgramLoaded(program));
    EXPECT_EQ(D3D_OK, cgD3D9BindProgram(program));
}
