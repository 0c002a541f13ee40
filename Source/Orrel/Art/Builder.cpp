/*
 * Keeps the state of the one mesh being built in a function-local static and turns the builder
 * calls into per-material chunks. BeginMesh stores the position matrix and its inverse transpose
 * for normals, empties the material map and selects the placeholder material. Material calls pick
 * or create a chunk keyed by name. Vertex calls fill a pending vertex that is committed only when
 * the next position or EndPrimitive arrives, and bone calls fill a pending bone that EndBone
 * copies into the chunk. EndMesh walks the chunks in name order, and the chunks stay for
 * FindBuiltMaterial until the next BeginMesh.
 */
#include "Orrel/Art/Builder.h"

#include "Orrel/Art/MeshChunk.h"
#include "Orrel/Animation/ITrack.h"
#include "Orrel/Shader/VariableSet.h"

#include "Core/Io/Files.h"

#include <boost/make_shared.hpp>
#include <map>

namespace Vl::Orrel::Art {

using Vl::Core::Math::Matrix4x4;
using Vl::Core::Math::Vector3;

// A file material of this very name shares the placeholder's chunk.
const char* const PlaceholderMaterialName = "OrrelPrepareDummyMaterial";

namespace {

struct BuildState {
    Matrix4x4<float> meshMatrix;
    Matrix4x4<float> normalMatrix;
    // Keyed by material name; the ordered map gives EndMesh its ascending name order.
    std::map<std::string, boost::shared_ptr<MeshChunk>> chunks;
    boost::shared_ptr<MeshChunk> currentChunk;
    std::string currentMaterialName;
    MeshPolygon openPolygon;
    MeshVertex currentVertex;
    // True until the first position of a primitive, so that position does not commit the
    // still-empty pending vertex.
    bool firstVertex = true;
    MeshBone openBone;
    bool boneOpen = false;
};

BuildState& State()
{
    // Constructed on first use and shared by every call; it is never reset, only overwritten piece
    // by piece.
    static BuildState state;
    return state;
}

// Row-vector convention: the fourth row is added as a translation.
Vector3<float> Transform(const Vector3<float>& p, const Matrix4x4<float>& m)
{
    const float* e = m.m;
    // Example with an identity matrix whose translation row is (10, 0, 0): p = (1, 2, 3) gives
    // (11, 2, 3). For normals the fourth row of the inverse transpose is zero whenever transform's
    // fourth column is (0, 0, 0, 1), so no translation reaches them.
    return {p.x * e[0] + p.y * e[4] + p.z * e[8] + e[12],
            p.x * e[1] + p.y * e[5] + p.z * e[9] + e[13],
            p.x * e[2] + p.y * e[6] + p.z * e[10] + e[14]};
}

} // namespace

void BeginMesh(const std::string&, const Matrix4x4<float>& transform, int)
{
    BuildState& state = State();
    state.meshMatrix = transform;
    Matrix4x4<float> inverse = transform;
    inverse.Inverse(true);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            // Transposes the inverse into normalMatrix.
            state.normalMatrix(r, c) = inverse(c, r);
        }
    }
    // The map is cleared before the placeholder is selected, so the placeholder chunk is created
    // fresh in the new map rather than taken over from the previous mesh.
    state.chunks.clear();
    state.currentChunk.reset();
    BeginMaterial(PlaceholderMaterialName);
    state.firstVertex = true;
}

void BeginMaterial(const std::string& name)
{
    BuildState& state = State();
    // Returning to a material appends to its existing chunk, so faces of one material given in
    // several runs end up in one set.
    auto found = state.chunks.find(name);
    if (found != state.chunks.end()) {
        state.currentChunk = found->second;
    } else {
        state.currentChunk = boost::make_shared<MeshChunk>(name);
        state.chunks[name] = state.currentChunk;
    }
    state.currentMaterialName = name;
}

void AddTexture(const std::string& slot, const std::string& fileName)
{
    BuildState& state = State();
    // currentChunk is null only before the first BeginMesh of the process.
    if (state.currentChunk) {
        state.currentChunk->textures[slot] =
            Vl::Core::Io::GetFilenameNoExt(Vl::Core::Io::GetFilenameNoPath(fileName));
    }
}

void AddValue(const std::string& name, float value)
{
    BuildState& state = State();
    if (state.currentChunk) {
        state.currentChunk->floatValues[name] = value;
    }
}

void AddValue(const std::string& name, const Vl::Core::Math::Vector4<float>& value)
{
    BuildState& state = State();
    if (state.currentChunk) {
        state.currentChunk->vectorValues[name] = value;
    }
}

void BeginPrimitive()
{
    BuildState& state = State();
    state.openPolygon.clear();
    state.firstVertex = true;
}

void VertexPosition(const Vector3<float>& position)
{
    BuildState& state = State();
    if (state.firstVertex) {
        state.firstVertex = false;
    } else {
        // Commits the previous vertex with all attributes given since its position. For example,
        // positions p0, p1, p2 and then EndPrimitive push p0 here at p1, p1 at p2, and p2 in
        // EndPrimitive, giving three vertices.
        state.openPolygon.push_back(state.currentVertex);
    }
    // Attributes given before a primitive's first position are discarded here.
    state.currentVertex = MeshVertex();
    state.currentVertex.position = Transform(position, state.meshMatrix);
}

void VertexNormal(const Vector3<float>& normal)
{
    BuildState& state = State();
    state.currentVertex.normal = Transform(normal, state.normalMatrix);
    state.currentVertex.hasNormal = true;
}

void VertexUv(const Vector3<float>& uv)
{
    State().currentVertex.uvSets.push_back(uv);
}

void VertexColor(const Vector3<float>& colour)
{
    State().currentVertex.colourSets.push_back(colour);
}

void VertexWeight(const std::string& boneName, float weight)
{
    BuildState& state = State();
    state.currentVertex.boneNames.push_back(boneName);
    state.currentVertex.weights.push_back(weight);
}

void EndPrimitive()
{
    BuildState& state = State();
    // Commits the last pending vertex; openPolygon is cleared only by the next BeginPrimitive.
    state.openPolygon.push_back(state.currentVertex);
    if (state.currentChunk) {
        state.currentChunk->polygons.push_back(state.openPolygon);
    }
}

bool BeginBone(const std::string& name, const std::string& parentName)
{
    BuildState& state = State();
    // Names are tracked per chunk, so the same bone name may open once in each material.
    if (!state.currentChunk || state.currentChunk->begunBoneNames.count(name) != 0) {
        state.boneOpen = false;
        return false;
    }
    state.currentChunk->begunBoneNames.insert(name);
    state.openBone = MeshBone();
    state.openBone.name = name;
    state.openBone.parentName = parentName;
    // boneOpen gates SetBoneInitialMatrix, AddBoneTrack and EndBone.
    state.boneOpen = true;
    return true;
}

void SetBoneInitialMatrix(const Matrix4x4<float>& matrix)
{
    BuildState& state = State();
    if (state.boneOpen) {
        state.openBone.initialMatrix = matrix;
    }
}

void AddBoneTrack(const boost::intrusive_ptr<Vl::Orrel::Animation::ITrack>& track,
                  const std::string& trackName)
{
    BuildState& state = State();
    if (state.boneOpen) {
        state.openBone.tracks.push_back(track);
        state.openBone.trackNames.push_back(trackName);
    }
}

void EndBone()
{
    BuildState& state = State();
    if (!state.boneOpen || !state.currentChunk) {
        return;
    }
    MeshChunk& chunk = *state.currentChunk;
    const int index = int(chunk.bones.size());
    chunk.bones.push_back(state.openBone);
    // emplace keeps an existing entry, so a second EndBone of the same open bone appends another
    // copy while boneIndex still names the first.
    chunk.boneIndex.emplace(state.openBone.name, index);
}

void EndMesh(ProgressFunction&, VariableSetList& out)
{
    BuildState& state = State();
    // An open polygon that was not ended is dropped.
    VertexPosition(Vector3<float>(0.0f, 0.0f, 0.0f));
    BeginPrimitive();
    for (auto& entry : state.chunks) {
        MeshChunk& chunk = *entry.second;
        // Chunks without polygons are skipped, as is the placeholder when every polygon followed a
        // BeginMaterial.
        if (chunk.polygons.empty()) {
            continue;
        }
        chunk.Triangulate();
        chunk.BuildIndices();
        chunk.SanityCheck();
        chunk.AssignBoneIndices();
        boost::shared_ptr<Vl::Orrel::Shader::VariableSet> set = chunk.CreateVariableSet();
        // Sets with no variables are left out of out.
        if (set->GetVariableCount() > 0) {
            out.push_back(set);
        }
    }
}

VariableSetList EndMesh(ProgressFunction& progress)
{
    VariableSetList sets;
    EndMesh(progress, sets);
    return sets;
}

boost::shared_ptr<const MeshChunk> FindBuiltMaterial(const std::string& name)
{
    BuildState& state = State();
    auto found = state.chunks.find(name);
    if (found == state.chunks.end()) {
        return nullptr;
    }
    return found->second;
}

void BeginPreview(Vl::Orrel::Rendering::WinHandle, const VariableSetList&) {}

void EndPreview() {}

} // namespace Vl::Orrel::Art
