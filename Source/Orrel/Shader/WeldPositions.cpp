#include "Orrel/Shader/WeldPositions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>

namespace Vl::Orrel::Shader {

using Vl::Core::Math::Vector3;

namespace {

bool IsFinite(const Vector3<float>& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

double Magnitude(const Vector3<float>& p)
{
    return std::max({std::fabs(double(p.x)), std::fabs(double(p.y)), std::fabs(double(p.z))});
}

// The weld tolerance of a pair: a part of the larger magnitude of the two, so a seam far from
// the origin (where floats are coarse) still joins, while detail near the origin is never
// merged because some other vertex of the mesh lies far away.
double Tolerance(double magnitude)
{
    return std::max(magnitude * double(WeldTolerance), double(Vl::Core::Math::EdgeEpsilon));
}

bool Within(const Vector3<float>& a, const Vector3<float>& b)
{
    const double tolerance = Tolerance(std::max(Magnitude(a), Magnitude(b)));
    return std::fabs(double(a.x) - double(b.x)) <= tolerance &&
           std::fabs(double(a.y) - double(b.y)) <= tolerance &&
           std::fabs(double(a.z) - double(b.z)) <= tolerance;
}

// Positions are filed by the binary exponent of their magnitude, each level in a grid whose
// cells are twice the largest tolerance of that level wide. A match of a position lies in its
// own level or a neighbouring one, in the same or a neighbouring cell there.
// Below this level every tolerance is the absolute floor, so those magnitudes share one level.
int LowestLevel()
{
    int exponent = 0;
    std::frexp(double(Vl::Core::Math::EdgeEpsilon) / double(WeldTolerance), &exponent);
    return exponent;
}

int Level(double magnitude)
{
    int exponent = 0;
    std::frexp(magnitude, &exponent);
    return magnitude > 0.0 ? std::max(exponent, LowestLevel()) : LowestLevel();
}

double CellSize(int level)
{
    return 2.0 * Tolerance(std::ldexp(1.0, level));
}

} // namespace

std::vector<unsigned int> WeldPositions(const Vector3<float>* positions, std::size_t count)
{
    using Cell = std::array<std::int64_t, 4>;
    std::map<Cell, std::vector<unsigned int>> grid;
    const auto home = [](const Vector3<float>& p, int level) {
        const double cell = CellSize(level);
        return Cell{level, std::int64_t(std::floor(double(p.x) / cell)),
                    std::int64_t(std::floor(double(p.y) / cell)),
                    std::int64_t(std::floor(double(p.z) / cell))};
    };

    std::vector<unsigned int> representative(count);
    for (std::size_t i = 0; i < count; ++i) {
        const Vector3<float>& p = positions[i];
        representative[i] = unsigned(i);
        if (!IsFinite(p)) {
            continue;
        }
        const int level = Level(Magnitude(p));
        unsigned int found = unsigned(i);
        for (int near = level - 1; near <= level + 1; ++near) {
            const Cell centre = home(p, near);
            Cell look = centre;
            for (look[1] = centre[1] - 1; look[1] <= centre[1] + 1; ++look[1])
                for (look[2] = centre[2] - 1; look[2] <= centre[2] + 1; ++look[2])
                    for (look[3] = centre[3] - 1; look[3] <= centre[3] + 1; ++look[3]) {
                        const auto bucket = grid.find(look);
                        if (bucket == grid.end()) {
                            continue;
                        }
                        for (unsigned int other : bucket->second) {
                            if (other < found && Within(p, positions[other])) {
                                found = other;
                            }
                        }
                    }
        }
        representative[i] = found;
        if (found == unsigned(i)) {
            grid[home(p, level)].push_back(unsigned(i));
        }
    }
    return representative;
}

} // namespace Vl::Orrel::Shader
