#pragma once
// Axis-aligned box (min x, y, z, then max x, y, z). Default: the empty box, min = +FLT_MAX and
// max = -FLT_MAX, from which every bounding-box computation starts.

#include "Core/Math/Matrix4x4.h"
#include "Core/Math/Vector3.h"

#include <limits>

namespace Vl::Core::Math {

template <typename T>
class Box {
public:
    Vector3<T> min{std::numeric_limits<T>::max(), std::numeric_limits<T>::max(),
                   std::numeric_limits<T>::max()};
    Vector3<T> max{-std::numeric_limits<T>::max(), -std::numeric_limits<T>::max(),
                   -std::numeric_limits<T>::max()};

    Box() = default; // the empty box
    Box(const Vector3<T>& min_, const Vector3<T>& max_) : min(min_), max(max_) {}
    Box(T minX, T minY, T minZ, T maxX, T maxY, T maxZ)
        : min(minX, minY, minZ), max(maxX, maxY, maxZ)
    {
    }

    bool operator==(const Box& o) const { return min == o.min && max == o.max; }
    bool operator!=(const Box& o) const { return !(*this == o); }

    // Per axis, the two tests made independently (so the empty box takes p as both bounds).
    void Extend(const Vector3<T>& p)
    {
        ExtendAxis(min.x, max.x, p.x);
        ExtendAxis(min.y, max.y, p.y);
        ExtendAxis(min.z, max.z, p.z);
    }

    void Extend(const Box& o)
    {
        min = Vector3<T>(Smaller(min.x, o.min.x), Smaller(min.y, o.min.y), Smaller(min.z, o.min.z));
        max = Vector3<T>(Larger(max.x, o.max.x), Larger(max.y, o.max.y), Larger(max.z, o.max.z));
    }

    Vector3<T> GetCenter() const
    {
        return {(min.x + max.x) / T(2), (min.y + max.y) / T(2), (min.z + max.z) / T(2)};
    }

    // Writes 8 corners to out: corner i takes x from max when bit 0 of i is set, y by bit 1,
    // z by bit 2 (corner 0 is min, corner 7 is max).
    void GetCorners(Vector3<T>* out) const
    {
        for (int i = 0; i < 8; ++i) {
            out[i] = Vector3<T>((i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y,
                                (i & 4) ? max.z : min.z);
        }
    }

    // Writes the 36 indices of twelve triangles over the corners of GetCorners to out. The two
    // triangles of a face have opposite windings: draw with culling off.
    template <typename Index>
    static void GetTriangleIndices(Index* out)
    {
        static constexpr int Indices[36] = {0, 1, 2, 1, 2, 3, 4, 5, 6, 5, 6, 7, 4, 0, 6, 0, 6, 2,
                                            1, 5, 3, 5, 3, 7, 2, 3, 6, 3, 6, 7, 0, 1, 4, 1, 4, 5};
        for (int i = 0; i < 36; ++i) {
            out[i] = static_cast<Index>(Indices[i]);
        }
    }

    // The box around the eight corners transformed by m.
    Box Transform(const Matrix4x4<T>& m) const
    {
        Vector3<T> corners[8];
        GetCorners(corners);
        Box result;
        for (const Vector3<T>& corner : corners) {
            result.Extend(TransformPoint(corner, m));
        }
        return result;
    }

private:
    static void ExtendAxis(T& low, T& high, T value)
    {
        if (value < low) {
            low = value;
        }
        if (value > high) {
            high = value;
        }
    }
    static T Smaller(T a, T b) { return b < a ? b : a; }
    static T Larger(T a, T b) { return b > a ? b : a; }
};

static_assert(sizeof(Box<float>) == 24, "Box<float> is six packed floats");

} // namespace Vl::Core::Math
