/*
 * Tests for the shadow-volume builder. Each mesh first goes through the edge and face-normal
 * compilers. The result is passed to CreateShadowVolumeGeometry on a recording device. The
 * recorded buffers are then read back as positions (stream 0), normals (stream 1) and indices. The
 * checks cover vertex and index counts, that the volume is closed, which normals sit at each
 * corner, the winding of a border quad, and that bad or missing lists throw without leaving device
 * resources alive.
 */
#include "Orrel/Shader/CreateShadowVolumeGeometry.h"

#include "Compilers/CompileFixture.h"
#include "Orrel/Shader/Compilers/EdgeCompiler.h"
#include "Orrel/Shader/Compilers/FaceNormalCompiler.h"
#include "Orrel/Rendering/IPrimitiveBuffer.h"
#include "Orrel/Rendering/IVertexBuffer.h"
#include "Support/RecordingDevice.h"
#include "Support/RecordingPrimitiveBuffer.h"
#include "Support/RecordingVertexBuffer.h"

#include "Core/Debug/Exception.h"
#include "Core/Debug/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <tuple>

using namespace CompileTesting;
using Vl::Core::Debug::Exception;
using Vl::Orrel::Rendering::DeclType;
using Vl::Orrel::Rendering::DeclUsage;
using Vl::Orrel::Rendering::IDevice;
using Vl::Orrel::Rendering::IPrimitiveBuffer;
using Vl::Orrel::Rendering::IVertexBuffer;
using Vl::Orrel::Rendering::VertexElement;
namespace S = Vl::Orrel::Shader;

namespace {

class CreateShadowVolumeGeometryTest : public ::testing::Test {
protected:
    boost::intrusive_ptr<RecordingDevice> recording{new RecordingDevice()};
    boost::intrusive_ptr<IDevice> device{recording.get()};
    // Captures the log so that the compilers' warnings about open meshes stay out of the test
    // output.
    Vl::Core::Debug::LogCapture log;

    // The mesh with its edge and face-normal lists, as the preprocessors make them.
    static boost::shared_ptr<VariableSet> Prepared(const Mesh& mesh)
    {
        // Edges are compiled before face normals, the same order the preprocessors use, and the
        // builder needs both lists.
        auto set = MeshSet(mesh);
        EdgeCompiler().Process(set, {});
        FaceNormalCompiler().Process(set, {});
        return set;
    }

    struct Volume {
        std::vector<Vec3> positions;
        std::vector<unsigned int> indices;
        std::vector<Vec3> normals;
    };

    // If either buffer is missing or is not a recording one, this records a failure and returns an
    // empty Volume, so the caller's checks fail on empty vectors instead of crashing.
    Volume Build(boost::shared_ptr<VariableSet>& set)
    {
        boost::intrusive_ptr<IVertexBuffer> vertices;
        boost::intrusive_ptr<IPrimitiveBuffer> primitives;
        S::CreateShadowVolumeGeometry(set, device, vertices, primitives);
        auto* recordedVertices = dynamic_cast<Vl::TestSupport::RecordingVertexBuffer*>(vertices.get());
        auto* recordedIndices = dynamic_cast<Vl::TestSupport::RecordingPrimitiveBuffer*>(primitives.get());
        if (recordedVertices == nullptr || recordedIndices == nullptr) {
            ADD_FAILURE() << "no buffers";
            return {};
        }
        // These elements have to match the ones the builder declares, since Read looks the bytes
        // up by element.
        VertexElement position;
        position.type = DeclType::Float3;
        position.usage = DeclUsage::Position;
        VertexElement normal = position;
        normal.usage = DeclUsage::Normal;
        normal.stream = 1; // one stream per element, normals after positions
        return {recordedVertices->Read<Vec3>(position), recordedIndices->GetIndices(),
                recordedVertices->Read<Vec3>(normal)};
    }

    // Every directed edge between two distinct positions is matched by as many reverse ones.
    static void ExpectClosed(const Volume& volume)
    {
        using Key = std::tuple<float, float, float>;
        // Vertices are keyed by their position value rather than their index, because the volume
        // gives each quad and each triangle corner its own vertex.
        const auto key = [&volume](unsigned int index) {
            const Vec3& p = volume.positions.at(index);
            return Key(p.x, p.y, p.z);
        };
        std::map<std::pair<Key, Key>, int> directed;
        // Every three indices form one triangle; a partial triangle stops the check here.
        ASSERT_EQ(volume.indices.size() % 3, 0u);
        for (std::size_t t = 0; t < volume.indices.size(); t += 3) {
            for (int side = 0; side < 3; ++side) {
                const Key from = key(volume.indices[t + std::size_t(side)]);
                const Key to = key(volume.indices[t + std::size_t((side + 1) % 3)]);
                // A side whose two ends share a position bounds no area, so it is left out of the
                // matching.
                if (from != to) {
                    ++directed[{from, to}];
                }
            }
        }
        // The volume counts as closed when, for each directed edge, its reverse occurs the same
        // number of times.
        for (const auto& [edge, count] : directed) {
            const auto reverse = directed.find({edge.second, edge.first});
            EXPECT_TRUE(reverse != directed.end() && reverse->second == count)
                << "unmatched directed edge";
        }
    }
};

} // namespace

TEST_F(CreateShadowVolumeGeometryTest, ClosedMeshesGiveClosedVolumes)
{
    const struct {
        const char* name;
        Mesh mesh;
        std::size_t edges;
    } cases[] = {{"tetrahedron", Tetrahedron(), 6}, {"cube", Cube(), 18}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto set = Prepared(c.mesh);
        const std::size_t triangles = c.mesh.triangles.size() / 3;
        const Volume volume = Build(set);
        // Each edge becomes a quad of two triangles with six vertices of its own, and each
        // triangle adds three vertices. The tetrahedron gives 6*6 + 3*4 = 48; the cube gives 6*18
        // + 3*12 = 144.
        EXPECT_EQ(volume.positions.size(), 6 * c.edges + 3 * triangles);
        EXPECT_EQ(volume.indices.size(), 6 * c.edges + 3 * triangles);
        ExpectClosed(volume);
    }
}

TEST_F(CreateShadowVolumeGeometryTest, EveryCornerCarriesTheFaceNormalOfEachOfItsTriangles)
{
    // Keys on a 1e-4 grid, so that normals normalised apart compare equal.
    using Key = std::tuple<long, long, long>;
    // Rounds each component to the nearest multiple of 1e-4, so values that differ only by
    // rounding fall on the same key.
    const auto key = [](const Vec3& v) {
        return Key(std::lround(v.x * 1e4f), std::lround(v.y * 1e4f), std::lround(v.z * 1e4f));
    };
    for (const Mesh& mesh : {Tetrahedron(), Cube()}) {
        auto set = Prepared(mesh);
        const auto* faceNormals =
            dynamic_cast<const Vl::Orrel::Shader::Variable<Vec3>*>(
                set->GetVariable("FaceNormalList").get());
        ASSERT_NE(faceNormals, nullptr);
        // Each position of the mesh with the unit normals of the triangles it is a corner of.
        std::map<Key, std::set<Key>> expected;
        for (std::size_t t = 0; t < mesh.triangles.size() / 3; ++t) {
            Vec3 normal = faceNormals->GetElements()[t];
            // Normalised so that it compares on the grid with the unit normals the volume stores.
            normal.Normalize();
            for (std::size_t corner = 0; corner < 3; ++corner) {
                expected[key(mesh.positions.at(mesh.triangles[3 * t + corner]))].insert(
                    key(normal));
            }
        }
        const Volume volume = Build(set);
        ASSERT_EQ(volume.normals.size(), volume.positions.size());
        std::map<Key, std::set<Key>> actual;
        for (std::size_t v = 0; v < volume.positions.size(); ++v) {
            // Every normal in the volume must have unit length, to within 1e-5.
            EXPECT_NEAR(volume.normals[v].Dot(volume.normals[v]), 1.0f, 1e-5f) << "vertex " << v;
            actual[key(volume.positions[v])].insert(key(volume.normals[v]));
        }
        // The map comparison is exact, so a position that carries an extra normal fails just as
        // one that lacks a normal does.
        EXPECT_EQ(actual, expected);
    }
}

TEST_F(CreateShadowVolumeGeometryTest, BorderEdgeQuadHalvesFaceOppositeWays)
{
    auto set = Prepared({{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}});
    const Volume volume = Build(set);
    // A lone triangle has three border edges: 3 edges * 6 indices + 3 = 21.
    ASSERT_EQ(volume.indices.size(), 6u * 3u + 3u);
    // First edge (0, 1) of the triangle: halves m, m+1, m+2 and then m+3, m+5, m+4 swapped back.
    EXPECT_EQ(std::vector<unsigned int>(volume.indices.begin(), volume.indices.begin() + 6),
              (std::vector<unsigned int>{0, 1, 2, 3, 5, 4}));
}

// A mesh that has not been run through the edge and face-normal compilers lacks the lists the
// builder requires.
TEST_F(CreateShadowVolumeGeometryTest, MissingOrInconsistentInputsThrow)
{
    auto missing = MeshSet(Tetrahedron());
    boost::intrusive_ptr<IVertexBuffer> vertices;
    boost::intrusive_ptr<IPrimitiveBuffer> primitives;
    try {
        S::CreateShadowVolumeGeometry(missing, device, vertices, primitives);
        FAIL() << "expected an exception";
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to create shadow volume geometry, requirements not met");
    }

    // Prepares a tetrahedron, then replaces the named list with the given values while keeping its
    // original description.
    const auto replaced = [](const std::string& name, std::vector<unsigned int> values) {
        auto set = Prepared(Tetrahedron());
        const VariableDesc desc = set->GetVariable(name)->GetDescription();
        set->Remove(set->GetVariable(name));
        set->Add(MakeVariable(desc, values));
        return set;
    };
    const struct {
        const char* list;
        std::vector<unsigned int> values;
    } cases[] = {
        {"EdgeList", {0, 1, 2}},                     // odd
        {"EdgeList", {0, 9}},                        // vertex out of range
        {"EdgeTriangleList", {0, 1, 0, 1, 0, 4}},    // triangle out of range
        {"EdgeTriangleList", {0, 1}},                // fewer than two per edge
        {"TriangleList", {0, 1, 2, 3}},              // partial triangle
    };
    for (const auto& c : cases) {
        auto bad = replaced(c.list, c.values);
        EXPECT_THROW(S::CreateShadowVolumeGeometry(bad, device, vertices, primitives), Exception)
            << c.list;
    }
    recording->ClearCalls(); // the call record holds the declarations it was given
    // None of the failed builds may leave a device resource alive.
    EXPECT_EQ(recording->GetLiveResources(), 0);
}
