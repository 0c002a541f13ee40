/*
 * Tests the reading of a shader's configuration chunk. ReadShaderParameters turns "Param" children
 * into a ProgramParams record of floats, Vector4s and textures, where each texture is found
 * through an actor that offers ITextureProvider. ReadTrackParameters appends "Track" children to a
 * list of TrackParams, reading the leading number of each Start and End text. The fixture gives
 * the fake provider a device texture and the id "Stone", which texture values name. One test also
 * hands the read record to a program, to show how the record's order reaches the device.
 */
#include "Orrel/Shader/ShaderParameters.h"

#include "Programs/ProgramsFixture.h"

#include "Core/Data/Chunk.h"
#include "Core/Engine/Actor.h"
#include "Core/Reflection/ClassType.h"
#include "Orrel/Shader/ITextureProvider.h"
#include "Orrel/Shader/ProgramUtility.h"

#include <boost/any.hpp>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <utility>

using namespace Vl::Orrel::Shader;
using Vl::Core::Data::Chunk;
using Vl::Core::Data::ChunkPtr;
using Vl::Core::Math::Vector4;
using Vl::Orrel::Rendering::IProgram;
using Vl::Orrel::Rendering::ITexture;

// An actor that hands out a texture, as a file texture does.
class FakeTextureProvider : public Vl::Core::Engine::Actor, public ITextureProvider {
public:
    // Declares the nested FakeTextureProviderType and its static instance, which are defined
    // below.
    VL_TYPE_DECLARATION(FakeTextureProvider)
    const Vl::Core::Reflection::IType& GetType() const override;
    boost::intrusive_ptr<ITexture> GetTexture() override { return texture; }

    boost::intrusive_ptr<ITexture> texture;
};

// Registers the fake with Actor as its parent and ITextureProvider as an interface on its
// reflected type.
class FakeTextureProvider::FakeTextureProviderType
    : public Vl::Core::Reflection::ClassType<FakeTextureProvider, Vl::Core::Engine::Actor> {
public:
    FakeTextureProviderType() { AddInterface<ITextureProvider>(); }
};
FakeTextureProvider::FakeTextureProviderType FakeTextureProvider::sFakeTextureProviderType;

const Vl::Core::Reflection::IType& FakeTextureProvider::GetType() const
{
    return sFakeTextureProviderType;
}

namespace {

// Builds a chunk with the given name, setting the attributes in the order given.
ChunkPtr Child(const std::string& name,
               std::initializer_list<std::pair<const char*, const char*>> attributes)
{
    ChunkPtr chunk = Chunk::Create(name);
    for (const auto& [key, value] : attributes) {
        chunk->SetAttribute(key, value);
    }
    return chunk;
}

} // namespace

class ShaderParametersTest : public ProgramsFixture {
protected:
    // The base SetUp runs first so the device is initialised before MakeTexture uses it. Clearing
    // the calls afterwards leaves each test an empty record.
    void SetUp() override
    {
        ProgramsFixture::SetUp();
        mProvider->texture = MakeTexture();
        mProvider->SetId("Stone");
        mDevice->ClearCalls();
    }

    boost::intrusive_ptr<FakeTextureProvider> mProvider{new FakeTextureProvider()};
    ChunkPtr mChunk = Chunk::Create("Shader");
};

// A shader's configuration with every kind of parameter, read into a record and handed to a
// program: the record holds what the chunk says and the program receives it in the fixed order.
TEST_F(ShaderParametersTest, ParamChunkBecomesParametersSetInRecordOrder)
{
    // The second Shine replaces the first, so the last value wins. The lower-case "float" and the
    // untyped entry are skipped, and the "Other" child is ignored because only "Param" children
    // are read, so Floats holds just Shine.
    mChunk->Add(Child("Param", {{"Name", "Shine"}, {"Type", "Float"}, {"Value", "4"}}));
    mChunk->Add(Child("Param", {{"Name", "Tint"}, {"Type", "Vector4"}, {"Value", "1;0.5;0.25;1"}}));
    mChunk->Add(Child("Param", {{"Name", "Stone"}, {"Type", "Texture"}, {"Value", "Stone"},
                                {"Filter", "Anisotropic"}, {"Mipmap", "false"}}));
    mChunk->Add(Child("Param", {{"Name", "Shine"}, {"Type", "Float"}, {"Value", "16"}}));
    mChunk->Add(Child("Param", {{"Name", "Lower"}, {"Type", "float"}, {"Value", "1"}}));
    mChunk->Add(Child("Param", {{"Name", "Untyped"}, {"Value", "1"}}));
    mChunk->Add(Child("Other", {{"Name", "Other"}, {"Type", "Float"}, {"Value", "1"}}));

    ProgramParams params;
    ReadShaderParameters(mChunk, params);

    ASSERT_EQ(params.Floats.size(), 1u);
    EXPECT_EQ(params.Floats.at("Shine"), 16.0f);
    EXPECT_EQ(params.Vectors.at("Tint"), Vector4<float>(1, 0.5f, 0.25f, 1));
    ASSERT_EQ(params.Textures.size(), 1u);
    EXPECT_EQ(params.Textures.at("Stone").Texture, mProvider->texture);
    EXPECT_EQ(params.Textures.at("Stone").Filter, IProgram::Filter::Anisotropic);
    EXPECT_FALSE(params.Textures.at("Stone").Mipmap);

    // A fragment program takes the same path: the texture Stone with its filter, then the float
    // Shine, then the vector Tint.
    auto program = MakeProgram("program", {Parameter("Tint", ParameterType::Float4),
                                           Parameter("Stone", ParameterType::Texture),
                                           Parameter("Shine", ParameterType::Float)},
                               "CGFRAGMENT");
    SetProgramParameters(program, params);
    const std::vector<std::string> expected = {"SetParameter:Stone", "SetTextureFilter:Stone",
                                               "SetParameter:Shine", "SetParameter:Tint"};
    EXPECT_EQ(ParameterCalls(), expected);
}

// Filter text must match exactly; mis-cased or empty text falls back to Bilinear. Mipmap defaults
// to true when the attribute is absent.
TEST_F(ShaderParametersTest, TextureFilterTextsAndDefaults)
{
    const std::pair<const char*, IProgram::Filter> cases[] = {
        {"None", IProgram::Filter::None},       {"Bilinear", IProgram::Filter::Bilinear},
        {"Trilinear", IProgram::Filter::Trilinear}, {"Anisotropic", IProgram::Filter::Anisotropic},
        {"trilinear", IProgram::Filter::Bilinear},  {"", IProgram::Filter::Bilinear}};
    for (const auto& [text, filter] : cases) {
        ChunkPtr chunk = Chunk::Create("Shader");
        chunk->Add(Child("Param", {{"Name", "T"}, {"Type", "Texture"}, {"Value", "Stone"},
                                   {"Filter", text}}));
        ProgramParams params;
        ReadShaderParameters(chunk, params);
        ASSERT_EQ(params.Textures.count("T"), 1u) << text;
        EXPECT_EQ(params.Textures.at("T").Filter, filter) << text;
        EXPECT_TRUE(params.Textures.at("T").Mipmap) << text;
    }
}

// An id that names no actor and an empty id are each skipped with one warning, leaving no texture
// in the record.
TEST_F(ShaderParametersTest, TextureOfAMissingProviderIsSkippedWithAWarning)
{
    mChunk->Add(Child("Param", {{"Name", "T"}, {"Type", "Texture"}, {"Value", "Nobody"}}));
    mChunk->Add(Child("Param", {{"Name", "D"}, {"Type", "Texture"}, {"Value", ""}}));
    ProgramParams params;
    ReadShaderParameters(mChunk, params);
    EXPECT_TRUE(params.Textures.empty());
    EXPECT_EQ(Warnings().size(), 2u);
}

// An unknown or missing type skips the parameter, and says so where it is seen without verbose
// output: a mistyped "Vector" would otherwise leave the program's value at zero silently.
TEST_F(ShaderParametersTest, UnknownTypeIsSkippedWithAnError)
{
    // Each skip logs a code 2 error that quotes the name and the type as given, with a missing
    // Type shown as "".
    mChunk->Add(Child("Param", {{"Name", "Tint"}, {"Type", "Vector"}, {"Value", "1;0;0;1"}}));
    mChunk->Add(Child("Param", {{"Name", "Lower"}, {"Type", "float"}, {"Value", "1"}}));
    mChunk->Add(Child("Param", {{"Name", "Untyped"}, {"Value", "1"}}));
    ProgramParams params;
    ReadShaderParameters(mChunk, params);
    EXPECT_TRUE(params.Floats.empty());
    EXPECT_TRUE(params.Vectors.empty());
    for (const auto& [name, type] : {std::pair<const char*, const char*>{"Tint", "Vector"},
                                     {"Lower", "float"},
                                     {"Untyped", ""}}) {
        EXPECT_TRUE(mLog.Contains(2, std::string("Error: shader parameter \"") + name +
                                         "\" has the unknown Type \"" + type +
                                         "\" (known: \"Float\", \"Vector4\", \"Texture\"); "
                                         "the parameter is skipped."))
            << name;
    }
}

// A failed text conversion is not caught: boost::bad_any_cast propagates out of the reader.
TEST_F(ShaderParametersTest, UnconvertibleFloatTextFailsAsTheConversionFails)
{
    mChunk->Add(Child("Param", {{"Name", "Shine"}, {"Type", "Float"}, {"Value", "shiny"}}));
    ProgramParams params;
    EXPECT_THROW(ReadShaderParameters(mChunk, params), boost::bad_any_cast);
}

// Tracks are appended after the existing "Kept", and the Param child is ignored, giving six
// tracks. Traces: "1.5s" reads 1.5, a missing End reads 0, "soon" reads 0, "1e2s" reads 100, and "
// -.5e-1" skips the leading space and reads -0.05. New tracks are neither playing nor looping, and
// their Time is 0.
TEST_F(ShaderParametersTest, TrackRangesAreAppendedWithLeadingNumbers)
{
    mChunk->Add(Child("Track", {{"Name", "Walk"}, {"Start", "1.5s"}}));
    mChunk->Add(Child("Track", {{"Name", "Run"}, {"Start", "2"}, {"End", "4.25"}}));
    mChunk->Add(Child("Track", {{"Name", "Bad"}, {"Start", "soon"}, {"End", "-3"}}));
    mChunk->Add(Child("Param", {{"Name", "NotATrack"}}));
    // An exponent mark without digits ends the number before it.
    mChunk->Add(Child("Track", {{"Name", "Exp"}, {"Start", "1e"}, {"End", "2.5E+x"}}));
    mChunk->Add(Child("Track", {{"Name", "Exp2"}, {"Start", "1e2s"}, {"End", " -.5e-1"}}));
    std::vector<TrackParam> tracks(1);
    tracks[0].Name = "Kept";

    ReadTrackParameters(mChunk, tracks);

    ASSERT_EQ(tracks.size(), 6u);
    EXPECT_EQ(tracks[0].Name, "Kept");
    EXPECT_EQ(tracks[1].Name, "Walk");
    EXPECT_EQ(tracks[1].Start, 1.5f);
    EXPECT_EQ(tracks[1].End, 0.0f);
    EXPECT_EQ(tracks[2].Start, 2.0f);
    EXPECT_EQ(tracks[2].End, 4.25f);
    EXPECT_EQ(tracks[3].Start, 0.0f);
    EXPECT_EQ(tracks[3].End, -3.0f);
    EXPECT_EQ(tracks[4].Start, 1.0f);
    EXPECT_EQ(tracks[4].End, 2.5f);
    EXPECT_EQ(tracks[5].Start, 100.0f);
    EXPECT_EQ(tracks[5].End, -0.05f);
    EXPECT_FALSE(tracks[1].Playing);
    EXPECT_FALSE(tracks[1].Loop);
    EXPECT_EQ(tracks[1].Time, 0.0f);
}

// A number beyond the float range reads as infinity of its sign, however far beyond (also beyond
// the double range); one too small reads as zero.
TEST_F(ShaderParametersTest, TrackNumbersBeyondTheRangeReadAsInfinity)
{
    // 1e39 exceeds the float range, 1e400 and 1e5000 exceed the double range as well, "-1e400s"
    // shows that a sign and trailing text still give negative infinity, and 1e-400 underflows to
    // 0. Each case's text serves as its track's name, so the tracks come out in case order.
    const float infinity = std::numeric_limits<float>::infinity();
    const struct Case {
        const char* text;
        float value;
    } cases[] = {{"1e39", infinity}, {"1e400", infinity}, {"-1e400s", -infinity},
                 {"1e5000", infinity}, {"1e-400", 0.0f}};
    for (const Case& c : cases) {
        mChunk->Add(Child("Track", {{"Name", c.text}, {"Start", c.text}, {"End", c.text}}));
    }
    std::vector<TrackParam> tracks;
    ReadTrackParameters(mChunk, tracks);
    ASSERT_EQ(tracks.size(), std::size(cases));
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        EXPECT_EQ(tracks[i].Start, cases[i].value) << cases[i].text;
        EXPECT_EQ(tracks[i].End, cases[i].value) << cases[i].text;
    }
}
