#pragma once
// View volume of a camera or light: six inward-pointing planes (left, right, bottom, top,
// near, far), a projection and a projection with the far plane at infinity.

#include "Core/Math/Matrix4x4.h"
#include "Core/Math/Plane.h"

#include <cmath>

namespace Vl::Core::Math {

template <typename T>
class Frustum {
public:
    enum PlaneIndex { Left = 0, Right, Bottom, Top, Near, Far, PlaneCount };

    Plane<T> planes[PlaneCount];     // zero normals until set
    Matrix4x4<T> projection;         // identity until set
    Matrix4x4<T> infiniteProjection; // identity until set

    Frustum() = default;
    // Copies the matrices and rebuilds each plane with the Plane constructor, so the copy's
    // planes are normalised again (a zero plane stays zero).
    Frustum(const Frustum& o) : projection(o.projection), infiniteProjection(o.infiniteProjection)
    {
        for (int i = 0; i < PlaneCount; ++i) {
            const Plane<T>& p = o.planes[i];
            planes[i] = Plane<T>(p.normal.x, p.normal.y, p.normal.z, p.d);
        }
    }
    Frustum& operator=(const Frustum& o) = default;

    // Left-handed perspective for row vectors: near n, far f, vertical field of view v
    // (radians), view matrix V and viewport size width x height; then the planes of V x
    // projection.
    void SetPerspective(T n, T f, T v, const Matrix4x4<T>& view, int width, int height)
    {
        const T c = T(1) / std::tan(v / T(2));
        const T aspect = static_cast<T>(height) / static_cast<T>(width);
        projection = Matrix4x4<T>(c * aspect, 0, 0, 0, 0, c, 0, 0, 0, 0, f / (f - n), 1, 0, 0,
                                  -n * f / (f - n), 0);
        infiniteProjection = projection;
        infiniteProjection.m[10] = T(1);
        infiniteProjection.m[14] = -n;
        SetViewPlanes(n, f, double(c) * double(aspect), double(c), view);
    }

    // The six planes of the view volume of m (clip space 0 <= z <= w), each normalised.
    void ExtractPlanes(const Matrix4x4<T>& m)
    {
        const T* e = m.m;
        // Column 3 plus sign times column k, each column read as a plane (a, b, c, d).
        auto column = [e](T sign, int k) {
            return Plane<T>(e[3] + sign * e[k], e[7] + sign * e[k + 4], e[11] + sign * e[k + 8],
                            e[15] + sign * e[k + 12]);
        };
        planes[Left] = column(T(1), 0);
        planes[Right] = column(T(-1), 0);
        planes[Bottom] = column(T(1), 1);
        planes[Top] = column(T(-1), 1);
        planes[Near] = Plane<T>(e[2], e[6], e[10], e[14]);
        planes[Far] = column(T(-1), 2);
    }

private:
    // The planes of ExtractPlanes(view x projection) for the perspective of SetPerspective, each
    // scaled before it is normalised (which leaves the plane the same) so that no column of the
    // projection is subtracted from another, and computed in double: in float the far plane
    // (column 3 - column 2) loses its normal when far / near exceeds about 1.7e7 (f / (f - n)
    // rounds to 1), and the distances of a view far from the origin swallow a small near plane.
    // xScale and yScale are the projection's elements 0 and 5.
    void SetViewPlanes(T n, T f, double xScale, double yScale, const Matrix4x4<T>& view)
    {
        // In view space, as (a, b, c, d): x >= -z / xScale, x <= z / xScale, likewise for y,
        // z >= n and z <= f.
        const double inView[PlaneCount][4] = {
            {xScale, 0.0, 1.0, 0.0},  {-xScale, 0.0, 1.0, 0.0}, {0.0, yScale, 1.0, 0.0},
            {0.0, -yScale, 1.0, 0.0}, {0.0, 0.0, 1.0, -double(n)}, {0.0, 0.0, -1.0, double(f)}};
        const T* v = view.m;
        for (int i = 0; i < PlaneCount; ++i) {
            const double* p = inView[i];
            // A plane p of view space is the plane view x p (p as a column) of world space.
            double world[4];
            for (int row = 0; row < 4; ++row) {
                world[row] = double(v[row * 4]) * p[0] + double(v[row * 4 + 1]) * p[1] +
                             double(v[row * 4 + 2]) * p[2] + double(v[row * 4 + 3]) * p[3];
            }
            const double length =
                std::sqrt(world[0] * world[0] + world[1] * world[1] + world[2] * world[2]);
            if (length == 0.0 || !std::isfinite(length)) {
                planes[i] = Plane<T>(T(world[0]), T(world[1]), T(world[2]), T(world[3]));
                continue;
            }
            planes[i].normal = Vector3<T>(T(world[0] / length), T(world[1] / length),
                                          T(world[2] / length));
            planes[i].d = T(world[3] / length);
        }
    }
};

} // namespace Vl::Core::Math
