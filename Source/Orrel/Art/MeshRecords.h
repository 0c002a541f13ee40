#pragma once
// The records the art builder fills: one vertex and one bone as the caller describes them.

#include "Orrel/Animation/ITrack.h"

#include "Core/Math/Matrix4x4.h"
#include "Core/Math/Vector3.h"

#include <boost/intrusive_ptr.hpp>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace Vl::Orrel::Art {

// Largest magnitude of a position coordinate that art may have. Within it every product that
// mesh preparation forms from positions (the cross product of two edges for a face normal, and
// its squared length when it is normalised) stays finite in float; past it a normal comes out
// infinite or NaN and spreads into the vertex buffers.
constexpr float MaxPositionCoordinate = 1.0e9f;

// Empty when the position is finite and within MaxPositionCoordinate; otherwise what is wrong
// with it, to follow "position ..." in a message.
inline std::string CheckPosition(const Vl::Core::Math::Vector3<float>& position)
{
    const float values[] = {position.x, position.y, position.z};
    for (const float value : values) {
        if (!std::isfinite(value)) {
            return "is not finite";
        }
    }
    for (const float value : values) {
        if (std::fabs(value) > MaxPositionCoordinate) {
            char text[32];
            std::snprintf(text, sizeof text, "%g", double(value));
            return std::string("is beyond +-1e9 (") + text + ")";
        }
    }
    return std::string();
}

struct MeshVertex {
    // Already transformed by the mesh matrix.
    Vl::Core::Math::Vector3<float> position;
    // Already transformed by the normal matrix, not normalised; (0, 0, 0) when none was given.
    Vl::Core::Math::Vector3<float> normal;
    bool hasNormal = false;
    // One entry per VertexUv / VertexColor call, in call order.
    std::vector<Vl::Core::Math::Vector3<float>> uvSets;
    std::vector<Vl::Core::Math::Vector3<float>> colourSets;
    // One entry each per VertexWeight call.
    std::vector<std::string> boneNames;
    std::vector<float> weights;
    // Filled by the preparation: positions of the bones in the material's bone list.
    std::vector<unsigned> boneIndices;
};

// Welding equality: positions and normals within 1e-10, the same uv and colour sets (within
// 1e-10), the same bone names and exactly the same weights. hasNormal and boneIndices take no part.
bool operator==(const MeshVertex& a, const MeshVertex& b);

struct MeshBone {
    std::string name;
    std::string parentName;
    Vl::Core::Math::Matrix4x4<float> initialMatrix; // identity until set
    std::vector<boost::intrusive_ptr<Vl::Orrel::Animation::ITrack>> tracks;
    std::vector<std::string> trackNames; // one per track
};

} // namespace Vl::Orrel::Art
