#include "Support/EngineState.h"

#include "Core/Data/ResourceManager.h"
#include "Core/Io/InputState.h"
#include "Orrel/Dag/CurrentDevice.h"
#include "Orrel/Dag/IUniverse.h"
#include "Orrel/Gui/QuadSettings.h"
#include "Orrel/Rendering/RenderingUtility.h"
#include "Orrel/Shader/ProgramUtility.h"
#include "Orrel/Shader/Shaders/BoneShader.h"
#include "Orrel/Shader/Shaders/ClassUniverse.h"
#include "Orrel/Shader/Shaders/DefaultShader.h"
#include "Orrel/Shader/Shaders/GrassShader.h"
#include "Orrel/Shader/Shaders/ShadowVolumeShader.h"

namespace Vl::TestSupport {

void ResetEngineState()
{
    using namespace Vl::Orrel::Shader::Shaders;
    Vl::Orrel::Rendering::ReleaseBuiltInResources();
    DefaultShader::GetDefaultClassUniverse().Set(nullptr);
    GrassShader::GetGrassClassUniverse().Set(nullptr);
    BoneShader::GetBoneClassUniverse().Set(nullptr);
    ShadowVolumeShader::GetSharedState() = ShadowVolumeShader::SharedState();
    Vl::Orrel::Dag::SetCurrentDevice(nullptr);
    Vl::Core::Data::GetResourceManager().Clear();
    Vl::Orrel::Rendering::SetTextureLod(0);
    Vl::Orrel::Shader::ForgetProgramWarnings();
    Vl::Orrel::Gui::CurrentQuadSettings() = Vl::Orrel::Gui::QuadSettings();
    Vl::Core::Io::InputState::ReleaseAll();
    Vl::Core::Io::InputState::MoveMouse(0, 0);
}

} // namespace Vl::TestSupport
