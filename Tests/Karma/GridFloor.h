#pragma once
// A level floor mesh for the kit's triangle lists: `Cells` x `Cells` square cells over
// (-Half, 0, -Half)..(Half, 0, Half), two triangles a cell, their fronts up, handed out by the
// list's triangle callback. With a spike, the corner in the middle stands 2 cm up; every other
// corner may stand `uneven` up.

#include "Karma/KitFixture.h"

#include <vector>

namespace KarmaTest {

template <int CellsAcross, int Half>
struct GridFloor {
    static constexpr int Cells = CellsAcross;

    static void Make(bool spike, float uneven = 0.0f)
    {
        std::vector<float>& corners = Corners();
        corners.clear();
        for (int i = 0; i <= Cells; ++i) {
            for (int k = 0; k <= Cells; ++k) {
                const bool middle = spike && i == Cells / 2 && k == Cells / 2;
                const float up = (i + k) % 2 == 0 ? uneven : 0.0f;
                corners.insert(corners.end(),
                               {-float(Half) + 2.0f * float(Half) * float(i) / Cells,
                                middle ? 0.02f : up,
                                -float(Half) + 2.0f * float(Half) * float(k) / Cells});
            }
        }
    }

    static int Triangles(McdModelPairID, _McdUserTriangle* t, MeReal*, MeReal, int maximum)
    {
        static float up[3] = {0, 1, 0};
        std::vector<float>& corners = Corners();
        const auto corner = [&](int i, int k) { return &corners[3 * (i * (Cells + 1) + k)]; };
        int count = 0;
        for (int i = 0; i < Cells; ++i) {
            for (int k = 0; k < Cells && count + 2 <= maximum; ++k) {
                float* cell[2][3] = {{corner(i, k), corner(i, k + 1), corner(i + 1, k)},
                                     {corner(i + 1, k), corner(i, k + 1), corner(i + 1, k + 1)}};
                for (float* const(&triangle)[3] : cell) {
                    for (int c = 0; c < 3; ++c) {
                        t[count].vertices[c] = triangle[c];
                    }
                    t[count].normal = up;
                    t[count].flags = 31;
                    ++count;
                }
            }
        }
        return count;
    }

private:
    static std::vector<float>& Corners()
    {
        static std::vector<float> corners;
        return corners;
    }
};

} // namespace KarmaTest
