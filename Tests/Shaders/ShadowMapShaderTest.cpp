#include "Shaders/ShadersFixture.h"
#include "Shaders/ShadowTrace.h"

#include "Dag/SceneNodes.h"
#include "Dag/TestCompiled.h"

#include "Core/Debug/Exception.h"
#include "Orrel/Dag/Leafs/Light.h"
#include "Orrel/Rendering/ITexture.h"
#include "Orrel/Rendering/ParameterDesc.h"
#include "Orrel/Rendering/SurfaceDesc.h"
#include "Orrel/Shader/Compile.h"
#include "Orrel/Shader/ITechnique.h"
#include "Orrel/Shader/ShaderUtility.h"
#include "Orrel/Shader/StandardNames.h"
#include "Orrel/Shader/VariableSet.h"
#include "Orrel/Shader/Shaders/ShadowMapCompiled.h"
#include "Orrel/Shader/Shaders/ShadowMapShader.h"

#include <algorithm>
#include <array>

using namespace ShadersTest;
using Vl::Core::Math::Matrix4x4;
using Vl::Core::Math::Vector3;
using Vl::Orrel::Rendering::IDevice;
using Vl::Orrel::Rendering::ITexture;
using Vl::Orrel::Rendering::ParameterDesc;
using Vl::Orrel::Rendering::ParameterType;
using Vl::Orrel::Shader::ICompiled;
using Vl::Orrel::Shader::IShader;
using Vl::Orrel::Shader::Shaders::ShadowMapShader;
using Vl::TestSupport::DeviceMethod;

namespace {

ParameterDesc Parameter(const std::string& name, int type)
{
    ParameterDesc desc;
    desc.name = name;
    desc.type = type;
    desc.count = 1;
    return desc;
}

// A universe with a camera at the origin, a light and one root group; the program actors "FP"
// (with the texture "ShadowMap") and "VP" (reading positions, with the "ViewMatrix"), a
// shadow-map shader over them, and a default shader over "FP" and "PlainVP" for objects
// that do not cast.
struct ShadowMapShaderTest : ShadersFixture {
    boost::intrusive_ptr<DagTest::TestGroup> root{new DagTest::TestGroup("root")};
    boost::intrusive_ptr<FileProgram> fragment;
    boost::intrusive_ptr<FileProgram> vertex;
    boost::intrusive_ptr<FileProgram> plainVertex;
    boost::intrusive_ptr<ShadowMapShader> shader;
    boost::intrusive_ptr<DefaultShader> plainShader;
    Vl::Orrel::Dag::Leafs::Light* light = nullptr;

    ShadowMapShaderTest()
    {
        ShadowMapShader::ResetSharedState();
        MakeUniverse();
        const std::vector<VertexElement> positions = {Element(DeclType::Float3, DeclUsage::Position)};
        Script("vertex", positions, 1, {Parameter("ViewMatrix", ParameterType::Float4x4)});
        Script("fragment", {}, 1, {Parameter("ShadowMap", ParameterType::Texture)});
        fragment = MakeFileProgram("FP", "CGFRAGMENT", "// fragment");
        vertex = MakeFileProgram("VP", "CGVERTEX", "// vertex");
        plainVertex = MakeFileProgram("PlainVP", "CGVERTEX", "// vertex plain");
        device->ClearCalls();
        shader = MakeMapShader("Shadows");
        plainShader = MakeShader("Plain", "FP", "PlainVP");

        light = root->Add(new Vl::Orrel::Dag::Leafs::Light());
        light->SetPosition({0.0f, 0.0f, -5.0f});
        light->SetDirection({0.0f, 0.0f, 1.0f});
        boost::intrusive_ptr<Vl::Orrel::Dag::INode> node(root);
        universe->AddRoot(node);
        boost::intrusive_ptr<Vl::Orrel::Dag::ICamera> camera(new DagTest::TestCamera());
        universe->AddCamera(camera);
    }

    static boost::intrusive_ptr<ShadowMapShader> MakeMapShader(const char* id,
                                                               const char* universeId = "Universe")
    {
        boost::intrusive_ptr<ShadowMapShader> made(new ShadowMapShader());
        made->SetId(id);
        SetProperties(*made, {{"FragmentProgram", boost::any(Identifier("FP"))},
                              {"VertexProgram", boost::any(Identifier("VP"))},
                              {"Universe", boost::any(Identifier(universeId))}});
        auto chunk = Vl::Core::Data::Chunk::Create("ShadowMapShader");
        made->Configure(chunk, false);
        return made;
    }

    boost::intrusive_ptr<ICompiled> CompileWith(boost::intrusive_ptr<IShader> with,
                                                const CompileTesting::Mesh& mesh)
    {
        auto set = CompileTesting::MeshSet(mesh);
        return Vl::Orrel::Shader::Compile(with, set, deviceRef, 0, true);
    }
    boost::intrusive_ptr<ICompiled> Cube() { return CompileWith(shader, CompileTesting::Cube()); }
    boost::intrusive_ptr<ICompiled> Tetrahedron()
    {
        return CompileWith(plainShader, CompileTesting::Tetrahedron());
    }

    DagTest::TestDrawable* AddDrawable(std::vector<boost::intrusive_ptr<ICompiled>> compiled)
    {
        auto* drawable = root->Add(new DagTest::TestDrawable("drawable"));
        drawable->compiledObjects = std::move(compiled);
        return drawable;
    }

    std::vector<std::string> Frame()
    {
        device->ClearCalls();
        universe->Update(0.02f);
        return ShadowTrace(*device);
    }

    // The render targets set during the frame, in order: "map" or "back".
    std::vector<std::string> Targets() const
    {
        std::vector<std::string> targets;
        for (const auto& call : device->GetCalls(DeviceMethod::SetState)) {
            if (call.Arg<IDevice::State>(0) == IDevice::State::RenderTarget) {
                const auto& target = call.Arg<boost::intrusive_ptr<ITexture>>(1);
                targets.push_back(!target ? "back"
                                  : target == ShadowMapShader::GetSharedState().shadowMap ? "map"
                                                                                         : "other");
            }
        }
        return targets;
    }

    static long Count(const std::vector<std::string>& trace, const std::string& item)
    {
        return std::count(trace.begin(), trace.end(), item);
    }
};

} // namespace

// The first shadow-map shader configured makes the one 512 x 512 render target of the process
// on the current device; later ones reuse it.
TEST_F(ShadowMapShaderTest, ConfigurationCreatesTheShadowMapOnce)
{
    EXPECT_EQ(shader->GetDescription(), "Implements full scene shadowing based on shadow maps.");
    const auto created = device->GetCalls(DeviceMethod::CreateTexture);
    ASSERT_EQ(created.size(), 1u);
    const auto& desc = created[0].Arg<Vl::Orrel::Rendering::SurfaceDesc>(0);
    EXPECT_EQ(desc.type, Vl::Orrel::Rendering::SurfaceType::RenderTargetWithDepth);
    EXPECT_EQ(desc.format, Vl::Core::Drawing::PixelFormat(32, 0x00FF0000, 0x0000FF00, 0x000000FF,
                                                          0xFF000000, 0x80000000));
    EXPECT_EQ(desc.width, 512);
    EXPECT_EQ(desc.height, 512);
    EXPECT_EQ(desc.depthBits, 24);
    EXPECT_EQ(desc.stencilBits, 8);
    EXPECT_EQ(created[0].Arg<int>(1), 1);
    EXPECT_FALSE(created[0].Arg<bool>(2));
    EXPECT_TRUE(ShadowMapShader::GetSharedState().shadowMap);

    MakeMapShader("Second");
    EXPECT_EQ(device->CountCalls(DeviceMethod::CreateTexture), 1u);
    EXPECT_EQ(shader->GetUniverse(), universe);
}

// One frame: the first shadow-map object renders the scene from the light into the map (the
// shadow-map objects as silhouettes with the occluder programs, nothing else: the map holds
// what casts), then the target is the back buffer again and every object is drawn normally,
// the shadow-map ones with the map bound.
TEST_F(ShadowMapShaderTest, FirstSubmissionRendersTheMapFromTheLight)
{
    // When the first drawable submits first, its tetrahedron enters the outer bucket before its
    // cube starts the render from the light, which empties that bucket while it runs.
    auto* first = AddDrawable({Tetrahedron(), Cube()});
    auto* second = AddDrawable({Cube()});
    const auto trace = Frame();

    EXPECT_EQ(Targets(), (std::vector<std::string>{"map", "back"}));
    const auto toMap = std::find(trace.begin(), trace.end(), "RenderTarget");
    const auto toBack = std::find(toMap + 1, trace.end(), "RenderTarget");
    ASSERT_NE(toBack, trace.end());
    const std::vector<std::string> inMap(toMap, toBack);
    const std::vector<std::string> after(toBack, trace.end());

    // In the map: the clear to the map's own background, two silhouettes, not the
    // tetrahedron; colour writes are back on before the target changes. The map is cleared
    // once, before anything is drawn into it: the render from the light does not clear again
    // after the silhouettes.
    EXPECT_EQ(std::vector<std::string>(inMap.begin() + 1, inMap.begin() + 5),
              (std::vector<std::string>{"ClearColor", "ClearDepth", "ClearStencil", "Clear"}));
    EXPECT_EQ(Count(inMap, "Clear"), 1);
    EXPECT_EQ(Count(inMap, "OccV.Begin(0)"), 2);
    EXPECT_EQ(Count(inMap, "OccF.Begin(0)"), 2);
    EXPECT_EQ(Count(inMap, "Draw(0,12)"), 2);
    EXPECT_EQ(Count(inMap, "Draw(0,4)"), 0);
    EXPECT_EQ(Count(inMap, "F.Set:ShadowMap"), 0);
    EXPECT_EQ(*(toBack - 1), "ColorWrite");

    // Afterwards: both cubes with the map, the tetrahedron (its default shader's fragment
    // program reads the map as well), nothing of the light's view.
    EXPECT_EQ(Count(after, "F.Set:ShadowMap"), 3);
    EXPECT_EQ(Count(after, "Draw(0,12)"), 2);
    EXPECT_EQ(Count(after, "Draw(0,4)"), 1);
    EXPECT_EQ(Count(after, "OccV.Begin(0)"), 0);
    const auto* bound = Recording(fragment->GetProgram())->GetValue("ShadowMap");
    ASSERT_TRUE(bound);
    EXPECT_EQ(bound->texture, ShadowMapShader::GetSharedState().shadowMap);
    const auto* filter = Recording(fragment->GetProgram())->GetFilter("ShadowMap");
    ASSERT_TRUE(filter);
    EXPECT_EQ(filter->first, Vl::Orrel::Rendering::IProgram::Filter::Bilinear);
    EXPECT_FALSE(filter->second);

    // The light camera of the cube that rendered the map looked from the light. The pass enters
    // its drawables by address, so either cube may be the first to submit.
    int fromLight = 0;
    for (auto* drawable : {first, second}) {
        auto* compiled = static_cast<ShadowMapCompiled*>(drawable->compiledObjects.back().get());
        auto* lightView =
            dynamic_cast<Vl::Orrel::Dag::IDrawable*>(compiled->GetLightCamera().get());
        ASSERT_TRUE(lightView);
        if (lightView->GetPosition() == Vl::Core::Math::Vector3<float>(0.0f, 0.0f, -5.0f)) {
            ++fromLight;
        }
    }
    EXPECT_EQ(fromLight, 1);
    EXPECT_TRUE(device->GetStateAs<bool>(IDevice::State::ColorWrite));
    EXPECT_EQ(ShadowMapShader::GetSharedState().frameState, ShadowMapShader::Ready);
}

// The map is the light's view that "LightMatrix0" looks up: a point of the scene lands in the
// map exactly where the light matrix of an object at the origin puts it (the matrix's half
// scale taken off), whatever the field of view of a scene camera and the back buffer's aspect.
TEST_F(ShadowMapShaderTest, MapIsTakenWithTheProjectionOfTheLightMatrix)
{
    light->SetPosition({2.0f, 3.0f, -5.0f});
    light->SetDirection({0.2f, -0.3f, 1.0f});
    auto* drawable = AddDrawable({Cube()});
    Frame();
    auto* compiled = static_cast<ShadowMapCompiled*>(drawable->compiledObjects[0].get());
    boost::intrusive_ptr<Vl::Orrel::Dag::ICamera> lightCamera = compiled->GetLightCamera();
    ASSERT_TRUE(lightCamera);
    const Matrix4x4<float> toMap = lightCamera->GetTransform() * lightCamera->GetProjection();

    boost::shared_ptr<Vl::Orrel::Shader::VariableSet> set(new Vl::Orrel::Shader::VariableSet());
    boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable> atOrigin(new DagTest::TestDrawable("origin"));
    Vl::Orrel::Shader::GenerateLights({light}, atOrigin, nullptr, set);
    const Matrix4x4<float> lightMatrix =
        CompileTesting::ValuesOf<Matrix4x4<float>>(*set, "LightMatrix0").at(0);

    const auto times = [](const Vector3<float>& p, const Matrix4x4<float>& m) {
        std::array<float, 4> out{};
        for (int c = 0; c < 4; ++c) {
            out[std::size_t(c)] = p.x * m(0, c) + p.y * m(1, c) + p.z * m(2, c) + m(3, c);
        }
        return out;
    };
    for (const Vector3<float>& point : {Vector3<float>(2.0f, 3.0f, 5.0f), Vector3<float>(4.5f, 0.0f, 3.0f),
                                        Vector3<float>(-1.0f, 4.0f, 9.0f)}) {
        const auto inMap = times(point, toMap);
        const auto looked = times(point, lightMatrix);
        ASSERT_GT(inMap[3], 0.0f);
        EXPECT_NEAR(0.5f * inMap[0] / inMap[3], looked[0] / looked[3], 1e-4f) << point.x;
        EXPECT_NEAR(0.5f * inMap[1] / inMap[3], looked[1] / looked[3], 1e-4f) << point.x;
    }
}

// A drawable that, as a mesh does, keeps one per-instance set and refills it in place at
// every render, here with the value "Seen": 1 from the scene camera, 2 from any other.
class ReusingDrawable : public DagTest::TestDrawable {
public:
    void Render(boost::intrusive_ptr<Vl::Orrel::Dag::ICamera>& camera,
                boost::intrusive_ptr<Vl::Orrel::Dag::Sorter>& sorter,
                boost::intrusive_ptr<Vl::Orrel::Dag::Bucket>& bucket,
                const Vl::Core::Math::Matrix4x4<float>&) override
    {
        set->GetVariables().clear();
        Vl::Orrel::Shader::VariableDesc seen = CompileTesting::MakeVariable(
            Vl::Orrel::Shader::SystemTimeDesc(), std::vector<float>{0.0f})->GetDescription();
        seen.Name = "Seen";
        const float who = dynamic_cast<DagTest::TestCamera*>(camera.get()) ? 1.0f : 2.0f;
        set->Add(CompileTesting::MakeVariable(seen, std::vector<float>{who}));
        boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable> self(this);
        for (auto& compiled : compiledObjects) {
            compiled->Submit(bucket, self, camera, sorter, set);
        }
    }
    boost::shared_ptr<Vl::Orrel::Shader::VariableSet> set{new Vl::Orrel::Shader::VariableSet()};
};

// Records the "Seen" value of every set it is applied with.
class SeenRecorder : public DagTest::TestCompiled {
public:
    SeenRecorder() : TestCompiled(7, 0) {}
    void Apply(boost::shared_ptr<Vl::Orrel::Shader::VariableSet>& applied) override
    {
        seen.push_back(CompileTesting::ValuesOf<float>(*applied, "Seen").at(0));
    }
    std::vector<float> seen;
};

// The outer pass keeps what it had submitted before the render from the light, with the values
// of its own camera, although the render from the light refills the same set (and draws none
// but the silhouettes).
TEST_F(ShadowMapShaderTest, OuterPassKeepsItsOwnEntriesAndValues)
{
    auto* recorder = new SeenRecorder();
    auto* drawable = root->Add(new ReusingDrawable());
    drawable->compiledObjects = {recorder, Cube()};
    Frame();
    // Drawn once, in the frame, with the scene camera's values.
    EXPECT_EQ(recorder->seen, (std::vector<float>{1.0f}));
}

// The map is rendered once per frame, and only after a shadow-map shader was updated.
TEST_F(ShadowMapShaderTest, MapIsRenderedAgainOnlyAfterTheShaderUpdate)
{
    AddDrawable({Cube()});
    Frame();
    const auto reused = Frame();
    EXPECT_TRUE(Targets().empty());
    EXPECT_EQ(Count(reused, "OccV.Begin(0)"), 0);
    EXPECT_EQ(Count(reused, "F.Set:ShadowMap"), 1); // the old map is still bound

    shader->Update(0.02f);
    Frame();
    EXPECT_EQ(Targets(), (std::vector<std::string>{"map", "back"}));
}

// The update of a new frame clears the map that an earlier frame drew into, so that a frame in
// which no shadow-map object submits (none in view) leaves its receivers an empty map rather
// than the old silhouettes. A map that holds nothing is not cleared again.
TEST_F(ShadowMapShaderTest, UpdateClearsTheMapThatAnEarlierFrameDrew)
{
    AddDrawable({Cube()});
    Frame();
    for (const bool held : {true, false}) {
        SCOPED_TRACE(held ? "after a drawn map" : "after a cleared map");
        device->ClearCalls();
        shader->Update(0.02f);
        const std::vector<std::string> cleared = {"map", "back"};
        EXPECT_EQ(Targets(), held ? cleared : std::vector<std::string>());
        EXPECT_EQ(device->CountCalls(DeviceMethod::Clear), held ? 1u : 0u);
    }
}

// A program of another shader that reads "ShadowMap" gets the map in a frame without any
// shadow-map object: cleared once, while the frame is drawn, when it was never cleared or holds
// an earlier frame's silhouettes, and made on the current device when no shadow-map shader made
// it; a map that already holds nothing is handed out as it is.
TEST_F(ShadowMapShaderTest, ReceiversOfOtherShadersGetAClearedMapWhenNothingCasts)
{
    AddDrawable({Tetrahedron()});
    const std::vector<std::string> cleared = {"map", "back"};
    auto trace = Frame();
    EXPECT_EQ(Targets(), cleared) << "the new map is cleared before it is read";
    EXPECT_EQ(Count(trace, "F.Set:ShadowMap"), 1);
    trace = Frame();
    EXPECT_TRUE(Targets().empty());
    EXPECT_EQ(Count(trace, "F.Set:ShadowMap"), 1);

    // Silhouettes of an earlier frame, then a frame in which only the receiver submits.
    auto* caster = AddDrawable({Cube()});
    Frame();
    caster->compiledObjects.clear();
    shader->Update(0.02f);
    Frame();
    EXPECT_TRUE(Targets().empty()) << "the update cleared it already";
    EXPECT_FALSE(ShadowMapShader::GetSharedState().holdsPicture);

    ShadowMapShader::ResetSharedState();
    device->ClearCalls();
    trace = Frame();
    EXPECT_EQ(device->CountCalls(DeviceMethod::CreateTexture), 1u);
    EXPECT_EQ(Targets(), cleared);
    EXPECT_EQ(Recording(fragment->GetProgram())->GetValue("ShadowMap")->texture,
              ShadowMapShader::GetSharedState().shadowMap);
}

// Without a light the map is only cleared; without a map (none could be made) nothing is aimed
// at the back buffer in the middle of the frame. The objects are drawn either way.
TEST_F(ShadowMapShaderTest, MissingLightOrMapStillDrawsTheObjects)
{
    AddDrawable({Cube()});
    light->Activate(false);
    auto trace = Frame();
    EXPECT_EQ(Targets(), (std::vector<std::string>{"map", "back"}));
    EXPECT_EQ(Count(trace, "Clear"), 2); // the map, then the back buffer
    EXPECT_EQ(Count(trace, "OccV.Begin(0)"), 0);
    EXPECT_EQ(Count(trace, "Draw(0,12)"), 1);

    ShadowMapShader::ResetSharedState();
    trace = Frame();
    EXPECT_TRUE(Targets().empty());
    EXPECT_EQ(Count(trace, "Clear"), 1);
    EXPECT_EQ(Count(trace, "Draw(0,12)"), 1);
}

// A failure while rendering from the light (here an object whose shader lacks its fragment
// program) leaves the back buffer as the target and the frame's map marked ready.
TEST_F(ShadowMapShaderTest, FailureInsideTheLightPassRestoresTheBackBuffer)
{
    auto broken = MakeShader("Broken", "Nobody", "PlainVP");
    AddDrawable({Cube(), CompileWith(broken, CompileTesting::Tetrahedron())});
    device->ClearCalls();
    EXPECT_THROW(universe->Update(0.02f), Vl::Core::Debug::Exception);
    EXPECT_EQ(Targets(), (std::vector<std::string>{"map", "back"}));
    EXPECT_TRUE(device->GetStateAs<bool>(IDevice::State::ColorWrite));
    EXPECT_EQ(ShadowMapShader::GetSharedState().frameState, ShadowMapShader::Ready);
}
