#include "Orrel/Art/WeldIndex.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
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

// Attributes weld within the same tolerance as positions. Their cells are far wider than a
// comparison reaches and centred on round values, so that a value sits near a border (and is
// filed on both sides of it) only by exception.
constexpr double AttributeCell = 1.0 / 16777216.0; // 2^-24
// Past this many attribute values near a border a vertex is filed for every search instead.
constexpr int MaxBorderValues = 4;

std::uint64_t Mix(std::uint64_t hash, std::uint64_t value)
{
    return (hash ^ (value + 0x9E3779B97F4A7C15ull + (hash << 6) + (hash >> 2))) *
           0xBF58476D1CE4E5B9ull;
}

// The cell of one attribute value, and the neighbouring cell when the value could weld with one
// in it (otherwise equal to the cell).
struct ValueCells {
    std::int64_t own;
    std::int64_t other;
};

ValueCells AttributeCells(float value)
{
    if (!(std::fabs(double(value)) < FineRange)) {
        const std::int64_t cell = CoarseCellOf(value); // only equal values weld out here
        return {cell, cell};
    }
    const double scaled = double(value) / AttributeCell;
    const double centre = std::floor(scaled + 0.5);
    const std::int64_t cell = std::int64_t(centre);
    const double toBorder = (0.5 - std::fabs(scaled - centre)) * AttributeCell;
    if (toBorder > Reach) {
        return {cell, cell};
    }
    return {cell, scaled > centre ? cell + 1 : cell - 1};
}

// Every attribute value of the vertex as its cells, and the things compared exactly.
void CollectAttributes(const MeshVertex& vertex, std::vector<ValueCells>& cells,
                       std::uint64_t& exact)
{
    const auto add = [&cells](const Vl::Core::Math::Vector3<float>& v) {
        cells.push_back(AttributeCells(v.x));
        cells.push_back(AttributeCells(v.y));
        cells.push_back(AttributeCells(v.z));
    };
    add(vertex.normal);
    for (const auto& uv : vertex.uvSets) {
        add(uv);
    }
    for (const auto& colour : vertex.colourSets) {
        add(colour);
    }
    exact = Mix(Mix(0, vertex.uvSets.size()), vertex.colourSets.size());
    for (const std::string& name : vertex.boneNames) {
        exact = Mix(exact, std::hash<std::string>()(name));
    }
    for (const float weight : vertex.weights) {
        exact = Mix(exact, weight == 0.0f ? 0u : Bits(weight));
    }
}

// The key of the attributes' own cells, and with `others` the keys with any of the values that
// lie near a border taken from the other side; false when there are too many such values.
bool AttributeKeys(const MeshVertex& vertex, std::vector<std::uint64_t>* others,
                   std::uint64_t& own)
{
    std::vector<ValueCells> cells;
    std::uint64_t exact = 0;
    CollectAttributes(vertex, cells, exact);
    std::vector<std::size_t> border;
    own = exact;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        own = Mix(own, std::uint64_t(cells[i].own));
        if (cells[i].other != cells[i].own) {
            border.push_back(i);
        }
    }
    if (others == nullptr) {
        return true;
    }
    if (border.size() > std::size_t(MaxBorderValues)) {
        return false;
    }
    for (unsigned mask = 1; mask < (1u << border.size()); ++mask) {
        std::uint64_t key = exact;
        std::size_t next = 0;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const bool flipped = next < border.size() && border[next] == i &&
                                 ((mask >> next++) & 1) != 0;
            key = Mix(key, std::uint64_t(flipped ? cells[i].other : cells[i].own));
        }
        others->push_back(key);
    }
    return true;
}

// Scans an increasing list for the first vertex equal to `vertex` before `best`.
void Scan(const std::vector<unsigned>& list, const MeshVertex& vertex,
          const std::vector<MeshVertex>& vertices, long& best)
{
    for (unsigned index : list) {
        if (best >= 0 && long(index) >= best) {
            break;
        }
        if (vertices[index] == vertex) {
            best = long(index);
            break;
        }
    }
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
    // A vertex filed under its own attribute cells, or under the neighbouring ones it could weld
    // across, is filed under this key if it welds with this vertex.
    std::uint64_t attributes = 0;
    AttributeKeys(vertex, nullptr, attributes);
    long best = -1;
    for (std::int64_t y = lowY; y <= highY; ++y) {
        for (std::int64_t z = lowZ; z <= highZ; ++z) {
            const auto cell = mCells.find(Key{x, y, z});
            if (cell == mCells.end()) {
                continue;
            }
            const auto list = cell->second.byAttributes.find(attributes);
            if (list != cell->second.byAttributes.end()) {
                Scan(list->second, vertex, vertices, best);
            }
            Scan(cell->second.anyAttributes, vertex, vertices, best);
        }
    }
    return best;
}

void WeldIndex::Add(const MeshVertex& vertex, unsigned index)
{
    const Key key{XKey(vertex.position.x), CellOf(vertex.position.y), CellOf(vertex.position.z)};
    Cell& cell = mCells[key];
    std::vector<std::uint64_t> others;
    std::uint64_t own = 0;
    if (!AttributeKeys(vertex, &others, own)) {
        cell.anyAttributes.push_back(index);
        return;
    }
    cell.byAttributes[own].push_back(index);
    for (const std::uint64_t other : others) {
        cell.byAttributes[other].push_back(index);
    }
}

} // namespace Vl::Orrel::Art
