/*
 * Fills a mesh's output arrays with normals, texture coordinates and tangent frames, working in
 * place on the outputs through MendMesh, which keeps the name-to-slot map, the vertex count and
 * the links between seam copies. Mend copies and checks the inputs, then runs the steps in a fixed
 * order, each when asked for: normals, texture coordinates (given or projected on a cylinder),
 * seam fix, texture matrix, then per-triangle frames, crease split and per-vertex sums.
 * Duplicating a vertex grows every non-index array together, so reads by vertex index stay in
 * range. Tangent and binormal are required only after the last duplication.
 */
#include "Orrel/Shader/Compilers/TangentMender.h"

#include "Core/Math/Vector3.h"

#include <cmath>
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <utility>

namespace {

using Attribute = TangentMender::Attribute;
using Vec3 = Vl::Core::Math::Vector3<float>;

// Shorter vectors normalise to zero instead of blowing up.
constexpr float NormalizeEpsilon = 0.00001f;
// A triangle whose texture mapping has less area than this adds no tangent component.
constexpr float TexAreaEpsilon = 0.00001f;
// Smallest distance across the cylinder axis, so that atan2 sees no zero denominator.
constexpr float MinAcrossAxis = 0.0001f;
// Texture coordinates of one edge this far apart straddle the seam of a wrapped mapping.
constexpr float SeamGap = 0.5f;
constexpr float Pi = 3.14159265358979f;

Vec3 Normalized(const Vec3& v)
{
    const float length = v.Length();
    if (length > NormalizeEpsilon) {
        return {v.x / length, v.y / length, v.z / length};
    }
    return {};
}

// First position of every name in a list of arrays.
std::unordered_map<std::string, std::size_t> MapNames(const std::vector<Attribute>& list)
{
    std::unordered_map<std::string, std::size_t> names;
    for (std::size_t i = 0; i < list.size(); ++i) {
        // emplace keeps the first entry for a repeated name, so later entries of that name are
        // never found by name.
        names.emplace(list[i].name, i);
    }
    return names;
}

// The mesh being mended: the output arrays, which hold the working copies.
class MendMesh {
public:
    // The "indices" output must exist (at throws otherwise), and every non-index output must
    // already hold vertexCount * 3 floats; each vertex starts with an empty link list.
    MendMesh(std::vector<Attribute>& outputs, std::size_t vertexCount)
        : mOutputs(outputs), mNames(MapNames(outputs)), mIndicesSlot(mNames.at("indices")),
          mVertexCount(vertexCount), mLinks(vertexCount)
    {
    }

    bool Has(const std::string& name) const { return mNames.count(name) != 0; }
    std::size_t Slot(const std::string& name) const { return mNames.at(name); }
    std::size_t VertexCount() const { return mVertexCount; }
    std::vector<unsigned int>& Indices() { return mOutputs[mIndicesSlot].indices; }
    // Whole triangles only: trailing indices that make no triangle are kept but not read.
    std::size_t TriangleCount() { return Indices().size() / 3; }
    std::vector<float>& Data(std::size_t slot) { return mOutputs[slot].data; }

    Vec3 Get(std::size_t slot, unsigned int vertex) const
    {
        const float* p = &mOutputs[slot].data[std::size_t(vertex) * 3];
        return {p[0], p[1], p[2]};
    }
    void Set(std::size_t slot, unsigned int vertex, const Vec3& value)
    {
        float* p = &mOutputs[slot].data[std::size_t(vertex) * 3];
        p[0] = value.x;
        p[1] = value.y;
        p[2] = value.z;
    }

    // Makes sure an output of this name exists, appending one (with data of one value per
    // vertex, all zero) when it does not; answers its position.
    std::size_t Require(const std::string& name)
    {
        auto found = mNames.find(name);
        if (found != mNames.end()) {
            return found->second;
        }
        Attribute added;
        added.name = name;
        added.data.assign(mVertexCount * 3, 0.0f);
        mOutputs.push_back(std::move(added));
        mNames.emplace(name, mOutputs.size() - 1);
        return mOutputs.size() - 1;
    }

    // Appends a copy of a vertex to every array but the index list; answers the new index.
    unsigned int Duplicate(unsigned int vertex)
    {
        for (Attribute& output : mOutputs) {
            // Skipped by name because the index list holds no per-vertex data; every other array,
            // carried ones included, grows by one vertex.
            if (output.name == "indices") {
                continue;
            }
            const std::size_t at = std::size_t(vertex) * 3;
            // Copied into locals first, because push_back may reallocate and leave data[at]
            // dangling before it is read.
            const float x = output.data[at];
            const float y = output.data[at + 1];
            const float z = output.data[at + 2];
            output.data.push_back(x);
            output.data.push_back(y);
            output.data.push_back(z);
        }
        mLinks.emplace_back();
        // The new index is the old count: 100 vertices give the copy index 100 and leave the count
        // at 101.
        return static_cast<unsigned int>(mVertexCount++);
    }

    void Link(unsigned int a, unsigned int b)
    {
        mLinks[a].push_back(b);
        mLinks[b].push_back(a);
    }
    const std::vector<unsigned int>& Links(unsigned int vertex) const { return mLinks[vertex]; }

private:
    std::vector<Attribute>& mOutputs;
    std::unordered_map<std::string, std::size_t> mNames;
    std::size_t mIndicesSlot;
    std::size_t mVertexCount;
    std::vector<std::vector<unsigned int>> mLinks; // vertices linked with each by duplication
};

void ComputeNormals(MendMesh& mesh, std::size_t normalSlot, int normalMode)
{
    const std::size_t positionSlot = mesh.Slot("position");
    std::vector<float>& normals = mesh.Data(normalSlot);
    // Zeroed first because the loop only adds; a vertex used by no triangle stays zero through the
    // final normalisation.
    normals.assign(mesh.VertexCount() * 3, 0.0f);
    const std::vector<unsigned int>& indices = mesh.Indices();
    for (std::size_t t = 0; t < mesh.TriangleCount(); ++t) {
        const unsigned int i0 = indices[t * 3];
        const unsigned int i1 = indices[t * 3 + 1];
        const unsigned int i2 = indices[t * 3 + 2];
        const Vec3 p0 = mesh.Get(positionSlot, i0);
        const Vec3 e1 = Normalized(mesh.Get(positionSlot, i1) - p0);
        const Vec3 e2 = Normalized(mesh.Get(positionSlot, i2) - p0);
        // The edges are normalised first, so the cross product's length is the sine of the angle
        // at the first corner, e.g. 1 for a right angle and 0.5 for 30 degrees; a collapsed edge
        // gives zero and the triangle adds nothing.
        Vec3 n = Cross(e1, e2);
        if (normalMode == TangentMender::NormalUnitFaces) {
            n = Normalized(n);
        }
        for (unsigned int i : {i0, i1, i2}) {
            mesh.Set(normalSlot, i, mesh.Get(normalSlot, i) + n);
        }
    }
    for (std::size_t v = 0; v < mesh.VertexCount(); ++v) {
        const auto vertex = static_cast<unsigned int>(v);
        mesh.Set(normalSlot, vertex, Normalized(mesh.Get(normalSlot, vertex)));
    }
}

float Component(const Vec3& v, int axis)
{
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

float ClampUnit(float value)
{
    if (value <= 0.0f) {
        return 0.0f;
    }
    if (value >= 1.0f) {
        return 1.0f;
    }
    return value;
}

// Texture coordinates from a cylinder around the longest axis of the bounding box: u circles
// the axis, v runs along it.
void ProjectCylinder(MendMesh& mesh, std::size_t texSlot)
{
    const std::size_t positionSlot = mesh.Slot("position");
    Vec3 low(std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
             std::numeric_limits<float>::max());
    Vec3 high(std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest(),
              std::numeric_limits<float>::lowest());
    for (std::size_t v = 0; v < mesh.VertexCount(); ++v) {
        const Vec3 p = mesh.Get(positionSlot, static_cast<unsigned int>(v));
        low = {std::fmin(low.x, p.x), std::fmin(low.y, p.y), std::fmin(low.z, p.z)};
        high = {std::fmax(high.x, p.x), std::fmax(high.y, p.y), std::fmax(high.z, p.z)};
    }
    const Vec3 centre = (low + high) * 0.5f;
    const float ex = std::fabs(high.x - low.x);
    const float ey = std::fabs(high.y - low.y);
    const float ez = std::fabs(high.z - low.z);

    // The axis, and the two components taken across it as (a, b).
    int axis = 1;
    int across0 = 0;
    int across1 = 2;
    // Ties go to x first, then z, then y. Example: extents 1, 3, 2 choose y as the axis, with z as
    // a and x as b.
    if (ex >= ey && ex >= ez) {
        axis = 0;
        across0 = ey <= ez ? 2 : 1;
        across1 = ey <= ez ? 1 : 2;
    } else if (ey <= ez && ex <= ez) {
        axis = 2;
        across0 = ex >= ey ? 0 : 1;
        across1 = ex >= ey ? 1 : 0;
    } else {
        across0 = ez >= ex ? 2 : 0;
        across1 = ez >= ex ? 0 : 2;
    }
    const float longest = axis == 0 ? ex : (axis == 1 ? ey : ez);

    for (std::size_t v = 0; v < mesh.VertexCount(); ++v) {
        const auto vertex = static_cast<unsigned int>(v);
        const Vec3 d = centre - mesh.Get(positionSlot, vertex);
        float a = Component(d, across0);
        const float b = Component(d, across1);
        if (std::fabs(a) < MinAcrossAxis) {
            a = a >= 0.0f ? MinAcrossAxis : -MinAcrossAxis;
        }
        // atan2 lies in -pi..pi and is mapped to 0..1: a = 1, b = 0 gives angle 0 and u 0.5.
        const float u = ClampUnit((std::atan2(b, a) / Pi + 1.0f) / 2.0f);
        // A mesh without extent (all positions coincide) sits in the middle instead of 0 / 0.
        const float along = longest > 0.0f ? Component(d, axis) / longest + 0.5f : 0.5f;
        // d runs from the vertex to the centre, so the vertex at the low end of the axis has along
        // 1 and stored v 1 - 1 = 0, and the high end gets v 1.
        const float v01 = ClampUnit(along);
        // Turns the seam a quarter turn while staying in 0..1: u 0.5 becomes 0.25 and u 0.1
        // becomes 0.85.
        float shifted = u - 0.25f;
        if (shifted < 0.0f) {
            shifted = u + 0.75f;
        }
        mesh.Set(texSlot, vertex, {shifted, 1.0f - v01, 1.0f});
    }
}

// Gives every triangle edge that straddles the seam of wrapped coordinates a copy of its
// lower vertex, one period up, so the triangle no longer spans the whole texture.
void FixSeam(MendMesh& mesh, std::size_t texSlot)
{
    static const int Edges[3][2] = {{0, 1}, {1, 2}, {2, 0}};
    std::vector<unsigned int>& indices = mesh.Indices();
    for (std::size_t t = 0; t < mesh.TriangleCount(); ++t) {
        for (int coordinate = 0; coordinate < 2; ++coordinate) {
            for (const auto& edge : Edges) {
                // References into the index list: replacing lower rewrites the triangle, so its
                // later edges read the copy. Example with u 0.9, 0.05, 0.1: edge 0-1 copies corner
                // 1 at 1.05, edge 1-2 then copies corner 2 at 1.1, and edge 2-0 (1.1 against 0.9)
                // is left alone.
                unsigned int& first = indices[t * 3 + std::size_t(edge[0])];
                unsigned int& second = indices[t * 3 + std::size_t(edge[1])];
                const float a = mesh.Data(texSlot)[std::size_t(first) * 3 + std::size_t(coordinate)];
                const float b = mesh.Data(texSlot)[std::size_t(second) * 3 + std::size_t(coordinate)];
                if (std::fabs(a - b) < SeamGap) {
                    continue;
                }
                unsigned int& lower = a < b ? first : second;
                const unsigned int original = lower;
                const unsigned int copy = mesh.Duplicate(original);
                mesh.Data(texSlot)[std::size_t(copy) * 3 + std::size_t(coordinate)] += 1.0f;
                lower = copy;
                // Linked so that ComputeTangents gives the original and its copy one shared frame.
                mesh.Link(original, copy);
            }
        }
    }
}

// Treats each coordinate as the row vector (x, y, z, 1) times the 4x4 matrix m and keeps the first
// three results; m[3], m[7], m[11] and m[15] are not read.
void ApplyTextureMatrix(MendMesh& mesh, std::size_t texSlot, const float* m)
{
    for (std::size_t v = 0; v < mesh.VertexCount(); ++v) {
        const auto vertex = static_cast<unsigned int>(v);
        const Vec3 t = mesh.Get(texSlot, vertex);
        mesh.Set(texSlot, vertex,
                 {t.x * m[0] + t.y * m[4] + t.z * m[8] + m[12],
                  t.x * m[1] + t.y * m[5] + t.z * m[9] + m[13],
                  t.x * m[2] + t.y * m[6] + t.z * m[10] + m[14]});
    }
}

struct TriangleFrame {
    Vec3 tangent;
    Vec3 binormal;
    Vec3 normal;
};

// The direction in which u (tangent) and v (binormal) grow across the triangle, one position
// component at a time: the plane through the three (position, u, v) points gives du/dk and
// dv/dk as -n.y / n.x and -n.z / n.x.
TriangleFrame FrameOf(MendMesh& mesh, std::size_t t, std::size_t positionSlot,
                      std::size_t texSlot)
{
    const std::vector<unsigned int>& indices = mesh.Indices();
    const Vec3 p0 = mesh.Get(positionSlot, indices[t * 3]);
    const Vec3 p1 = mesh.Get(positionSlot, indices[t * 3 + 1]);
    const Vec3 p2 = mesh.Get(positionSlot, indices[t * 3 + 2]);
    const Vec3 t0 = mesh.Get(texSlot, indices[t * 3]);
    const Vec3 t1 = mesh.Get(texSlot, indices[t * 3 + 1]);
    const Vec3 t2 = mesh.Get(texSlot, indices[t * 3 + 2]);
    float tangent[3] = {0.0f, 0.0f, 0.0f};
    float binormal[3] = {0.0f, 0.0f, 0.0f};
    for (int k = 0; k < 3; ++k) {
        // Points (position component k, u, v) of the corners, taken relative to corner 0; the
        // third texture component is not used.
        const Vec3 e1(Component(p1, k) - Component(p0, k), t1.x - t0.x, t1.y - t0.y);
        const Vec3 e2(Component(p2, k) - Component(p0, k), t2.x - t0.x, t2.y - t0.y);
        // The plane normal n satisfies n.x dk + n.y du + n.z dv = 0, so dk/du = -n.y / n.x and
        // dk/dv = -n.z / n.x, the k-th components of the position's change along u and along v.
        // n.x is twice the signed texture-space area, the same for every k, so below
        // TexAreaEpsilon all three components stay zero.
        const Vec3 n = Cross(e1, e2);
        if (std::fabs(n.x) > TexAreaEpsilon) {
            tangent[k] = -n.y / n.x;
            binormal[k] = -n.z / n.x;
        }
    }
    TriangleFrame frame;
    frame.tangent = Normalized({tangent[0], tangent[1], tangent[2]});
    frame.binormal = Normalized({binormal[0], binormal[1], binormal[2]});
    frame.normal = Normalized(Cross(frame.tangent, frame.binormal));
    return frame;
}

// Across an edge whose two triangles' frames differ by more than the crease angle, the later
// triangle gets its own copies of the edge's vertices.
void SplitCreases(MendMesh& mesh, const std::vector<TriangleFrame>& frames, float creaseAngle)
{
    static const int Edges[3][2] = {{0, 1}, {1, 2}, {2, 0}};
    // Compared with absolute dot products of unit vectors: creaseAngle pi / 3 gives 0.5, so frames
    // about 66 degrees apart (dot 0.4) split. Zero vectors give dot 0 and split whenever the limit
    // is above 0.
    const float limit = std::cos(creaseAngle);
    std::unordered_map<std::uint64_t, std::size_t> firstTriangle;
    std::vector<unsigned int>& indices = mesh.Indices();
    for (std::size_t t = 0; t < frames.size(); ++t) {
        for (const auto& edge : Edges) {
            unsigned int& first = indices[t * 3 + std::size_t(edge[0])];
            unsigned int& second = indices[t * 3 + std::size_t(edge[1])];
            // The smaller index goes in the high 32 bits, so both windings of an edge map to one
            // key.
            const std::uint64_t key = (std::uint64_t(std::min(first, second)) << 32) |
                                      std::uint64_t(std::max(first, second));
            // The first triangle to use an edge is remembered; every later one is compared with
            // it, not with each other.
            const auto entered = firstTriangle.emplace(key, t);
            if (entered.second) {
                continue;
            }
            const TriangleFrame& other = frames[entered.first->second];
            const TriangleFrame& own = frames[t];
            if (std::fabs(Dot(own.tangent, other.tangent)) < limit ||
                std::fabs(Dot(own.binormal, other.binormal)) < limit ||
                std::fabs(Dot(own.normal, other.normal)) < limit) {
                // Only the current triangle moves to the copies. They are not linked, so they keep
                // separate frames; this triangle's later edges then use the new indices and count
                // as unseen edges.
                first = mesh.Duplicate(first);
                second = mesh.Duplicate(second);
            }
        }
    }
}

void ComputeTangents(MendMesh& mesh, std::size_t texSlot, float creaseAngle, bool noCreaseSplit,
                     int wrapMode)
{
    const std::size_t positionSlot = mesh.Slot("position");
    std::vector<TriangleFrame> frames(mesh.TriangleCount());
    for (std::size_t t = 0; t < frames.size(); ++t) {
        frames[t] = FrameOf(mesh, t, positionSlot, texSlot);
    }
    if (!noCreaseSplit) {
        SplitCreases(mesh, frames, creaseAngle);
    }

    std::vector<Vec3> tangentSums(mesh.VertexCount());
    std::vector<Vec3> binormalSums(mesh.VertexCount());
    const std::vector<unsigned int>& indices = mesh.Indices();
    for (std::size_t t = 0; t < frames.size(); ++t) {
        for (std::size_t corner = 0; corner < 3; ++corner) {
            // Each triangle adds its whole unit frame to every corner, so a vertex's direction is
            // the unweighted sum of its triangles' frames.
            tangentSums[indices[t * 3 + corner]] += frames[t].tangent;
            binormalSums[indices[t * 3 + corner]] += frames[t].binormal;
        }
    }
    if (wrapMode == TangentMender::WrapFixSeam) {
        // Copies made at the seam are one vertex of the surface: each adds the others' sums
        // as they were before this step, so linked copies end with the same frame.
        const std::vector<Vec3> tangentOwn = tangentSums;
        // Example: an original with its own tangent (1, 0, 0) is linked to a copy with (0, 1, 0);
        // both end with (1, 1, 0), which normalises to about (0.707, 0.707, 0).
        const std::vector<Vec3> binormalOwn = binormalSums;
        for (std::size_t v = 0; v < mesh.VertexCount(); ++v) {
            for (unsigned int linked : mesh.Links(static_cast<unsigned int>(v))) {
                tangentSums[v] += tangentOwn[linked];
                binormalSums[v] += binormalOwn[linked];
            }
        }
    }

    // Required only after every duplication so that new arrays get the final vertex count; an
    // existing output keeps its slot and is overwritten.
    const std::size_t tangentSlot = mesh.Require("tangent");
    const std::size_t binormalSlot = mesh.Require("binormal");
    for (std::size_t v = 0; v < mesh.VertexCount(); ++v) {
        const auto vertex = static_cast<unsigned int>(v);
        mesh.Set(tangentSlot, vertex, Normalized(tangentSums[v]));
        mesh.Set(binormalSlot, vertex, Normalized(binormalSums[v]));
    }
}

std::string CountText(std::size_t value)
{
    return std::to_string(value);
}

} // namespace

bool TangentMender::Mend(const std::vector<Attribute>& inputs, std::vector<Attribute>& outputs,
                         float creaseAngle, const float* textureMatrix, bool noCreaseSplit,
                         int wrapMode, int normalMode)
{
    // Outputs keep their names, extra entries come in with empty names, and all contents are
    // cleared so nothing of an earlier call survives.
    outputs.resize(inputs.size() + 4);
    for (Attribute& output : outputs) {
        output.data.clear();
        output.indices.clear();
    }
    const auto inputNames = MapNames(inputs);
    const auto outputNames = MapNames(outputs);
    // An output named like an input becomes a full copy of it, index list included.
    for (Attribute& output : outputs) {
        const auto input = inputNames.find(output.name);
        if (input != inputNames.end()) {
            output = inputs[input->second];
        }
    }

    const auto fail = [this](const std::string& message) {
        mMessages.push_back(message);
        return false;
    };
    if (inputNames.count("indices") == 0) {
        return fail("Missing indices from input");
    }
    if (outputNames.count("indices") == 0) {
        return fail("Missing indices from output");
    }
    if (inputNames.count("position") == 0) {
        return fail("Missing position from input");
    }
    if (outputNames.count("position") == 0) {
        return fail("Missing position from output");
    }

    // Every per-vertex array is read by vertex index, so all must agree on the vertex count
    // and every triangle must name existing vertices.
    const std::vector<float>& positions = inputs[inputNames.at("position")].data;
    // The position length decides the vertex count: 30 floats mean 10 vertices, and each other
    // array must then hold exactly 30.
    if (positions.size() % 3 != 0) {
        return fail("Array \"position\" holds " + CountText(positions.size()) +
                    " floats, not three per vertex");
    }
    const std::size_t vertexCount = positions.size() / 3;
    for (const Attribute& input : inputs) {
        if (input.name != "indices" && input.data.size() != vertexCount * 3) {
            return fail("Array \"" + input.name + "\" holds " + CountText(input.data.size()) +
                        " floats, expected " + CountText(vertexCount * 3) +
                        " (three per vertex)");
        }
    }
    const std::vector<unsigned int>& inputIndices = inputs[inputNames.at("indices")].indices;
    // Only whole triangles are checked, matching TriangleCount; 7 indices check the first 6.
    const std::size_t wholeTriangles = inputIndices.size() / 3 * 3;
    for (std::size_t i = 0; i < wholeTriangles; ++i) {
        if (inputIndices[i] >= vertexCount) {
            return fail("Triangle " + CountText(i / 3) + " uses vertex " +
                        CountText(inputIndices[i]) + ", the mesh has " + CountText(vertexCount) +
                        " vertices");
        }
    }

    // Outputs with no input of their name, empty-named extras included, start as copies of the
    // positions, so every array has one value per vertex for Get and Duplicate; arrays not
    // computed later keep these values.
    for (Attribute& output : outputs) {
        if (output.name != "indices" && output.data.empty()) {
            output.data = positions;
        }
    }
    MendMesh mesh(outputs, vertexCount);

    // Asking for tangent or binormal also brings in normals and tex0, which are appended when
    // absent from the outputs.
    const bool wantsFrame = mesh.Has("tangent") || mesh.Has("binormal");
    // Given normals are kept as copied; they are computed only when no input supplies them.
    if ((mesh.Has("normal") || wantsFrame) && inputNames.count("normal") == 0) {
        ComputeNormals(mesh, mesh.Require("normal"), normalMode);
    }

    if (mesh.Has("tex0") || wantsFrame) {
        // Require appends a zero-filled tex0 when it was not asked for; the input's copy or the
        // cylinder projection then replaces its contents.
        const std::size_t texSlot = mesh.Require("tex0");
        const auto input = inputNames.find("tex0");
        if (input != inputNames.end()) {
            mesh.Data(texSlot) = inputs[input->second].data;
        } else {
            ProjectCylinder(mesh, texSlot);
        }
        // The seam fix sees the coordinates before the texture matrix, so its gap of 0.5 and its
        // shift of 1 apply to the given or projected values.
        if (wrapMode == WrapFixSeam) {
            FixSeam(mesh, texSlot);
        }
        if (textureMatrix != nullptr) {
            ApplyTextureMatrix(mesh, texSlot, textureMatrix);
        }
        if (wantsFrame) {
            ComputeTangents(mesh, texSlot, creaseAngle, noCreaseSplit, wrapMode);
        }
    }
    return true;
}
