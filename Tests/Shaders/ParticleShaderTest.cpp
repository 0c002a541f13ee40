// The particle shader and its compiled object on the recording device.

#include "Shaders/ShadersFixture.h"

#include "Dag/SceneNodes.h"
#include "Dag/TestCompiled.h"
#include "Shaders/UniverseFrame.h"

#include "Orrel/Rendering/IPrimitiveBuffer.h"
#include "Orrel/Rendering/IVertexBuffer.h"
#include "Orrel/Shader/Compile.h"
#include "Orrel/Shader/ITechnique.h"
#include "Orrel/Shader/Shaders/ParticleCompiled.h"
#include "Orrel/Shader/Shaders/ParticleShader.h"
#include "Orrel/Shader/Shaders/PointBuffers.h"

#include "Core/Reflection/TypeOf.h"

#include <boost/make_shared.hpp>

#include <algorithm>

using namespace ShadersTest;
using Vl::Orrel::Rendering::IPrimitiveBuffer;
using Vl::Orrel::Shader::ICompiled;
using Vl::Orrel::Shader::IShader;
using Vl::Orrel::Shader::VariableSet;
using Vl::Orrel::Shader::Shaders::ParticleShader;

namespace {

struct ParticleShaderTest : ShadersFixture {
    boost::intrusive_ptr<FileProgram> fragment;
    boost::intrusive_ptr<FileProgram> vertex;
    boost::intrusive_ptr<ParticleShader> shader;

    ParticleShaderTest()
    {
        MakeUniverse();
        Script("vertex", {Element(DeclType::Float3, DeclUsage::Position)});
        Script("fragment");
        fragment = MakeFileProgram("FP", "CGFRAGMENT", "// fragment");
        vertex = MakeFileProgram("VP", "CGVERTEX", "// vertex");
        shader = new ParticleShader();
        SetProperties(*shader, {{"FragmentProgram", boost::any(Identifier("FP"))},
                                {"VertexProgram", boost::any(Identifier("VP"))}});
        auto chunk = Vl::Core::Data::Chunk::Create("ParticleShader");
        shader->Configure(chunk, false);
    }

    // A set of n positions (no index list).
    static boost::shared_ptr<VariableSet> Cloud(int n)
    {
        auto set = boost::make_shared<VariableSet>();
        set->Add(CompileTesting::MakeVariable(Vl::Orrel::Shader::VertexPositionDesc(),
                                              std::vector<CompileTesting::Vec3>(std::size_t(n))));
        return set;
    }

    boost::intrusive_ptr<ICompiled> Compile(boost::shared_ptr<VariableSet> set)
    {
        boost::intrusive_ptr<IShader> asShader(shader);
        return Vl::Orrel::Shader::Compile(asShader, set, deviceRef, 0, false);
    }

    // One universe frame over a drawable with a particle object of 5 points and a test object
    // that raises the pass count (and, when `filtered`, admits only its own class to pass 1):
    // the primitive counts of the device draws (the test object draws 0).
    std::vector<int> FrameDrawCounts(bool filtered)
    {
        auto compiled = Compile(Cloud(5));
        auto raiser = PassRaiser(universe.get(), filtered);
        RunUniverseFrame(*universe, *device, {compiled, raiser});
        std::vector<int> counts;
        for (const auto& call : device->GetCalls(DeviceMethod::Draw)) {
            counts.push_back(call.Arg<int>(1));
        }
        return counts;
    }
};

} // namespace

TEST_F(ParticleShaderTest, ConfigureRequiresTheProgramInputsOnly)
{
    EXPECT_EQ(shader->GetDescription(), "Default shader, based on vertex/fragment programs.");
    ASSERT_EQ(shader->GetRequirements().size(), 1u);
    EXPECT_EQ(shader->GetRequirements()[0].Name, "VertexPosition");
    ASSERT_EQ(shader->GetTechniques().size(), 1u);
    // No "Universe" key of its own: the actor type answers for it.
    const auto& names = shader->GetType().GetProperties();
    EXPECT_EQ(std::count(names.begin(), names.end(), "Universe"), 0);
}

// One point per vertex; the index width follows the vertex count.
TEST_F(ParticleShaderTest, PointListOfOnePointPerVertex)
{
    struct Case {
        int vertices;
        int bits;
    };
    for (const Case c : {Case{1000, 16}, Case{65536, 16}, Case{65537, 32}}) {
        device->ClearCalls();
        auto compiled = Compile(Cloud(c.vertices));
        const auto creations = device->GetCalls(DeviceMethod::CreatePrimitiveBuffer);
        ASSERT_EQ(creations.size(), 1u) << c.vertices;
        EXPECT_EQ(creations[0].Arg<IPrimitiveBuffer::Type>(0), IPrimitiveBuffer::Type::PointList);
        EXPECT_EQ(creations[0].Arg<int>(1), c.vertices);
        EXPECT_EQ(creations[0].Arg<int>(2), c.bits);
        EXPECT_FALSE(creations[0].Arg<bool>(3));
    }
}

// A set with triangles is still drawn as its vertices.
TEST_F(ParticleShaderTest, ATriangleSetIsDrawnAsPoints)
{
    auto compiled = Compile(CompileTesting::MeshSet(CompileTesting::Cube()));
    device->ClearCalls();
    device->Begin();
    compiled->Draw(deviceRef);
    device->End();
    const auto draws = device->GetCalls(DeviceMethod::Draw);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].Arg<int>(1), 8);
    const auto& buffers = dynamic_cast<ParticleCompiled&>(*compiled).GetBuffers();
    EXPECT_EQ(buffers.primitives->GetType(), IPrimitiveBuffer::Type::PointList);
}

// The object submits in every pass: with a second pass it is drawn twice, unless that pass's
// list of accepted classes leaves it out.
TEST_F(ParticleShaderTest, SubmitsInEveryPass)
{
    EXPECT_EQ(FrameDrawCounts(false), (std::vector<int>{0, 5, 0, 5}));
}

TEST_F(ParticleShaderTest, APassListWithoutItKeepsItOutOfThatPass)
{
    EXPECT_EQ(FrameDrawCounts(true), (std::vector<int>{0, 5, 0}));
}

TEST(PointBuffersTest, IndexWidthFollowsTheVertexCount)
{
    EXPECT_EQ(Vl::Orrel::Shader::Shaders::PointIndexBits(0), 16);
    EXPECT_EQ(Vl::Orrel::Shader::Shaders::PointIndexBits(65536), 16);
    EXPECT_EQ(Vl::Orrel::Shader::Shaders::PointIndexBits(65537), 32);
}
