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

bool Within(const Vector3<float>& a, const Vector3<float>& b, double tolerance)
{
    return std::fabs(double(a.x) - double(b.x)) <= tolerance &&
           std::fabs(double(a.y) - double(b.y)) <= tolerance &&
           std::fabs(double(a.z) - double(b.z)) <= tolerance;
}

} // namespace

std::vector<unsigned int> WeldPositions(const Vector3<float>* positions, std::size_t count)
{
    double largest = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        if (IsFinite(positions[i])) {
            for (int axis = 0; axis < 3; ++axis) {
                largest = std::max(largest, std::fabs(double(positions[i][axis])));
            }
        }
    }
    const double tolerance =
        std::max(largest * double(WeldTolerance), double(Vl::Core::Math::EdgeEpsilon));
    // Cells twice the tolerance wide: a match lies in the same or a neighbouring cell. Indices
    // stay below 1e6 in magnitude since every coordinate is at most `largest`.
    const double cell = 2.0 * tolerance;
    using Cell = std::array<std::int64_t, 3>;
    std::map<Cell, std::vector<unsigned int>> grid;

    std::vector<unsigned int> representative(count);
    for (std::size_t i = 0; i < count; ++i) {
        const Vector3<float>& p = positions[i];
        representative[i] = unsigned(i);
        if (!IsFinite(p)) {
            continue;
        }
        const Cell home = {std::int64_t(std::floor(double(p.x) / cell)),
                           std::int64_t(std::floor(double(p.y) / cell)),
                           std::int64_t(std::floor(double(p.z) / cell))};
        unsigned int found = unsigned(i);
        Cell look;
        for (look[0] = home[0] - 1; look[0] <= home[0] + 1; ++look[0])
            for (look[1] = home[1] - 1; look[1] <= home[1] + 1; ++look[1])
                for (look[2] = home[2] - 1; look[2] <= home[2] + 1; ++look[2]) {
                    const auto bucket = grid.find(look);
                    if (bucket == grid.end()) {
                        continue;
                    }
                    for (unsigned int other : bucket->second) {
                        if (other < found && Within(p, positions[other], tolerance)) {
                            found = other;
                        }
                    }
                }
        representative[i] = found;
        if (found == unsigned(i)) {
            grid[home].push_back(unsigned(i));
        }
    }
    return representative;
}

} // namespace Vl::Orrel::Shader
