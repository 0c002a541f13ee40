// Mesh leaves drawn with the shadow shaders in whole universe frames on the recording device:
// the shadow map renders the scene again from inside a mesh's submission, so meshes, the
// universe and the other shaders must all survive that nested pass.

#include "Shaders/ShadersFixture.h"
#include "Shaders/ShadowTrace.h"

#include "Dag/Leafs/MeshFakes.h"
#include "Dag/SceneNodes.h"

#include "Core/Reflection/QueryInterfaceOf.h"
#include "Orrel/Dag/Groups/TransformGroup.h"
#include "Orrel/Dag/Leafs/Light.h"
#include "Orrel/Dag/Leafs/Link.h"
#include "Orrel/Dag/Leafs/Mesh.h"
#include "Orrel/Rendering/ITexture.h"
#include "Orrel/Rendering/ParameterDesc.h"
#include "Orrel/Shader/Shaders/GrassShader.h"
#include "Orrel/Shader/Shaders/ShaderCombiner.h"
#include "Orrel/Shader/Shaders/ShadowMapShader.h"
#include "Orrel/Shader/Shaders/ShadowVolumeShader.h"
#include "Orrel/Shader/Shaders/SkyShader.h"

#include "Core/Math/Plane.h"
#include "Core/Math/Vector2.h"
#include "Orrel/Shader/StandardNames.h"
#include "Orrel/Shader/Variable.h"
#include "Core/Math/Vector4.h"

#include <algorithm>
#include <set>

using namespace ShadersTest;
using Vl::Core::Math::Matrix4x4;
using Vl::Core::Math::Vector3;
using Vl::Orrel::Dag::Groups::TransformGroup;
using Vl::Orrel::Dag::Leafs::Light;
using Vl::Orrel::Dag::Leafs::Link;
using Vl::Orrel::Dag::Leafs::Mesh;
using Vl::Orrel::Rendering::IDevice;
using Vl::Orrel::Rendering::ITexture;
using Vl::Orrel::Rendering::ParameterDesc;
using Vl::Orrel::Rendering::ParameterType;
using Vl::Orrel::Shader::Shaders::ShadowMapShader;
using Vl::Orrel::Shader::Shaders::ShadowVolumeShader;

namespace {

using Materials = std::vector<std::pair<std::string, std::string>>; // "Name", "Shader"

ParameterDesc Parameter(const std::string& name, int type)
{
    ParameterDesc desc;
    desc.name = name;
    desc.type = type;
    desc.count = 1;
    return desc;
}

float X(const Matrix4x4<float>& m)
{
    return m(3, 0);
}

// A universe on the recording device with a light at (0, 0, -10) looking along +z, the program
// actors "FP" (taking "ShadowMap") and "VP", a shadow-map shader "Shadows", a shadow-volume
// shader "Volumes" and a fake shader "Pose" (tag 5) whose objects note the pose the mesh
// answers while they are submitted. Meshes, groups and links are made as the host makes them.
struct ShadowMeshScene : ShadersFixture {
    boost::intrusive_ptr<FileProgram> fragment;
    boost::intrusive_ptr<FileProgram> vertex;
    boost::intrusive_ptr<MeshFakes::FakeShader> pose{new MeshFakes::FakeShader("Pose", 5)};
    boost::intrusive_ptr<ShadowMapShader> mapShader{new ShadowMapShader()};
    boost::intrusive_ptr<ShadowVolumeShader> volumeShader{new ShadowVolumeShader()};
    boost::intrusive_ptr<Light> light{new Light()};
    std::vector<boost::intrusive_ptr<Vl::Core::Engine::Actor>> actors; // updated every frame

    ShadowMeshScene()
    {
        ShadowMapShader::ResetSharedState();
        ShadowVolumeShader::GetSharedState() = ShadowVolumeShader::SharedState();
        MakeUniverse();
        Script("vertex", {Element(DeclType::Float3, DeclUsage::Position)}, 1,
               {Parameter("ViewMatrix", ParameterType::Float4x4)});
        Script("fragment", {}, 1, {Parameter("ShadowMap", ParameterType::Texture)});
        fragment = MakeFileProgram("FP", "CGFRAGMENT", "// fragment");
        vertex = MakeFileProgram("VP", "CGVERTEX", "// vertex");
        ConfigureShader(*mapShader, "Shadows");
        ConfigureShader(*volumeShader, "Volumes");
        actors = {mapShader, volumeShader};

        light->SetId("Sun");
        Configure(*light, {{"Parent", boost::any(Identifier("Universe"))}});
        light->SetPosition({0.0f, 0.0f, -10.0f});
        light->SetDirection({0.0f, 0.0f, 1.0f});
        AddCamera({0.0f, 0.0f, -20.0f});
        MeshFakes::Events().clear();
    }

    // Parent and child hold each other; the groups let go of their children so that both go.
    ~ShadowMeshScene() override
    {
        for (auto& actor : actors) {
            if (auto group = Vl::Core::Reflection::QueryInterfaceOf<Vl::Orrel::Dag::IGroup>(actor)) {
                group->RemoveAllChildren();
            }
        }
    }

    template <class T>
    static void ConfigureShader(T& shader, const char* id)
    {
        shader.SetId(id);
        SetProperties(shader, {{"FragmentProgram", boost::any(Identifier("FP"))},
                               {"VertexProgram", boost::any(Identifier("VP"))},
                               {"Universe", boost::any(Identifier("Universe"))}});
        auto chunk = Vl::Core::Data::Chunk::Create("Shader");
        shader.Configure(chunk, false);
    }

    // Sets the properties, then configures with one "Material" child per entry.
    template <class T>
    static void Configure(T& object, const Properties& properties, const Materials& materials = {})
    {
        SetProperties(object, properties);
        auto chunk = Vl::Core::Data::Chunk::Create("Actor");
        for (const auto& material : materials) {
            auto child = Vl::Core::Data::Chunk::Create("Material");
            child->SetAttribute("Name", material.first);
            child->SetAttribute("Shader", material.second);
            chunk->Add(child);
        }
        object.Configure(chunk, false);
    }

    // A camera that culls nothing away.
    boost::intrusive_ptr<DagTest::TestCamera> AddCamera(const Vector3<float>& at)
    {
        boost::intrusive_ptr<DagTest::TestCamera> camera(new DagTest::TestCamera(at));
        for (auto& plane : camera->frustum.planes) {
            plane.d = 1.0f;
        }
        boost::intrusive_ptr<Vl::Orrel::Dag::ICamera> asCamera(camera);
        universe->AddCamera(asCamera);
        return camera;
    }

    boost::intrusive_ptr<TransformGroup> AddGroup(const char* id, float x,
                                                  const char* parent = "Universe")
    {
        boost::intrusive_ptr<TransformGroup> group(new TransformGroup());
        group->SetId(id);
        Configure(*group, {{"Parent", boost::any(Identifier(parent))},
                           {"Position", boost::any(Vector3<float>(x, 0.0f, 0.0f))}});
        actors.push_back(group);
        return group;
    }

    // A mesh whose art is one set of the material "Metal" in the shape given, compiled with the
    // shaders the materials name.
    // With `texCoords`, every corner also has the texture coordinates (0, 0).
    boost::intrusive_ptr<Mesh> AddMesh(const char* id, const char* parent,
                                       const CompileTesting::Mesh& shape, const Materials& materials,
                                       bool texCoords = false)
    {
        MeshFakes::AssetSets() = {MeshFakes::MakeSet("Metal", shape.positions, shape.triangles)};
        if (texCoords) {
            auto desc = Vl::Orrel::Shader::VertexTexCoordDesc(0);
            desc.Size = int(shape.positions.size());
            boost::intrusive_ptr<Vl::Orrel::Shader::Variable<Vl::Core::Math::Vector2<float>>> uv(
                new Vl::Orrel::Shader::Variable<Vl::Core::Math::Vector2<float>>());
            uv->SetDescription(desc);
            const std::vector<Vl::Core::Math::Vector2<float>> corners(shape.positions.size());
            uv->Write(corners.data(), desc.Size);
            MeshFakes::AssetSets().front()->Add(uv);
        }
        boost::intrusive_ptr<Mesh> mesh(new Mesh());
        mesh->SetId(id);
        // Named after the test too: the resource manager keeps what it loaded under a uri.
        const std::string uri = std::string("Art/") +
                                ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                                "_" + id + ".fakeart";
        Configure(*mesh, {{"Parent", boost::any(Identifier(parent))},
                          {"Uri", boost::any(Vl::Core::Io::Url(uri))}},
                  materials);
        actors.push_back(mesh);
        return mesh;
    }

    // One host frame: every actor's update, then the universe's; answers the device's trace.
    std::vector<std::string> Frame()
    {
        MeshFakes::Events().clear();
        device->ClearCalls();
        for (auto& actor : actors) {
            actor->Update(0.02f);
        }
        universe->Update(0.02f);
        return ShadowTrace(*device);
    }

    // The render targets set during the frame, in order: "map" or "back".
    std::vector<std::string> Targets() const
    {
        std::vector<std::string> targets;
        for (const auto& call : device->GetCalls(DeviceMethod::SetState)) {
            if (call.Arg<IDevice::State>(0) == IDevice::State::RenderTarget) {
                targets.push_back(call.Arg<boost::intrusive_ptr<ITexture>>(1) ? "map" : "back");
            }
        }
        return targets;
    }

    static std::vector<MeshFakes::Event> EventsOf(const std::string& what)
    {
        std::vector<MeshFakes::Event> found;
        for (const auto& event : MeshFakes::Events()) {
            if (event.what == what) {
                found.push_back(event);
            }
        }
        return found;
    }

    // Every submission of the pose objects saw the mesh answer the pose of the instance being
    // submitted; answers the x of the instances submitted.
    static std::multiset<float> CheckPosesOfSubmissions()
    {
        std::multiset<float> xs;
        for (const auto& submit : EventsOf("Submit")) {
            EXPECT_EQ(submit.drawableTransform, submit.world) << "instance at x " << X(submit.world);
            xs.insert(X(submit.world));
        }
        return xs;
    }

    static long Count(const std::vector<std::string>& trace, const std::string& item)
    {
        return std::count(trace.begin(), trace.end(), item);
    }

    // The render targets of a frame that renders the map: from the second frame on, the
    // shader's update first clears the map that the frame before drew.
    static std::vector<std::string> MapTargets(int frame)
    {
        if (frame == 0) {
            return {"map", "back"};
        }
        return {"map", "back", "map", "back"};
    }
};

} // namespace

// One mesh at two places (its group, and a link to that group under another group), drawn with
// the shadow-map shader and a pose-noting shader: the first instance's shadow-map object renders
// both instances again from the light while the outer render of that instance is still running.
TEST_F(ShadowMeshScene, MeshReachedTwiceThroughALinkSurvivesTheRenderFromTheLight)
{
    AddGroup("Place", 2.0f);
    auto mesh = AddMesh("Caster", "Place", CompileTesting::Cube(), {{"Metal", "Shadows"}, {"Metal", "Pose"}});
    ASSERT_EQ(mesh->GetCompiled().size(), 2u);
    AddGroup("Other", -2.0f);
    boost::intrusive_ptr<Link> link(new Link());
    Configure(*link, {{"Parent", boost::any(Identifier("Other"))},
                      {"Target", boost::any(Identifier("Place"))}});

    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        const auto trace = Frame();
        EXPECT_EQ(Targets(), MapTargets(frame));
        // Both instances from the light (inside the first outer render), then both from the
        // camera, each with its own pose.
        EXPECT_EQ(CheckPosesOfSubmissions(), (std::multiset<float>{0.0f, 0.0f, 2.0f, 2.0f}));
        // Each drawn in the frame with its own world matrix: two silhouettes in the map (the
        // pose-noting objects are no casters: the map does not take them), two cubes with the
        // map bound after it.
        std::multiset<float> drawn;
        for (const auto& apply : EventsOf("Apply")) {
            drawn.insert(X(apply.world));
        }
        EXPECT_EQ(drawn, (std::multiset<float>{0.0f, 2.0f}));
        EXPECT_EQ(Count(trace, "OccV.Begin(0)"), 2);
        EXPECT_EQ(Count(trace, "F.Set:ShadowMap"), 2);
        // One set per render: two from the camera, two from the light.
        EXPECT_EQ(mesh->GetPerInstanceSetCount(), 4u);
    }
    link->SetTarget(nullptr);
}

// A shadow-map mesh beside a shadow-volume caster: the render from the light submits the caster
// once more, which must not count as a caster of the frame, so the darkening quad still comes
// once, after the one volume of the second pass.
TEST_F(ShadowMeshScene, ShadowMapBesideAShadowVolumeStillDrawsTheDarkeningQuad)
{
    AddGroup("Near", 0.0f);
    AddMesh("Receiver", "Near", CompileTesting::Cube(), {{"Metal", "Shadows"}, {"Metal", "Pose"}});
    AddGroup("Far", 3.0f);
    AddMesh("Caster", "Far", CompileTesting::Tetrahedron(), {{"Metal", "Volumes"}});

    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        const auto trace = Frame();
        EXPECT_EQ(Targets(), MapTargets(frame));
        EXPECT_EQ(Count(trace, "Dir.Begin(0)"), 1) << "one volume, in the second pass";
        EXPECT_EQ(Count(trace, "Draw(0,2)"), 1) << "one darkening quad";
        EXPECT_EQ(ShadowVolumeShader::GetSharedState().submittedCasters, 0);
        EXPECT_EQ(ShadowVolumeShader::GetSharedState().drawnCasters, 0);
        CheckPosesOfSubmissions();
    }
}

// Two cameras: the map is rendered once per frame, inside the first camera's pass; the second
// camera's pass finds it ready. Every object is drawn once per camera.
TEST_F(ShadowMeshScene, ShadowMapMeshSeenByTwoCamerasRendersTheMapOncePerFrame)
{
    AddCamera({5.0f, 0.0f, -20.0f});
    AddGroup("Place", 1.0f);
    auto mesh = AddMesh("Caster", "Place", CompileTesting::Cube(), {{"Metal", "Shadows"}, {"Metal", "Pose"}});

    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        const auto trace = Frame();
        EXPECT_EQ(Targets(), MapTargets(frame));
        EXPECT_EQ(CheckPosesOfSubmissions(), (std::multiset<float>{1.0f, 1.0f, 1.0f}));
        EXPECT_EQ(Count(trace, "OccV.Begin(0)"), 1);
        EXPECT_EQ(Count(trace, "F.Set:ShadowMap"), 2);
        EXPECT_EQ(Count(trace, "Clear"), frame == 0 ? 3 : 4)
            << "the last frame's map, the map, then the back buffer in each camera's pass";
        EXPECT_EQ(mesh->GetPerInstanceSetCount(), 3u);
    }
}

namespace {

// Whether the device holds the state's value of a freshly initialised device.
bool HoldsDefault(const RecordingDevice& device, IDevice::State state)
{
    switch (state) {
#define VL_RENDER_STATE(Name, ValueType, DefaultValue) \
    case IDevice::State::Name: {                       \
        using Value = ValueType;                       \
        return device.GetStateAs<Value>(state) == Value(DefaultValue); \
    }
#include "Orrel/Rendering/RenderStates.inc"
#undef VL_RENDER_STATE
    }
    return false;
}

} // namespace

// A frame that draws a mesh with every shader of the library that changes render states (sky,
// grass, shadow map, shadow volume, and a combiner of the default shader and grass) leaves every
// render state as a new device holds it, but for the clear values the universe sets each
// frame: the objects drawn next find the device as they expect.
TEST_F(ShadowMeshScene, EveryShaderLeavesTheRenderStatesAsTheDeviceStarts)
{
    boost::intrusive_ptr<DefaultShader> plain(new DefaultShader());
    ConfigureShader(*plain, "Plain");
    boost::intrusive_ptr<Vl::Orrel::Shader::Shaders::GrassShader> grass(new Vl::Orrel::Shader::Shaders::GrassShader());
    ConfigureShader(*grass, "Grass");
    boost::intrusive_ptr<Vl::Orrel::Shader::Shaders::SkyShader> sky(new Vl::Orrel::Shader::Shaders::SkyShader());
    sky->SetId("Sky");
    auto skyChunk = Vl::Core::Data::Chunk::Create("Shader");
    sky->Configure(skyChunk, false);
    boost::intrusive_ptr<Vl::Orrel::Shader::Shaders::ShaderCombiner> combiner(
        new Vl::Orrel::Shader::Shaders::ShaderCombiner());
    combiner->SetId("Both");
    auto combined = Vl::Core::Data::Chunk::Create("Shader");
    for (const char* id : {"Plain", "Grass"}) {
        auto child = Vl::Core::Data::Chunk::Create("Shader");
        child->SetValue(id);
        combined->Add(child);
    }
    combiner->Configure(combined, false);
    actors.insert(actors.end(), {plain, grass, sky, combiner});

    const char* const shaders[] = {"Sky", "Grass", "Shadows", "Volumes", "Both", "Plain"};
    float x = 0.0f;
    for (const char* shader : shaders) {
        const std::string place = std::string(shader) + "Place";
        AddGroup(place.c_str(), x);
        AddMesh(shader, place.c_str(), CompileTesting::Cube(), {{"Metal", shader}}, true);
        x += 2.0f;
    }
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        const auto trace = Frame();
        EXPECT_EQ(Count(trace, "Dir.Begin(0)"), 1) << "the volume is drawn";
        for (int state = 0; state < IDevice::StateCount; ++state) {
            const auto which = IDevice::State(state);
            if (which == IDevice::State::ClearColor || which == IDevice::State::ClearDepth ||
                which == IDevice::State::ClearStencil) {
                continue;
            }
            EXPECT_TRUE(HoldsDefault(*device, which)) << "state " << state;
        }
    }
}
