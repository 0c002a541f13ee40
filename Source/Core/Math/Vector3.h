#pragma once
// Three-component vector (x, y, z): positions, directions, normals. Default (0, 0, 0).

#include "Core/Math/BaseVector.h"

#include <cmath>

namespace Vl::Core::Math {

template <typename T>
class Vector3 : public BaseVector<T, 3> {
public:
    Vector3() = default; // (0, 0, 0)
    Vector3(T x_, T y_, T z_)
    {
        this->x = x_;
        this->y = y_;
        this->z = z_;
    }

    Vector3 operator+(const Vector3& o) const
    {
        return {this->x + o.x, this->y + o.y, this->z + o.z};
    }
    Vector3 operator-(const Vector3& o) const
    {
        return {this->x - o.x, this->y - o.y, this->z - o.z};
    }
    Vector3 operator-() const { return {-this->x, -this->y, -this->z}; }
    Vector3 operator*(T s) const { return {this->x * s, this->y * s, this->z * s}; }
    Vector3& operator+=(const Vector3& o) { return *this = *this + o; }
    Vector3& operator-=(const Vector3& o) { return *this = *this - o; }
    Vector3& operator*=(T s) { return *this = *this * s; }
    bool operator==(const Vector3& o) const
    {
        return this->x == o.x && this->y == o.y && this->z == o.z;
    }
    bool operator!=(const Vector3& o) const { return !(*this == o); }

    T Dot(const Vector3& o) const { return this->x * o.x + this->y * o.y + this->z * o.z; }
    T Length() const { return std::sqrt(Dot(*this)); }

    // In place; a vector of squared length exactly 0 stays unchanged.
    void Normalize()
    {
        const T s = Dot(*this);
        if (s == T(0)) {
            return;
        }
        const T inverse = T(1) / std::sqrt(s);
        this->x *= inverse;
        this->y *= inverse;
        this->z *= inverse;
    }
};

template <typename T>
Vector3<T> operator*(T s, const Vector3<T>& v)
{
    return v * s;
}

template <typename T>
T Dot(const Vector3<T>& a, const Vector3<T>& b)
{
    return a.Dot(b);
}

template <typename T>
Vector3<T> Cross(const Vector3<T>& a, const Vector3<T>& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Tolerance used to match vertices of shadow-volume geometry.
constexpr float VertexEpsilon = 1e-8f;
// Tolerance used to match edge end points.
constexpr float EdgeEpsilon = 1e-10f;

// True when every component of a lies within [b - epsilon, b + epsilon]; NaN compares false.
template <typename T>
bool AlmostEqual(const Vector3<T>& a, const Vector3<T>& b, T epsilon)
{
    return b.x - epsilon <= a.x && a.x <= b.x + epsilon && b.y - epsilon <= a.y &&
           a.y <= b.y + epsilon && b.z - epsilon <= a.z && a.z <= b.z + epsilon;
}

// The vertex-matching form (tolerance 1e-8).
template <typename T>
bool AlmostEqual(const Vector3<T>& a, const Vector3<T>& b)
{
    return AlmostEqual(a, b, T(VertexEpsilon));
}

static_assert(sizeof(Vector3<float>) == 12, "Vector3<float> is three packed floats");

} // namespace Vl::Core::Math
