#pragma once
// The records the art builder fills: one vertex and one bone as the caller describes them.

#include "Orrel/Animation/ITrack.h"

#include "Core/Math/Matrix4x4.h"
#include "Core/Math/Vector3.h"

#include <boost/intrusive_ptr.hpp>
#include <string>
#include <vector>

namespace Vl::Orrel::Art {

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
