// The shadow shaders' device objects on the Direct3D 9 device of the plug-in: each built-in
// program compiles on the Cg stand-in and offers the parameters that the shaders set by name,
// and the shadow map is a render target of the device.

#include "OrrelD3d9/DeviceFixture.h"

#include "Core/Data/Chunk.h"
#include "Orrel/Dag/CurrentDevice.h"
#include "Orrel/Rendering/IProgram.h"
#include "Orrel/Rendering/ITexture.h"
#include "Orrel/Rendering/SurfaceDesc.h"
#include "Orrel/Shader/ProgramUtility.h"
#include "Orrel/Shader/Shaders/ShadowMapShader.h"
#include "Orrel/Shader/Shaders/ShadowPrograms.h"

#include <string>
#include <vector>

namespace {

namespace S = Vl::Orrel::Shader::Shaders;

struct BuiltIn {
    const char* name;
    const char* source;
    const char* backend;
    std::vector<std::string> parameters;
};

} // namespace

TEST_F(DeviceFixture, ShadowBuiltInProgramsCompileWithTheirParameters)
{
    InitializeWindowed();
    boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice> asDevice(device);
    const BuiltIn programs[] = {
        {"occluder vertex", S::kOccluderVertexProgram, "CGVERTEX", {"WorldViewProjectionMatrix"}},
        {"occluder fragment", S::kOccluderFragmentProgram, "CGFRAGMENT", {}},
        {"directional extrusion", S::kDirectionalExtrusionProgram, "CGVERTEX",
         {"WorldViewProjectionInfMatrix", "LightDirectionIObjSpace0", "LightDirectionObjSpace0"}},
        {"point extrusion", S::kPointExtrusionProgram, "CGVERTEX",
         {"WorldViewProjectionInfMatrix", "LightPositionObjSpace0"}},
        {"finite directional extrusion", S::kDirectionalFiniteExtrusionProgram, "CGVERTEX",
         {"WorldViewProjectionMatrix", "LightDirectionIObjSpace0", "LightDirectionObjSpace0"}},
        {"finite point extrusion", S::kPointFiniteExtrusionProgram, "CGVERTEX",
         {"WorldViewProjectionMatrix", "LightPositionObjSpace0"}},
        {"volume fragment", S::kVolumeFragmentProgram, "CGFRAGMENT", {}}};
    for (const BuiltIn& builtIn : programs) {
        auto program = Vl::Orrel::Shader::CompileProgram(builtIn.source, builtIn.backend, asDevice);
        ASSERT_TRUE(program) << builtIn.name;
        for (const std::string& parameter : builtIn.parameters) {
            EXPECT_EQ(program->GetParameters().count(parameter), 1u) << builtIn.name << " " << parameter;
        }
    }
    EXPECT_EQ(CountLogged(2), 0);
}


// The shadow map is a real 512 x 512 render target of the device, usable as the target and
// released with the shader state.
TEST_F(DeviceFixture, ShadowMapIsARenderTargetOfTheDevice)
{
    InitializeWindowed();
    Vl::Orrel::Dag::SetCurrentDevice(device);
    Vl::Orrel::Shader::Shaders::ShadowMapShader::ResetSharedState();
    {
        boost::intrusive_ptr<S::ShadowMapShader> shader(new S::ShadowMapShader());
        auto chunk = Vl::Core::Data::Chunk::Create("ShadowMapShader");
        shader->Configure(chunk, false);
        const auto& map = S::ShadowMapShader::GetSharedState().shadowMap;
        ASSERT_TRUE(map);
        EXPECT_EQ(map->GetDesc().width, 512);
        EXPECT_EQ(map->GetDesc().height, 512);

        boost::any target(map);
        device->SetState(Vl::Orrel::Rendering::IDevice::State::RenderTarget, target);
        device->Begin();
        device->Clear(true, true, true);
        device->End();
        boost::any back{boost::intrusive_ptr<Vl::Orrel::Rendering::ITexture>()};
        device->SetState(Vl::Orrel::Rendering::IDevice::State::RenderTarget, back);
    }
    S::ShadowMapShader::ResetSharedState();
    Vl::Orrel::Dag::SetCurrentDevice(nullptr);
    EXPECT_EQ(CountLogged(2), 0);
}
