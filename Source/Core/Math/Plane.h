#pragma once
// Plane a*x + b*y + c*z + d = 0 with normal (a, b, c). A point's value for the plane is
// a*px + b*py + c*pz + d. Default: normal (0, 0, 0) and d 0.

#include "Core/Math/Vector3.h"

#include <cmath>

namespace Vl::Core::Math {

template <typename T>
class Plane {
public:
    Vector3<T> normal;
    T d = T(0);

    Plane() = default;
    // Stores the four values divided by the normal's length. A zero normal is kept as it is
    // (no division by 0), so an unset plane stays zero instead of turning into NaN.
    Plane(T a, T b, T c, T d_) : normal(a, b, c), d(d_)
    {
        const T length = std::sqrt(a * a + b * b + c * c);
        if (length == T(0)) {
            return;
        }
        normal = Vector3<T>(a / length, b / length, c / length);
        d = d_ / length;
    }

    // The signed value of point p: positive on the side the normal points to.
    T Distance(const Vector3<T>& p) const { return normal.Dot(p) + d; }

    bool operator==(const Plane& o) const { return normal == o.normal && d == o.d; }
    bool operator!=(const Plane& o) const { return !(*this == o); }
};

} // namespace Vl::Core::Math
