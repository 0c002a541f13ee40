// The bone and particle shaders on the Direct3D 9 device of the plug-in, running on the
// stand-ins: real Cg texts with a palette array, real buffers and real draws.

#include "Shaders/ShaderDeviceFixture.h"
#include "Shaders/SkinnedSets.h"

#include "Core/Data/Chunk.h"
#include "Core/Engine/Identifier.h"
#include "Orrel/Dag/CurrentDevice.h"
#include "Orrel/Shader/Compile.h"
#include "Orrel/Shader/ICompiled.h"
#include "Orrel/Shader/Programs/FileProgram.h"
#include "Orrel/Shader/Shaders/BoneShader.h"
#include "Orrel/Shader/Shaders/ParticleShader.h"

#include <boost/make_shared.hpp>

namespace {

using Vl::Core::Engine::Identifier;
using Vl::Orrel::Shader::Programs::FileProgram;

// Two bones' worth of palette at three vectors per bone; the vertex program skins with bone 0's
// three rows only, by dotting the homogeneous position with each, then applies
// WorldViewProjectionMatrix.
const char* const SkinningText = R"(
float4 BoneMatrix[6];
float4x4 WorldViewProjectionMatrix;
float4 main(float3 p : POSITION) : POSITION {
    float4 q = float4(p, 1);
    float3 s = float3(dot(q, BoneMatrix[0]), dot(q, BoneMatrix[1]), dot(q, BoneMatrix[2]));
    return mul(float4(s, 1), WorldViewProjectionMatrix);
})";

// No "BoneMatrix" here, so this program suits the particle shader and would leave a bone shader
// without a technique.
const char* const PlainText = R"(
float4x4 WorldViewProjectionMatrix;
float4 main(float3 p : POSITION) : POSITION { return mul(float4(p, 1), WorldViewProjectionMatrix); })";

const char* const FragmentText = R"(
float4 main() : COLOR { return float4(1, 0, 0, 1); })";

// Each test makes its programs by id, then configures a shader that names "VP" and "FP".
class BoneParticleD3d9Test : public ShaderDeviceFixture {
protected:
    // Applies an identity view-projection, then draws the object in one frame.
    void DrawOnce(boost::intrusive_ptr<Vl::Orrel::Shader::ICompiled>& compiled)
    {
        // Draw takes the device through its IDevice interface, so the fixture's device is wrapped
        // once per call.
        boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice> asDevice(device);
        auto instance = IdentityInstance();
        device->Begin();
        // Apply comes before Draw inside the frame so the instance's identity view-projection is
        // set on the programs before the draw is issued.
        compiled->Apply(instance);
        compiled->Draw(asDevice);
        device->End();
    }
};

} // namespace

TEST_F(BoneParticleD3d9Test, SkinnedTetrahedronIsDrawnWithItsPalette)
{
    {
        auto vertex = MakeProgram("VP", "CGVERTEX", SkinningText);
        auto fragment = MakeProgram("FP", "CGFRAGMENT", FragmentText);
        ASSERT_TRUE(vertex->GetProgram() && fragment->GetProgram());
        // The palette parameter must survive the Cg compile; without it the shader's technique
        // count below would be zero.
        ASSERT_EQ(vertex->GetProgram()->GetParameters().count("BoneMatrix"), 1u);

        boost::intrusive_ptr<Vl::Orrel::Shader::Shaders::BoneShader> shader(
            new Vl::Orrel::Shader::Shaders::BoneShader());
        Set(*shader, "VertexProgram", boost::any(Identifier("VP")));
        Set(*shader, "FragmentProgram", boost::any(Identifier("FP")));
        auto chunk = Vl::Core::Data::Chunk::Create("BoneShader");
        shader->Configure(chunk, false);
        // One technique shows that Configure found the programs and the "BoneMatrix" parameter.
        ASSERT_EQ(shader->GetTechniques().size(), 1u);

        boost::intrusive_ptr<Vl::Orrel::Shader::IShader> asShader(shader);
        auto set = SkinnedSets::SkinnedTetrahedron();
        boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice> asDevice(device);
        auto compiled = Vl::Orrel::Shader::Compile(asShader, set, asDevice, 0, false);
        // Updating the shader advances the clock of each object it compiled and refills its
        // palette, so the draw reads a posed skeleton.
        shader->Update(0.5f);
        DrawOnce(compiled);

        ASSERT_EQ(Standin().Draws().size(), 1u);
        EXPECT_TRUE(Standin().Draws()[0].Indexed);
        // Four primitives: the tetrahedron's four triangles, drawn through its index buffer.
        EXPECT_EQ(Standin().Draws()[0].PrimitiveCount, 4u);
        // No level-2 messages means compiling, updating and drawing raised nothing at that level.
        EXPECT_EQ(CountLogged(2), 0);
    }
}

TEST_F(BoneParticleD3d9Test, ParticleCloudIsDrawnAsPoints)
{
    {
        auto vertex = MakeProgram("VP", "CGVERTEX", PlainText);
        auto fragment = MakeProgram("FP", "CGFRAGMENT", FragmentText);
        boost::intrusive_ptr<Vl::Orrel::Shader::Shaders::ParticleShader> shader(
            new Vl::Orrel::Shader::Shaders::ParticleShader());
        Set(*shader, "VertexProgram", boost::any(Identifier("VP")));
        Set(*shader, "FragmentProgram", boost::any(Identifier("FP")));
        auto chunk = Vl::Core::Data::Chunk::Create("ParticleShader");
        shader->Configure(chunk, false);

        boost::intrusive_ptr<Vl::Orrel::Shader::IShader> asShader(shader);
        auto set = CompileTesting::MeshSet(CompileTesting::Cube());
        boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice> asDevice(device);
        // The cube set goes to the particle shader as is; its faces play no part in the point
        // draw.
        auto compiled = Vl::Orrel::Shader::Compile(asShader, set, asDevice, 0, false);
        DrawOnce(compiled);

        ASSERT_EQ(Standin().Draws().size(), 1u);
        EXPECT_EQ(Standin().Draws()[0].Type, D3DPT_POINTLIST);
        // Eight points, one per cube corner vertex.
        EXPECT_EQ(Standin().Draws()[0].PrimitiveCount, 8u);
        EXPECT_EQ(CountLogged(2), 0);
    }
}
