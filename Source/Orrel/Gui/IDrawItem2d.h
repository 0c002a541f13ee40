#pragma once
// An item that the 2D overlay device draws every frame.

#include "Orrel/Dag/Export.h"
#include "Orrel/Rendering/DeviceCaps.h"

#include "Core/Reflection/IUnknown.h"

namespace Vl::Orrel::Gui {

class IDevice2d;

class VL_DAG_API IDrawItem2d : public Vl::Core::Reflection::IUnknown {
public:
    // Slot 0: draws the item for this frame; the 2D device passes itself.
    virtual void Draw(IDevice2d* device) = 0;
    // Slot 1: the capabilities of the rendering device of the item's own 2D device.
    virtual Vl::Orrel::Rendering::DeviceCaps GetDeviceCaps() = 0;
};

} // namespace Vl::Orrel::Gui
