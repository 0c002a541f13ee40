#pragma once
// The index that finds, for a vertex given to mesh preparation, the first earlier vertex it welds
// with, in near-constant time: vertices are filed by their exact x and by cells of their y and z
// at least as wide as the welding tolerance, so a vertex that welds lies in the same or a
// neighbouring cell whatever plane or line the mesh lies in. Within a cell vertices are filed
// again by their other attributes (normal, texture coordinates, colours, bones and weights), so
// that many vertices at one position (the corners of particles at their emitter) are told apart
// without comparing each with all the others.

#include "Orrel/Art/MeshRecords.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace Vl::Orrel::Art {

class WeldIndex {
public:
    // The smallest index of a vertex of `vertices` that was added here and equals `vertex`
    // (welding equality), or -1. The position must be finite.
    long Find(const MeshVertex& vertex, const std::vector<MeshVertex>& vertices) const;
    // Files vertices[index]; indices are added in increasing order.
    void Add(const MeshVertex& vertex, unsigned index);

private:
    struct Key {
        std::uint32_t x; // the bits of x, with -0 taken as +0 (they compare equal)
        std::int64_t y;
        std::int64_t z;
        bool operator==(const Key& other) const
        {
            return x == other.x && y == other.y && z == other.z;
        }
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const;
    };

    struct Cell {
        // Vertex indices by the key of their attributes, each list in increasing order; a vertex
        // whose attribute could weld across a border of the attributes' cells is filed under
        // the key of each side.
        std::unordered_map<std::uint64_t, std::vector<unsigned>> byAttributes;
        // Vertices with too many attributes near such a border to file under every key: looked
        // at by every search in the cell.
        std::vector<unsigned> anyAttributes;
    };

    std::unordered_map<Key, Cell, KeyHash> mCells;
};

} // namespace Vl::Orrel::Art
