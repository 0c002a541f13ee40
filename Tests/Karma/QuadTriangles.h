// A flat quad handed to the kit by a triangle list's callback: its two triangles (corners 0 1 2
// and 2 1 3), both with the one normal; and a wall made of one.

#pragma once

#include "Karma/Mcd.h"

namespace KarmaTest {

// Fills up to `maximum` of the kit's triangles with the quad's two; the corners and the normal
// must outlive the step (the kit keeps pointers to them).
inline int QuadTriangles(_McdUserTriangle* t, int maximum, float (&corners)[4][3], float* normal)
{
    const int order[2][3] = {{0, 1, 2}, {2, 1, 3}};
    int count = 0;
    for (int i = 0; i < 2 && count < maximum; ++i, ++count) {
        for (int c = 0; c < 3; ++c) {
            t[count].vertices[c] = corners[order[i][c]];
        }
        t[count].normal = normal;
        t[count].flags = 31;
    }
    return count;
}

// A triangle list's callback: a 4 m wide wall at x = 1 facing -x, from y = 0 2 m up.
inline int WallTriangles(McdModelPairID, _McdUserTriangle* t, MeReal*, MeReal, int maximum)
{
    static float corners[4][3] = {{1, 0, -2}, {1, 0, 2}, {1, 2, -2}, {1, 2, 2}};
    static float facing[3] = {-1, 0, 0};
    return QuadTriangles(t, maximum, corners, facing);
}

} // namespace KarmaTest
