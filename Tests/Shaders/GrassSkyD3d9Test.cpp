// The sky and grass shaders on the Direct3D 9 device of the plug-in, running on the stand-ins:
// the built-in sky programs and the generated grass buffers through real Cg compilation and
// real indexed draws.

#include "Shaders/ShaderDeviceFixture.h"
#include "Dag/SceneNodes.h"

#include "Core/Data/Chunk.h"
#include "Core/Engine/Identifier.h"
#include "Orrel/Dag/Bucket.h"
#include "Orrel/Dag/CurrentDevice.h"
#include "Orrel/Dag/Leafs/Camera.h"
#include "Orrel/Dag/Sorter.h"
#include "Orrel/Shader/Compile.h"
#include "Orrel/Shader/ICompiled.h"
#include "Orrel/Shader/Programs/FileProgram.h"
#include "Orrel/Shader/Shaders/GrassShader.h"
#include "Orrel/Shader/Shaders/SkyShader.h"

#include <boost/make_shared.hpp>

namespace {

using Vl::Core::Engine::Identifier;
using Vl::Orrel::Shader::Programs::FileProgram;
using Vl::Orrel::Shader::Shaders::GrassShader;
using Vl::Orrel::Shader::Shaders::SkyShader;

// Bends nothing: the blade corners times the matrix; the lift shades the tips.
const char* const GrassVertexText = R"(
float4x4 WorldViewProjectionMatrix;
struct Blade { float4 position : POSITION; float4 color : COLOR0; };
Blade main(float3 p : POSITION, float2 uv : TEXCOORD0, float4 w : BLENDWEIGHT)
{
    Blade result;
    result.position = mul(float4(p, 1), WorldViewProjectionMatrix);
    result.color = float4(uv.x, uv.y, w.w * 0.2, 1);
    return result;
})";

const char* const GrassFragmentText = R"(
float4 main(float4 color : COLOR0) : COLOR { return color; })";

using GrassSkyD3d9Test = ShaderDeviceFixture;

} // namespace

// Compiles the sky on a tetrahedron, submits it through a bucket and expects one indexed draw,
// with CountLogged(2) staying at zero.
TEST_F(GrassSkyD3d9Test, SkyDrawsWithItsBuiltInPrograms)
{
    boost::intrusive_ptr<SkyShader> shader(new SkyShader());
    auto chunk = Vl::Core::Data::Chunk::Create("SkyShader");
    shader->Configure(chunk, false);
    auto set = CompileTesting::MeshSet(CompileTesting::Tetrahedron());
    // Adds four texture coordinates to the tetrahedron set before compiling, next to its positions
    // and triangle list.
    set->Add(CompileTesting::MakeVariable(Vl::Orrel::Shader::VertexTexCoordDesc(0),
                                          std::vector<CompileTesting::Vec2>(4)));
    boost::intrusive_ptr<Vl::Orrel::Shader::IShader> asShader(shader);
    boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice> asDevice(device);
    auto compiled = Vl::Orrel::Shader::Compile(asShader, set, asDevice, 0, true);
    ASSERT_TRUE(compiled);

    boost::intrusive_ptr<Vl::Orrel::Dag::Bucket> bucket(new Vl::Orrel::Dag::Bucket(asDevice));
    boost::intrusive_ptr<Vl::Orrel::Dag::Sorter> sorter(new Vl::Orrel::Dag::Sorter());
    boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable> mesh(new DagTest::TestDrawable("mesh"));
    boost::intrusive_ptr<Vl::Orrel::Dag::ICamera> camera(new Vl::Orrel::Dag::Leafs::Camera());
    auto instance = IdentityInstance();
    // Submit only queues the sky in the bucket; nothing reaches the device until bucket->Draw runs
    // between Begin and End.
    compiled->Submit(bucket, mesh, camera, sorter, instance);
    device->Begin();
    bucket->Draw();
    device->End();

    ASSERT_EQ(Standin().Draws().size(), 1u);
    EXPECT_TRUE(Standin().Draws()[0].Indexed);
    // Four primitives are the tetrahedron's four triangles, drawn as the mesh itself rather than
    // as generated blades.
    EXPECT_EQ(Standin().Draws()[0].PrimitiveCount, 4u);
    EXPECT_EQ(CountLogged(2), 0);
}

TEST_F(GrassSkyD3d9Test, GrassBladesDrawWithFilePrograms)
{
    // Both programs are compiled from the texts above; the assertion stops the test if either
    // failed to compile.
    auto vertex = MakeProgram("GrassVP", "CGVERTEX", GrassVertexText);
    auto fragment = MakeProgram("GrassFP", "CGFRAGMENT", GrassFragmentText);
    ASSERT_TRUE(vertex->GetProgram() && fragment->GetProgram());
    boost::intrusive_ptr<GrassShader> shader(new GrassShader());
    Set(*shader, "VertexProgram", boost::any(Identifier("GrassVP")));
    Set(*shader, "FragmentProgram", boost::any(Identifier("GrassFP")));
    Set(*shader, "Density", boost::any(3));
    Set(*shader, "Size", boost::any(0.3f)); // small blades keep the software rasteriser quick
    Set(*shader, "Height", boost::any(0.2f));
    auto chunk = Vl::Core::Data::Chunk::Create("GrassShader");
    // Configure comes after every Set because the technique keeps the values it was configured
    // with; a property set after this would not reach the blades.
    shader->Configure(chunk, false);

    boost::intrusive_ptr<Vl::Orrel::Shader::IShader> asShader(shader);
    boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice> asDevice(device);
    auto set = CompileTesting::MeshSet(CompileTesting::Cube());
    auto compiled = Vl::Orrel::Shader::Compile(asShader, set, asDevice, 0, true);
    ASSERT_TRUE(compiled);
    auto instance = IdentityInstance();
    device->Begin();
    // Apply before Draw hands the compiled grass the instance for this draw.
    compiled->Apply(instance);
    compiled->Draw(asDevice);
    device->End();

    ASSERT_EQ(Standin().Draws().size(), 1u);
    EXPECT_TRUE(Standin().Draws()[0].Indexed);
    // Density 3 grows three blades on each of the cube's 12 triangles, and each blade is two
    // triangles: 12 × 3 × 2 = 72 primitives, all in the one indexed draw.
    EXPECT_EQ(Standin().Draws()[0].PrimitiveCount, 12u * 3u * 2u);
    EXPECT_EQ(CountLogged(2), 0);
}
