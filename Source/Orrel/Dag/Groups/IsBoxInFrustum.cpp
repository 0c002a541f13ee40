#include "Orrel/Dag/Groups/IsBoxInFrustum.h"

namespace Vl::Orrel::Dag::Groups {

bool IsBoxInFrustum(const Vl::Core::Math::Box<float>& box,
                    const Vl::Core::Math::Frustum<float>& frustum)
{
    Vl::Core::Math::Vector3<float> corners[8];
    box.GetCorners(corners);
    for (const auto& plane : frustum.planes) {
        bool anyInside = false;
        for (const auto& corner : corners) {
            // In double: the corners of the empty box sit at +-FLT_MAX, where a float sum of
            // three products overflows to infinities whose sum is NaN.
            const double value = double(plane.normal.x) * corner.x +
                                 double(plane.normal.y) * corner.y +
                                 double(plane.normal.z) * corner.z + double(plane.d);
            if (value > 0.0) {
                anyInside = true;
                break;
            }
        }
        if (!anyInside) {
            return false;
        }
    }
    return true;
}

} // namespace Vl::Orrel::Dag::Groups
