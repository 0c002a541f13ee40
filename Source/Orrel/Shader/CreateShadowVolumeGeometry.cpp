#include "Orrel/Shader/CreateShadowVolumeGeometry.h"

#include "Orrel/Shader/CreatePrimitiveBuffer.h"
#include "Orrel/Shader/CreateVertexBuffer.h"
#include "Orrel/Shader/StandardNames.h"
#include "Orrel/Shader/ValidateIndices.h"
#include "Orrel/Shader/Variable.h"
#include "Orrel/Shader/VariableSet.h"
#include "Orrel/Shader/WeldPositions.h"
#include "Orrel/Rendering/IPrimitiveBuffer.h"
#include "Orrel/Rendering/IVertexBuffer.h"

#include "Core/Math/Vector3.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace Vl::Orrel::Shader {

using Vl::Core::Math::Vector3;

namespace {

// The corner pairs tried for an edge, in order; `follows` when the second corner comes next
// in the triangle's winding, and the order of the three new vertices (offsets from the first)
// that the triangle over them takes.
struct CornerPair {
    int a;
    int b;
    int order[3];
};
constexpr CornerPair CornerPairs[] = {
    {0, 1, {0, 1, 2}}, {0, 2, {0, 2, 1}}, {1, 0, {1, 0, 2}},
    {1, 2, {2, 0, 1}}, {2, 0, {1, 2, 0}}, {2, 1, {2, 1, 0}},
};

struct Geometry {
    std::vector<Vector3<float>> positions;
    std::vector<Vector3<float>> normals;
    std::vector<unsigned int> indices;

    void AddVertex(const Vector3<float>& position, const Vector3<float>& normal)
    {
        positions.push_back(position);
        normals.push_back(normal);
    }
};

// One half of an edge quad over the triangle with the given corners: three vertices and one
// triangle, or nothing when no corner pair of the triangle lies on the edge (e, f).
// secondHalf: the third vertex is (corner b, nT) instead of (corner a, nS).
void AddQuadHalf(Geometry& out, const Vector3<float> corners[3], const Vector3<float>& e,
                 const Vector3<float>& f, const Vector3<float>& nS, const Vector3<float>& nT,
                 bool secondHalf)
{
    for (const CornerPair& pair : CornerPairs) {
        const Vector3<float>& ca = corners[pair.a];
        const Vector3<float>& cb = corners[pair.b];
        if (!Vl::Core::Math::AlmostEqual(ca, e) || !Vl::Core::Math::AlmostEqual(cb, f)) {
            continue;
        }
        const unsigned int first = unsigned(out.positions.size());
        out.AddVertex(ca, nT);
        out.AddVertex(cb, nS);
        if (secondHalf) {
            out.AddVertex(cb, nT);
        } else {
            out.AddVertex(ca, nS);
        }
        for (int offset : pair.order) {
            out.indices.push_back(first + unsigned(offset));
        }
        return;
    }
}

template <class T>
boost::intrusive_ptr<Variable<T>> MakeVariable(VariableDesc desc, const std::vector<T>& values)
{
    desc.Size = int(values.size());
    boost::intrusive_ptr<Variable<T>> variable(new Variable<T>());
    variable->SetDescription(desc);
    variable->Write(values.data(), desc.Size);
    return variable;
}

} // namespace

void CreateShadowVolumeGeometry(boost::shared_ptr<VariableSet>& set,
                                boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device,
                                boost::intrusive_ptr<Vl::Orrel::Rendering::IVertexBuffer>& vertexBuffer,
                                boost::intrusive_ptr<Vl::Orrel::Rendering::IPrimitiveBuffer>& primitiveBuffer)
{
    if (!set) {
        VL_THROW("Unable to create shadow volume geometry, requirements not met");
    }
    const auto positions = FindVariableOf<Vector3<float>>(*set, VertexPositionDesc().Name);
    const auto triangles = FindVariableOf<unsigned int>(*set, TriangleListDesc().Name);
    const auto faceNormals = FindVariableOf<Vector3<float>>(*set, FaceNormalListDesc().Name);
    const auto edges = FindVariableOf<unsigned int>(*set, EdgeListDesc().Name);
    const auto edgeTriangles = FindVariableOf<unsigned int>(*set, EdgeTriangleListDesc().Name);
    if (!positions || !triangles || !faceNormals || !edges || !edgeTriangles) {
        VL_THROW("Unable to create shadow volume geometry, requirements not met");
    }

    // The lists index each other; check them all before following any index.
    const std::size_t vertexCount = std::size_t(std::max(positions->GetSize(), 0));
    ValidateTriangleList(*triangles, vertexCount);
    const std::size_t triangleCount = std::size_t(std::max(triangles->GetSize(), 0)) / 3;
    if (std::size_t(std::max(faceNormals->GetSize(), 0)) < triangleCount) {
        VL_THROW("Variable \"" + faceNormals->GetDescription().Name + "\" holds " +
                 std::to_string(faceNormals->GetSize()) + " normals for " +
                 std::to_string(triangleCount) + " triangles");
    }
    ValidateEdgeLists(*edges, *edgeTriangles, vertexCount, triangleCount);

    const Vector3<float>* p = positions->GetElements();
    const unsigned int* tri = triangles->GetElements();
    const Vector3<float>* faceNormal = faceNormals->GetElements();
    const unsigned int* edge = edges->GetElements();
    const unsigned int* edgeTriangle = edgeTriangles->GetElements();
    // Corners at the welded positions the edge list was made from, so that the quads of an
    // edge and the caps beside it meet exactly at a seam.
    const std::vector<unsigned int> weld = WeldPositions(p, vertexCount);
    const auto cornersOf = [p, tri, &weld](unsigned int t, Vector3<float> corners[3]) {
        for (int c = 0; c < 3; ++c) {
            corners[c] = p[weld[tri[3 * t + unsigned(c)]]];
        }
    };

    Geometry out;
    const std::size_t edgeSize = std::size_t(edges->GetSize());
    for (std::size_t k = 0; k + 1 < edgeSize; k += 2) {
        const Vector3<float>& e = p[weld[edge[k]]];
        const Vector3<float>& f = p[weld[edge[k + 1]]];
        const unsigned int s = edgeTriangle[k];
        const unsigned int t = edgeTriangle[k + 1];
        const Vector3<float> nS = faceNormal[s];
        Vector3<float> nT = faceNormal[t];
        if (s == t) {
            nT = -nT; // a border edge: the quad's other side faces away
        }
        Vector3<float> corners[3];
        cornersOf(s, corners);
        AddQuadHalf(out, corners, e, f, nS, nT, false);
        const std::size_t before = out.indices.size();
        cornersOf(t, corners);
        AddQuadHalf(out, corners, e, f, nS, nT, true);
        if (s == t && out.indices.size() - before == 3) {
            std::swap(out.indices[out.indices.size() - 1], out.indices[out.indices.size() - 2]);
        }
    }

    for (std::size_t k = 0; k < triangleCount; ++k) {
        Vector3<float> corners[3];
        cornersOf(unsigned(k), corners);
        if (corners[0] == corners[1] || corners[1] == corners[2] || corners[2] == corners[0]) {
            continue; // collapsed by the weld: no area to cap
        }
        Vector3<float> normal = Cross(corners[1] - corners[0], corners[2] - corners[0]);
        normal.Normalize();
        const unsigned int first = unsigned(out.positions.size());
        for (const Vector3<float>& corner : corners) {
            out.AddVertex(corner, normal);
        }
        out.indices.insert(out.indices.end(), {first, first + 1, first + 2});
    }

    auto volume = boost::shared_ptr<VariableSet>(new VariableSet());
    volume->Add(MakeVariable(VertexPositionDesc(), out.positions));
    volume->Add(MakeVariable(VertexNormalDesc(), out.normals));
    volume->Add(MakeVariable(TriangleListDesc(), out.indices));
    vertexBuffer = CreateVertexBuffer(volume, device);
    primitiveBuffer = CreatePrimitiveBuffer(volume, device, vertexBuffer);
}

} // namespace Vl::Orrel::Shader
