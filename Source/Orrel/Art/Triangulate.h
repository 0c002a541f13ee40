#pragma once
// Ear clipping of one polygon on the x and y of its (already transformed) positions.

#include "Orrel/Art/MeshRecords.h"

#include <array>
#include <vector>

namespace Vl::Orrel::Art {

using MeshPolygon = std::vector<MeshVertex>;
using MeshTriangle = std::array<MeshVertex, 3>;

// Signed area in the x-y plane; positive for a counter-clockwise polygon.
float PolygonArea(const MeshPolygon& polygon);
// True when P lies inside or on an edge of the triangle ABC (counter-clockwise).
bool InsideTriangle(float ax, float ay, float bx, float by, float cx, float cy, float px,
                    float py);
// True when the corner (order[u], order[v], order[w]) turns counter-clockwise (the sine of its
// angle at least 1e-9, whatever the polygon's size) and no other of the first count entries of
// order lies inside it; an entry at the same x and y as one of the three corners does not count,
// so that a hole joined to its outline by a bridge (a corner given twice) is cut.
bool IsEar(const MeshPolygon& polygon, int u, int v, int w, int count,
           const std::vector<int>& order);
// Appends the triangles of the polygon to out, counter-clockwise in the x-y plane whatever the
// winding given; a corner repeated in a row counts once. Answers false when it gave up: the triangles cut before stand, the rest of the
// polygon is dropped (a polygon seen edge-on in the x-y plane gives no triangle).
bool TriangulatePolygon(const MeshPolygon& polygon, std::vector<MeshTriangle>& out);

} // namespace Vl::Orrel::Art
