#pragma once
// Marker boxes that scene objects draw while a universe renders a pass (the bounding boxes of
// meshes, light markers, sensor outlines). A pass clears the device only after its walk and
// submissions, so a box drawn at once during the walk would be wiped; the boxes are kept and
// drawn when the pass has drawn its bucket.

#include "Orrel/Dag/Export.h"

#include "Core/Math/Box.h"
#include "Core/Math/Matrix4x4.h"
#include "Core/Math/Vector4.h"

#include <boost/intrusive_ptr.hpp>
#include <cstddef>

namespace Vl::Orrel::Rendering {
class IDevice;
}

namespace Vl::Orrel::Dag::Universes {

// Draws the box as Vl::Orrel::Shader::DrawBox does. While a pass is open (see PassBoxes) the box
// is kept for that pass and drawn by its Draw; outside a pass it is drawn at once. A null device
// draws nothing.
VL_DAG_API void DrawMarkerBox(const Vl::Core::Math::Box<float>& box,
                              const Vl::Core::Math::Matrix4x4<float>& matrix,
                              const Vl::Core::Math::Vector4<float>& colour,
                              const boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device,
                              bool solid);

// Opens a pass for the boxes for its own lifetime. Passes nest: the boxes kept while an inner
// pass is open belong to it, those kept before it stay with the outer pass.
class VL_DAG_API PassBoxes {
public:
    PassBoxes();
    // Drops the boxes of this pass that were not drawn (a pass that ends by an exception).
    ~PassBoxes();
    PassBoxes(const PassBoxes&) = delete;
    PassBoxes& operator=(const PassBoxes&) = delete;

    // Draws the boxes kept for this pass in the order they came, and forgets them.
    void Draw();

    // The boxes kept and not yet drawn, of all open passes (for tests and diagnostics).
    static std::size_t GetPendingCount();

private:
    std::size_t mFirst;
};

} // namespace Vl::Orrel::Dag::Universes
