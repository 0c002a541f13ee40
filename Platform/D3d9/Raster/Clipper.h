#pragma once
// Clipping in homogeneous space against the view volume of the platform: -w <= x <= w,
// -w <= y <= w, 0 <= z <= w, and w above a small positive bound, so vertices at w = 0 (an
// infinite projection's extruded vertices) or behind the eye never reach the divide.

#include "D3d9/Raster/ClipVertex.h"

#include <vector>

namespace D3d9::Raster {

class Clipper {
public:
    // The smallest w a vertex keeps after clipping.
    static constexpr float MinW = 1.0e-5f;

    // floats: how many of ClipVertex::Data to interpolate (4 * (1 + varyings)).
    explicit Clipper(int floats) : mFloats(floats) {}

    // True when the vertex (or the clip-space position x, y, z, w) lies inside every plane.
    static bool Inside(const ClipVertex& v) { return Inside(v.Position()); }
    static bool Inside(const float* position)
    {
        // Each plane's distance as Distance computes it; a NaN is outside.
        const float x = position[0], y = position[1], z = position[2], w = position[3];
        return (w + x >= 0.0f) & (w - x >= 0.0f) & (w + y >= 0.0f) & (w - y >= 0.0f) &
               (z >= 0.0f) & (w - z >= 0.0f) & (w - MinW >= 0.0f);
    }
    // Clips a convex polygon in place; empty when nothing is left.
    void ClipPolygon(std::vector<ClipVertex>& polygon);
    // Clips a segment in place; false when nothing is left.
    bool ClipLine(ClipVertex& a, ClipVertex& b) const;

private:
    static constexpr int Planes = 7;
    static float Distance(const float* p, int plane);
    static float Distance(const ClipVertex& v, int plane) { return Distance(v.Position(), plane); }
    void Lerp(const ClipVertex& a, const ClipVertex& b, float t, ClipVertex& out) const;

    int mFloats;
    std::vector<ClipVertex> mScratch;
};

} // namespace D3d9::Raster
