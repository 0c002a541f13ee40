/*
 * Prepares one material's mesh data for the shader. Polygons become triangles, and equal vertices
 * are welded into uniqueVertices with three indices per triangle. Vertices are then checked for
 * equal colour and uv set counts and brought to four normalised skin weights, and their bone names
 * are resolved to positions in bones. Everything is finally packed into one VariableSet.
 * CreateVariableSet indexes every vertex's sets by the first vertex's counts, so it relies on
 * SanityCheck having run. The dummy bone is shared state: EnsureDummyBone appends it to bones and
 * boneIndex at most once, and both weight padding and unknown bone names reuse it.
 */
#include "Orrel/Art/MeshChunk.h"

#include "Orrel/Animation/Bone.h"
#include "Orrel/Shader/StandardNames.h"
#include "Orrel/Shader/Variable.h"
#include "Orrel/Shader/VariableSet.h"

#include "Core/Debug/Report.h"
#include "Core/Debug/Exception.h"
#include "Core/Debug/Log.h"
#include "Core/Reflection/TypeOf.h"

#include <boost/format.hpp>
#include <boost/make_shared.hpp>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace Vl::Orrel::Art {

using Vl::Core::Math::Vector2;
using Vl::Core::Math::Vector3;
using Vl::Core::Math::Vector4;
using Vl::Orrel::Shader::Variable;
using Vl::Orrel::Shader::VariableDesc;

// Used both as a bone name in bones and as the padding entry in boneNames; EnsureDummyBone finds
// any bone already under this name in boneIndex and reuses it.
const char* const DummyBoneName = "$$$DUMMY_BONE_NAME";

namespace {

// Tolerance for welding positions, normals, uv sets and colour sets, so only near-identical values
// weld.
constexpr float WeldEpsilon = 1e-10f;
// A weight whose magnitude is at most this counts as zero in the all-zero test.
constexpr float ZeroWeight = 1e-10f;
// A normalised weight sum below this is logged; it happens only when the raw sum was not positive,
// so no scaling took place.
constexpr float MinimumWeightSum = 0.95f;
// Matches the four components of the Vector4 weight and bone-index variables.
constexpr size_t WeightsPerVertex = 4;

// Compares element by element in order; sets of different lengths never match, so a vertex with
// one uv set never welds with one that has two.
bool SameSets(const std::vector<Vector3<float>>& a, const std::vector<Vector3<float>>& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (!AlmostEqual(a[i], b[i], WeldEpsilon)) {
            return false;
        }
    }
    return true;
}

bool IsFinite(const Vector3<float>& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Copies the descriptor with Size set to the element count; the callers then fill GetElements at
// indices 0 to size-1.
template <class T>
boost::intrusive_ptr<Variable<T>> MakeVariable(VariableDesc desc, int size)
{
    desc.Size = size;
    boost::intrusive_ptr<Variable<T>> variable(new Variable<T>());
    variable->SetDescription(desc);
    return variable;
}

// Descriptor for per-set variables (bones and tracks): one shareable, non-dynamic element at Set
// frequency.
VariableDesc SetDesc(const std::string& name, const std::string& elementType)
{
    VariableDesc desc;
    desc.Name = name;
    desc.ElementType = elementType;
    desc.Frequency = Vl::Orrel::Shader::Frequency::Set;
    desc.Size = 1;
    desc.Shareable = true;
    desc.Dynamic = false;
    desc.External = false;
    return desc;
}

} // namespace

bool operator==(const MeshVertex& a, const MeshVertex& b)
{
    return AlmostEqual(a.position, b.position, WeldEpsilon) &&
           AlmostEqual(a.normal, b.normal, WeldEpsilon) && SameSets(a.uvSets, b.uvSets) &&
           SameSets(a.colourSets, b.colourSets) && a.boneNames == b.boneNames &&
           a.weights == b.weights;
}

// Appends to triangles without clearing them first, in polygon order, so running it twice
// duplicates every triangle.
void MeshChunk::Triangulate()
{
    for (const MeshPolygon& polygon : polygons) {
        if (polygon.size() < 3) {
            continue;
        }
        if (polygon.size() == 3) {
            triangles.push_back({polygon[0], polygon[1], polygon[2]});
            continue;
        }
        if (!TriangulatePolygon(polygon, triangles)) {
            // The polygon, or what was left of it, is missing from the mesh: said, with the
            // material, so that the author can find it.
            VL_LOG(2, "Warning: material \"" + name + "\": a polygon of " +
                          std::to_string(polygon.size()) +
                          " corners could not be cut into triangles (it crosses itself, or has no "
                          "area seen along z); what was left of it is dropped.");
        }
    }
}

// Emits three indices per triangle in order. For example, two triangles that share an edge with
// equal vertices give four unique vertices and six indices.
void MeshChunk::BuildIndices()
{
    for (const MeshTriangle& triangle : triangles) {
        for (const MeshVertex& vertex : triangle) {
            indices.push_back(AddVertex(vertex));
        }
    }
}

// A vertex found equal to an earlier one returns that vertex's index, so the first occurrence wins
// and later attribute differences within WeldEpsilon are lost.
unsigned MeshChunk::AddVertex(const MeshVertex& vertex)
{
    // A NaN would weld with nothing, and an infinity would spread into the buffers.
    if (!IsFinite(vertex.position)) {
        VL_THROW("Vertex with a non-finite position, for material: " + name);
    }
    // A negative result means no equal vertex is known yet.
    const long found = weldIndex.Find(vertex, uniqueVertices);
    if (found >= 0) {
        return unsigned(found);
    }
    // The index is the size before the push, so weldIndex records the position the vertex takes.
    const unsigned index = unsigned(uniqueVertices.size());
    uniqueVertices.push_back(vertex);
    weldIndex.Add(vertex, index);
    return index;
}

int MeshChunk::EnsureDummyBone()
{
    auto found = boneIndex.find(DummyBoneName);
    if (found != boneIndex.end()) {
        return found->second;
    }
    MeshBone dummy;
    dummy.name = DummyBoneName;
    dummy.parentName = "Null";
    const int index = int(bones.size());
    bones.push_back(dummy);
    boneIndex[DummyBoneName] = index;
    return index;
}

namespace {

constexpr const char* PrepareSource = "Orrel\\Art\\Prepare";

} // namespace

// The first vertex sets the expected colour and uv set counts; any vertex that differs throws,
// with nothing undone for the vertices already adjusted.
void MeshChunk::SanityCheck()
{
    if (uniqueVertices.empty()) {
        return;
    }
    const size_t colourSets = uniqueVertices.front().colourSets.size();
    const size_t uvSets = uniqueVertices.front().uvSets.size();
    const bool skinned = !bones.empty();
    for (MeshVertex& vertex : uniqueVertices) {
        if (vertex.colourSets.size() != colourSets) {
            VL_THROW_AT(PrepareSource, 425,
                        "Vertices with different number of color sets, for material: " + name);
        }
        if (vertex.uvSets.size() != uvSets) {
            VL_THROW_AT(PrepareSource, 432,
                        "Vertices with different number of texture coordinate sets, for material: " +
                            name);
        }
        if (!skinned) {
            continue;
        }
        std::vector<std::string>& names = vertex.boneNames;
        std::vector<float>& weights = vertex.weights;
        // If names was shorter, the added entries are empty strings, which AssignBoneIndices later
        // sends to the dummy bone unless a bone has an empty name.
        names.resize(weights.size()); // the builder keeps both in step; be sure of it
        if (weights.size() > WeightsPerVertex) {
            // The four largest, largest first; of equal weights the later one first.
            std::vector<size_t> order(weights.size());
            std::iota(order.begin(), order.end(), size_t(0));
            // Example: weights {0.1, 0.4, 0.2, 0.4, 0.3} sort to positions 3, 1, 4, 2, 0 (the
            // later 0.4 comes first), so {0.4, 0.4, 0.3, 0.2} are kept.
            std::sort(order.begin(), order.end(), [&weights](size_t a, size_t b) {
                return weights[a] > weights[b] || (weights[a] == weights[b] && a > b);
            });
            std::vector<std::string> keptNames;
            std::vector<float> keptWeights;
            for (size_t i = 0; i < WeightsPerVertex; ++i) {
                keptNames.push_back(names[order[i]]);
                keptWeights.push_back(weights[order[i]]);
            }
            names.swap(keptNames);
            weights.swap(keptWeights);
        } else if (weights.size() < WeightsPerVertex) {
            // Example: {0.6, 0.2} becomes {0.6, 0.2, 0, 0}, with two dummy names; the dummy bone
            // enters bones only here or in AssignBoneIndices.
            EnsureDummyBone();
            while (weights.size() < WeightsPerVertex) {
                weights.push_back(0.0f);
                names.emplace_back(DummyBoneName);
            }
        }
        const float sum = std::accumulate(weights.begin(), weights.end(), 0.0f);
        // Example: {0.4, 0.4, 0.3, 0.2} sums to 1.3, so each weight is scaled by about 0.769,
        // giving roughly {0.308, 0.308, 0.231, 0.154}. A sum of zero or less is left unscaled.
        if (sum > 0.0f) {
            const float scale = 1.0f / sum;
            for (float& weight : weights) {
                weight *= scale;
            }
        }
        const float total = std::accumulate(weights.begin(), weights.end(), 0.0f);
        if (total < MinimumWeightSum) {
            VL_LOG_AT(1, PrepareSource, 554,
                      boost::str(boost::format("Error with weights: sum = %1% from %2%;%3%;%4%;%5%") %
                                 total % weights[0] % weights[1] % weights[2] % weights[3]));
        }
        const bool allZero = std::all_of(weights.begin(), weights.end(), [](float weight) {
            return -ZeroWeight <= weight && weight <= ZeroWeight;
        });
        // Runs after the log, so a vertex whose weights are all zero is reported and then bound
        // entirely to its first bone.
        if (allZero) {
            weights[0] = 1.0f;
        }
    }
}

// Does nothing without bones, so unskinned vertices keep empty boneIndices.
void MeshChunk::AssignBoneIndices()
{
    if (bones.empty()) {
        return;
    }
    for (MeshVertex& vertex : uniqueVertices) {
        vertex.boneIndices.clear();
        for (const std::string& boneName : vertex.boneNames) {
            auto found = boneIndex.find(boneName);
            if (found != boneIndex.end()) {
                vertex.boneIndices.push_back(unsigned(found->second));
                continue;
            }
            // A weight on a bone this material lacks would leave the vertex short of an
            // index; it goes to the dummy bone, which never moves.
            VL_LOG(1, "Warning: vertex weight names the unknown bone \"" + boneName +
                          "\", for material: " + name);
            vertex.boneIndices.push_back(unsigned(EnsureDummyBone()));
        }
        std::vector<float>& weights = vertex.weights;
        std::vector<unsigned>& indices = vertex.boneIndices;
        const size_t count = std::min(weights.size(), indices.size());
        // Exchange sort on the first count pairs, descending, swapping weights and indices
        // together so each weight keeps its bone. Padding such as {0.2, 0.6, 0, 0} becomes {0.6,
        // 0.2, 0, 0}.
        for (size_t i = 0; i + 1 < count; ++i) {
            for (size_t j = i + 1; j < count; ++j) {
                if (weights[i] < weights[j]) {
                    std::swap(weights[i], weights[j]);
                    std::swap(indices[i], indices[j]);
                }
            }
        }
    }
}

boost::shared_ptr<Vl::Orrel::Shader::VariableSet> MeshChunk::CreateVariableSet()
{
    using namespace Vl::Orrel::Shader;
    auto set = boost::make_shared<VariableSet>();
    if (uniqueVertices.empty()) {
        return set;
    }
    const int count = int(uniqueVertices.size());
    const size_t colourSets = uniqueVertices.front().colourSets.size();
    const size_t uvSets = uniqueVertices.front().uvSets.size();

    auto positions = MakeVariable<Vector3<float>>(VertexPositionDesc(), count);
    auto normals = MakeVariable<Vector3<float>>(VertexNormalDesc(), count);
    std::vector<boost::intrusive_ptr<Variable<Vector3<float>>>> colours;
    for (size_t i = 0; i < colourSets; ++i) {
        colours.push_back(MakeVariable<Vector3<float>>(VertexColorDesc(int(i)), count));
    }
    std::vector<boost::intrusive_ptr<Variable<Vector2<float>>>> uvs;
    for (size_t i = 0; i < uvSets; ++i) {
        uvs.push_back(MakeVariable<Vector2<float>>(VertexTexCoordDesc(int(i)), count));
    }
    // The normal variable is added when any vertex has a normal; vertices without one are not
    // written to it.
    bool hasNormals = false;
    for (int k = 0; k < count; ++k) {
        const MeshVertex& vertex = uniqueVertices[size_t(k)];
        positions->GetElements()[k] = vertex.position;
        if (vertex.hasNormal) {
            normals->GetElements()[k] = vertex.normal;
            hasNormals = true;
        }
        for (size_t i = 0; i < colourSets; ++i) {
            colours[i]->GetElements()[k] = vertex.colourSets[i];
        }
        for (size_t i = 0; i < uvSets; ++i) {
            // Only x and y of each uv set reach the shader; z is dropped.
            uvs[i]->GetElements()[k] =
                Vector2<float>(vertex.uvSets[i].x, vertex.uvSets[i].y);
        }
    }
    set->Add(positions);
    if (hasNormals) {
        set->Add(normals);
    }
    for (const auto& colour : colours) {
        set->Add(colour);
    }
    for (const auto& uv : uvs) {
        set->Add(uv);
    }

    if (!bones.empty()) {
        auto weights = MakeVariable<Vector4<float>>(VertexWeightsDesc(), count);
        auto boneIndices = MakeVariable<Vector4<float>>(VertexBoneIndicesDesc(), count);
        for (int k = 0; k < count; ++k) {
            const MeshVertex& vertex = uniqueVertices[size_t(k)];
            // Entries past a vertex's weights or indices stay 0.
            float w[WeightsPerVertex] = {0, 0, 0, 0};
            float b[WeightsPerVertex] = {0, 0, 0, 0};
            for (size_t i = 0; i < WeightsPerVertex; ++i) {
                if (i < vertex.weights.size()) {
                    w[i] = vertex.weights[i];
                }
                if (i < vertex.boneIndices.size()) {
                    // Bone indices travel as floats because the variable is a Vector4<float>.
                    b[i] = float(vertex.boneIndices[i]);
                }
            }
            weights->GetElements()[k] = Vector4<float>(w[0], w[1], w[2], w[3]);
            boneIndices->GetElements()[k] = Vector4<float>(b[0], b[1], b[2], b[3]);
        }
        set->Add(weights);
        set->Add(boneIndices);
    }

    auto materialName = MakeVariable<std::string>(MaterialNameDesc(), 1);
    materialName->GetElements()[0] = name;
    set->Add(materialName);

    const std::string boneType = Vl::Core::Reflection::GetTypeName<Vl::Orrel::Animation::Bone>();
    const std::string trackType =
        Vl::Core::Reflection::GetTypeName<Vl::Orrel::Animation::ITrack>();
    for (const MeshBone& bone : bones) {
        // A bone missing from boneIndex gets index 0 in its variable name.
        const int index = boneIndex.count(bone.name) ? boneIndex[bone.name] : 0;
        auto variable = MakeVariable<Vl::Orrel::Animation::Bone>(
            SetDesc(FormatIndexedName("Bone%1%", index), boneType), 1);
        Vl::Orrel::Animation::Bone& element = variable->GetElements()[0];
        element.SetName(bone.name);
        element.SetParentName(bone.parentName);
        element.SetInitMatrix(bone.initialMatrix);
        for (const std::string& trackName : bone.trackNames) {
            element.AddAnimationTrackName(trackName);
        }
        set->Add(variable);
        // Tracks pair with names by position up to the shorter list, and null tracks are skipped.
        // SetDescription changes the track object that the bone itself holds.
        for (size_t t = 0; t < bone.tracks.size() && t < bone.trackNames.size(); ++t) {
            if (!bone.tracks[t]) {
                continue;
            }
            bone.tracks[t]->SetDescription(SetDesc(bone.trackNames[t], trackType));
            set->Add(bone.tracks[t]);
        }
    }

    // Holds the welded indices from BuildIndices, three per triangle.
    auto triangleList = MakeVariable<unsigned>(TriangleListDesc(), int(indices.size()));
    std::copy(indices.begin(), indices.end(), triangleList->GetElements());
    set->Add(triangleList);
    return set;
}

} // namespace Vl::Orrel::Art
