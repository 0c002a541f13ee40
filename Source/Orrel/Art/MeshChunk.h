#pragma once
// Everything the art builder was given for one material, and its preparation into one shader
// variable set: triangles, welded vertices, checked attribute counts, four skinning weights per
// vertex, and the standard variables.

#include "Orrel/Art/MeshRecords.h"
#include "Orrel/Art/Triangulate.h"
#include "Orrel/Art/WeldIndex.h"

#include "Core/Math/Vector4.h"

#include <boost/shared_ptr.hpp>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Vl::Orrel::Shader {
class VariableSet;
}

namespace Vl::Orrel::Art {

// The bone that pads a vertex's weights to four.
extern const char* const DummyBoneName;

class MeshChunk {
public:
    explicit MeshChunk(const std::string& name) : name(name) {}

    // The preparation, run by EndMesh in this order.
    // Polygons to triangles: fewer than 3 vertices dropped, 3 kept as given, more cut by ear
    // clipping in the x-y plane.
    void Triangulate();
    // Welds equal vertices (the same x, then vertex equality) into uniqueVertices and fills
    // indices; each vertex welds with the first equal one before it. Throws Vl::Core::Debug::Exception for a non-finite position.
    void BuildIndices();
    // Throws when the vertices differ in colour or uv set counts; with bones, brings every
    // vertex to four normalised weights (padding with the dummy bone).
    void SanityCheck();
    // With bones: the bone index of every weight (unknown bone names use the dummy bone), the
    // weights ordered largest first.
    void AssignBoneIndices();
    // The prepared set; empty when the material has no vertices.
    boost::shared_ptr<Vl::Orrel::Shader::VariableSet> CreateVariableSet();

    // The position of the vertex in uniqueVertices, appending it when no equal one is there.
    unsigned AddVertex(const MeshVertex& vertex);

    std::string name;
    std::map<std::string, std::string> textures;
    std::map<std::string, Vl::Core::Math::Vector4<float>> vectorValues;
    std::map<std::string, float> floatValues;
    std::vector<MeshPolygon> polygons;
    std::vector<MeshBone> bones;
    std::map<std::string, int> boneIndex; // the first bone of a name keeps its entry
    // Names of the bones begun in this material (each name is begun at most once).
    std::set<std::string> begunBoneNames;

    std::vector<MeshTriangle> triangles;
    std::vector<MeshVertex> uniqueVertices;
    std::vector<unsigned> indices;
    WeldIndex weldIndex; // files uniqueVertices


private:
    // Appends the dummy bone once; answers its index.
    int EnsureDummyBone();
};

} // namespace Vl::Orrel::Art
