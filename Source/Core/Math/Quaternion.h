#pragma once
// Rotation quaternion (x, y, z, w), w the scalar part and last. Default: the identity (0, 0, 0, 1).
// Rotations are unit quaternions; nothing here normalises them.

#include "Core/Math/Vector3.h"

#include <algorithm>
#include <cmath>

namespace Vl::Core::Math {

template <typename T>
class Quaternion {
public:
    T x = T(0);
    T y = T(0);
    T z = T(0);
    T w = T(1);

    Quaternion() = default; // the identity
    Quaternion(T x_, T y_, T z_, T w_) : x(x_), y(y_), z(z_), w(w_) {}

    Quaternion operator+(const Quaternion& o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
    Quaternion operator-(const Quaternion& o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
    Quaternion operator-() const { return {-x, -y, -z, -w}; }
    Quaternion operator*(T s) const { return {x * s, y * s, z * s, w * s}; }
    bool operator==(const Quaternion& o) const
    {
        return x == o.x && y == o.y && z == o.z && w == o.w;
    }
    bool operator!=(const Quaternion& o) const { return !(*this == o); }

    // Four-component dot product.
    T Dot(const Quaternion& o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }

    // Sets the rotation by angle (radians) about axis; the axis need not have unit length.
    // An axis of length 0 gives the identity (there is no rotation to describe).
    void FromAxisAngle(const T& angle, const Vector3<T>& axis)
    {
        const T length = axis.Length();
        if (!(length > T(0))) {
            *this = Quaternion();
            return;
        }
        const T h = angle * T(0.5);
        const T s = std::sin(h) / length;
        x = s * axis.x;
        y = s * axis.y;
        z = s * axis.z;
        w = std::cos(h);
    }

    // Writes the angle (radians, 0 .. 2 pi) and the axis of this rotation. w is clamped to
    // [-1, 1] first; when the axis is undefined (no rotation: w = +-1, or a zero vector part)
    // it is (1, 0, 0), so the result is always finite.
    void ToAxisAngle(T& angle, Vector3<T>& axis) const
    {
        const T cw = std::clamp(w, T(-1), T(1));
        angle = T(2) * std::acos(cw);
        const T s2 = T(1) - cw * cw;
        const bool noAngle = -T(1e-8) <= angle && angle <= T(1e-8);
        if (noAngle || !(s2 > T(0)) || (x == T(0) && y == T(0) && z == T(0))) {
            axis = Vector3<T>(T(1), T(0), T(0));
            return;
        }
        const T inverse = T(1) / std::sqrt(s2);
        axis = Vector3<T>(x * inverse, y * inverse, z * inverse);
    }
};

template <typename T>
Quaternion<T> operator*(T s, const Quaternion<T>& q)
{
    return q * s;
}

// Spherical blend from q0 (t = 0) to q1 (t = 1). The result is not normalised and there is no
// turn towards the shorter arc: for a negative dot product the blend takes the long way, and
// q with -q blends through the quaternion perpendicular to q0.
template <typename T>
Quaternion<T> Slerp(const Quaternion<T>& q0, const Quaternion<T>& q1, const T& t)
{
    const T epsilon = T(1.1920929e-7);
    const T d = q0.Dot(q1);
    if (T(1) + d > epsilon) {
        T s0;
        T s1;
        if (T(1) - d > epsilon) {
            const T theta = std::acos(d);
            const T sinTheta = std::sin(theta);
            s0 = std::sin((T(1) - t) * theta) / sinTheta;
            s1 = std::sin(t * theta) / sinTheta;
        } else {
            s0 = T(1) - t;
            s1 = t;
        }
        return {s0 * q0.x + s1 * q1.x, s0 * q0.y + s1 * q1.y, s0 * q0.z + s1 * q1.z,
                s0 * q0.w + s1 * q1.w};
    }
    const T h = T(3.1415927) * T(0.5);
    const T s0 = std::sin((T(1) - t) * h);
    const T s1 = std::sin(t * h);
    return {s0 * q0.x - s1 * q0.y, s0 * q0.y + s1 * q0.x, s0 * q0.z - s1 * q0.w,
            s0 * q0.w + s1 * q0.z};
}

static_assert(sizeof(Quaternion<float>) == 16, "Quaternion<float> is four packed floats");

} // namespace Vl::Core::Math
