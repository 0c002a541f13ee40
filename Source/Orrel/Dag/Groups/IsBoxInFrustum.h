#pragma once
// The frustum test that groups and links cull with.

#include "Orrel/Dag/Export.h"

#include "Core/Math/Box.h"
#include "Core/Math/Frustum.h"

namespace Vl::Orrel::Dag::Groups {

// Tests the eight corners of the box against each of the frustum's six planes in order. A
// corner is inside a plane only when its value a*x + b*y + c*z + d is strictly above 0 (a corner
// exactly on the plane is outside); a plane with no corner inside rejects the box. A box with a
// corner inside every plane is accepted, also one that lies outside near an edge or a corner of
// the frustum. The empty box (min +FLT_MAX, max -FLT_MAX) is accepted by any plane with a
// non-zero normal; a zero plane rejects every box. The projection matrices are not used.
VL_DAG_API bool IsBoxInFrustum(const Vl::Core::Math::Box<float>& box,
                               const Vl::Core::Math::Frustum<float>& frustum);

} // namespace Vl::Orrel::Dag::Groups
