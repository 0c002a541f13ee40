#pragma once
// The index that finds, for a vertex given to mesh preparation, the first earlier vertex it welds
// with, in near-constant time: vertices are filed by their exact x and by cells of their y and z
// at least as wide as the welding tolerance, so a vertex that welds lies in the same or a
// neighbouring cell whatever plane or line the mesh lies in.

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

    // Vertex indices of each cell, in increasing order.
    std::unordered_map<Key, std::vector<unsigned>, KeyHash> mCells;
};

} // namespace Vl::Orrel::Art
