#pragma once
// The 2D overlay device: overlay items register with it, it queues screen quads by layer and, once
// per frame after the scene's passes, the universe calls Render to draw them all.

#include "Orrel/Dag/Export.h"
#include "Orrel/Rendering/IDevice.h"

#include "Core/Math/Vector2.h"
#include "Core/Math/Vector4.h"
#include "Core/Reflection/IUnknown.h"

#include <boost/intrusive_ptr.hpp>

namespace Vl::Orrel::Rendering {
class ITexture;
}

namespace Vl::Orrel::Gui {

class IDrawItem2d;

// Screen coordinates are fractions of the back buffer: (0, 0) top left, (1, 1) bottom right, y
// downwards. A quad covers position to position + size.
class VL_DAG_API IDevice2d : public Vl::Core::Reflection::IUnknown {
public:
    // Slot 0: appends the item to the items drawn every frame (duplicates allowed).
    virtual void AddItem(const boost::intrusive_ptr<IDrawItem2d>& item) = 0;
    // Slot 1: draws the overlay on the overlay's own rendering device, inside the universe's frame.
    virtual void Render() = 0;
    // Slot 2: queues one quad under `layer` with the current alpha-test and blend settings; it is
    // drawn and dropped by the next Render. Quads of one layer keep their queue order.
    virtual void QueueQuad(const Vl::Core::Math::Vector2<float>& position,
                           const Vl::Core::Math::Vector2<float>& size, float rotation,
                           const Vl::Core::Math::Vector4<float>& colour,
                           const Vl::Core::Math::Vector2<float>& uvMin,
                           const Vl::Core::Math::Vector2<float>& uvMax, int layer,
                           const boost::intrusive_ptr<Vl::Orrel::Rendering::ITexture>& texture) = 0;
    // Slot 3: the process-wide alpha-test settings copied into quads queued from now on.
    virtual void SetAlphaTestDefaults(unsigned char reference, bool enable) = 0;
    // Slot 4: the process-wide blend settings copied into quads queued from now on.
    virtual void SetBlendDefaults(Vl::Orrel::Rendering::IDevice::BlendMode source,
                                  Vl::Orrel::Rendering::IDevice::BlendMode destination,
                                  Vl::Orrel::Rendering::IDevice::BlendOp operation,
                                  bool enable) = 0;
    // Slot 5: the bound rendering device (null when none).
    virtual boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice> GetDevice() = 0;
};

} // namespace Vl::Orrel::Gui
