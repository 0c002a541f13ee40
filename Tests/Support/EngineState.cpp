/*
 * Resets the engine's process-wide state in a fixed order. The process objects are released first.
 * Then the shadow shader's shared state and the quad settings get default-constructed values, the
 * resource manager is emptied, texture level of detail is set to 0, program warnings are
 * forgotten, and input is released with the mouse at the origin.
 */
#include "Support/EngineState.h"

#include "Core/Data/ResourceManager.h"
#include "Core/Io/InputState.h"
#include "Orrel/Dag/ProcessObjects.h"
#include "Orrel/Gui/QuadSettings.h"
#include "Orrel/Rendering/RenderingUtility.h"
#include "Orrel/Shader/ProgramUtility.h"
#include "Orrel/Shader/Shaders/ShadowVolumeShader.h"

namespace Vl::TestSupport {

void ResetEngineState()
{
    using namespace Vl::Orrel::Shader::Shaders;
    // What the host releases before unloading: built-in resources, class universes, device.
    Vl::Orrel::Dag::ReleaseProcessObjects();
    // A default-constructed SharedState replaces the existing one as a whole, so no field can keep
    // a value from an earlier test.
    ShadowVolumeShader::GetSharedState() = ShadowVolumeShader::SharedState();
    Vl::Core::Data::GetResourceManager().Clear();
    Vl::Orrel::Rendering::SetTextureLod(0);
    Vl::Orrel::Shader::ForgetProgramWarnings();
    Vl::Orrel::Gui::CurrentQuadSettings() = Vl::Orrel::Gui::QuadSettings();
    Vl::Core::Io::InputState::ReleaseAll();
    Vl::Core::Io::InputState::MoveMouse(0, 0);
}

} // namespace Vl::TestSupport
