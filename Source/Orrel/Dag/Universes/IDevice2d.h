#pragma once
// The 2D overlay device as the universe calls it: once per frame, after the scene's passes.
// It belongs with the overlay classes; the universe asks the actor named by its "Device2d" key
// for it by its converted name.

#include "Orrel/Dag/Export.h"

#include "Core/Reflection/IUnknown.h"

namespace Vl::Orrel::Gui {

class VL_DAG_API IDevice2d : public Vl::Core::Reflection::IUnknown {
public:
    // Draws the overlay on the overlay's own rendering device, inside the universe's frame.
    virtual void Render() = 0;
};

} // namespace Vl::Orrel::Gui
