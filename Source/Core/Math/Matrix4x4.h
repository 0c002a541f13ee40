#pragma once
// 4x4 matrix of 16 elements m[0] .. m[15], stored row by row: element (row r, column c) is
// m[4r + c]. Points are row vectors multiplied from the left, A * B applies A first, and the
// translation is the fourth row (m[12], m[13], m[14]). Default: the identity.

#include "Core/Debug/Exception.h"
#include "Core/Math/Quaternion.h"
#include "Core/Math/Vector3.h"
#include "Core/Math/Vector4.h"

#include <cmath>
#include <type_traits>

namespace Vl::Core::Math {

template <typename T>
class Matrix4x4 {
public:
    T m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    Matrix4x4() = default; // the identity
    // The sixteen elements row by row.
    Matrix4x4(T m0, T m1, T m2, T m3, T m4, T m5, T m6, T m7, T m8, T m9, T m10, T m11, T m12,
              T m13, T m14, T m15)
        : m{m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15}
    {
    }

    // Element (row, column), both 0 .. 3; not checked.
    T& operator()(int row, int column) { return m[4 * row + column]; }
    const T& operator()(int row, int column) const { return m[4 * row + column]; }

    // Row 0 .. 3 as a vector; any other row throws "Assertion failed: index>=0 && index<=3".
    const Vector4<T>& operator[](int index) const
    {
        VL_ASSERT(index>=0 && index<=3);
        return reinterpret_cast<const Vector4<T>*>(m)[index];
    }

    const T* Data() const { return m; }
    T* Data() { return m; }

    bool operator==(const Matrix4x4& o) const
    {
        for (int i = 0; i < 16; ++i) {
            if (m[i] != o.m[i]) {
                return false;
            }
        }
        return true;
    }
    bool operator!=(const Matrix4x4& o) const { return !(*this == o); }

    void SetIdentity() { *this = Matrix4x4(); }

    // The identity with the translation (x, y, z).
    void SetTranslation(T x, T y, T z)
    {
        SetIdentity();
        m[12] = x;
        m[13] = y;
        m[14] = z;
    }

    // this * b: applies this first, then b.
    Matrix4x4 operator*(const Matrix4x4& b) const
    {
        const T* a = m;
        const T* c = b.m;
        return Matrix4x4(
            a[0] * c[0] + a[1] * c[4] + a[2] * c[8] + a[3] * c[12],
            a[0] * c[1] + a[1] * c[5] + a[2] * c[9] + a[3] * c[13],
            a[0] * c[2] + a[1] * c[6] + a[2] * c[10] + a[3] * c[14],
            a[0] * c[3] + a[1] * c[7] + a[2] * c[11] + a[3] * c[15],
            a[4] * c[0] + a[5] * c[4] + a[6] * c[8] + a[7] * c[12],
            a[4] * c[1] + a[5] * c[5] + a[6] * c[9] + a[7] * c[13],
            a[4] * c[2] + a[5] * c[6] + a[6] * c[10] + a[7] * c[14],
            a[4] * c[3] + a[5] * c[7] + a[6] * c[11] + a[7] * c[15],
            a[8] * c[0] + a[9] * c[4] + a[10] * c[8] + a[11] * c[12],
            a[8] * c[1] + a[9] * c[5] + a[10] * c[9] + a[11] * c[13],
            a[8] * c[2] + a[9] * c[6] + a[10] * c[10] + a[11] * c[14],
            a[8] * c[3] + a[9] * c[7] + a[10] * c[11] + a[11] * c[15],
            a[12] * c[0] + a[13] * c[4] + a[14] * c[8] + a[15] * c[12],
            a[12] * c[1] + a[13] * c[5] + a[14] * c[9] + a[15] * c[13],
            a[12] * c[2] + a[13] * c[6] + a[14] * c[10] + a[15] * c[14],
            a[12] * c[3] + a[13] * c[7] + a[14] * c[11] + a[15] * c[15]);
    }

    Matrix4x4& operator*=(const Matrix4x4& b) { return *this = *this * b; }

    // Inverts in place. affine true: inverts the upper 3x3 part and the translation row and
    // leaves m[3], m[7], m[11], m[15] untouched (exact for affine matrices). affine false: the
    // full inverse. Neither tests the determinant: a singular matrix gives non-finite elements.
    void Inverse(bool affine)
    {
        if (affine) {
            InverseAffine();
        } else {
            InverseFull();
        }
    }

    // Lengths of the first three rows' (x, y, z) parts.
    Vector3<T> GetScale() const
    {
        return {Vector3<T>(m[0], m[1], m[2]).Length(), Vector3<T>(m[4], m[5], m[6]).Length(),
                Vector3<T>(m[8], m[9], m[10]).Length()};
    }

    // The whole matrix becomes the rotation of q, for row vectors.
    void FromQuaternion(const Quaternion<T>& q)
    {
        const T x = q.x, y = q.y, z = q.z, w = q.w;
        *this = Matrix4x4(T(1) - T(2) * y * y - T(2) * z * z, T(2) * x * y + T(2) * z * w,
                          T(2) * x * z - T(2) * y * w, T(0),
                          T(2) * x * y - T(2) * z * w, T(1) - T(2) * x * x - T(2) * z * z,
                          T(2) * y * z + T(2) * x * w, T(0),
                          T(2) * x * z + T(2) * y * w, T(2) * y * z - T(2) * x * w,
                          T(1) - T(2) * x * x - T(2) * y * y, T(0),
                          T(0), T(0), T(0), T(1));
    }

    // The whole matrix becomes the rotation by angle (radians) about axis, counter-clockwise
    // looking down the axis towards the origin; an axis of squared length 0 gives the identity.
    void FromAxisAngle(const T& angle, const Vector3<T>& axis)
    {
        SetIdentity();
        const T lengthSquared = axis.Dot(axis);
        if (lengthSquared == T(0)) {
            return;
        }
        const T inverseLength = T(1) / std::sqrt(lengthSquared);
        const T x = axis.x * inverseLength, y = axis.y * inverseLength, z = axis.z * inverseLength;
        const T c = std::cos(angle), s = std::sin(angle), t = T(1) - c;
        m[0] = c + x * x * t;
        m[1] = x * y * t + z * s;
        m[2] = x * z * t - y * s;
        m[4] = x * y * t - z * s;
        m[5] = c + y * y * t;
        m[6] = y * z * t + x * s;
        m[8] = x * z * t + y * s;
        m[9] = y * z * t - x * s;
        m[10] = c + z * z * t;
    }

private:
    void InverseAffine()
    {
        const T det = m[0] * (m[5] * m[10] - m[6] * m[9]) - m[1] * (m[4] * m[10] - m[6] * m[8]) +
                      m[2] * (m[4] * m[9] - m[5] * m[8]);
        const T inverseDet = T(1) / det;
        T a[9];
        a[0] = (m[5] * m[10] - m[6] * m[9]) * inverseDet;
        a[1] = (m[2] * m[9] - m[1] * m[10]) * inverseDet;
        a[2] = (m[1] * m[6] - m[2] * m[5]) * inverseDet;
        a[3] = (m[6] * m[8] - m[4] * m[10]) * inverseDet;
        a[4] = (m[0] * m[10] - m[2] * m[8]) * inverseDet;
        a[5] = (m[2] * m[4] - m[0] * m[6]) * inverseDet;
        a[6] = (m[4] * m[9] - m[5] * m[8]) * inverseDet;
        a[7] = (m[1] * m[8] - m[0] * m[9]) * inverseDet;
        a[8] = (m[0] * m[5] - m[1] * m[4]) * inverseDet;
        const T tx = m[12], ty = m[13], tz = m[14];
        m[0] = a[0];
        m[1] = a[1];
        m[2] = a[2];
        m[4] = a[3];
        m[5] = a[4];
        m[6] = a[5];
        m[8] = a[6];
        m[9] = a[7];
        m[10] = a[8];
        m[12] = -(tx * a[0] + ty * a[3] + tz * a[6]);
        m[13] = -(tx * a[1] + ty * a[4] + tz * a[7]);
        m[14] = -(tx * a[2] + ty * a[5] + tz * a[8]);
    }

    void InverseFull()
    {
        // a is the adjugate (transposed cofactors), row by row.
        T a[16];
        a[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] +
               m[9] * m[7] * m[14] + m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
        a[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] -
               m[8] * m[7] * m[14] - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
        a[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] +
               m[8] * m[7] * m[13] + m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
        a[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] -
                m[8] * m[6] * m[13] - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
        a[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] -
               m[9] * m[3] * m[14] - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
        a[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] +
               m[8] * m[3] * m[14] + m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
        a[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] -
               m[8] * m[3] * m[13] - m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
        a[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] +
                m[8] * m[2] * m[13] + m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
        a[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] +
               m[5] * m[3] * m[14] + m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
        a[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] -
               m[4] * m[3] * m[14] - m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
        a[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] +
                m[4] * m[3] * m[13] + m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
        a[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] -
                m[4] * m[2] * m[13] - m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
        a[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] -
               m[5] * m[3] * m[10] - m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
        a[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] +
               m[4] * m[3] * m[10] + m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
        a[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] -
                m[4] * m[3] * m[9] - m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
        a[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] +
                m[4] * m[2] * m[9] + m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
        // Expansion along the first column: the first row of the adjugate with m0, m4, m8, m12.
        const T det = m[0] * a[0] + m[4] * a[1] + m[8] * a[2] + m[12] * a[3];
        const T inverseDet = T(1) / det;
        for (int i = 0; i < 16; ++i) {
            m[i] = a[i] * inverseDet;
        }
    }
};

// (x, y, z, 1) * m without the fourth component; nothing is divided.
template <typename T>
Vector3<T> TransformPoint(const Vector3<T>& p, const Matrix4x4<T>& m)
{
    return {p.x * m.m[0] + p.y * m.m[4] + p.z * m.m[8] + m.m[12],
            p.x * m.m[1] + p.y * m.m[5] + p.z * m.m[9] + m.m[13],
            p.x * m.m[2] + p.y * m.m[6] + p.z * m.m[10] + m.m[14]};
}

// The rotation of m's upper 3x3 part (row vectors) as a quaternion by the trace method: the
// inverse of Matrix4x4::FromQuaternion for an orthonormal rotation. When the trace is not positive
// and the root taken from the largest diagonal term falls below `epsilon` or is not a number (a
// matrix holding NaN) the identity is answered.
template <typename T>
Quaternion<T> QuaternionOfRotation(const Matrix4x4<T>& m, T epsilon = T(1.1920929e-7))
{
    Quaternion<T> q;
    const T t = m(0, 0) + m(1, 1) + m(2, 2);
    if (t > T(0)) {
        const T s = std::sqrt(t + T(1));
        const T f = T(0.5) / s;
        q.w = s / T(2);
        q.x = (m(1, 2) - m(2, 1)) * f;
        q.y = (m(2, 0) - m(0, 2)) * f;
        q.z = (m(0, 1) - m(1, 0)) * f;
        return q;
    }
    int i = m(1, 1) > m(0, 0) ? 1 : 0;
    if (m(2, 2) > m(i, i)) {
        i = 2;
    }
    const int j = (i + 1) % 3;
    const int k = (j + 1) % 3;
    const T s = std::sqrt(m(i, i) - m(j, j) - m(k, k) + T(1));
    if (!(s >= epsilon)) {
        return q;
    }
    const T f = T(0.5) / s;
    T v[3];
    v[i] = s / T(2);
    v[j] = (m(j, i) + m(i, j)) * f;
    v[k] = (m(k, i) + m(i, k)) * f;
    q.x = v[0];
    q.y = v[1];
    q.z = v[2];
    q.w = (m(j, k) - m(k, j)) * f;
    return q;
}

static_assert(sizeof(Matrix4x4<float>) == 64, "Matrix4x4<float> is sixteen packed floats");
static_assert(sizeof(Vector4<float>) == 4 * sizeof(float) && std::is_standard_layout_v<Vector4<float>>,
              "matrix rows are viewed as Vector4");

} // namespace Vl::Core::Math
