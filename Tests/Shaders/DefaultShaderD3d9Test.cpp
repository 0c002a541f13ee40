// The default shader and file programs on the Direct3D 9 device of the plug-in, running on the
// stand-ins: real Cg texts, real buffers and a real indexed draw.

#include "Shaders/ShaderDeviceFixture.h"

#include "Core/Data/Chunk.h"
#include "Core/Engine/Identifier.h"
#include "Orrel/Dag/CurrentDevice.h"
#include "Orrel/Shader/Compile.h"
#include "Orrel/Shader/ICompiled.h"
#include "Orrel/Shader/Programs/FileProgram.h"
#include "Orrel/Shader/Shaders/DefaultShader.h"

#include <boost/make_shared.hpp>

namespace {

using Vl::Core::Engine::Identifier;
using Vl::Orrel::Shader::Programs::FileProgram;
using Vl::Orrel::Shader::Shaders::DefaultShader;

// The vertex text takes a float3 position, extends it to w = 1 and multiplies it by
// WorldViewProjectionMatrix, which the instance set supplies through Apply before the draw.
const char* const VertexText = R"(
float4x4 WorldViewProjectionMatrix;
float4 main(float3 p : POSITION) : POSITION { return mul(float4(p, 1), WorldViewProjectionMatrix); })";

// The fragment text has no inputs and returns a constant colour, so it reads no parameters.
const char* const FragmentText = R"(
float4 main() : COLOR { return float4(1, 0, 0, 1); })";

using DefaultShaderD3d9Test = ShaderDeviceFixture;

} // namespace

TEST_F(DefaultShaderD3d9Test, CompiledTetrahedronIsDrawnWithTheFilePrograms)
{
    {
        auto vertex = MakeProgram("VP", "CGVERTEX", VertexText);
        auto fragment = MakeProgram("FP", "CGFRAGMENT", FragmentText);
        // Both texts must compile on this device; if either actor ends up without a program the
        // test stops here, before any shader is configured.
        ASSERT_TRUE(vertex->GetProgram() && fragment->GetProgram());

        boost::intrusive_ptr<DefaultShader> shader(new DefaultShader());
        // The programs are named by Identifier properties set before Configure; the chunk has no
        // "Param" children, so the shader seeds no values of its own.
        Set(*shader, "VertexProgram", boost::any(Identifier("VP")));
        Set(*shader, "FragmentProgram", boost::any(Identifier("FP")));
        auto chunk = Vl::Core::Data::Chunk::Create("DefaultShader");
        shader->Configure(chunk, false);
        // The vertex text reads only POSITION, so the requirements are "VertexPosition" followed
        // by "TriangleList".
        ASSERT_EQ(shader->GetRequirements().size(), 2u);
        EXPECT_EQ(shader->GetRequirements()[0].Name, "VertexPosition");
        EXPECT_EQ(shader->GetRequirements()[1].Name, "TriangleList");

        boost::intrusive_ptr<Vl::Orrel::Shader::IShader> asShader(shader);
        auto set = CompileTesting::MeshSet(CompileTesting::Tetrahedron());
        boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice> asDevice(device);
        auto compiled = Vl::Orrel::Shader::Compile(asShader, set, asDevice, 0, true);

        auto instance = boost::make_shared<Vl::Orrel::Shader::VariableSet>();
        instance->Add(CompileTesting::MakeVariable(
            Vl::Orrel::Shader::WorldViewProjectionMatrixDesc(),
            std::vector<Vl::Core::Math::Matrix4x4<float>>{Vl::Core::Math::Matrix4x4<float>()}));
        device->Begin();
        // Apply and Draw run inside the device's Begin/End pair, with the identity matrix as the
        // only instance value.
        compiled->Apply(instance);
        compiled->Draw(asDevice);
        device->End();

        // The tetrahedron's four triangles are drawn by one indexed call; CountLogged(2) of zero
        // means nothing at error level was logged.
        ASSERT_EQ(Standin().Draws().size(), 1u);
        EXPECT_TRUE(Standin().Draws()[0].Indexed);
        EXPECT_EQ(Standin().Draws()[0].PrimitiveCount, 4u);
        EXPECT_EQ(CountLogged(2), 0);
    }
}
