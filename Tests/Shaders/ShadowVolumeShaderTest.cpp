#include "Shaders/ShadersFixture.h"
#include "Shaders/ShadowTrace.h"

#include "Orrel/Dag/Leafs/Light.h"

#include "Dag/SceneNodes.h"

#include "Orrel/Dag/Bucket.h"
#include "Orrel/Dag/Sorter.h"
#include "Orrel/Rendering/IPrimitiveBuffer.h"
#include "Orrel/Shader/Compile.h"
#include "Orrel/Shader/ITechnique.h"
#include "Orrel/Shader/Shaders/ShadowVolumeCompiled.h"
#include "Orrel/Shader/Shaders/ShadowVolumeShader.h"

#include "Core/Debug/Exception.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <limits>
#include <string>
#include <utility>
#include <vector>

using namespace ShadersTest;
using Vl::Orrel::Rendering::IDevice;
using Vl::Orrel::Shader::ICompiled;
using Vl::Orrel::Shader::IShader;
using Vl::Orrel::Shader::VariableSet;
using Vl::Orrel::Shader::Shaders::ShadowVolumeShader;
using Vec4 = Vl::Core::Math::Vector4<float>;

namespace {

// A universe with a camera and one root group, the program actors "FP" and "VP" (reading
// positions) and a shadow-volume shader over them; cubes compiled with it go into the group as
// drawables, as meshes would.
struct ShadowVolumeShaderTest : ShadersFixture {
    boost::intrusive_ptr<DagTest::TestGroup> root{new DagTest::TestGroup("root")};
    boost::intrusive_ptr<FileProgram> fragment;
    boost::intrusive_ptr<FileProgram> vertex;
    boost::intrusive_ptr<ShadowVolumeShader> shader;

    ShadowVolumeShaderTest()
    {
        ShadowVolumeShader::GetSharedState() = ShadowVolumeShader::SharedState();
        MakeUniverse();
        Script("vertex", {Element(DeclType::Float3, DeclUsage::Position)});
        fragment = MakeFileProgram("FP", "CGFRAGMENT", "// fragment");
        vertex = MakeFileProgram("VP", "CGVERTEX", "// vertex");
        shader = MakeVolumeShader("Shadows", {});
        // The light the volumes are extruded away from: without one there is nothing to cast.
        root->Add(new Vl::Orrel::Dag::Leafs::Light());
        boost::intrusive_ptr<Vl::Orrel::Dag::INode> node(root);
        universe->AddRoot(node);
        boost::intrusive_ptr<Vl::Orrel::Dag::ICamera> camera(new DagTest::TestCamera());
        universe->AddCamera(camera);
    }

    static boost::intrusive_ptr<ShadowVolumeShader> MakeVolumeShader(const char* id, const Properties& extra,
                                                                     const char* universeId = "Universe")
    {
        boost::intrusive_ptr<ShadowVolumeShader> made(new ShadowVolumeShader());
        made->SetId(id);
        SetProperties(*made, {{"FragmentProgram", boost::any(Identifier("FP"))},
                              {"VertexProgram", boost::any(Identifier("VP"))},
                              {"Universe", boost::any(Identifier(universeId))}});
        SetProperties(*made, extra);
        auto chunk = Vl::Core::Data::Chunk::Create("ShadowVolumeShader");
        made->Configure(chunk, false);
        return made;
    }

    boost::intrusive_ptr<ICompiled> CompileCube(boost::intrusive_ptr<ShadowVolumeShader> with = {})
    {
        boost::intrusive_ptr<IShader> asShader(with ? with : shader);
        auto set = CompileTesting::MeshSet(CompileTesting::Cube());
        return Vl::Orrel::Shader::Compile(asShader, set, deviceRef, 0, true);
    }

    // `count` casting cubes in the scene.
    void AddCasters(int count)
    {
        for (int i = 0; i < count; ++i) {
            auto* drawable = root->Add(new DagTest::TestDrawable("cube" + std::to_string(i)));
            drawable->compiledObjects = {CompileCube()};
        }
    }

    // The trace of one universe frame.
    std::vector<std::string> Frame()
    {
        device->ClearCalls();
        universe->Update(0.02f);
        return ShadowTrace(*device);
    }

    static long Count(const std::vector<std::string>& trace, const std::string& item)
    {
        return std::count(trace.begin(), trace.end(), item);
    }
};

// The stencil volume of one caster, drawn twice, as the trace shows it.
const std::vector<std::string> kVolume = {
    "Vol.Begin(0)", "VB.Activate", "PB.Activate", "Dir.Begin(0)",
    // first draw: clockwise faces culled, depth-fail increments
    "ColorWrite", "CullMode", "DepthMode", "DepthFunc", "DepthWrite", "StencilEnable", "StencilMask",
    "StencilWriteMask", "StencilCompare", "StencilFail", "StencilPass", "StencilDepthFail",
    "Draw(0,48)",
    // second draw: counter-clockwise faces culled, depth-fail decrements
    "CullMode", "StencilDepthFail", "Draw(0,48)", "Dir.End", "Vol.End"};

// The darkening quad's states after the last volume of the frame, then the overlay's blend
// states; the overlay then draws its quad.
const std::vector<std::string> kQuadStates = {
    "DepthMode", "CullMode", "DepthFunc", "ColorWrite", "DepthWrite", "StencilEnable", "StencilFail",
    "StencilDepthFail", "StencilPass", "StencilCompare", "StencilRef",
    "AlphaBlend", "SrcBlend", "DestBlend", "BlendOp"};

// The states of ordinary drawing, restored after every volume: every state the volumes and the
// quad set, as a new device holds it.
const std::vector<std::string> kRestore = {
    "DepthMode", "StencilEnable", "ColorWrite", "DepthWrite", "AlphaBlend", "CullMode", "DepthFunc",
    "StencilMask", "StencilWriteMask", "StencilCompare", "StencilFail", "StencilPass",
    "StencilDepthFail", "StencilRef", "SrcBlend", "DestBlend", "BlendOp"};

} // namespace

TEST_F(ShadowVolumeShaderTest, ConfigurationAsksForTheShadowGeometryInputs)
{
    EXPECT_EQ(shader->GetDescription(), "Implements full scene shadowing based on shadow volumes.");
    std::vector<std::string> names;
    for (const auto& desc : shader->GetRequirements()) {
        names.push_back(desc.Name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"VertexPosition", "TriangleList", "EdgeList",
                                               "FaceNormalList", "EdgeTriangleList"}));
    ASSERT_EQ(shader->GetTechniques().size(), 1u);
    EXPECT_EQ(shader->GetUniverse(), universe);

    // The compiled cube carries its mesh buffers and the extrudable geometry: 18 edges and 12
    // triangles give 6 x 18 + 3 x 12 corners, 48 triangles.
    auto compiled = CompileCube();
    auto* volume = dynamic_cast<ShadowVolumeCompiled*>(compiled.get());
    ASSERT_TRUE(volume);
    EXPECT_EQ(volume->GetBuffers().GetPrimitiveCount(), 12);
    EXPECT_EQ(volume->GetShadowBuffers().GetPrimitiveCount(), 48);
}

// The colour and mode are process-wide and follow the shader configured last; the mode's name
// is read in any case, and a text that is neither "Point" nor "Directional" leaves the mode as
// it was.
TEST_F(ShadowVolumeShaderTest, ShaderConfiguredLastDecidesColourAndMode)
{
    const ShadowVolumeShader::SharedState& shared = ShadowVolumeShader::GetSharedState();
    EXPECT_EQ(shared.mode, ShadowVolumeShader::DirectionalMode); // the default "Directional"
    EXPECT_EQ(shared.color, Vec4(0.0f, 0.0f, 0.0f, 0.3f));

    const struct {
        const char* mode;
        int expected;
    } cases[] = {{"Point", ShadowVolumeShader::PointMode},
                 {"Unknown", ShadowVolumeShader::PointMode},
                 {"Directional", ShadowVolumeShader::DirectionalMode},
                 {"point", ShadowVolumeShader::PointMode},
                 {"DIRECTIONAL", ShadowVolumeShader::DirectionalMode}};
    for (const auto& c : cases) {
        MakeVolumeShader("Other", {{"ShadowMode", boost::any(std::string(c.mode))},
                                   {"ShadowColor", boost::any(Vec4(1.0f, 0.0f, 0.0f, 0.5f))}});
        EXPECT_EQ(shared.mode, c.expected) << c.mode;
    }
    EXPECT_EQ(shared.color, Vec4(1.0f, 0.0f, 0.0f, 0.5f));

    // A reload changes nothing process-wide.
    auto chunk = Vl::Core::Data::Chunk::Create("ShadowVolumeShader");
    shader->Configure(chunk, true);
    EXPECT_EQ(shared.color, Vec4(1.0f, 0.0f, 0.0f, 0.5f));

    const boost::any self(static_cast<Vl::Core::Reflection::IObject*>(shader.get()));
    EXPECT_THROW(shader->GetType().SetProperty(self, "ShadowColor", boost::any(std::string("red"))),
                 boost::bad_any_cast);
    EXPECT_EQ(boost::any_cast<std::string>(shader->GetType().GetProperty(self, "ShadowMode")),
              "Directional");
}

// A shadow colour with a component that is not a number, or infinite, would blend every
// shadow black: the shader is refused at configuration, naming it and the value, and the
// process-wide colour stays as it was.
TEST_F(ShadowVolumeShaderTest, NonFiniteShadowColorIsRefusedAtConfiguration)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    const std::vector<std::pair<Vec4, std::string>> cases = {
        {Vec4(nan, 0.0f, 0.0f, 1.0f), "nan;0;0;1"},
        {Vec4(0.0f, 0.5f, 0.0f, infinity), "0;0.5;0;inf"},
        {Vec4(0.0f, -infinity, 0.0f, 0.3f), "0;-inf;0;0.3"}};
    for (const auto& [colour, text] : cases) {
        SCOPED_TRACE(text);
        try {
            MakeVolumeShader("Tinted", {{"ShadowColor", boost::any(colour)}});
            ADD_FAILURE() << "no exception";
        } catch (const Vl::Core::Debug::Exception& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Shadow-volume shader 'Tinted': \"ShadowColor\" is " + text + "; it must be finite numbers");
        }
        EXPECT_EQ(ShadowVolumeShader::GetSharedState().color, Vec4(0.0f, 0.0f, 0.0f, 0.3f));
    }
}

// One caster: pass 0 draws the mesh and asks for pass 1, which admits only shadow-volume
// objects; pass 1 draws the volume twice into the stencil buffer, then the quad, then restores.
TEST_F(ShadowVolumeShaderTest, OneCasterDrawsItsVolumeThenTheQuadInTheSecondPass)
{
    AddCasters(1);
    const auto trace = Frame();

    const auto start = std::find(trace.begin(), trace.end(), "Vol.Begin(0)");
    ASSERT_NE(start, trace.end());
    // Pass 0 drew the mesh once with the user programs.
    const std::vector<std::string> first(trace.begin(), start);
    EXPECT_EQ(Count(first, "Draw(0,12)"), 1);
    EXPECT_EQ(Count(first, "V.Begin(0)"), 1);

    std::vector<std::string> expected = kVolume;
    expected.insert(expected.end(), kQuadStates.begin(), kQuadStates.end());
    const std::vector<std::string> second(start, trace.end());
    ASSERT_GT(second.size(), expected.size() + kRestore.size());
    EXPECT_EQ(std::vector<std::string>(second.begin(), second.begin() + long(expected.size())), expected);
    const std::vector<std::string> quad(second.begin() + long(expected.size()),
                                        second.end() - long(kRestore.size()));
    EXPECT_EQ(Count(quad, "Draw(0,2)"), 1);
    EXPECT_EQ(std::vector<std::string>(second.end() - long(kRestore.size()), second.end()), kRestore);

    // The states of ordinary drawing are back, and the counters restart.
    EXPECT_EQ(device->GetStateAs<IDevice::CullMode>(IDevice::State::CullMode),
              IDevice::CullMode::CounterClockwise);
    EXPECT_EQ(device->GetStateAs<IDevice::DepthMode>(IDevice::State::DepthMode),
              IDevice::DepthMode::ZBuffer);
    EXPECT_FALSE(device->GetStateAs<bool>(IDevice::State::StencilEnable));
    EXPECT_FALSE(device->GetStateAs<bool>(IDevice::State::AlphaBlend));
    EXPECT_TRUE(device->GetStateAs<bool>(IDevice::State::ColorWrite));
    EXPECT_TRUE(device->GetStateAs<bool>(IDevice::State::DepthWrite));
    EXPECT_EQ(device->GetStateAs<IDevice::CompareFunc>(IDevice::State::DepthFunc),
              IDevice::CompareFunc::LessEqual);
    EXPECT_EQ(ShadowVolumeShader::GetSharedState().submittedCasters, 0);
    EXPECT_EQ(ShadowVolumeShader::GetSharedState().drawnCasters, 0);
    EXPECT_EQ(universe->GetPassCount(), 1);

    // The request is renewed by the next frame's submissions.
    EXPECT_EQ(Count(Frame(), "Draw(0,2)"), 1);
}

// The pass-1 list names the shadow-volume class only: a default object of the same drawable
// is not drawn again in pass 1.
TEST_F(ShadowVolumeShaderTest, SecondPassAdmitsOnlyShadowVolumeObjects)
{
    Script("plain", {Element(DeclType::Float3, DeclUsage::Position)});
    auto plainVertex = MakeFileProgram("PlainVP", "CGVERTEX", "// vertex plain");
    auto plainShader = MakeShader("Plain", "FP", "PlainVP");
    boost::intrusive_ptr<IShader> asShader(plainShader);
    auto set = CompileTesting::MeshSet(CompileTesting::Tetrahedron());
    auto plain = Vl::Orrel::Shader::Compile(asShader, set, deviceRef, 0, true);

    auto* drawable = root->Add(new DagTest::TestDrawable("both"));
    drawable->compiledObjects = {CompileCube(), plain};
    const auto trace = Frame();
    EXPECT_EQ(Count(trace, "Draw(0,4)"), 1);  // the tetrahedron, pass 0 only
    EXPECT_EQ(Count(trace, "Draw(0,12)"), 1); // the cube, pass 0
    EXPECT_EQ(Count(trace, "Draw(0,48)"), 2); // its volume, pass 1
}

// Three casters: three volumes, and one quad after the third.
TEST_F(ShadowVolumeShaderTest, QuadComesOnceAfterTheLastCaster)
{
    AddCasters(3);
    const auto trace = Frame();
    EXPECT_EQ(Count(trace, "Draw(0,48)"), 6);
    EXPECT_EQ(Count(trace, "Draw(0,2)"), 1);
    const auto lastVolume = std::find(trace.rbegin(), trace.rend(), "Draw(0,48)");
    const auto quad = std::find(trace.rbegin(), trace.rend(), "Draw(0,2)");
    EXPECT_LT(quad - trace.rbegin(), lastVolume - trace.rbegin()); // the quad is later
    // Every volume is followed by the restored states.
    EXPECT_EQ(Count(trace, "Vol.End"), 3);
}

// Two cameras: each camera's pass 1 follows its own pass 0, so its volumes are counted against
// its own picture's depth; the counts pair within the camera, and each camera's shadows are
// darkened by a quad of their own after its volume.
TEST_F(ShadowVolumeShaderTest, TwoCamerasEachDarkenTheirOwnPicture)
{
    AddCasters(1);
    boost::intrusive_ptr<Vl::Orrel::Dag::ICamera> second(new DagTest::TestCamera());
    universe->AddCamera(second);
    std::vector<std::string> draws;
    for (const std::string& item : Frame()) {
        if (item.rfind("Draw(", 0) == 0) {
            draws.push_back(item);
        }
    }
    const std::vector<std::string> camera = {"Draw(0,12)", "Draw(0,48)", "Draw(0,48)", "Draw(0,2)"};
    std::vector<std::string> expected = camera;
    expected.insert(expected.end(), camera.begin(), camera.end());
    EXPECT_EQ(draws, expected);
}

// The point mode extrudes with the point program; a compiled object of another mode's
// shader follows the process-wide mode too.
TEST_F(ShadowVolumeShaderTest, ModeSelectsTheExtrusionProgram)
{
    AddCasters(1);
    MakeVolumeShader("Point", {{"ShadowMode", boost::any(std::string("Point"))}});
    const auto trace = Frame();
    EXPECT_EQ(Count(trace, "Point.Begin(0)"), 1);
    EXPECT_EQ(Count(trace, "Dir.Begin(0)"), 0);

    // Without any mode the volumes are skipped, but the caster still counts: the quad comes.
    ShadowVolumeShader::GetSharedState().mode = ShadowVolumeShader::NoMode;
    const auto none = Frame();
    EXPECT_EQ(Count(none, "Draw(0,48)"), 0);
    EXPECT_EQ(Count(none, "Draw(0,2)"), 1);
}

// Counts left from a frame whose second pass did not draw every caster are dropped at the next
// frame, so the quad is not lost for good.
TEST_F(ShadowVolumeShaderTest, StaleCountsFromAnUnfinishedFrameAreDropped)
{
    AddCasters(1);
    ShadowVolumeShader::SharedState& shared = ShadowVolumeShader::GetSharedState();
    shared.submittedCasters = 5;
    shared.drawnCasters = 2;
    shared.lastPass = 1;
    EXPECT_EQ(Count(Frame(), "Draw(0,2)"), 1);
    EXPECT_EQ(shared.submittedCasters, 0);
}

// A shader whose universe is missing cannot tell the pass: its objects are drawn like default
// ones, ask for no second pass and cast no shadow.
TEST_F(ShadowVolumeShaderTest, WithoutAUniverseTheObjectIsDrawnWithoutShadow)
{
    auto lone = MakeVolumeShader("Lone", {}, "Nobody");
    EXPECT_FALSE(lone->GetUniverse());
    auto compiled = CompileCube(lone);

    boost::intrusive_ptr<Vl::Orrel::Dag::Bucket> bucket(new Vl::Orrel::Dag::Bucket(deviceRef));
    boost::intrusive_ptr<Vl::Orrel::Dag::Sorter> sorter(new Vl::Orrel::Dag::Sorter());
    boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable> mesh(new DagTest::TestDrawable("mesh"));
    boost::intrusive_ptr<Vl::Orrel::Dag::ICamera> camera(new DagTest::TestCamera());
    auto instance = boost::make_shared<VariableSet>();
    compiled->Submit(bucket, mesh, camera, sorter, instance);
    EXPECT_EQ(bucket->GetEntries().size(), 1u);
    EXPECT_EQ(ShadowVolumeShader::GetSharedState().submittedCasters, 0);
    EXPECT_EQ(universe->GetPassCount(), 1);

    // In the shadow pass of other casters, which admits this class, it is not drawn again.
    bucket->Clear();
    bucket->SetFilter({"ShadowVolumeCompiled"});
    compiled->Submit(bucket, mesh, camera, sorter, instance);
    EXPECT_TRUE(bucket->GetEntries().empty());
}

// Without user programs nothing is built: the set, which lacks the edge lists, is not read.
TEST_F(ShadowVolumeShaderTest, ObjectWithoutProgramsBuildsNoGeometry)
{
    auto bare = MakeVolumeShader("Bare", {});
    SetProperties(*bare, {{"FragmentProgram", boost::any(Identifier("Nobody"))},
                          {"VertexProgram", boost::any(Identifier("Nobody"))}});
    auto chunk = Vl::Core::Data::Chunk::Create("ShadowVolumeShader");
    bare->Configure(chunk, false);
    auto set = CompileTesting::MeshSet(CompileTesting::Cube());
    auto compiled = bare->GetTechniques().back()->Bind(set, deviceRef);
    EXPECT_FALSE(static_cast<ShadowVolumeCompiled&>(*compiled).GetShadowBuffers().primitives);
    EXPECT_FALSE(static_cast<ShadowVolumeCompiled&>(*compiled).GetBuffers().primitives);
}

// Bound to a set that lacks the edge lists (prepared for another shader's requirements), the
// technique's failure names the shader; the mesh that compiles it adds its own name.
TEST_F(ShadowVolumeShaderTest, BindOnASetWithoutEdgeListsNamesTheShader)
{
    auto set = CompileTesting::MeshSet(CompileTesting::Cube());
    try {
        shader->GetTechniques().at(0)->Bind(set, deviceRef);
        ADD_FAILURE() << "a set without edge lists is bound";
    } catch (const Vl::Core::Debug::Exception& failure) {
        EXPECT_EQ(failure.GetMessage(),
                  "Shadow-volume shader 'Shadows': Unable to create shadow volume geometry, requirements not met");
    }
}
