/*
 * Tests how a compiled Cg program lists its uniforms and vertex inputs, and how SetParameter,
 * SetTextureFilter and Begin carry values into Direct3D state. The fixture compiles source, looks
 * descriptors up with Parameter, and reads back vertex registers, bound textures and sampler
 * states, so each test sets its values and calls Begin before checking. SetParameter takes a name
 * or a descriptor plus a boost::any holding a pointer of the parameter's type, or an intrusive_ptr
 * for textures. Values of another form are expected to throw, while unknown names, mismatched
 * descriptors and null values are expected to set nothing.
 */
#include "ProgramFixture.h"

#include "OrrelD3d9/CgShader.h"
#include "OrrelD3d9/ID3DTextureBase.h"

#include "Orrel/Rendering/SurfaceDesc.h"

#include "Core/Debug/Exception.h"
#include "Core/Math/Matrix4x4.h"
#include "Core/Math/Vector4.h"

#include <boost/any.hpp>
#include <map>
#include <tuple>
#include <vector>

using Vl::Core::Math::Matrix4x4;
using Vl::Core::Math::Vector4;
using Vl::Orrel::Rendering::ITexture;
using Vl::Orrel::Rendering::ParameterDesc;
using Vl::Orrel::Rendering::ParameterType;
using Filter = Vl::Orrel::Rendering::IProgram::Filter;

namespace {

const std::string CgSource = "OrrelD3d9\\CgCompiler";

// Uniforms of each export rule, declared out of alphabetical order.
const char* const ExportRules = R"(
float4 zeta;
float4x4 BoneMatrix[30];
float4x4 Grid[2][3];
float3 offset;
float unused;
float scale;
float4 main(float4 p : POSITION, float4 n : NORMAL) : POSITION
{
    float4 q = mul(p, Grid[1][2]) * scale + zeta + n;
    q.xyz = q.xyz + offset;
    return q;
})";

// One more matrix than a parameter may take.
const char* const ManyMatrices = R"(
float4x4 Many[51];
float4 main(float4 p : POSITION) : POSITION { return mul(p, Many[50]) + mul(p, Many[0]); })";

// Four floats in one array, so callers can hold fewer or more values than the parameter.
const char* const FloatArray = R"(
float scales[4];
float4 main(float4 p : POSITION) : POSITION
{
    return p * (scales[0] + scales[1] + scales[2] + scales[3]);
})";

// A fragment program whose only uniform is the sampler image, bound at sampler 0 in the tests
// below.
const char* const Textured = R"(
float4 main(float2 uv : TEXCOORD0, uniform sampler2D image) : COLOR { return tex2D(image, uv); })";

// The fields of each descriptor after its name: type, index, count.
using Summary = std::map<std::string, std::tuple<int, int, int>>;

// Flattens descriptors for a single EXPECT_EQ and checks that each map key is the descriptor's own
// name.
Summary Summarize(const std::map<std::string, ParameterDesc>& parameters)
{
    Summary summary;
    for (const auto& [key, d] : parameters) {
        EXPECT_EQ(key, d.name);
        summary[key] = {d.type, d.index, d.count};
    }
    return summary;
}

// Element k holds start + k, so a read-back register shows which matrix and element it came from:
// Counting(4900) runs from 4900 to 4915.
Matrix4x4<float> Counting(float start)
{
    Matrix4x4<float> m;
    for (int k = 0; k < 16; ++k) {
        m.m[k] = start + float(k);
    }
    return m;
}

// An engine texture of the plug-in over a stand-in texture.
class PluginTexture : public Vl::OrrelD3d9::ID3DTextureBase {
public:
    // Makes a 4x4 managed A8R8G8B8 texture on the given device into mTexture; a failed creation
    // fails the test.
    explicit PluginTexture(IDirect3DDevice9& device)
    {
        EXPECT_EQ(D3D_OK, device.CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                               mTexture.ReleaseAndGetAddressOf(), nullptr));
    }
    void Hint(int) override {}
    int GetCount() const override { return 0; }
    const Vl::Orrel::Rendering::SurfaceDesc& GetDesc() const override { return mDesc; }
    void Blit(Vl::Core::Drawing::Surface&, int) override {}
    Win32::ComPtr<IDirect3DBaseTexture9> GetD3DTexture() override
    {
        // Wraps the same texture, so Raw can be compared with what Begin bound.
        return Win32::ComPtr<IDirect3DBaseTexture9>(mTexture.Get());
    }
    IDirect3DBaseTexture9* Raw() const { return mTexture.Get(); }

private:
    Win32::ComPtr<IDirect3DTexture9> mTexture;
    Vl::Orrel::Rendering::SurfaceDesc mDesc;
};

// A texture of some other device.
class ForeignTexture : public ITexture {
public:
    void Hint(int) override {}
    int GetCount() const override { return 0; }
    const Vl::Orrel::Rendering::SurfaceDesc& GetDesc() const override { return mDesc; }
    void Blit(Vl::Core::Drawing::Surface&, int) override {}

private:
    Vl::Orrel::Rendering::SurfaceDesc mDesc;
};

class CgShaderTest : public ProgramFixture {};

} // namespace

TEST_F(CgShaderTest, ExportsUsedUniformsAndBoneMatrixNumberedInCgOrder)
{
    auto program = Compile(ExportRules);
    // index follows the order of declaration, not the alphabet; unused is left out because the
    // body never reads it, while BoneMatrix is kept even though it is unread.
    const Summary expected = {
        {"zeta", {ParameterType::Float4, 0, 1}},
        {"BoneMatrix", {ParameterType::Float4x4, 1, 30}}, // unused, still exported
        {"Grid", {ParameterType::Float4x4, 2, 6}},        // 2 x 3
        {"offset", {ParameterType::Float4, 3, 1}},        // a float3 takes a float4's x, y, z
        {"scale", {ParameterType::Float, 4, 1}},
    };
    EXPECT_EQ(Summarize(program->GetParameters()), expected);
    for (const auto& [name, desc] : expected) {
        EXPECT_TRUE(Logged(1, CgSource, 373, "Exported CG parameter: " + name)) << name;
    }
    // Neither the unread uniform nor the vertex inputs p and n are logged as exported.
    for (const char* left : {"unused", "p", "n"}) {
        EXPECT_FALSE(Logged(1, CgSource, 373, std::string("Exported CG parameter: ") + left));
    }
    EXPECT_EQ(CountLogged(2), 0);
}

TEST_F(CgShaderTest, VertexProgramsListTheirInputsAndFragmentProgramsNone)
{
    using Vl::Orrel::Rendering::VertexElement;
    auto vertex = Compile(ExportRules);
    EXPECT_EQ(vertex->GetType(), IProgram::Type::Vertex);
    EXPECT_EQ(vertex->GetPassCount(), 1);
    // Each input on its own stream, four floats, usage and index from the semantic.
    const std::vector<VertexElement> inputs = {{0, 3, 0, 0, 0, false}, {1, 3, 0, 3, 0, false}};
    EXPECT_EQ(vertex->GetVertexElements(), inputs);

    auto fragment = Compile(Textured, "CGFRAGMENT");
    EXPECT_EQ(fragment->GetType(), IProgram::Type::Fragment);
    EXPECT_TRUE(fragment->GetVertexElements().empty());
    EXPECT_EQ(Parameter(fragment, "image").type, ParameterType::Texture);
}

TEST_F(CgShaderTest, MoreThanFiftyMatricesThrowBeforeTheValueIsRead)
{
    auto program = Compile(ManyMatrices);
    // All 51 matrices compile, so the limit of 50 is met only in SetParameter.
    ASSERT_EQ(Parameter(program, "Many").count, 51);

    // The value is not even a matrix pointer: the limit is checked first.
    boost::any notRead = 7;
    try {
        program->SetParameter("Many", notRead);
        FAIL() << "no exception";
    } catch (const Vl::Core::Debug::Exception& e) {
        EXPECT_STREQ(e.what(), "Unable to set that many matrices to CG Shader, compile limit");
    }

    // Fifty work, and exactly fifty are read from a caller that holds fifty.
    std::vector<Matrix4x4<float>> matrices;
    for (int i = 0; i < 50; ++i) {
        matrices.push_back(Counting(100.0f * float(i)));
    }
    ParameterDesc fifty = Parameter(program, "Many");
    fifty.count = 50;
    boost::any value = matrices.data();
    program->SetParameter(fifty, value);
    program->Begin(0);
    // Each matrix fills four registers, one per stored row: register 4 * 49 + 3 holds elements 12
    // to 15 of matrix 49, that is 4912 to 4915.
    EXPECT_EQ(VertexRegister(0), (Float4{0, 1, 2, 3}));
    EXPECT_EQ(VertexRegister(4 * 49 + 3), (Float4{4912, 4913, 4914, 4915})) << "not transposed";
    EXPECT_EQ(VertexRegister(4 * 50), (Float4{0, 0, 0, 0})) << "the 51st matrix stays unset";
    EXPECT_EQ(CountLogged(2), 0);
}

TEST_F(CgShaderTest, NoMoreValuesAreReadThanTheCallerOrTheParameterHolds)
{
    auto program = Compile(FloatArray);
    // callers holding n floats (n in the descriptor) -> registers written
    const std::vector<std::pair<int, int>> cases = {{1, 1}, {2, 2}, {4, 4}, {9, 4}};
    for (const auto& [held, written] : cases) {
        std::vector<float> values(static_cast<std::size_t>(held), 0.0f);
        for (int i = 0; i < held; ++i) {
            // Each value carries its case and position: holding 9 gives 91 to 99, of which only 91
            // to 94 fit the four registers.
            values[std::size_t(i)] = float(10 * held + i + 1);
        }
        ParameterDesc desc = Parameter(program, "scales");
        desc.count = held;
        boost::any value = values.data();
        program->SetParameter(desc, value);
        program->Begin(0);
        for (int r = 0; r < 4; ++r) {
            // Registers past the written count must still be zero from the clearing after the
            // previous case.
            const float expected = r < written ? float(10 * held + r + 1) : 0.0f;
            EXPECT_EQ(VertexRegister(std::size_t(r))[0], expected)
                << "held " << held << " register " << r;
        }
        // Back to zeros for the next caller.
        std::vector<float> zeros(4, 0.0f);
        boost::any clear = zeros.data();
        program->SetParameter("scales", clear);
    }
}

TEST_F(CgShaderTest, ValuesOfAnotherTypeThrowTheBadCast)
{
    auto program = Compile(ExportRules);
    auto fragment = Compile(Textured, "CGFRAGMENT");
    float number = 1.0f;
    Vector4<float> vector(1, 2, 3, 4);
    Matrix4x4<float> matrix;
    ForeignTexture texture;
    // Each case holds a value in the wrong form for its parameter, and the test expects
    // boost::bad_any_cast to reach the caller.
    const std::vector<std::tuple<boost::intrusive_ptr<IProgram>, std::string, boost::any>> cases =
        {
            {program, "scale", number},            // a float, not a pointer to one
            {program, "zeta", vector},             // a vector by value
            {program, "zeta", &number},            // a float pointer for a float4
            {program, "Grid", matrix},             // a matrix by value
            {fragment, "image", static_cast<ITexture*>(&texture)}, // a raw pointer
        };
    for (const auto& [target, name, held] : cases) {
        boost::any value = held;
        EXPECT_THROW(target->SetParameter(name, value), boost::bad_any_cast) << name;
    }
}

TEST_F(CgShaderTest, UnknownNamesAndMismatchedDescriptorsSetNothing)
{
    auto program = Compile(FloatArray);
    float values[4] = {1, 2, 3, 4};
    boost::any value = &values[0];
    // Unknown names, and a filter set on a parameter that is not a texture, are passed over
    // without throwing.
    EXPECT_NO_THROW(program->SetParameter("missing", value));
    EXPECT_NO_THROW(program->SetTextureFilter("missing", Filter::Bilinear, true));
    EXPECT_NO_THROW(program->SetTextureFilter("scales", Filter::Bilinear, true));

    ParameterDesc foreign = Parameter(program, "scales");
    foreign.index = 5; // a descriptor of another program
    program->SetParameter(foreign, value);
    ParameterDesc wrongType = Parameter(program, "scales");
    // A descriptor whose type differs from the parameter's is ignored too, even with a value of
    // the stated type.
    wrongType.type = ParameterType::Float4;
    Vector4<float> vector(9, 9, 9, 9);
    boost::any vectorValue = &vector;
    program->SetParameter(wrongType, vectorValue);
    float* none = nullptr;
    boost::any nullValue = none;
    // A null pointer of the right type sets nothing either.
    program->SetParameter("scales", nullValue);

    // All four registers still read zero, so none of the attempts above wrote.
    program->Begin(0);
    for (std::size_t r = 0; r < 4; ++r) {
        EXPECT_EQ(VertexRegister(r)[0], 0.0f) << r;
    }
    EXPECT_EQ(CountLogged(2), 0);
}

TEST_F(CgShaderTest, TexturesOfThisDeviceReachTheSampler)
{
    auto program = Compile(Textured, "CGFRAGMENT");
    // Made on the device that Standin() returns, so the texture belongs to the program's own
    // device.
    boost::intrusive_ptr<PluginTexture> texture(new PluginTexture(Standin()));
    // Textures go in as intrusive_ptr<ITexture>; a raw ITexture pointer throws, as one of the bad
    // cast cases shows.
    boost::any value = boost::intrusive_ptr<ITexture>(texture);
    program->SetParameter("image", value);

    // A null texture and one of another device leave the sampler as it was.
    boost::any null = boost::intrusive_ptr<ITexture>();
    program->SetParameter("image", null);
    boost::any foreign = boost::intrusive_ptr<ITexture>(new ForeignTexture());
    program->SetParameter("image", foreign);

    program->Begin(0);
    // The first texture is still bound at sampler 0: the null and foreign values replaced nothing.
    EXPECT_EQ(TextureAt(0), texture->Raw());
    EXPECT_EQ(CountLogged(2), 0);
}

namespace {

struct FilterCase {
    const char* name;
    Filter filter;
    bool mipmap;
    // minMag is expected for both minification and magnification, and mip for the mip filter.
    DWORD minMag;
    DWORD mip;
};

void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

class CgShaderFilterTest : public ProgramFixture, public ::testing::WithParamInterface<FilterCase> {
};

} // namespace

TEST_P(CgShaderFilterTest, SetsMinificationMagnificationAndMipFilter)
{
    const FilterCase& c = GetParam();
    auto program = Compile(Textured, "CGFRAGMENT");
    // With mipmap false the mip filter is expected to be D3DTEXF_NONE whatever the filter; with
    // mips, None gives point mip filtering.
    program->SetTextureFilter("image", c.filter, c.mipmap);
    program->Begin(0);
    EXPECT_EQ(SamplerState(0, D3DSAMP_MINFILTER), c.minMag);
    EXPECT_EQ(SamplerState(0, D3DSAMP_MAGFILTER), c.minMag);
    EXPECT_EQ(SamplerState(0, D3DSAMP_MIPFILTER), c.mip);
}

// An undefined Filter value is expected to leave every state at D3DTEXF_NONE.
INSTANTIATE_TEST_SUITE_P(
    Filters, CgShaderFilterTest,
    ::testing::Values(
        FilterCase{"NoneWithoutMips", Filter::None, false, D3DTEXF_POINT, D3DTEXF_NONE},
        FilterCase{"NoneWithMips", Filter::None, true, D3DTEXF_POINT, D3DTEXF_POINT},
        FilterCase{"BilinearWithMips", Filter::Bilinear, true, D3DTEXF_LINEAR, D3DTEXF_LINEAR},
        FilterCase{"TrilinearWithoutMips", Filter::Trilinear, false, D3DTEXF_LINEAR,
                   D3DTEXF_NONE},
        FilterCase{"AnisotropicWithMips", Filter::Anisotropic, true, D3DTEXF_ANISOTROPIC,
                   D3DTEXF_ANISOTROPIC},
        FilterCase{"UnknownFilter", static_cast<Filter>(7), true, D3DTEXF_NONE, D3DTEXF_NONE}),
    [](const auto& info) { return std::string(info.param.name); });
