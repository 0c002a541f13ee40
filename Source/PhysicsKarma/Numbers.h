#pragma once
// Checks of the numbers that enter the physics kit. The kit runs on ODE, which aborts the process
// on values that are not finite or lie far outside any scene, so such values are refused where
// they enter the plug-in (property set, set-up, per-frame calls) with a message naming the actor.

#include "Core/Math/Matrix4x4.h"
#include "Core/Math/Vector3.h"

#include <string>

namespace Vl::PhysicsKarma::Numbers {

// Positions, gravity and centre-of-mass offsets lie within this distance (metres, m/s²).
constexpr float LargestLength = 1e6f;
// Forces and torques are at most this large.
constexpr float LargestForce = 1e9f;
// Densities lie above 0 and at most this large.
constexpr float LargestDensity = 1e6f;
// The longest simulation step, in seconds.
constexpr float LargestStep = 10.0f;

// Every component finite and of at most `largest` in size.
bool IsSane(const Vl::Core::Math::Vector3<float>& v, float largest);
// A pose whose elements are all finite and whose translation lies within LargestLength.
bool IsSanePose(const Vl::Core::Math::Matrix4x4<float>& pose);
// "(x, y, z)" with every component as written by the C library ("nan", "inf", "1e+30").
std::string Describe(const Vl::Core::Math::Vector3<float>& v);

} // namespace Vl::PhysicsKarma::Numbers
