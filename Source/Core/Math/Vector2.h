/*
 * Two-component vector arithmetic on the x and y of BaseVector<T, 2>: component-wise sum,
 * difference, negation and scaling, compound forms built from them, and a dot product.
 */
#pragma once
// Two-component vector (x, y): texture coordinates, 2D positions and sizes.

#include "Core/Math/BaseVector.h"

#include <cmath>

namespace Vl::Core::Math {

template <typename T>
class Vector2 : public BaseVector<T, 2> {
public:
    Vector2() = default; // (0, 0)
    // Assigns through this-> because x and y belong to the dependent base; the braced returns
    // below are built through this constructor.
    Vector2(T x_, T y_)
    {
        this->x = x_;
        this->y = y_;
    }

    Vector2 operator+(const Vector2& o) const { return {this->x + o.x, this->y + o.y}; }
    Vector2 operator-(const Vector2& o) const { return {this->x - o.x, this->y - o.y}; }
    Vector2 operator-() const { return {-this->x, -this->y}; }
    Vector2 operator*(T s) const { return {this->x * s, this->y * s}; }
    Vector2& operator+=(const Vector2& o) { return *this = *this + o; }
    Vector2& operator-=(const Vector2& o) { return *this = *this - o; }
    Vector2& operator*=(T s) { return *this = *this * s; }
    bool operator==(const Vector2& o) const { return this->x == o.x && this->y == o.y; }
    bool operator!=(const Vector2& o) const { return !(*this == o); }

    T Dot(const Vector2& o) const { return this->x * o.x + this->y * o.y; }
    // Square root of the dot product with itself: (3, 4) gives 9 + 16 = 25, so the length is 5.
    T Length() const { return std::sqrt(Dot(*this)); }
};

template <typename T>
Vector2<T> operator*(T s, const Vector2<T>& v)
{
    return v * s;
}

static_assert(sizeof(Vector2<float>) == 8, "Vector2<float> is two packed floats");

} // namespace Vl::Core::Math
