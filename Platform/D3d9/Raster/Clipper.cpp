/*
 * Clips against seven planes in turn: polygons are cut edge by edge in the Sutherland–Hodgman
 * manner, and lines by moving the outside end. Distance returns the signed distance to a plane,
 * and zero or more counts as inside. Lerp blends the first mFloats floats of Data together with
 * the point size. ClipPolygon builds each pass in mScratch and swaps it in, so both vectors keep
 * their capacity.
 */
#include "D3d9/Raster/Clipper.h"

namespace D3d9::Raster {

float Clipper::Distance(const float* p, int plane)
{
    switch (plane) {
    case 0: return p[3] + p[0];
    case 1: return p[3] - p[0];
    case 2: return p[3] + p[1];
    case 3: return p[3] - p[1];
    case 4: return p[2];
    case 5: return p[3] - p[2];
    // Plane 6 keeps w at MinW or above.
    default: return p[3] - MinW;
    }
}

void Clipper::Lerp(const ClipVertex& a, const ClipVertex& b, float t, ClipVertex& out) const
{
    for (int k = 0; k < mFloats; ++k)
        out.Data[k] = a.Data[k] + (b.Data[k] - a.Data[k]) * t;
    out.PointSize = a.PointSize + (b.PointSize - a.PointSize) * t;
}

void Clipper::ClipPolygon(std::vector<ClipVertex>& polygon)
{
    for (int plane = 0; plane < Planes && !polygon.empty(); ++plane) {
        bool allInside = true;
        for (const ClipVertex& v : polygon)
            allInside = allInside && Distance(v, plane) >= 0.0f;
        // When every vertex is inside, the pass is skipped and the polygon stays exactly as it
        // was.
        if (allInside)
            continue;
        mScratch.clear();
        const size_t n = polygon.size();
        for (size_t i = 0; i < n; ++i) {
            const ClipVertex& a = polygon[i];
            const ClipVertex& b = polygon[(i + 1) % n];
            const float da = Distance(a, plane), db = Distance(b, plane);
            const bool inA = da >= 0.0f, inB = db >= 0.0f;
            if (inA)
                mScratch.push_back(a);
            if (inA != inB) {
                // Interpolate from the inside vertex so both neighbours of a shared edge get
                // the same new vertex.
                ClipVertex v;
                if (inA)
                    Lerp(a, b, da / (da - db), v);
                else
                    Lerp(b, a, db / (db - da), v);
                mScratch.push_back(v);
            }
        }
        polygon.swap(mScratch);
        // Fewer than three vertices enclose no area. Clearing the polygon also ends the loop over
        // the planes.
        if (polygon.size() < 3)
            polygon.clear();
    }
}

bool Clipper::ClipLine(ClipVertex& a, ClipVertex& b) const
{
    for (int plane = 0; plane < Planes; ++plane) {
        const float da = Distance(a, plane), db = Distance(b, plane);
        const bool inA = da >= 0.0f, inB = db >= 0.0f;
        // Both ends are outside the same plane, so no part of the segment is inside.
        if (!inA && !inB)
            return false;
        if (inA && inB)
            continue;
        ClipVertex v;
        if (inA) {
            Lerp(a, b, da / (da - db), v);
            // The inside end is kept and the outside end moves to the crossing, so later planes
            // clip the already shortened segment.
            b = v;
        } else {
            Lerp(b, a, db / (db - da), v);
            a = v;
        }
    }
    return true;
}

} // namespace D3d9::Raster
