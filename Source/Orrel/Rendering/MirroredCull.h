#pragma once
// Culling for objects placed by a mirroring world matrix.


#include "Core/Math/Matrix4x4.h"

#include <boost/intrusive_ptr.hpp>

namespace Vl::Orrel::Rendering {

class IDevice;

// True when the matrix's upper 3x3 part has a negative determinant: it mirrors what it places
// (an odd number of negative scale factors), which turns the winding of every triangle on screen.
bool IsMirroring(const Vl::Core::Math::Matrix4x4<float>& world);

// While it lives, a mirrored draw culls the faces that its unmirrored twin culls: when mirrored,
// CullMode is set to Clockwise on construction and back to CounterClockwise, the state every
// draw leaves behind, on destruction (also when the draw throws). When not mirrored, or without a
// device, it sets nothing.
class MirroredCull {
public:
    MirroredCull(const boost::intrusive_ptr<IDevice>& device, bool mirrored);
    ~MirroredCull();
    MirroredCull(const MirroredCull&) = delete;
    MirroredCull& operator=(const MirroredCull&) = delete;

private:
    IDevice* mDevice;
};

} // namespace Vl::Orrel::Rendering
