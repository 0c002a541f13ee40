#pragma once
// What the engine library keeps for the whole process on behalf of a scene and its rendering
// device, and how the owner of both lets it go.

#include "Orrel/Dag/Export.h"

namespace Vl::Orrel::Dag {

// Lets go of everything the engine library holds process-wide for a scene: first the built-in
// device resources (released while their device still lives), then the shader classes'
// universes (which hold the scene's cameras and whatever plug-ins hung on them), the 2D device
// lookup and the current device. The owner of the scene and its device calls it after releasing
// the scene and before the device is meant to go; a host calls it before unloading any library,
// so that nothing made by a plug-in outlives the plug-in. Everything is built again on demand.
VL_DAG_API void ReleaseProcessObjects();

} // namespace Vl::Orrel::Dag

// The library's release entry, found by name by a host that loads the library at run time:
// ReleaseProcessObjects.
extern "C" VL_DAG_API void VlReleaseLibrary();
