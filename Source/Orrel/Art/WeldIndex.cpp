#include "Orrel/Art/WeldIndex.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace Vl::Orrel::Art {

namespace {

// Welding compares y and z within 1e-10 in float arithmetic, which reaches at most one half
// float step further: 2.2e-10 for any value below FineRange. Beyond it a float step exceeds
// twice the tolerance, so only equal values weld.
constexpr double FineRange = 1.0 / 256.0;
// Cells below FineRange: wider than the reach of a comparison, so a lookup spans two at most.
constexpr double FineCell = 1.0 / 2147483648.0; // 2^-31, 4.66e-10
constexpr double Reach = 2.5e-10;

std::uint32_t Bits(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Cells centred on round values: a coordinate of 0 spans one cell only.
std::int64_t FineCellOf(double value)
{
    return std::int64_t(std::floor(value / FineCell + 0.5));
}

// A coarse value's cell is its bit pattern, away from every fine cell (|fine cell| <= 2^23).
std::int64_t CoarseCellOf(float value)
{
    const std::int64_t bits = std::int64_t(Bits(std::fabs(value)));
    return value < 0 ? -bits : bits;
}

// The cells that may hold a value that welds with `value`.
std::pair<std::int64_t, std::int64_t> CellRange(float value)
{
    if (std::fabs(double(value)) < FineRange) {
        return {FineCellOf(double(value) - Reach), FineCellOf(double(value) + Reach)};
    }
    const std::int64_t cell = CoarseCellOf(value);
    return {cell, cell};
}

std::int64_t CellOf(float value)
{
    return std::fabs(double(value)) < FineRange ? FineCellOf(double(value)) : CoarseCellOf(value);
}

std::uint32_t XKey(float x)
{
    return x == 0.0f ? 0u : Bits(x);
}

} // namespace

std::size_t WeldIndex::KeyHash::operator()(const Key& key) const
{
    std::uint64_t hash = key.x * 0x9E3779B97F4A7C15ull;
    hash ^= std::uint64_t(key.y) + 0x9E3779B97F4A7C15ull + (hash << 6) + (hash >> 2);
    hash ^= std::uint64_t(key.z) + 0x9E3779B97F4A7C15ull + (hash << 6) + (hash >> 2);
    return std::size_t(hash);
}

long WeldIndex::Find(const MeshVertex& vertex, const std::vector<MeshVertex>& vertices) const
{
    const auto [lowY, highY] = CellRange(vertex.position.y);
    const auto [lowZ, highZ] = CellRange(vertex.position.z);
    const std::uint32_t x = XKey(vertex.position.x);
    long best = -1;
    for (std::int64_t y = lowY; y <= highY; ++y) {
        for (std::int64_t z = lowZ; z <= highZ; ++z) {
            const auto cell = mCells.find(Key{x, y, z});
            if (cell == mCells.end()) {
                continue;
            }
            for (unsigned index : cell->second) {
                if (best >= 0 && long(index) >= best) {
                    break;
                }
                if (vertices[index] == vertex) {
                    best = long(index);
                    break;
                }
            }
        }
    }
    return best;
}

void WeldIndex::Add(const MeshVertex& vertex, unsigned index)
{
    const Key key{XKey(vertex.position.x), CellOf(vertex.position.y), CellOf(vertex.position.z)};
    mCells[key].push_back(index);
}

} // namespace Vl::Orrel::Art
