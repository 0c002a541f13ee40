#pragma once
// Pose arithmetic shared by the leaves: look-at matrices, the quaternion of a rotation matrix
// and a checked affine inverse.

#include "Orrel/Dag/Export.h"

#include "Core/Math/Matrix4x4.h"
#include "Core/Math/Quaternion.h"
#include "Core/Math/Vector3.h"

namespace Vl::Orrel::Dag::Leafs {

// The world-to-view matrix of an eye at `position` looking along `direction` (normalised here;
// a zero direction stays zero) with `up` as the up hint: x = (up x d) normalised, y = d x x;
// rows (x.x, y.x, d.x, 0), (x.y, y.y, d.y, 0), (x.z, y.z, d.z, 0), (-x.p, -y.p, -d.p, 1).
// When up is parallel to the direction (or zero) another up axis is used, so a light looking
// straight down still gets a proper matrix instead of a singular one.
VL_DAG_API Vl::Core::Math::Matrix4x4<float>
LookAtMatrix(const Vl::Core::Math::Vector3<float>& position,
             const Vl::Core::Math::Vector3<float>& direction,
             const Vl::Core::Math::Vector3<float>& up);

// The rotation of the matrix's upper 3x3 part by the trace method (the identity when the root
// falls below 1.1920929e-7).
VL_DAG_API Vl::Core::Math::Quaternion<float>
QuaternionOfMatrix(const Vl::Core::Math::Matrix4x4<float>& m);

// Inverts m in place as an affine matrix and answers true; a singular (or non-finite) matrix is
// left unchanged and false is answered, so no NaN reaches a pose.
VL_DAG_API bool InverseAffineChecked(Vl::Core::Math::Matrix4x4<float>& m);

// Row 0..3 of the matrix as a vector (row 2 is the forward axis, row 3 the translation).
inline Vl::Core::Math::Vector3<float> RowOf(const Vl::Core::Math::Matrix4x4<float>& m, int row)
{
    return {m(row, 0), m(row, 1), m(row, 2)};
}

} // namespace Vl::Orrel::Dag::Leafs
