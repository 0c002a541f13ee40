/*
 * Tests the mesh builder, driven through free functions that share one module-level state. Each
 * test calls BeginMesh, then optionally BeginMaterial and BeginBone/EndBone, then primitives given
 * as BeginPrimitive, Vertex* calls and EndPrimitive, and finally EndMesh, which returns one
 * variable set per material. The tests check cutting polygons into counter-clockwise triangles
 * that cover the face exactly, welding equal vertices, transforming positions and normals,
 * material order, exceptions that name their material and source place, normalising bone weights
 * to four, and where bones and tracks land in a set. Helpers read typed elements back, feed one
 * polygon, end the mesh, and compute the signed area of each triangle.
 */
#include "Orrel/Art/Builder.h"

#include "Orrel/Animation/Track.h"
#include "Orrel/Shader/Variable.h"
#include "Orrel/Shader/VariableSet.h"

#include "Core/Debug/Exception.h"
#include "Core/Debug/LogCapture.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

using namespace Vl::Orrel::Art;
using Vl::Core::Math::Matrix4x4;
using Vl::Core::Math::Vector2;
using Vl::Core::Math::Vector3;
using Vl::Core::Math::Vector4;
using Vl::Orrel::Shader::Variable;
using Vl::Orrel::Shader::VariableSet;

namespace {

// Copies the named variable's elements out as a vector of T. A missing variable or a different
// element type records a failure and returns an empty vector, so the test can go on.
template <class T>
std::vector<T> Elements(const VariableSet& set, const std::string& name)
{
    auto variable = set.GetVariable(name);
    if (!variable) {
        ADD_FAILURE() << "no variable " << name;
        return {};
    }
    auto* typed = dynamic_cast<Variable<T>*>(variable.get());
    EXPECT_NE(typed, nullptr) << name;
    if (typed == nullptr) {
        return {};
    }
    return std::vector<T>(typed->GetElements(), typed->GetElements() + typed->GetSize());
}

// Sends one primitive that carries positions only.
void Polygon(const std::vector<Vector3<float>>& points)
{
    BeginPrimitive();
    for (const auto& p : points) {
        VertexPosition(p);
    }
    EndPrimitive();
}

// Ends the mesh with a default-constructed progress function.
VariableSetList End()
{
    ProgressFunction progress;
    return EndMesh(progress);
}

// Twice the signed x-y area of each triangle of the list.
std::vector<float> TriangleTurns(const VariableSet& set)
{
    auto positions = Elements<Vector3<float>>(set, "VertexPosition");
    auto indices = Elements<unsigned>(set, "TriangleList");
    std::vector<float> turns;
    // The t + 2 < size test avoids unsigned underflow and skips any trailing partial triple.
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        const auto& a = positions[indices[t]];
        const auto& b = positions[indices[t + 1]];
        const auto& c = positions[indices[t + 2]];
        // This is the z part of (b - a) × (c - a), which is positive when the triangle turns
        // counter-clockwise seen from +z. For example, (0,0), (1,0), (0,1) gives 1·1 − 0·0 = 1,
        // which is twice the area 0.5.
        turns.push_back((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
    }
    return turns;
}

// The expected triangle count and summed area. A count of 0 means the polygon is expected to be
// dropped, with a warning.
struct PolygonCase {
    const char* name;
    std::vector<Vector3<float>> points;
    size_t triangles;
    float area;
};

// A circle of the given radius around the origin, counter-clockwise.
std::vector<Vector3<float>> Circle(int corners, double radius)
{
    std::vector<Vector3<float>> points;
    for (int i = 0; i < corners; ++i) {
        // Corner i sits at angle 2πi/corners, going counter-clockwise from +x.
        const double angle = 2 * 3.14159265358979 * i / corners;
        points.push_back({float(radius * std::cos(angle)), float(radius * std::sin(angle)), 0});
    }
    return points;
}

// Reversing the corner order flips the winding.
std::vector<Vector3<float>> Reversed(std::vector<Vector3<float>> points)
{
    return {points.rbegin(), points.rend()};
}

// A 4 x 4 square with a 2 x 2 hole, joined by a bridge from (0, 0) to (1, 1): the form in which
// exporters hand over a face with a hole, its two bridge ends given twice.
const std::vector<Vector3<float>> Keyhole = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {0, 0, 0},
                                             {1, 1, 0}, {1, 3, 0}, {3, 3, 0}, {3, 1, 0}, {1, 1, 0}};

} // namespace

TEST(BuilderTest, PolygonsAreCutIntoCounterClockwiseTriangles)
{
    const double pi = 3.14159265358979;
    // An n-corner face gives n − 2 triangles, so 2000 corners give 1998. The x-z square has no
    // area seen along z, so it is dropped. A regular polygon's area falls short of πr² by a
    // relative amount near (2π/n)²/6, about 2.6e-5 for 500 corners, which is inside the 1e-4
    // tolerance.
    const PolygonCase cases[] = {
        {"clockwise square in x-y", {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, 2, 1},
        {"counter-clockwise square", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, 2, 1},
        {"concave L-shape",
         {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}},
         4, 3},
        {"square in x-z", {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}}, 0, 0},
        // A repeated corner once lost half the face.
        {"square with a corner repeated", {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
         2, 1},
        {"square closed on its first corner",
         {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}},
         2, 1},
        // Holes joined by a bridge, and fine round outlines of any size, were dropped whole.
        {"square with a hole joined by a bridge", Keyhole, 8, 12},
        {"the same, clockwise", Reversed(Keyhole), 8, 12},
        {"disc of 5 cm in 2000 corners", Circle(2000, 0.05), 1998, float(pi * 0.05 * 0.05)},
        {"disc of 1 mm in 500 corners", Circle(500, 0.001), 498, float(pi * 0.001 * 0.001)},
        {"disc of 10 m in 2000 corners", Circle(2000, 10), 1998, float(pi * 100)},
    };
    for (const PolygonCase& c : cases) {
        SCOPED_TRACE(c.name);
        Vl::Core::Debug::LogCapture log;
        BeginMesh("m", Matrix4x4<float>(), 0);
        Polygon(c.points);
        VariableSetList sets = End();
        // A dropped polygon gives no set and exactly one warning, and every log entry carries code
        // 2.
        if (c.triangles == 0) {
            EXPECT_TRUE(sets.empty());
            // A polygon lost from the mesh is said, with its material, as a failure the host shows.
            EXPECT_EQ(log.GetMessages(),
                      std::vector<std::string>{
                          "Warning: material \"OrrelPrepareDummyMaterial\": a polygon of 4 "
                          "corners could not be cut into triangles (it crosses itself, or has no "
                          "area seen along z); what was left of it is dropped."});
            for (const auto& entry : log.GetEntries()) {
                EXPECT_EQ(entry.code, 2);
            }
            continue;
        }
        // A kept polygon logs nothing at all.
        EXPECT_TRUE(log.GetEntries().empty());
        if (sets.size() != 1u) {
            ADD_FAILURE() << sets.size() << " sets, not 1";
            continue;
        }
        std::vector<float> turns = TriangleTurns(*sets[0]);
        EXPECT_EQ(turns.size(), c.triangles);
        double area = 0;
        for (float turn : turns) {
            // Every triangle must turn counter-clockwise, even when the polygon was given
            // clockwise.
            EXPECT_GT(turn, 0.0f);
            area += turn / 2;
        }
        // The triangles cover the polygon exactly once.
        EXPECT_NEAR(area, c.area, 1e-4 * c.area);
    }
}

// The triangle (0,0), (0,1), (1,0) has a turn of 0·0 − 1·1 = −1, so it is clockwise. A bare
// triangle is expected to keep that winding and its 0, 1, 2 order, unlike the polygons above. With
// no material selected it lands in the placeholder material, and no normals are made for it.
TEST(BuilderTest, TriangleKeepsItsWindingAndGoesToThePlaceholderMaterial)
{
    BeginMesh("m", Matrix4x4<float>(), 0);
    Polygon({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}});
    VariableSetList sets = End();
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(Elements<std::string>(*sets[0], "MaterialName"),
              std::vector<std::string>{"OrrelPrepareDummyMaterial"});
    EXPECT_LT(TriangleTurns(*sets[0]).at(0), 0.0f);
    EXPECT_EQ(Elements<unsigned>(*sets[0], "TriangleList"), (std::vector<unsigned>{0, 1, 2}));
    EXPECT_FALSE(sets[0]->Contains("VertexNormal"));
}

// Sets come out sorted by material name, Brass before Zinc. Selecting Zinc again adds to its
// earlier set, giving two triangles and so six indices.
TEST(BuilderTest, MaterialsComeOutInNameOrderAndContinueWhenSelectedAgain)
{
    BeginMesh("m", Matrix4x4<float>(), 0);
    BeginMaterial("Zinc");
    Polygon({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    BeginMaterial("Brass");
    Polygon({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    BeginMaterial("Zinc");
    Polygon({{5, 0, 0}, {6, 0, 0}, {5, 1, 0}});
    VariableSetList sets = End();
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(Elements<std::string>(*sets[0], "MaterialName")[0], "Brass");
    EXPECT_EQ(Elements<std::string>(*sets[1], "MaterialName")[0], "Zinc");
    EXPECT_EQ(Elements<unsigned>(*sets[1], "TriangleList").size(), 6u);
}

TEST(BuilderTest, EqualVerticesAreWeldedAndDifferingOnesKept)
{
    struct Case {
        const char* name;
        float secondUv;
        size_t unique;
    };
    // Triangles 0-1-2 and 0-2-3 share corners 0 and 2. With equal UVs these weld, leaving 4
    // vertices. In the second case, UV 0.5 makes all three of triangle 1's vertices differ from
    // triangle 0's, leaving 3 + 3 = 6.
    for (const Case& c : {Case{"identical shared edge", 0.0f, 4}, Case{"one uv differs", 0.5f, 6}}) {
        SCOPED_TRACE(c.name);
        BeginMesh("m", Matrix4x4<float>(), 0);
        const Vector3<float> quad[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        const int triangles[2][3] = {{0, 1, 2}, {0, 2, 3}};
        for (int t = 0; t < 2; ++t) {
            BeginPrimitive();
            for (int corner : triangles[t]) {
                VertexPosition(quad[corner]);
                // The UV is given with three components but comes back as the two-component
                // VertexTexCoord0.
                VertexUv({t == 1 ? c.secondUv : 0.0f, 0, 0});
            }
            EndPrimitive();
        }
        VariableSetList sets = End();
        ASSERT_EQ(sets.size(), 1u);
        EXPECT_EQ(Elements<Vector3<float>>(*sets[0], "VertexPosition").size(), c.unique);
        EXPECT_EQ(Elements<Vector2<float>>(*sets[0], "VertexTexCoord0").size(), c.unique);
        EXPECT_EQ(Elements<unsigned>(*sets[0], "TriangleList").size(), 6u);
    }
}

TEST(BuilderTest, ScaledTransformDoublesPositionsAndHalvesNormals)
{
    Matrix4x4<float> scale;
    scale(0, 0) = scale(1, 1) = scale(2, 2) = 2.0f;
    // Row 3 holds the translation, so positions map as x·2 + 1: (1,0,0) becomes (3,0,0) and
    // (0,1,0) becomes (1,2,0). Normals are expected at the reciprocal scale 0.5, left unnormalised
    // and untouched by the translation.
    scale(3, 0) = 1.0f; // a translation moves positions only
    BeginMesh("m", scale, 0);
    BeginPrimitive();
    for (const Vector3<float>& p : {Vector3<float>(0, 0, 0), Vector3<float>(1, 0, 0),
                                    Vector3<float>(0, 1, 0)}) {
        VertexPosition(p);
        VertexNormal({0, 0, 1});
    }
    EndPrimitive();
    VariableSetList sets = End();
    ASSERT_EQ(sets.size(), 1u);
    auto positions = Elements<Vector3<float>>(*sets[0], "VertexPosition");
    ASSERT_EQ(positions.size(), 3u);
    EXPECT_EQ(positions[1], Vector3<float>(3, 0, 0));
    EXPECT_EQ(positions[2], Vector3<float>(1, 2, 0));
    for (const auto& normal : Elements<Vector3<float>>(*sets[0], "VertexNormal")) {
        EXPECT_EQ(normal, Vector3<float>(0, 0, 0.5f));
    }
}

TEST(BuilderTest, DifferentAttributeSetCountsThrowNamingTheMaterial)
{
    struct Case {
        const char* name;
        bool colours;
        const char* message;
        int line;
    };
    for (const Case& c :
         {Case{"colours", true, "Vertices with different number of color sets, for material: Paint",
               425},
          Case{"uvs", false,
               "Vertices with different number of texture coordinate sets, for material: Paint",
               432}}) {
        SCOPED_TRACE(c.name);
        BeginMesh("m", Matrix4x4<float>(), 0);
        BeginMaterial("Paint");
        BeginPrimitive();
        for (int i = 0; i < 3; ++i) {
            // The corners (0,0), (1,1), (2,0) make a triangle with nonzero area, so it reaches the
            // attribute check.
            VertexPosition({float(i), float(i % 2), 0});
            // Only the first vertex gets two colour or UV sets. The count mismatch throws at End
            // with the material name, and the exception's file and line are checked as well.
            const int sets = i == 0 ? 2 : 1;
            for (int s = 0; s < sets; ++s) {
                if (c.colours) {
                    VertexColor({1, 0, 0});
                } else {
                    VertexUv({0, 0, 0});
                }
            }
        }
        EndPrimitive();
        try {
            End();
            ADD_FAILURE() << "no exception";
        } catch (const Vl::Core::Debug::Exception& e) {
            EXPECT_STREQ(e.what(), c.message);
            EXPECT_EQ(e.GetFile(), "Orrel\\Art\\Prepare");
            EXPECT_EQ(e.GetLine(), c.line);
        }
    }
}

TEST(BuilderTest, NonFinitePositionIsRejected)
{
    BeginMesh("m", Matrix4x4<float>(), 0);
    Polygon({{std::numeric_limits<float>::quiet_NaN(), 0, 0}, {1, 0, 0}, {0, 1, 0}});
    // The NaN is passed to VertexPosition without complaint. The exception is expected from End.
    EXPECT_THROW(End(), Vl::Core::Debug::Exception);
}

namespace {

// Expected weights and bone indices are Vector4s of four slots. logged says whether the zero-sum
// error should appear.
struct WeightCase {
    const char* name;
    std::vector<std::pair<std::string, float>> weights;
    Vector4<float> expectedWeights;
    Vector4<float> expectedIndices;
    bool logged;
};

} // namespace

// Fewer than four weights are padded with the dummy bone and weight 0. Of six weights, the four
// largest are kept in descending order and divided by their sum, 6+5+4+3 = 18. All-zero weights
// log an error and become (1,0,0,0). An unknown bone is mapped to the dummy bone and sorted by its
// weight, so 0.75 comes before b1's 0.25.
TEST(BuilderTest, WeightsBecomeFourNormalisedWeightsWithBoneIndices)
{
    // Bones b0..b5 take indices 0..5; the dummy bone comes after them (6).
    const WeightCase cases[] = {
        {"two halves padded with the dummy bone", {{"b0", 0.5f}, {"b1", 0.5f}},
         {0.5f, 0.5f, 0, 0}, {0, 1, 6, 6}, false},
        {"six weights keep the four largest",
         {{"b0", 1}, {"b1", 2}, {"b2", 3}, {"b3", 4}, {"b4", 5}, {"b5", 6}},
         {6.0f / 18, 5.0f / 18, 4.0f / 18, 3.0f / 18}, {5, 4, 3, 2}, false},
        {"four zero weights", {{"b0", 0}, {"b1", 0}, {"b2", 0}, {"b3", 0}}, {1, 0, 0, 0},
         {0, 1, 2, 3}, true},
        {"unknown bone goes to the dummy bone", {{"b1", 0.25f}, {"nobody", 0.75f}},
         {0.75f, 0.25f, 0, 0}, {6, 1, 6, 6}, false},
    };
    for (const WeightCase& c : cases) {
        SCOPED_TRACE(c.name);
        Vl::Core::Debug::LogCapture log;
        BeginMesh("m", Matrix4x4<float>(), 0);
        for (int b = 0; b < 6; ++b) {
            // BeginBone returns true for a bone name not yet seen.
            ASSERT_TRUE(BeginBone("b" + std::to_string(b), "Null"));
            EndBone();
        }
        BeginPrimitive();
        for (int i = 0; i < 3; ++i) {
            VertexPosition({float(i), float(i % 2), 0});
            for (const auto& [bone, weight] : c.weights) {
                // Every vertex of the triangle gets the same weights, so all three results are
                // checked against one expectation.
                VertexWeight(bone, weight);
            }
        }
        EndPrimitive();
        VariableSetList sets = End();
        ASSERT_EQ(sets.size(), 1u);
        auto weights = Elements<Vector4<float>>(*sets[0], "VertexWeights");
        auto indices = Elements<Vector4<float>>(*sets[0], "VertexBoneIndices");
        ASSERT_EQ(weights.size(), 3u);
        ASSERT_EQ(indices.size(), 3u);
        for (int k = 0; k < 3; ++k) {
            const Vector4<float>& w = weights[size_t(k)];
            EXPECT_NEAR(w.x, c.expectedWeights.x, 1e-6f);
            EXPECT_NEAR(w.y, c.expectedWeights.y, 1e-6f);
            EXPECT_NEAR(w.z, c.expectedWeights.z, 1e-6f);
            EXPECT_NEAR(w.w, c.expectedWeights.w, 1e-6f);
            EXPECT_EQ(indices[size_t(k)], c.expectedIndices);
        }
        // The zero-sum error must be logged with code 1 exactly when the case expects it.
        EXPECT_EQ(log.Contains(1, "Error with weights: sum = 0 from 0;0;0;0"), c.logged);
        for (const auto& entry : log.GetEntries()) {
            // Any zero-sum error entry must carry its source file and line.
            if (entry.message.rfind("Error with weights", 0) == 0) {
                EXPECT_EQ(entry.file, "Orrel\\Art\\Prepare");
                EXPECT_EQ(entry.line, 554);
            }
        }
        // Every index names a bone variable of the set.
        for (const auto& index : indices) {
            for (float i : {index.x, index.y, index.z, index.w}) {
                EXPECT_TRUE(sets[0]->Contains("Bone" + std::to_string(int(i))));
            }
        }
    }
}

TEST(BuilderTest, BonesAndTracksFollowTheMaterialName)
{
    using TrackType = Vl::Orrel::Animation::Track<Vl::Core::Math::InterpolatorLinear<float, Vector3<float>>,
                                                   Vl::Core::Math::InterpolatorLinear<float, Vl::Core::Math::Quaternion<float>>>;
    boost::intrusive_ptr<Vl::Orrel::Animation::ITrack> walk(new TrackType());
    boost::intrusive_ptr<Vl::Orrel::Animation::ITrack> ignored(new TrackType());
    Matrix4x4<float> pose;
    // One entry differs from the default matrix, so the stored initial matrix can be recognised.
    pose.m[12] = 3.0f;

    BeginMesh("m", Matrix4x4<float>(), 0);
    BeginMaterial("Skin");
    ASSERT_TRUE(BeginBone("hip", "Null"));
    SetBoneInitialMatrix(pose);
    AddBoneTrack(walk, "Walk");
    EndBone();
    // A second BeginBone with a known name returns false. The track added before the next EndBone
    // is expected to be dropped: the bone keeps only "Walk", and no "Ignored" variable appears.
    EXPECT_FALSE(BeginBone("hip", "Null"));
    AddBoneTrack(ignored, "Ignored");
    EndBone();
    BeginPrimitive();
    for (int i = 0; i < 3; ++i) {
        VertexPosition({float(i), float(i % 2), 0});
        VertexWeight("hip", 1.0f);
    }
    EndPrimitive();
    VariableSetList sets = End();
    ASSERT_EQ(sets.size(), 1u);
    std::vector<std::string> names;
    for (const auto& variable : sets[0]->GetVariables()) {
        names.push_back(variable->GetDescription().Name);
    }
    // Vertex data comes first, then the material name, each bone followed by its tracks, the dummy
    // bone appended as Bone1, and the triangles last.
    EXPECT_EQ(names, (std::vector<std::string>{"VertexPosition", "VertexWeights",
                                               "VertexBoneIndices", "MaterialName", "Bone0",
                                               "Walk", "Bone1", "TriangleList"}));
    auto bones = Elements<Vl::Orrel::Animation::Bone>(*sets[0], "Bone0");
    ASSERT_EQ(bones.size(), 1u);
    EXPECT_EQ(bones[0].GetName(), "hip");
    EXPECT_EQ(bones[0].GetInitMatrix(), pose);
    ASSERT_EQ(bones[0].GetAnimationTrackCount(), 1u);
    EXPECT_EQ(bones[0].GetAnimationTrackName(0), "Walk");
    // The set holds the same track object that was passed in, and its frequency is expected to be
    // Set.
    EXPECT_EQ(sets[0]->GetVariable("Walk").get(), walk.get());
    EXPECT_EQ(walk->GetDescription().Frequency, Vl::Orrel::Shader::Frequency::Set);
    EXPECT_EQ(Elements<Vl::Orrel::Animation::Bone>(*sets[0], "Bone1")[0].GetName(),
              "$$$DUMMY_BONE_NAME");
}
