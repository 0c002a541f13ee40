// The particle-bone shader and its compiled object on the recording device.

#include "Shaders/BoneShaderFixture.h"

#include "Dag/SceneNodes.h"

#include "Orrel/Dag/Bucket.h"
#include "Orrel/Dag/Sorter.h"
#include "Orrel/Rendering/IPrimitiveBuffer.h"
#include "Orrel/Shader/Compile.h"
#include "Orrel/Shader/ITechnique.h"
#include "Orrel/Shader/Shaders/BoneShader.h"
#include "Orrel/Shader/Shaders/ClassUniverse.h"
#include "Orrel/Shader/Shaders/DefaultParticleBoneCompiled.h"
#include "Orrel/Shader/Shaders/ParticleBoneShader.h"

#include <boost/make_shared.hpp>

#include <algorithm>

using namespace ShadersTest;
using SkinnedSets::Range;
using Vl::Orrel::Rendering::IPrimitiveBuffer;
using Vl::Orrel::Shader::ICompiled;
using Vl::Orrel::Shader::IShader;
using Vl::Orrel::Shader::VariableSet;
using Vl::Orrel::Shader::Shaders::DefaultParticleBoneCompiled;
using Vl::Orrel::Shader::Shaders::ParticleBoneShader;

namespace {

struct ParticleBoneShaderTest : BoneShaderFixture {
    boost::intrusive_ptr<ParticleBoneShader> shader = MakeBoneShader<ParticleBoneShader>(
        {{"FragmentProgram", boost::any(Identifier("FP"))},
         {"VertexProgram", boost::any(Identifier("VP"))}},
        {Range("Track01", 1, 3)});

    boost::intrusive_ptr<DefaultParticleBoneCompiled> CompileSkinned()
    {
        return CompileSkinnedWith<DefaultParticleBoneCompiled>(shader);
    }
};

} // namespace

// "Universe" is no key of this shader: setting it goes to the actor type, and the bone shader
// class's universe stays as it was.
TEST_F(ParticleBoneShaderTest, ConfigureMakesTheTechniqueWithoutAUniverse)
{
    EXPECT_EQ(shader->GetDescription(),
              "Bone shader, based on vertex/fragment programs and bone-animation.");
    ASSERT_EQ(shader->GetTechniques().size(), 1u);
    ASSERT_EQ(shader->GetRequirements().size(), 1u);
    const auto& names = shader->GetType().GetProperties();
    EXPECT_EQ(std::count(names.begin(), names.end(), "Universe"), 0);
    EXPECT_EQ(names, (std::vector<std::string>{"FragmentProgram", "VertexProgram"}));
    EXPECT_FALSE(Vl::Orrel::Shader::Shaders::BoneShader::GetBoneClassUniverse().Get());
}

// The clock starts at 0 within the range and the curves are read at Start + Time; PlayTrack
// keeps the clock where it stands.
TEST_F(ParticleBoneShaderTest, TheClockRunsFromZeroAndReadsTheCurvesFromTheRangeStart)
{
    auto compiled = CompileSkinned();
    ASSERT_TRUE(compiled);
    ASSERT_EQ(shader->GetCompiled().size(), 1u);
    EXPECT_FLOAT_EQ(compiled->GetAnimation().FindTrack("Track01")->Time, 0.0f);

    compiled->SetTrackTime("Track01", 1.0f);
    compiled->PlayTrack("Track01", true);
    EXPECT_FLOAT_EQ(compiled->GetAnimation().FindTrack("Track01")->Time, 1.0f);
    EXPECT_TRUE(compiled->GetAnimation().FindTrack("Track01")->Loop);
    for (const std::string& message : log.GetMessages()) {
        EXPECT_EQ(message.find("Play track"), std::string::npos) << message;
    }

    shader->Update(0.5f);
    EXPECT_FLOAT_EQ(compiled->GetAnimation().FindTrack("Track01")->Time, 1.5f);
    EXPECT_FLOAT_EQ(compiled->GetAnimation().GetCurrentTime(), 2.5f);
}

// Every vertex of the set is one point; the palette goes to "BoneMatrix" first.
TEST_F(ParticleBoneShaderTest, DrawsEveryVertexAsAPointWithThePalette)
{
    device->ClearCalls();
    auto compiled = CompileSkinned();
    const auto creations = device->GetCalls(DeviceMethod::CreatePrimitiveBuffer);
    ASSERT_EQ(creations.size(), 1u);
    EXPECT_EQ(creations[0].Arg<IPrimitiveBuffer::Type>(0), IPrimitiveBuffer::Type::PointList);
    EXPECT_EQ(creations[0].Arg<int>(1), 4);
    EXPECT_EQ(creations[0].Arg<int>(2), 16);

    // From 0 the clock steps to 0.5, below the range's Start 1, and wraps to End - 0.5 = 2.5:
    // the curves are read at 1 + 2.5.
    shader->Update(0.5f);
    device->ClearCalls();
    device->Begin();
    boost::intrusive_ptr<ICompiled> asCompiled(compiled);
    asCompiled->Draw(deviceRef);
    device->End();
    EXPECT_EQ(Draws(), (std::vector<std::string>{"0,4"}));
    const auto* palette = Recording(vertex->GetProgram())->GetValue("BoneMatrix");
    ASSERT_NE(palette, nullptr);
    // Hip read at time 3.5 sits at (3.5, 0, 0), 2.5 from its bind place.
    EXPECT_FLOAT_EQ(palette->floats[3], 2.5f);
}

// No first-pass gate: it enters the bucket in a later pass too.
TEST_F(ParticleBoneShaderTest, SubmitAddsItselfInEveryPass)
{
    auto compiled = CompileSkinned();
    boost::intrusive_ptr<Vl::Orrel::Dag::Bucket> bucket(new Vl::Orrel::Dag::Bucket(deviceRef));
    boost::intrusive_ptr<Vl::Orrel::Dag::Sorter> sorter(new Vl::Orrel::Dag::Sorter());
    boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable> mesh(new DagTest::TestDrawable("mesh"));
    boost::intrusive_ptr<Vl::Orrel::Dag::ICamera> camera(new DagTest::TestCamera());
    auto instance = boost::make_shared<VariableSet>();
    universe->SetPassCount(2);
    // The bone shader class's universe, were it set, would be outside its first pass too.
    Vl::Orrel::Shader::Shaders::BoneShader::GetBoneClassUniverse().Set(universe);
    boost::intrusive_ptr<ICompiled> asCompiled(compiled);
    asCompiled->Submit(bucket, mesh, camera, sorter, instance);
    EXPECT_EQ(bucket->GetEntries().size(), 1u);
}
