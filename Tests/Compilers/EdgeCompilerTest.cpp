#include "Orrel/Shader/Compilers/EdgeCompiler.h"

#include "Compilers/CompileFixture.h"
#include "Orrel/Shader/CompileSubject.h"
#include "Orrel/Shader/Compilers/FaceNormalCompiler.h"
#include "Orrel/Shader/WeldPositions.h"

#include "Core/Debug/Exception.h"
#include "Core/Debug/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace CompileTesting;
using Vl::Core::Debug::Exception;
using Vl::Core::Debug::LogCapture;

namespace {

const std::string OneTriangle = "One edge for a triangle, the mesh is not closed, correct this.";
const std::string ManyTriangles =
    "More than two triangles share on edge, the mesh is not closed, correct this.";

struct Edges {
    std::vector<unsigned int> edges;
    std::vector<Vec3> normals;
    std::vector<unsigned int> triangles;
};

Edges RunEdgeCompiler(const Mesh& mesh)
{
    auto set = MeshSet(mesh);
    EdgeCompiler compiler;
    auto result = compiler.Process(set, {});
    EXPECT_EQ(result, set);
    return {ValuesOf<unsigned int>(*set, "EdgeList"), ValuesOf<Vec3>(*set, "EdgeNormalList"),
            ValuesOf<unsigned int>(*set, "EdgeTriangleList")};
}

void ExpectNear(const Vec3& a, const Vec3& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-6f);
    EXPECT_NEAR(a.y, b.y, 1e-6f);
    EXPECT_NEAR(a.z, b.z, 1e-6f);
}

// The edge table as a plain scan from the start, the behaviour the hashed table must keep.
Edges Reference(const Mesh& mesh)
{
    struct Record {
        Vec3 a, b;
        unsigned int ia, ib;
        Vec3 sum;
        std::vector<unsigned int> triangles;
    };
    std::vector<Record> records;
    const auto& p = mesh.positions;
    for (unsigned int k = 0; k < mesh.triangles.size() / 3; ++k) {
        const unsigned int* i = &mesh.triangles[3 * k];
        const Vec3 n = FaceNormalCompiler::FaceNormal(p[i[0]], p[i[1]], p[i[2]]);
        for (int side = 0; side < 3; ++side) {
            const unsigned int from = i[side], to = i[(side + 1) % 3];
            const auto same = [](const Vec3& a, const Vec3& b) {
                return Vl::Core::Math::AlmostEqual(a, b, Vl::Core::Math::EdgeEpsilon);
            };
            bool found = false;
            for (Record& r : records) {
                if ((same(r.a, p[from]) && same(r.b, p[to])) || (same(r.a, p[to]) && same(r.b, p[from]))) {
                    r.sum += n;
                    r.triangles.push_back(k);
                    found = true;
                    break;
                }
            }
            if (!found) {
                records.push_back({p[from], p[to], from, to, n, {k}});
            }
        }
    }
    Edges out;
    for (const Record& r : records) {
        out.triangles.insert(out.triangles.end(), r.triangles.begin(), r.triangles.end());
        if (r.triangles.size() == 1) {
            out.triangles.push_back(r.triangles[0]);
        }
        Vec3 n = r.sum * (1.0f / float(r.triangles.size()));
        n.Normalize();
        out.normals.push_back(n);
        out.edges.push_back(r.ia);
        out.edges.push_back(r.ib);
    }
    return out;
}

} // namespace

TEST(EdgeCompilerTest, ClosedTetrahedronHasSixEdgesWithTwoTrianglesEach)
{
    LogCapture log;
    const Edges result = RunEdgeCompiler(Tetrahedron());
    EXPECT_EQ(result.edges.size(), 12u);
    EXPECT_EQ(result.normals.size(), 6u);
    ASSERT_EQ(result.triangles.size(), 12u);
    EXPECT_TRUE(log.GetEntries().empty());
    // First edge: side (0, 2) of triangle 0, shared with triangle 2 (0, 3, 2).
    EXPECT_EQ(result.edges[0], 0u);
    EXPECT_EQ(result.edges[1], 2u);
    EXPECT_EQ(result.triangles[0], 0u);
    EXPECT_EQ(result.triangles[1], 2u);
    // Its normal is the normalised mean of (0, 0, -1) and (-1, 0, 0).
    ExpectNear(result.normals[0], Vec3(-0.70710678f, 0.0f, -0.70710678f));
}

TEST(EdgeCompilerTest, SingleTriangleListsEachBorderEdgeTwiceAndLogs)
{
    LogCapture log;
    const Edges result = RunEdgeCompiler({{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}});
    EXPECT_EQ(result.edges, (std::vector<unsigned int>{0, 1, 1, 2, 2, 0}));
    EXPECT_EQ(result.triangles, (std::vector<unsigned int>(6, 0u)));
    EXPECT_EQ(log.GetMessages(), (std::vector<std::string>(3, OneTriangle)));
}

TEST(EdgeCompilerTest, SeamVerticesAtEqualPositionsJoinTheirTriangles)
{
    LogCapture log;
    // Two coplanar triangles; the second uses its own copies (4, 5) of vertices 1 and 2.
    const Edges result = RunEdgeCompiler({{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 1, 0}},
                              {0, 1, 2, 4, 3, 5}});
    EXPECT_EQ(result.normals.size(), 5u);
    // The shared edge keeps the indices of triangle 0's side (1, 2).
    EXPECT_EQ(result.edges[2], 1u);
    EXPECT_EQ(result.edges[3], 2u);
    EXPECT_EQ(result.triangles[2], 0u);
    EXPECT_EQ(result.triangles[3], 1u);
    ExpectNear(result.normals[1], Vec3(0, 0, 1));
    EXPECT_EQ(log.GetMessages().size(), 4u); // the four border edges
}

// A closed tetrahedron with one face wound the other way round: each of that face's three
// edges runs the same way in both its triangles. The edges are listed as before, and one warning
// counts them; the consistent tetrahedron gives none.
TEST(EdgeCompilerTest, EdgesRunningTheSameWayInBothTrianglesAreCountedInOneWarning)
{
    Mesh flipped = Tetrahedron();
    std::swap(flipped.triangles[1], flipped.triangles[2]);
    LogCapture log;
    const Edges result = RunEdgeCompiler(flipped);
    EXPECT_EQ(result.normals.size(), 6u);
    const std::vector<std::string> messages = log.GetMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("Warning: 3 of the mesh's 6 edges run the same way in both their triangles", 0), 0u)
        << messages[0];

    // Compiled for a named drawn object, the warning names it; the name ends with its scope.
    {
        const Vl::Orrel::Shader::CompileSubject subject("mesh 'Ball' ('sphere_old.xvf')");
        LogCapture named;
        RunEdgeCompiler(flipped);
        ASSERT_EQ(named.GetMessages().size(), 1u);
        EXPECT_EQ(named.GetMessages()[0].rfind("Warning: mesh 'Ball' ('sphere_old.xvf'): 3 of the mesh's 6 edges", 0),
                  0u)
            << named.GetMessages()[0];
    }
    EXPECT_EQ(Vl::Orrel::Shader::CompileSubject::Current(), "");
}

TEST(EdgeCompilerTest, EdgeOfThreeTrianglesListsAllOfThem)
{
    LogCapture log;
    const Edges result = RunEdgeCompiler({{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}},
                              {0, 1, 2, 1, 0, 3, 0, 1, 4}});
    EXPECT_EQ(result.triangles[0], 0u);
    EXPECT_EQ(result.triangles[1], 1u);
    EXPECT_EQ(result.triangles[2], 2u);
    const std::vector<std::string> messages = log.GetMessages();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), ManyTriangles), 1);
}

TEST(EdgeCompilerTest, HashedTableMatchesAPlainScan)
{
    // Grids whose triangles each own their vertices (every edge a seam), shuffled, with grid
    // line 0 at two coordinates that differ by about the tolerance: near 0, at the border of the
    // finely hashed range, at large negative values, and with one vertex far away.
    const float fine = 1.0f / 256.0f;
    const float belowFine = std::nextafter(fine, 0.0f);
    struct Case {
        const char* name;
        float line0[2];
        float spacing;
        bool farVertex;
        bool seamsJoin; // the two coordinates of grid line 0 match
    };
    const Case cases[] = {
        {"near zero", {4e-11f, -4e-11f}, 0.37f, false, true},
        {"fine range border", {fine, belowFine}, 0.37f, false, false},
        {"below the fine range border", {belowFine, std::nextafter(belowFine, 0.0f)}, 1e-3f, false,
         false},
        {"large negative", {-1000.0f, std::nextafter(-1000.0f, 0.0f)}, -3.7f, false, false},
        {"one far vertex", {4e-11f, -4e-11f}, 0.37f, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 random(7);
        Mesh mesh;
        const int n = 12;
        const auto coordinate = [&random, &c](int i) {
            if (i == 0) {
                return c.line0[std::uniform_int_distribution<int>(0, 1)(random)];
            }
            return c.line0[0] + float(i) * c.spacing;
        };
        std::vector<std::array<int, 6>> cells;
        for (int x = 0; x < n; ++x) {
            for (int y = 0; y < n; ++y) {
                cells.push_back({x, y, x + 1, y, x, y + 1});
                cells.push_back({x + 1, y, x + 1, y + 1, x, y + 1});
            }
        }
        std::shuffle(cells.begin(), cells.end(), random);
        for (const auto& cell : cells) {
            for (int corner = 0; corner < 3; ++corner) {
                mesh.triangles.push_back(unsigned(mesh.positions.size()));
                const int gx = cell[std::size_t(2 * corner)];
                const int gy = cell[std::size_t(2 * corner + 1)];
                mesh.positions.push_back({coordinate(gx), coordinate(gy), float((gx * gy) % 3)});
            }
        }
        if (c.farVertex) {
            const unsigned first = unsigned(mesh.positions.size());
            mesh.positions.push_back({1e6f, 0, 0});
            mesh.positions.push_back({0, 1, 0});
            mesh.positions.push_back({0, 0, 1});
            mesh.triangles.insert(mesh.triangles.end(), {first, first + 1, first + 2});
        }
        LogCapture log;
        const Edges hashed = RunEdgeCompiler(mesh);
        // The compiler welds positions a seam repeats before it pairs edges; the plain scan
        // pairs the same welded corners.
        Mesh welded = mesh;
        const std::vector<unsigned int> weld = Vl::Orrel::Shader::WeldPositions(mesh.positions.data(), mesh.positions.size());
        for (unsigned int& corner : welded.triangles) {
            corner = weld[corner];
        }
        const Edges plain = Reference(welded);
        EXPECT_EQ(hashed.edges, plain.edges);
        EXPECT_EQ(hashed.triangles, plain.triangles);
        ASSERT_EQ(hashed.normals.size(), plain.normals.size());
        for (std::size_t i = 0; i < plain.normals.size(); ++i) {
            EXPECT_EQ(hashed.normals[i], plain.normals[i]) << i;
        }
        if (c.seamsJoin) {
            EXPECT_EQ(hashed.normals.size(), std::size_t(3 * n * n + 2 * n + (c.farVertex ? 3 : 0)));
        }
    }
}

// An infinite or NaN coordinate matches no other position (as in a plain scan) and must not
// make a lookup walk every cell between the lowest and the highest.
TEST(EdgeCompilerTest, NonFinitePositionsFinishAndMatchLikeAPlainScan)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Vec3& odd : {Vec3(inf, 0, 0), Vec3(0, -inf, 1), Vec3(nan, 1, 1), Vec3(inf, inf, nan)}) {
        Mesh mesh = Tetrahedron();
        mesh.positions[3] = odd;
        LogCapture log;
        const Edges hashed = RunEdgeCompiler(mesh);
        // The compiler welds positions a seam repeats before it pairs edges; the plain scan
        // pairs the same welded corners.
        Mesh welded = mesh;
        const std::vector<unsigned int> weld = Vl::Orrel::Shader::WeldPositions(mesh.positions.data(), mesh.positions.size());
        for (unsigned int& corner : welded.triangles) {
            corner = weld[corner];
        }
        const Edges plain = Reference(welded);
        EXPECT_EQ(hashed.edges, plain.edges);
        EXPECT_EQ(hashed.triangles, plain.triangles);
    }
}

TEST(EdgeCompilerTest, BadTriangleListsThrowAndMissingInputsChangeNothing)
{
    EdgeCompiler compiler;
    auto outOfRange = MeshSet({{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 3}});
    EXPECT_THROW(compiler.Process(outOfRange, {}), Exception);
    auto partial = MeshSet({{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2, 0}});
    EXPECT_THROW(compiler.Process(partial, {}), Exception);
    EXPECT_EQ(partial->GetVariableCount(), 2u);

    auto noTriangles = MeshSet(Tetrahedron());
    noTriangles->Remove(1u);
    compiler.Process(noTriangles, {});
    EXPECT_EQ(noTriangles->GetVariableCount(), 1u);
}

TEST(FaceNormalCompilerTest, OneUnitNormalPerTriangleAndZeroForCoincidingCorners)
{
    Mesh mesh = Tetrahedron();
    mesh.triangles.insert(mesh.triangles.end(), {1, 1, 1});
    auto set = MeshSet(mesh);
    FaceNormalCompiler compiler;
    EXPECT_EQ(compiler.Process(set, {}), set);
    const std::vector<Vec3> normals = ValuesOf<Vec3>(*set, "FaceNormalList");
    ASSERT_EQ(normals.size(), 5u);
    ExpectNear(normals[0], Vec3(0, 0, -1));
    ExpectNear(normals[1], Vec3(0, -1, 0));
    ExpectNear(normals[2], Vec3(-1, 0, 0));
    ExpectNear(normals[3], Vec3(0.57735027f, 0.57735027f, 0.57735027f));
    EXPECT_EQ(normals[4], Vec3(0, 0, 0));
    EXPECT_TRUE(set->GetVariable("FaceNormalList")->GetDescription().Shareable);

    auto bad = MeshSet({{{0, 0, 0}}, {0, 0, 5}});
    EXPECT_THROW(compiler.Process(bad, {}), Exception);
}
