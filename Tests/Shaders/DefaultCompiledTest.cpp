#include "Shaders/ShadersFixture.h"

#include "Dag/SceneNodes.h"
#include "Dag/TestCompiled.h"
#include "Shaders/UniverseFrame.h"

#include "Core/Debug/Exception.h"
#include "Orrel/Dag/Bucket.h"
#include "Orrel/Dag/Sorter.h"
#include "Orrel/Rendering/IPrimitiveBuffer.h"
#include "Orrel/Rendering/IVertexBuffer.h"
#include "Orrel/Rendering/ParameterDesc.h"
#include "Orrel/Shader/Compile.h"
#include "Orrel/Shader/ITechnique.h"
#include "Orrel/Shader/Shaders/ClassUniverse.h"
#include "Orrel/Shader/Shaders/DefaultCompiled.h"

#include <boost/make_shared.hpp>

using namespace ShadersTest;
using Vl::Orrel::Rendering::ParameterDesc;
using Vl::Orrel::Rendering::ParameterType;
using Vl::Orrel::Shader::ICompiled;
using Vl::Orrel::Shader::IShader;
using Vl::Orrel::Shader::VariableSet;

namespace {

ParameterDesc Parameter(const std::string& name, int type)
{
    ParameterDesc desc;
    desc.name = name;
    desc.type = type;
    desc.count = 1;
    return desc;
}

// A universe, the program actors "FP" and "VP" (reading positions; both with a float "Scale"
// and the matrix "WorldViewProjectionMatrix"), a default shader over them with "Scale" 2, and
// a tetrahedron set compiled with it, as a mesh would compile its asset.
struct DefaultCompiledTest : ShadersFixture {
    boost::intrusive_ptr<FileProgram> fragment;
    boost::intrusive_ptr<FileProgram> vertex;
    boost::intrusive_ptr<DefaultShader> shader;
    boost::shared_ptr<VariableSet> asset = CompileTesting::MeshSet(CompileTesting::Tetrahedron());

    DefaultCompiledTest()
    {
        MakeUniverse();
        const std::vector<ParameterDesc> parameters = {
            Parameter("Scale", ParameterType::Float),
            Parameter("WorldViewProjectionMatrix", ParameterType::Float4x4)};
        Script("vertex", {Element(DeclType::Float3, DeclUsage::Position)}, 2, parameters);
        Script("fragment", {}, 3, parameters);
        fragment = MakeFileProgram("FP", "CGFRAGMENT", "// fragment");
        vertex = MakeFileProgram("VP", "CGVERTEX", "// vertex");

        auto chunk = Vl::Core::Data::Chunk::Create("DefaultShader");
        auto param = Vl::Core::Data::Chunk::Create("Param");
        param->SetAttribute("Name", "Scale");
        param->SetAttribute("Type", "Float");
        param->SetAttribute("Value", "2");
        chunk->Add(param);
        shader = MakeShader("Shader", "FP", "VP", "Universe", chunk);
    }

    boost::intrusive_ptr<ICompiled> CompileAsset()
    {
        boost::intrusive_ptr<IShader> asShader(shader);
        return Vl::Orrel::Shader::Compile(asShader, asset, deviceRef, 0, true);
    }

    // The program, buffer and draw calls on the device, as "V.Begin(0)", "F.End", "Draw(0,4)",
    // "VB.Activate", "PB.Activate", "V.Set:Scale", ...
    std::vector<std::string> Trace() const
    {
        std::vector<std::string> trace;
        for (const auto& call : device->GetCalls()) {
            const std::string who = call.IsOn(fragment->GetProgram().get()) ? "F." : "V.";
            switch (call.method) {
            case DeviceMethod::ProgramBegin:
                trace.push_back(who + "Begin(" + std::to_string(call.Arg<int>(0)) + ")");
                break;
            case DeviceMethod::ProgramEnd:
                trace.push_back(who + "End");
                break;
            case DeviceMethod::ProgramSetParameter:
                trace.push_back(who + "Set:" + call.Arg<ParameterDesc>(0).name);
                break;
            case DeviceMethod::ProgramSetParameterByName:
                trace.push_back(who + "Set:" + call.Arg<std::string>(0));
                break;
            case DeviceMethod::Draw:
                trace.push_back("Draw(" + std::to_string(call.Arg<int>(0)) + "," +
                                std::to_string(call.Arg<int>(1)) + ")");
                break;
            case DeviceMethod::VertexBufferActivate:
                trace.push_back("VB.Activate");
                break;
            case DeviceMethod::PrimitiveBufferActivate:
                trace.push_back("PB.Activate");
                break;
            default:
                break;
            }
        }
        return trace;
    }

    // A compiled object of a default shader naming these program actors, bound to the asset.
    boost::intrusive_ptr<ICompiled> BindWith(const char* fragmentId, const char* vertexId)
    {
        auto other = MakeShader("Other", fragmentId, vertexId);
        return other->GetTechniques()[0]->Bind(asset, deviceRef);
    }
};

} // namespace

TEST_F(DefaultCompiledTest, CompilingBuildsTheBuffersAndSeedsBothPrograms)
{
    device->ClearCalls();
    auto compiled = CompileAsset();
    ASSERT_TRUE(dynamic_cast<DefaultCompiled*>(compiled.get()));
    EXPECT_EQ(compiled->GetSortKey(), 0);

    const auto& buffers = static_cast<DefaultCompiled&>(*compiled).GetBuffers();
    ASSERT_TRUE(buffers.vertices && buffers.primitives);
    EXPECT_EQ(buffers.vertices->GetCount(), 4);
    EXPECT_EQ(buffers.primitives->GetCount(), 4);
    EXPECT_EQ(buffers.primitives->GetType(),
              Vl::Orrel::Rendering::IPrimitiveBuffer::Type::TriangleList);

    // Parameter seeding: fragment first, then vertex, before the buffers are made.
    const auto trace = Trace();
    const std::vector<std::string> seeding(trace.begin(), trace.begin() + 2);
    EXPECT_EQ(seeding, (std::vector<std::string>{"F.Set:Scale", "V.Set:Scale"}));
    EXPECT_FLOAT_EQ(Recording(fragment->GetProgram())->GetValue("Scale")->GetFloat(), 2.0f);
    EXPECT_FLOAT_EQ(Recording(vertex->GetProgram())->GetValue("Scale")->GetFloat(), 2.0f);
}

// Vertex passes outside, fragment passes inside, one device draw of the whole buffer per pair.
TEST_F(DefaultCompiledTest, DrawRunsEveryFragmentPassInsideEveryVertexPass)
{
    auto compiled = CompileAsset();
    device->ClearCalls();
    device->Begin();
    compiled->Draw(deviceRef);
    device->End();

    std::vector<std::string> expected = {"VB.Activate", "PB.Activate"};
    for (int v = 0; v < 2; ++v) {
        expected.push_back("V.Begin(" + std::to_string(v) + ")");
        for (int f = 0; f < 3; ++f) {
            expected.push_back("F.Begin(" + std::to_string(f) + ")");
            expected.push_back("Draw(0,4)");
            expected.push_back("F.End");
        }
        expected.push_back("V.End");
    }
    EXPECT_EQ(Trace(), expected);
    ASSERT_EQ(device->GetDraws().size(), 6u);
    EXPECT_EQ(device->GetDraws()[0].count, 4);
}

TEST_F(DefaultCompiledTest, DrawWithAMissingProgramDrawsNothing)
{
    auto vertexOnly = BindWith("Nobody", "VP");
    auto none = BindWith("Nobody", "Nobody");
    device->ClearCalls();
    device->Begin();
    vertexOnly->Draw(deviceRef);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"VB.Activate", "PB.Activate"}));
    device->ClearCalls();
    none->Draw(deviceRef);
    device->End();
    EXPECT_TRUE(Trace().empty());
}

// The shader's own parameters go to both programs again after the instance set: shaders that
// share a program each draw with their own values.
TEST_F(DefaultCompiledTest, ApplyHandsTheInstanceSetToBothProgramsThenReseedsBoth)
{
    auto compiled = CompileAsset();
    auto instance = boost::make_shared<VariableSet>();
    Vl::Core::Math::Matrix4x4<float> matrix;
    matrix.SetTranslation(1.0f, 2.0f, 3.0f);
    instance->Add(CompileTesting::MakeVariable(Vl::Orrel::Shader::WorldViewProjectionMatrixDesc(),
                                               std::vector<Vl::Core::Math::Matrix4x4<float>>{matrix}));
    device->ClearCalls();
    compiled->Apply(instance);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"F.Set:WorldViewProjectionMatrix",
                                                 "V.Set:WorldViewProjectionMatrix",
                                                 "F.Set:Scale", "V.Set:Scale"}));
    EXPECT_FLOAT_EQ(
        Recording(vertex->GetProgram())->GetValue("WorldViewProjectionMatrix")->GetMatrix().m[13],
        2.0f);

    auto vertexOnly = BindWith("Nobody", "VP");
    try {
        vertexOnly->Apply(instance);
        FAIL() << "no exception";
    } catch (const Vl::Core::Debug::Exception& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to set parameters for a non existant shader program.");
    }
}

// In pass 0 the object enters the bucket once with the given set, carrying the values of the
// nearest light.
TEST_F(DefaultCompiledTest, SubmitAddsItselfWithTheNearestLight)
{
    auto compiled = CompileAsset();
    boost::intrusive_ptr<Vl::Orrel::Dag::Bucket> bucket(new Vl::Orrel::Dag::Bucket(deviceRef));
    boost::intrusive_ptr<Vl::Orrel::Dag::Sorter> sorter(new Vl::Orrel::Dag::Sorter(DagTest::IsTestLight));
    boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable> mesh(new DagTest::TestDrawable("mesh"));
    boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable> near(
        new DagTest::TestDrawable("near", {1.0f, 0.0f, 0.0f}, true));
    boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable> far(
        new DagTest::TestDrawable("far", {9.0f, 0.0f, 0.0f}, true));
    sorter->Add(far, {});
    sorter->Add(near, {});
    sorter->Add(mesh, {});
    boost::intrusive_ptr<Vl::Orrel::Dag::ICamera> camera(new DagTest::TestCamera());
    auto instance = boost::make_shared<VariableSet>();

    compiled->Submit(bucket, mesh, camera, sorter, instance);

    ASSERT_EQ(bucket->GetEntries().size(), 1u);
    const auto& entry = bucket->GetEntries().begin()->second;
    EXPECT_EQ(entry.compiled, compiled);
    EXPECT_EQ(entry.variables, instance);
    auto position = CompileTesting::ValuesOf<Vl::Core::Math::Vector4<float>>(*instance, "LightPosition0");
    ASSERT_EQ(position.size(), 1u);
    EXPECT_FLOAT_EQ(position[0].x, 1.0f);
    EXPECT_FALSE(instance->GetVariable("LightPosition1"));
}

// With no light in reach the light colour is black, so that a light that went away stops lighting
// the object even though its program keeps the last uniform values.
TEST_F(DefaultCompiledTest, SubmitWithoutALightMakesTheLightColourBlack)
{
    auto compiled = CompileAsset();
    boost::intrusive_ptr<Vl::Orrel::Dag::Bucket> bucket(new Vl::Orrel::Dag::Bucket(deviceRef));
    boost::intrusive_ptr<Vl::Orrel::Dag::Sorter> sorter(new Vl::Orrel::Dag::Sorter(DagTest::IsTestLight));
    boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable> mesh(new DagTest::TestDrawable("mesh"));
    sorter->Add(mesh, {});
    boost::intrusive_ptr<Vl::Orrel::Dag::ICamera> camera(new DagTest::TestCamera());
    auto instance = boost::make_shared<VariableSet>();

    compiled->Submit(bucket, mesh, camera, sorter, instance);

    auto color = CompileTesting::ValuesOf<Vl::Core::Math::Vector4<float>>(*instance, "LightColor0");
    ASSERT_EQ(color.size(), 1u);
    EXPECT_EQ(color[0], Vl::Core::Math::Vector4<float>(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_FALSE(instance->GetVariable("LightPosition0"));
}

// A shader class without a universe cannot tell the pass: its objects submit and the
// universe's pass filter decides.
TEST_F(DefaultCompiledTest, SubmitWithoutAClassUniverseStillAddsItself)
{
    auto compiled = CompileAsset();
    DefaultShader::GetDefaultClassUniverse().Set(nullptr);
    boost::intrusive_ptr<Vl::Orrel::Dag::Bucket> bucket(new Vl::Orrel::Dag::Bucket(deviceRef));
    boost::intrusive_ptr<Vl::Orrel::Dag::Sorter> sorter(new Vl::Orrel::Dag::Sorter());
    boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable> mesh(new DagTest::TestDrawable("mesh"));
    boost::intrusive_ptr<Vl::Orrel::Dag::ICamera> camera(new DagTest::TestCamera());
    auto instance = boost::make_shared<VariableSet>();
    compiled->Submit(bucket, mesh, camera, sorter, instance);
    EXPECT_EQ(bucket->GetEntries().size(), 1u);
}

// A whole frame of the universe in which another object raises the pass count: the default
// object is drawn in pass 0 only, while the other one is drawn in both passes.
TEST_F(DefaultCompiledTest, UniverseFrameDrawsTheObjectInTheFirstPassOnly)
{
    auto compiled = CompileAsset();
    auto raiser = PassRaiser(universe.get());
    RunUniverseFrame(*universe, *device, {compiled, raiser});

    EXPECT_EQ(raiser->submissions, 2);
    const std::vector<std::string> draws = Draws();
    // Pass 0: equal keys draw from the last added (the raiser) to the first; the default
    // object's 2 x 3 program passes; pass 1: the raiser alone.
    const std::vector<std::string> expected = {"99,0", "0,4", "0,4", "0,4", "0,4", "0,4", "0,4",
                                               "99,0"};
    EXPECT_EQ(draws, expected);
}
