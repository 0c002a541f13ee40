/*
 * Four-component vector arithmetic on the x, y, z and w of BaseVector<T, 4>, done component by
 * component, with a dot product over all four components (w included) and a length derived from
 * it.
 */
#pragma once
// Four-component vector (x, y, z, w): homogeneous positions and directions, and colours as
// r, g, b, a in 0 .. 1. Default (0, 0, 0, 0).

#include "Core/Math/BaseVector.h"

#include <cmath>

namespace Vl::Core::Math {

template <typename T>
class Vector4 : public BaseVector<T, 4> {
public:
    Vector4() = default; // (0, 0, 0, 0)
    // Sets each component through this-> because the components live in the dependent base; the
    // operators' braced returns are built here.
    Vector4(T x_, T y_, T z_, T w_)
    {
        this->x = x_;
        this->y = y_;
        this->z = z_;
        this->w = w_;
    }

    Vector4 operator+(const Vector4& o) const
    {
        return {this->x + o.x, this->y + o.y, this->z + o.z, this->w + o.w};
    }
    Vector4 operator-(const Vector4& o) const
    {
        return {this->x - o.x, this->y - o.y, this->z - o.z, this->w - o.w};
    }
    Vector4 operator-() const { return {-this->x, -this->y, -this->z, -this->w}; }
    Vector4 operator*(T s) const { return {this->x * s, this->y * s, this->z * s, this->w * s}; }
    Vector4& operator+=(const Vector4& o) { return *this = *this + o; }
    Vector4& operator-=(const Vector4& o) { return *this = *this - o; }
    Vector4& operator*=(T s) { return *this = *this * s; }
    // Exact comparison with no tolerance, so a NaN component makes a vector unequal even to
    // itself.
    bool operator==(const Vector4& o) const
    {
        return this->x == o.x && this->y == o.y && this->z == o.z && this->w == o.w;
    }
    bool operator!=(const Vector4& o) const { return !(*this == o); }

    T Dot(const Vector4& o) const
    {
        return this->x * o.x + this->y * o.y + this->z * o.z + this->w * o.w;
    }
    // For (1, 2, 2, 4) the dot product is 1 + 4 + 4 + 16 = 25, so the length is 5.
    T Length() const { return std::sqrt(Dot(*this)); }
};

template <typename T>
Vector4<T> operator*(T s, const Vector4<T>& v)
{
    return v * s;
}

static_assert(sizeof(Vector4<float>) == 16, "Vector4<float> is four packed floats");

} // namespace Vl::Core::Math
