#pragma once
// A ray prepared for slab tests against boxes.

#include "Core/Math/Vector3.h"

namespace Vl::Orrel::Dag {

// Twelve 32-bit words: origin, direction, reciprocal direction (a zero component taken as
// 0.00001) and the sign of each reciprocal (1 when negative, else 0).
struct Ray {
    Vl::Core::Math::Vector3<float> origin;
    Vl::Core::Math::Vector3<float> direction;
    Vl::Core::Math::Vector3<float> inverseDirection;
    int sign[3] = {0, 0, 0};

    // The record for a ray from origin along direction.
    static Ray Make(const Vl::Core::Math::Vector3<float>& origin,
                    const Vl::Core::Math::Vector3<float>& direction)
    {
        Ray ray;
        ray.origin = origin;
        ray.direction = direction;
        for (int axis = 0; axis < 3; ++axis) {
            const float component = direction[axis] == 0.0f ? 0.00001f : direction[axis];
            ray.inverseDirection[axis] = 1.0f / component;
            ray.sign[axis] = ray.inverseDirection[axis] < 0.0f ? 1 : 0;
        }
        return ray;
    }
};

} // namespace Vl::Orrel::Dag
