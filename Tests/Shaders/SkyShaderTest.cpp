/*
 * Tests the sky shader: its description, its requirements and its one technique, which stays
 * supported with both shader levels at 0; binding, which compiles two built-in programs;
 * submission, which builds a sky transform centred on the camera and obeys the bucket's filter;
 * drawing, which switches depth and culling off and back; and ordering ahead of an ordinary mesh.
 * The fixture builds the universe, a bucket on the device and a tetrahedron asset, then configures
 * the shader. Tests compile through CompileSky and submit through SubmitFrom, which reads the
 * transform back from the concrete SkyCompiled.
 */
#include "Shaders/ShadersFixture.h"

#include "Dag/SceneNodes.h"

#include "Core/Debug/Exception.h"
#include "Orrel/Dag/Bucket.h"
#include "Orrel/Dag/Leafs/Camera.h"
#include "Orrel/Dag/Sorter.h"
#include "Orrel/Rendering/RenderStates.h"
#include "Orrel/Shader/Compile.h"
#include "Orrel/Shader/ITechnique.h"
#include "Orrel/Shader/Shaders/SkyCompiled.h"
#include "Orrel/Shader/Shaders/SkyShader.h"
#include "Orrel/Shader/Shaders/SkyTechnique.h"

#include <boost/make_shared.hpp>

using namespace ShadersTest;
using Vl::Core::Math::Matrix4x4;
using Vl::Core::Math::Vector3;
using Vl::Core::Math::Vector4;
using Vl::Orrel::Rendering::IDevice;
using Vl::Orrel::Shader::ICompiled;
using Vl::Orrel::Shader::IShader;
using Vl::Orrel::Shader::VariableSet;
using Vl::Orrel::Shader::Shaders::SkyShader;

namespace {

// (x, y, z, 1) times the matrix, all four components.
Vector4<float> Clip(const Vector3<float>& p, const Matrix4x4<float>& m)
{
    // Treats the point as a row vector (x, y, z, 1) times a row-major matrix, so component j is
    // x*e[j] + y*e[4+j] + z*e[8+j] + e[12+j]; a translation stored in e[12..14] is added to x, y
    // and z. For example, e = identity with e[12] = 5 maps (1, 0, 0) to (6, 0, 0, 1).
    const float* e = m.Data();
    return {p.x * e[0] + p.y * e[4] + p.z * e[8] + e[12], p.x * e[1] + p.y * e[5] + p.z * e[9] + e[13],
            p.x * e[2] + p.y * e[6] + p.z * e[10] + e[14], p.x * e[3] + p.y * e[7] + p.z * e[11] + e[15]};
}

// A universe, a sky shader, and a tetrahedron with texture coordinates to draw as the sky.
struct SkyShaderTest : ShadersFixture {
    // The shader under test; the constructor gives it the id "Sky" and configures it before any
    // test runs.
    boost::intrusive_ptr<SkyShader> shader{new SkyShader()};
    // Vertex data for the sky; the constructor adds texture coordinates to it, since the shader's
    // requirements include VertexTexCoord0.
    boost::shared_ptr<VariableSet> asset = CompileTesting::MeshSet(CompileTesting::Tetrahedron());
    // Created in the constructor rather than here, because it needs deviceRef and is made only
    // after MakeUniverse.
    boost::intrusive_ptr<Vl::Orrel::Dag::Bucket> bucket;
    boost::intrusive_ptr<Vl::Orrel::Dag::Sorter> sorter{new Vl::Orrel::Dag::Sorter()};
    // One drawable shared by every submission; the centring test moves it to show that its
    // position is ignored.
    boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable> mesh{new DagTest::TestDrawable("mesh")};

    SkyShaderTest()
    {
        MakeUniverse();
        bucket = new Vl::Orrel::Dag::Bucket(deviceRef);
        // Four zeroed texture coordinates at index 0.
        asset->Add(CompileTesting::MakeVariable(Vl::Orrel::Shader::VertexTexCoordDesc(0),
                                                std::vector<CompileTesting::Vec2>(4)));
        shader->SetId("Sky");
        auto chunk = Vl::Core::Data::Chunk::Create("SkyShader");
        // False marks a first configure; the sound tests pass true for a reload.
        shader->Configure(chunk, false);
    }

    boost::intrusive_ptr<ICompiled> CompileSky()
    {
        // Compile takes the IShader interface, so the concrete pointer is converted first.
        boost::intrusive_ptr<IShader> asShader(shader);
        return Vl::Orrel::Shader::Compile(asShader, asset, deviceRef, 0, true);
    }

    // The direction is off every axis, so the view matrix carries a rotation as well as a
    // translation, and the centring test checks more than an identity.
    static boost::intrusive_ptr<Vl::Orrel::Dag::ICamera> MakeCamera(const Vector3<float>& eye)
    {
        boost::intrusive_ptr<Vl::Orrel::Dag::Leafs::Camera> camera(new Vl::Orrel::Dag::Leafs::Camera());
        camera->SetDirection({0.3f, -0.2f, 1.0f});
        camera->SetPosition(eye);
        return camera;
    }

    // Submits the sky as the camera sees it and answers its sky transform afterwards.
    Matrix4x4<float> SubmitFrom(boost::intrusive_ptr<ICompiled>& compiled,
                                boost::intrusive_ptr<Vl::Orrel::Dag::ICamera> camera)
    {
        // Each submission gets its own empty instance set.
        auto instance = boost::make_shared<VariableSet>();
        compiled->Submit(bucket, mesh, camera, sorter, instance);
        // The static cast relies on Compile producing a SkyCompiled, which
        // BindCompilesTheBuiltInPrograms checks with a dynamic cast.
        return static_cast<SkyCompiled&>(*compiled).GetSkyTransform();
    }
};

} // namespace

TEST_F(SkyShaderTest, ShaderNeedsNoProgramActorsAndRunsEverywhere)
{
    // The requirements must come back in exactly this order: position, texture coordinate 0,
    // triangle list, view-projection matrix.
    EXPECT_EQ(shader->GetDescription(),
              "A simple shader which can be used for sky boxes or other backdrop objects.");
    std::vector<std::string> names;
    for (const auto& requirement : shader->GetRequirements()) {
        names.push_back(requirement.Name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"VertexPosition", "VertexTexCoord0", "TriangleList",
                                               "ViewProjectionMatrix"}));
    ASSERT_EQ(shader->GetTechniques().size(), 1u);
    // With both shader levels at 0, the technique must still report support for the device.
    auto caps = RecordingDevice::DefaultCaps();
    caps.PixelShaderLevel = 0;
    caps.VertexShaderLevel = 0;
    device->SetCaps(caps);
    EXPECT_TRUE(shader->GetTechniques()[0]->IsSupported(deviceRef));
}

// Every bind compiles the built-in programs, vertex first; the object sorts before all others.
TEST_F(SkyShaderTest, BindCompilesTheBuiltInPrograms)
{
    // Only the calls made by this compile are counted.
    device->ClearCalls();
    auto compiled = CompileSky();
    ASSERT_TRUE(dynamic_cast<SkyCompiled*>(compiled.get()));
    // Sort key 1, which SkyIsDrawnBeforeOrdinaryObjects relies on to put the sky ahead of an
    // ordinary mesh.
    EXPECT_EQ(compiled->GetSortKey(), 1);
    const auto compilations = device->GetCalls(DeviceMethod::CompileProgram);
    ASSERT_EQ(compilations.size(), 2u);
    // The first compilation takes the technique's vertex text with the CGVERTEX profile; the
    // second takes CGFRAGMENT, and its text is not checked.
    EXPECT_EQ(compilations[0].Arg<std::string>(0), SkyTechnique::VertexProgramText);
    EXPECT_EQ(compilations[0].Arg<std::string>(1), "CGVERTEX");
    EXPECT_EQ(compilations[1].Arg<std::string>(1), "CGFRAGMENT");
}

TEST_F(SkyShaderTest, ProgramThatDoesNotCompileFailsTheBind)
{
    // The device is scripted so that compilation fails with "syntax error".
    ScriptFailure("skyTransform", "syntax error");
    // Binding the technique directly has to raise the engine's exception rather than hand back a
    // compiled object.
    EXPECT_THROW(shader->GetTechniques()[0]->Bind(asset, deviceRef), Vl::Core::Debug::Exception);
}

// The sky moves with the camera: a sky vertex lands on the same clip position wherever the eye
// is, and the drawable's own position plays no part.
TEST_F(SkyShaderTest, SubmitCentresTheSkyOnTheCamera)
{
    auto compiled = CompileSky();
    auto near = MakeCamera({0.0f, 0.0f, 0.0f});
    // With the eye at the origin, the camera translation is zero, so the sky transform must equal
    // the camera transform times its projection, element by element within 1e-5.
    const Matrix4x4<float> atOrigin = SubmitFrom(compiled, near);
    Matrix4x4<float> expected = near->GetTransform();
    expected *= near->GetProjection();
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(atOrigin.Data()[i], expected.Data()[i], 1e-5f) << i;
    }

    // The drawable is moved before the second submission, to show that its position does not enter
    // the result.
    mesh->SetPosition({7.0f, 8.0f, 9.0f});
    // Same direction, eye moved to (100, -40, 250): the transform should differ from atOrigin only
    // by the camera's translation, which the sky drops.
    const Matrix4x4<float> far = SubmitFrom(compiled, MakeCamera({100.0f, -40.0f, 250.0f}));
    const Vector3<float> vertex(3.0f, 4.0f, 20.0f);
    // Pushing one vertex, (3, 4, 20), through both transforms must give the same clip coordinates
    // within 1e-3.
    const Vector4<float> a = Clip(vertex, atOrigin);
    const Vector4<float> b = Clip(vertex, far);
    EXPECT_NEAR(a.x, b.x, 1e-3f);
    EXPECT_NEAR(a.y, b.y, 1e-3f);
    EXPECT_NEAR(a.z, b.z, 1e-3f);
    EXPECT_NEAR(a.w, b.w, 1e-3f);

    // No pass gate: each submission enters the bucket.
    EXPECT_EQ(bucket->GetEntries().size(), 2u);
}

// A pass whose filter leaves the sky out (the shadow volumes' pass, the render into the shadow
// map from the light in the middle of a camera's pass) neither takes the sky nor turns it: the
// sky keeps the transform of the camera whose pass drew it.
TEST_F(SkyShaderTest, SubmitInAPassWithoutTheSkyKeepsTheTransform)
{
    auto compiled = CompileSky();
    const Matrix4x4<float> seen = SubmitFrom(compiled, MakeCamera({0.0f, 0.0f, 0.0f}));

    // Clearing drops the camera's entry, so the count below covers only the light.
    bucket->Clear();
    // A filter that names only ShadowMapCompiled leaves SkyCompiled out.
    bucket->SetFilter({"ShadowMapCompiled"});
    boost::intrusive_ptr<Vl::Orrel::Dag::Leafs::Camera> light(new Vl::Orrel::Dag::Leafs::Camera());
    light->SetDirection({0.2f, -1.0f, 0.1f});
    light->SetPosition({5.0f, 30.0f, -2.0f});
    // Exact equality: the filtered-out submission must leave the stored transform untouched, not
    // recompute it from the light.
    EXPECT_EQ(SubmitFrom(compiled, light), seen);
    EXPECT_TRUE(bucket->GetEntries().empty());

    // Once SkyCompiled is named, the light's submission enters the bucket and turns the sky to the
    // light's view.
    bucket->SetFilter({"ShadowMapCompiled", "SkyCompiled"});
    EXPECT_NE(SubmitFrom(compiled, light), seen);
    EXPECT_EQ(bucket->GetEntries().size(), 1u);
}

// Depth and culling off for pass 0 of both programs only, then the frame's defaults again.
TEST_F(SkyShaderTest, DrawIsOnePassWithoutDepthOrCulling)
{
    // Gives the vertex program a skyTransform parameter, with one position element.
    Script("skyTransform", {Element(DeclType::Float3, DeclUsage::Position)}, 2);
    auto compiled = CompileSky();
    auto& sky = static_cast<SkyCompiled&>(*compiled);
    // Only the Draw's calls are recorded from here on; the compile's calls are dropped.
    device->ClearCalls();
    device->Begin();
    compiled->Draw(deviceRef);
    device->End();

    std::vector<std::string> trace;
    for (const auto& call : device->GetCalls()) {
        // Calls on the vertex program are tagged V. and all others F.; the tag is used only for
        // the program calls.
        const std::string who = call.IsOn(sky.GetPrograms().vertex.get()) ? "V." : "F.";
        switch (call.method) {
        case DeviceMethod::SetState:
            trace.push_back(Vl::Orrel::Rendering::GetStateName(call.Arg<IDevice::State>(0)));
            break;
        case DeviceMethod::ProgramBegin:
            trace.push_back(who + "Begin(" + std::to_string(call.Arg<int>(0)) + ")");
            break;
        case DeviceMethod::ProgramEnd:
            trace.push_back(who + "End");
            break;
        case DeviceMethod::ProgramSetParameterByName:
            trace.push_back(who + "Set:" + call.Arg<std::string>(0));
            break;
        case DeviceMethod::Draw:
            trace.push_back("Draw(" + std::to_string(call.Arg<int>(0)) + "," +
                            std::to_string(call.Arg<int>(1)) + ")");
            break;
        case DeviceMethod::VertexBufferActivate:
        case DeviceMethod::PrimitiveBufferActivate:
            trace.push_back("Activate");
            break;
        default:
            break;
        }
    }
    // Three state sets, two buffer activations, the transform set on the vertex program, vertex
    // then fragment begin at pass 0, one draw, end in reverse order, and the same three states set
    // again.
    EXPECT_EQ(trace, (std::vector<std::string>{
                         "DepthWrite", "DepthMode", "CullMode", "Activate", "Activate",
                         "V.Set:skyTransform", "V.Begin(0)", "F.Begin(0)", "Draw(0,4)", "F.End",
                         "V.End", "DepthWrite", "DepthMode", "CullMode"}));
    // Six in all: the first three switch depth and culling off, the last three restore them.
    const auto states = device->GetCalls(DeviceMethod::SetState);
    ASSERT_EQ(states.size(), 6u);
    EXPECT_FALSE(states[0].Arg<bool>(1));
    EXPECT_EQ(states[1].Arg<IDevice::DepthMode>(1), IDevice::DepthMode::Off);
    EXPECT_EQ(states[2].Arg<IDevice::CullMode>(1), IDevice::CullMode::None);
    // After the draw, the device holds the defaults again: depth write on, z-buffer depth and
    // counter-clockwise culling.
    EXPECT_TRUE(device->GetStateAs<bool>(IDevice::State::DepthWrite));
    EXPECT_EQ(device->GetStateAs<IDevice::DepthMode>(IDevice::State::DepthMode), IDevice::DepthMode::ZBuffer);
    EXPECT_EQ(device->GetStateAs<IDevice::CullMode>(IDevice::State::CullMode),
              IDevice::CullMode::CounterClockwise);
}

// A sky submitted after an ordinary mesh is still drawn first.
TEST_F(SkyShaderTest, SkyIsDrawnBeforeOrdinaryObjects)
{
    // The ordinary mesh gets a default shader built from two file programs, FP and VP.
    Script("vertex", {Element(DeclType::Float3, DeclUsage::Position)});
    auto fragment = MakeFileProgram("FP", "CGFRAGMENT", "// fragment");
    auto vertex = MakeFileProgram("VP", "CGVERTEX", "// vertex");
    auto ordinary = MakeShader("Default", "FP", "VP");
    auto meshObject = ordinary->GetTechniques()[0]->Bind(asset, deviceRef);
    auto skyObject = CompileSky();
    auto camera = MakeCamera({0.0f, 0.0f, 0.0f});
    auto instance = boost::make_shared<VariableSet>();
    // The mesh is submitted before the sky, so the order of submission cannot explain the result.
    meshObject->Submit(bucket, mesh, camera, sorter, instance);
    skyObject->Submit(bucket, mesh, camera, sorter, instance);

    device->ClearCalls();
    device->Begin();
    bucket->Draw();
    device->End();
    const auto begins = device->GetCalls(DeviceMethod::ProgramBegin);
    // Four program begins: a vertex and a fragment begin for each of the two objects.
    ASSERT_EQ(begins.size(), 4u);
    // The first begin is on the sky's vertex program and the third on the ordinary shader's, so
    // the sky's whole pass comes first.
    EXPECT_TRUE(begins[0].IsOn(static_cast<SkyCompiled&>(*skyObject).GetPrograms().vertex.get()));
    EXPECT_TRUE(begins[2].IsOn(ordinary->GetVertexProgram().get()));
}
