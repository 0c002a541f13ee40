#include "Orrel/Dag/Leafs/PoseMath.h"

#include <cmath>

namespace Vl::Orrel::Dag::Leafs {

namespace {

using Matrix = Vl::Core::Math::Matrix4x4<float>;
using Vector3 = Vl::Core::Math::Vector3<float>;

// Below this squared length (relative to the inputs) up and direction count as parallel.
constexpr float ParallelTolerance = 1e-12f;

} // namespace

Matrix LookAtMatrix(const Vector3& position, const Vector3& direction, const Vector3& up)
{
    Vector3 d = direction;
    d.Normalize();
    Vector3 x = Vl::Core::Math::Cross(up, d);
    if (d.Dot(d) > 0.0f && x.Dot(x) <= ParallelTolerance * up.Dot(up)) {
        // Up along the view axis leaves the sideways axis undefined: take the world axis
        // least aligned with the direction instead.
        const Vector3 other = std::fabs(d.z) < 0.9f ? Vector3(0.0f, 0.0f, 1.0f)
                                                    : Vector3(1.0f, 0.0f, 0.0f);
        x = Vl::Core::Math::Cross(other, d);
    }
    x.Normalize();
    const Vector3 y = Vl::Core::Math::Cross(d, x);
    return Matrix(x.x, y.x, d.x, 0.0f,
                  x.y, y.y, d.y, 0.0f,
                  x.z, y.z, d.z, 0.0f,
                  -x.Dot(position), -y.Dot(position), -d.Dot(position), 1.0f);
}

Vl::Core::Math::Quaternion<float> QuaternionOfMatrix(const Matrix& m)
{
    return Vl::Core::Math::QuaternionOfRotation(m);
}

bool InverseAffineChecked(Matrix& m)
{
    const float det = m(0, 0) * (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) -
                      m(0, 1) * (m(1, 0) * m(2, 2) - m(1, 2) * m(2, 0)) +
                      m(0, 2) * (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0));
    if (det == 0.0f || !std::isfinite(det)) {
        return false;
    }
    Matrix inverse = m;
    inverse.Inverse(true);
    for (int e = 0; e < 16; ++e) {
        if (!std::isfinite(inverse.Data()[e])) {
            return false;
        }
    }
    m = inverse;
    return true;
}

} // namespace Vl::Orrel::Dag::Leafs
