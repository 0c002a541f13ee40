#include "Orrel/Dag/ProcessObjects.h"

#include "Orrel/Dag/CurrentDevice.h"
#include "Orrel/Dag/Universes/Universe.h"
#include "Orrel/Rendering/RenderingUtility.h"
#include "Orrel/Shader/Shaders/ClassUniverse.h"

namespace Vl::Orrel::Dag {

void ReleaseProcessObjects()
{
    // The built-in resources belong to the device: they go while something still holds it.
    Vl::Orrel::Rendering::ReleaseBuiltInResources();
    Vl::Orrel::Shader::Shaders::ClassUniverse::ForgetAll();
    Universes::Universe::ForgetDevice2dLookup();
    SetCurrentDevice(nullptr);
}

} // namespace Vl::Orrel::Dag

void VlReleaseLibrary()
{
    Vl::Orrel::Dag::ReleaseProcessObjects();
}
