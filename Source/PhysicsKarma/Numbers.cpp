/*
 * Finiteness and range checks for values bound for the kit, and a vector's text form.
 */
#include "PhysicsKarma/Numbers.h"

#include <cmath>
#include <cstdio>

namespace Vl::PhysicsKarma::Numbers {

bool IsSane(const Vl::Core::Math::Vector3<float>& v, float largest)
{
    for (float c : {v.x, v.y, v.z}) {
        // isfinite rejects NaN and infinity before fabs compares the size; a component equal to
        // largest passes.
        if (!std::isfinite(c) || std::fabs(c) > largest) {
            return false;
        }
    }
    return true;
}

bool IsSanePose(const Vl::Core::Math::Matrix4x4<float>& pose)
{
    const float* m = pose.Data();
    for (int i = 0; i < 16; ++i) {
        if (!std::isfinite(m[i])) {
            return false;
        }
    }
    // Only the translation is range-checked; the other twelve elements need only be finite.
    return IsSane(Vl::Core::Math::Vector3<float>(m[12], m[13], m[14]), LargestLength);
}

std::string Describe(const Vl::Core::Math::Vector3<float>& v)
{
    char text[96];
    std::snprintf(text, sizeof text, "(%g, %g, %g)", double(v.x), double(v.y), double(v.z));
    return text;
}

} // namespace Vl::PhysicsKarma::Numbers
