// The bone shader and its compiled object on the recording device.

#include "Shaders/BoneShaderFixture.h"

#include "Dag/SceneNodes.h"
#include "Dag/TestCompiled.h"
#include "Shaders/UniverseFrame.h"

#include "Core/Debug/Exception.h"
#include "Core/Reflection/CreateObject.h"
#include "Core/Reflection/QueryInterfaceOf.h"
#include "Orrel/Dag/Bucket.h"
#include "Orrel/Dag/IAnimationController.h"
#include "Orrel/Dag/Sorter.h"
#include "Orrel/Rendering/IPrimitiveBuffer.h"
#include "Orrel/Shader/Compile.h"
#include "Orrel/Shader/ITechnique.h"
#include "Orrel/Shader/Shaders/BoneShader.h"
#include "Orrel/Shader/Shaders/ClassUniverse.h"
#include "Orrel/Shader/Shaders/DefaultBoneCompiled.h"

#include <boost/make_shared.hpp>

using namespace ShadersTest;
using SkinnedSets::Range;
using Vl::Orrel::Shader::ICompiled;
using Vl::Orrel::Shader::IShader;
using Vl::Orrel::Shader::VariableSet;
using Vl::Orrel::Shader::Shaders::BoneShader;
using Vl::Orrel::Shader::Shaders::DefaultBoneCompiled;

namespace {

struct BoneShaderTest : BoneShaderFixture {
    boost::intrusive_ptr<BoneShader> shader =
        MakeBoneShader<BoneShader>({{"FragmentProgram", boost::any(Identifier("FP"))},
                                    {"VertexProgram", boost::any(Identifier("VP"))},
                                    {"Universe", boost::any(Identifier("Universe"))}},
                                   {Range("Track01", 0, 10), Range("Walk", 2, 4)});

    boost::intrusive_ptr<DefaultBoneCompiled> CompileSkinned()
    {
        return CompileSkinnedWith<DefaultBoneCompiled>(shader);
    }
};

} // namespace

TEST_F(BoneShaderTest, ConfigureReadsRangesAndMakesTheTechniqueOverBoneMatrix)
{
    EXPECT_EQ(shader->GetDescription(),
              "Bone shader, based on vertex/fragment programs and bone-animation.");
    ASSERT_EQ(shader->GetTechniques().size(), 1u);
    // The programs' inputs only: no "TriangleList".
    ASSERT_EQ(shader->GetRequirements().size(), 1u);
    EXPECT_EQ(shader->GetRequirements()[0].Name, "VertexPosition");
    ASSERT_EQ(shader->GetTrackRanges().size(), 2u);
    EXPECT_EQ(shader->GetTrackRanges()[1].Name, "Walk");
    EXPECT_FLOAT_EQ(shader->GetTrackRanges()[1].End, 4.0f);

    // It runs on every device, even one without program support.
    auto caps = RecordingDevice::DefaultCaps();
    caps.PixelShaderLevel = 0;
    caps.VertexShaderLevel = 0;
    device->SetCaps(caps);
    EXPECT_TRUE(shader->GetTechniques()[0]->IsSupported(deviceRef));
}

// Without "BoneMatrix" in a vertex program there is no technique, and compiling fails.
TEST_F(BoneShaderTest, WithoutBoneMatrixThereIsNoTechnique)
{
    for (const char* vertexId : {"PlainVP", "Nobody"}) {
        auto other = MakeBoneShader<BoneShader>({{"FragmentProgram", boost::any(Identifier("FP"))},
                                                 {"VertexProgram", boost::any(Identifier(vertexId))}},
                                                {});
        EXPECT_TRUE(other->GetTechniques().empty()) << vertexId;
        boost::intrusive_ptr<IShader> asShader(other);
        auto set = SkinnedSets::SkinnedTetrahedron();
        EXPECT_THROW(Vl::Orrel::Shader::Compile(asShader, set, deviceRef, 0, false),
                     Vl::Core::Debug::Exception);
    }
}

// The shader keeps the object and drives its clock: the curves are evaluated at the range's
// Time, which starts at the range's Start.
TEST_F(BoneShaderTest, TheShaderRegistersCompiledObjectsAndAdvancesTheirClocks)
{
    auto compiled = CompileSkinned();
    ASSERT_TRUE(compiled);
    ASSERT_EQ(shader->GetCompiled().size(), 1u);
    EXPECT_EQ(shader->GetCompiled()[0], compiled);
    EXPECT_EQ(compiled->GetSortKey(), 0);
    EXPECT_EQ(compiled->GetTrackNames(), (std::vector<std::string>{"Track01", "Walk"}));
    EXPECT_FLOAT_EQ(compiled->GetAnimation().FindTrack("Walk")->Time, 2.0f);

    shader->Update(3.0f);
    EXPECT_FLOAT_EQ(compiled->GetAnimation().GetCurrentTime(), 3.0f);
    EXPECT_EQ(compiled->GetAnimation().GetBoneNames(), (std::vector<std::string>{"Hip", "Knee"}));

    compiled->SetTrackTime("Track01", 8.0f);
    compiled->PlayTrack("Track01", false);
    EXPECT_TRUE(log.Contains(1, "Play track called: Track01"));
    EXPECT_EQ(log.GetEntries().back().file, "Orrel\\Shader\\Shaders\\DefaultBoneCompiled");
    EXPECT_EQ(log.GetEntries().back().line, 556);
    EXPECT_FLOAT_EQ(compiled->GetAnimation().FindTrack("Track01")->Time, 0.0f);
    EXPECT_FALSE(compiled->IsActive());
}

// The palette goes to "BoneMatrix" before the passes; the set's triangles are drawn.
TEST_F(BoneShaderTest, DrawHandsThePaletteToTheVertexProgram)
{
    auto compiled = CompileSkinned();
    shader->Update(3.0f);
    device->ClearCalls();
    device->Begin();
    boost::intrusive_ptr<ICompiled> asCompiled(compiled);
    asCompiled->Draw(deviceRef);
    device->End();

    EXPECT_EQ(Draws(), (std::vector<std::string>{"0,4"}));
    const auto* palette = Recording(vertex->GetProgram())->GetValue("BoneMatrix");
    ASSERT_NE(palette, nullptr);
    ASSERT_EQ(palette->floats.size(), std::size_t(4 * PaletteCount));
    // Hip moved from (1, 0, 0) to (3, 0, 0): its first column carries the x offset 2.
    EXPECT_EQ(std::vector<float>(palette->floats.begin(), palette->floats.begin() + 4),
              (std::vector<float>{1, 0, 0, 2}));
    EXPECT_EQ(compiled->GetBuffers().primitives->GetType(),
              Vl::Orrel::Rendering::IPrimitiveBuffer::Type::TriangleList);
}

// A bind that fails on the skeleton throws to the caller and leaves the shader nothing.
TEST_F(BoneShaderTest, AFailedBindLeavesNothingRegistered)
{
    auto set = SkinnedSets::SkinnedTetrahedron();
    SkinnedSets::AddBone(*set, "Bone5", "Toe", "Ankle");
    try {
        shader->GetTechniques()[0]->Bind(set, deviceRef);
        FAIL() << "no exception";
    } catch (const Vl::Core::Debug::Exception& e) {
        EXPECT_EQ(std::string(e.what()), "Parent of bone: Toe not found. Parent name: Ankle");
    }
    EXPECT_TRUE(shader->GetCompiled().empty());
    shader->Update(1.0f);
}

// Created by type name it offers both interfaces and is empty.
TEST_F(BoneShaderTest, ARegisteredEmptyCompiledObjectDrawsNothing)
{
    auto object = Vl::Core::Reflection::CreateObject("Vl::Orrel::Shader::Shaders::DefaultBoneCompiled");
    auto controller = Vl::Core::Reflection::QueryInterfaceOf<Vl::Orrel::Dag::IAnimationController>(object);
    auto compiled = Vl::Core::Reflection::QueryInterfaceOf<ICompiled>(object);
    ASSERT_TRUE(controller && compiled);
    EXPECT_TRUE(controller->GetTrackNames().empty());
    controller->PlayTrack("Track01", true);
    dynamic_cast<DefaultBoneCompiled&>(*compiled).Update(1.0f);
    device->ClearCalls();
    compiled->Draw(deviceRef);
    EXPECT_TRUE(device->GetCalls().empty());
}

// Without a fragment program Apply hands the instance set to the vertex program only.
TEST_F(BoneShaderTest, ApplyWithoutAFragmentProgramSetsTheVertexProgramOnly)
{
    auto vertexOnly = MakeBoneShader<BoneShader>({{"VertexProgram", boost::any(Identifier("VP"))}}, {});
    auto set = SkinnedSets::SkinnedTetrahedron();
    auto compiled = vertexOnly->GetTechniques()[0]->Bind(set, deviceRef);
    auto instance = boost::make_shared<VariableSet>();
    instance->Add(CompileTesting::MakeVariable(Vl::Orrel::Shader::WorldViewProjectionMatrixDesc(),
                                               std::vector<Vl::Core::Math::Matrix4x4<float>>{
                                                   SkinnedSets::Translation(0, 7, 0)}));
    device->ClearCalls();
    compiled->Apply(instance);
    const auto sets = device->GetCalls(DeviceMethod::ProgramSetParameter);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_TRUE(sets[0].IsOn(vertex->GetProgram().get()));
    device->ClearCalls();
    compiled->Draw(deviceRef);
    EXPECT_TRUE(device->GetCalls().empty());
}

// Two bone shaders over one vertex program, each with its own "Offset": each object's Apply
// hands the shared program its own shader's value, so each object draws with its own.
TEST_F(BoneShaderTest, ShadersSharingAVertexProgramApplyTheirOwnParameters)
{
    using Vl::Orrel::Rendering::ParameterType;
    Script("offset skin", {Element(DeclType::Float3, DeclUsage::Position)}, 1,
           {ParameterOf("BoneMatrix", ParameterType::Float4, PaletteCount),
            ParameterOf("Offset", ParameterType::Float)});
    auto shared = MakeFileProgram("OffsetVP", "CGVERTEX", "// offset skin");
    const auto compileWithOffset = [this](const char* id, const char* offset) {
        boost::intrusive_ptr<BoneShader> shader(new BoneShader());
        shader->SetId(id);
        SetProperties(*shader, {{"FragmentProgram", boost::any(Identifier("FP"))},
                                {"VertexProgram", boost::any(Identifier("OffsetVP"))}});
        auto chunk = Vl::Core::Data::Chunk::Create("BoneShader");
        auto param = Vl::Core::Data::Chunk::Create("Param");
        param->SetAttribute("Name", "Offset");
        param->SetAttribute("Type", "Float");
        param->SetAttribute("Value", offset);
        chunk->Add(param);
        shader->Configure(chunk, false);
        auto set = SkinnedSets::SkinnedTetrahedron();
        return shader->GetTechniques()[0]->Bind(set, deviceRef);
    };
    auto left = compileWithOffset("Left", "-3");
    auto right = compileWithOffset("Right", "3");
    auto instance = boost::make_shared<VariableSet>();
    for (auto [compiled, offset] : {std::pair{left, -3.0f}, {right, 3.0f}, {left, -3.0f}}) {
        compiled->Apply(instance);
        EXPECT_FLOAT_EQ(Recording(shared->GetProgram())->GetValue("Offset")->GetFloat(), offset);
    }
}

// In a frame with a second pass the bone object is drawn in the first pass only.
TEST_F(BoneShaderTest, UniverseFrameDrawsTheObjectInTheFirstPassOnly)
{
    auto compiled = CompileSkinned();
    auto raiser = PassRaiser(universe.get());
    RunUniverseFrame(*universe, *device, {compiled, raiser});
    EXPECT_EQ(Draws(), (std::vector<std::string>{"99,0", "0,4", "99,0"}));
}
