#include "Orrel/Art/WeldIndex.h"

#include "Orrel/Art/MeshChunk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using Vl::Core::Math::Vector3;
using Vl::Orrel::Art::MeshChunk;
using Vl::Orrel::Art::MeshVertex;

namespace {

MeshVertex At(float x, float y, float z)
{
    MeshVertex vertex;
    vertex.position = Vector3<float>(x, y, z);
    return vertex;
}

// Welding as a plain scan: the first earlier vertex with the same x that equals the new one.
std::vector<unsigned> ReferenceIndices(const std::vector<MeshVertex>& vertices)
{
    std::vector<MeshVertex> unique;
    std::vector<unsigned> indices;
    for (const MeshVertex& vertex : vertices) {
        unsigned index = unsigned(unique.size());
        for (unsigned i = 0; i < unique.size(); ++i) {
            if (unique[i].position.x == vertex.position.x && unique[i] == vertex) {
                index = i;
                break;
            }
        }
        if (index == unique.size()) {
            unique.push_back(vertex);
        }
        indices.push_back(index);
    }
    return indices;
}

std::vector<unsigned> WeldedIndices(const std::vector<MeshVertex>& vertices)
{
    MeshChunk chunk("m");
    std::vector<unsigned> indices;
    for (const MeshVertex& vertex : vertices) {
        indices.push_back(chunk.AddVertex(vertex));
    }
    return indices;
}

} // namespace

TEST(WeldIndexTest, PairsWeldWithinTheToleranceOnYAndZAndOnlyOnEqualX)
{
    const float cell = std::ldexp(3.0f, -32); // a cell border of the index
    struct Case {
        const char* name;
        MeshVertex first;
        MeshVertex second;
        bool welded;
    };
    const Case cases[] = {
        {"same position", At(1, 2, 3), At(1, 2, 3), true},
        {"y within 1e-10 of 0", At(5, 0, 0), At(5, 1e-10f, 0), true},
        {"z beyond 1e-10 of 0", At(5, 0, 0), At(5, 0, 3e-10f), false},
        {"y across a cell border", At(5, cell - 7e-11f, 1), At(5, cell + 2e-11f, 1), true},
        {"negative and positive zero", At(-0.0f, -0.0f, 0), At(0, 0, -0.0f), true},
        {"x differs by 1e-11", At(0, 0, 0), At(1e-11f, 0, 0), false},
        {"y one float step apart", At(5, 1, 1), At(5, std::nextafter(1.0f, 2.0f), 1), false},
        {"large equal z", At(5, 1, -3e30f), At(5, 1, -3e30f), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<unsigned> indices = WeldedIndices({c.first, c.second});
        EXPECT_EQ(indices, ReferenceIndices({c.first, c.second}));
        EXPECT_EQ(indices[1], c.welded ? 0u : 1u);
    }
}

TEST(WeldIndexTest, TheFirstEqualVertexWinsAcrossCells)
{
    // Two vertices on either side of a cell border that do not weld with each other; a third
    // between them welds with both and takes the one given first, in the higher cell.
    const float border = std::ldexp(3.0f, -32); // cells are centred on multiples of 2^-31
    const std::vector<MeshVertex> vertices = {At(2, border + 7e-11f, 0), At(2, border - 7e-11f, 0),
                                              At(2, border, 0)};
    EXPECT_EQ(WeldedIndices(vertices), (std::vector<unsigned>{0, 1, 0}));
}

TEST(WeldIndexTest, WeldsLikeAPlainScanOnWallsFloorsAndAttributes)
{
    // A wall (constant x), a floor (constant z) and a cloud of values near 0, with repeats and
    // vertices that differ only in a uv, shuffled.
    std::mt19937 random(11);
    std::vector<MeshVertex> vertices;
    const float nearZero[] = {0.0f,    -0.0f,   5e-11f,  -5e-11f, 1e-10f,
                              2e-10f,  4.6e-10f, 4.7e-10f, 6.9e-10f, 7.0e-10f};
    for (int i = 0; i < 20; ++i) {
        for (int j = 0; j < 20; ++j) {
            vertices.push_back(At(3, float(i) * 0.5f, float(j) * 0.25f));
            vertices.push_back(At(float(i) * 0.5f, float(j) * 0.25f, 0));
            MeshVertex cloud = At(1, nearZero[i % 10], nearZero[j % 10]);
            cloud.uvSets.push_back(Vector3<float>(float(j % 2), 0, 0));
            vertices.push_back(cloud);
        }
    }
    const std::size_t count = vertices.size();
    for (std::size_t i = 0; i < count; ++i) {
        vertices.push_back(vertices[std::uniform_int_distribution<std::size_t>(0, count - 1)(random)]);
    }
    std::shuffle(vertices.begin(), vertices.end(), random);
    EXPECT_EQ(WeldedIndices(vertices), ReferenceIndices(vertices));
}

// Many vertices at one position (particle corners at their emitter) told apart by their other
// attributes: values at and around the borders of the index's attribute cells, near zero and
// far from it, with and without the comparison's tolerance, weld exactly as a plain scan welds
// them, also for a vertex with many values near a border.
TEST(WeldIndexTest, VerticesAtOnePositionWeldLikeAPlainScanByTheirAttributes)
{
    std::mt19937 random(5);
    const float border = std::ldexp(1.0f, -25); // half an attribute cell of the index
    const float values[] = {0.0f,           -0.0f,         1e-10f,        -1e-10f,
                            border,         -border,       border + 1e-10f, border - 1e-10f,
                            3 * border,     3 * border + 2e-10f, 0.5f,     1.0f,
                            std::ldexp(1.0f, -8), std::nextafter(std::ldexp(1.0f, -8), 0.0f)};
    const auto pick = [&] {
        return values[std::uniform_int_distribution<std::size_t>(0, std::size(values) - 1)(random)];
    };
    std::vector<MeshVertex> vertices;
    for (int i = 0; i < 3000; ++i) {
        MeshVertex corner = At(2, 0, 0);
        corner.normal = Vector3<float>(pick(), pick(), pick());
        corner.uvSets.push_back(Vector3<float>(pick(), pick(), 0));
        if (i % 3 == 0) {
            corner.colourSets.push_back(Vector3<float>(pick(), pick(), pick()));
        }
        if (i % 5 == 0) {
            corner.boneNames = {"Bone"};
            corner.weights = {i % 10 == 0 ? 0.0f : -0.0f};
        }
        vertices.push_back(corner);
    }
    EXPECT_EQ(WeldedIndices(vertices), ReferenceIndices(vertices));
}
