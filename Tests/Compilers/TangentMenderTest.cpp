/*
 * Tests TangentMender::Mend, which takes named float arrays of three values per vertex plus an
 * index list and fills the wanted output arrays with positions, normals, tangents, binormals,
 * texture coordinates and indices. Helpers build attributes from triples and find outputs by name,
 * reporting a missing output or vertex as a test failure instead of crashing. Mapping, sharing,
 * normal, generation, seam, crease and matrix cases each have expected frames traced by hand; most
 * use a 60-degree crease angle, WrapNone and unit-face normals. The failure cases check that a
 * rejected mesh leaves only copies of the inputs and exactly one message.
 */
#include "Orrel/Shader/Compilers/TangentMender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Attribute = TangentMender::Attribute;
using Triple = std::array<float, 3>;

constexpr float Tolerance = 1e-5f;
// 60 degrees in radians. The frames of TwoMappingsQuad differ by about 26.6 degrees, so at this
// angle no edge is split.
constexpr float Crease60 = 1.0471976f;

// Flattens the triples, so vertex i occupies data[3i] to data[3i+2].
Attribute Array(const std::string& name, const std::vector<Triple>& values)
{
    Attribute attribute;
    attribute.name = name;
    for (const Triple& value : values) {
        attribute.data.insert(attribute.data.end(), value.begin(), value.end());
    }
    return attribute;
}

// The mender finds the index list by the name indices; a missing one in either list fails, as
// NoInputIndices and NoOutputIndices show.
Attribute Indices(const std::vector<unsigned int>& indices)
{
    Attribute attribute;
    attribute.name = "indices";
    attribute.indices = indices;
    return attribute;
}

// Output slots to be filled: only the names are set, and both lists start empty.
std::vector<Attribute> Wanted(const std::vector<std::string>& names)
{
    std::vector<Attribute> outputs;
    for (const std::string& name : names) {
        outputs.push_back(Attribute{name, {}, {}});
    }
    return outputs;
}

// When no output has that name, it records a failure and returns a shared empty attribute, so the
// caller goes on and fails its own checks.
const Attribute& Find(const std::vector<Attribute>& outputs, const std::string& name)
{
    for (const Attribute& output : outputs) {
        if (output.name == name) {
            return output;
        }
    }
    static const Attribute none;
    ADD_FAILURE() << "no output named " << name;
    return none;
}

// Three floats per vertex, so 18 floats give 6 vertices.
std::size_t VertexCount(const std::vector<Attribute>& outputs, const std::string& name)
{
    return Find(outputs, name).data.size() / 3;
}

// If the array is too short for the vertex, it records a failure and returns NaN, which fails
// every EXPECT_NEAR that follows.
Triple At(const std::vector<Attribute>& outputs, const std::string& name, std::size_t vertex)
{
    const std::vector<float>& data = Find(outputs, name).data;
    if (data.size() < vertex * 3 + 3) {
        ADD_FAILURE() << name << " has no vertex " << vertex;
        return {NAN, NAN, NAN};
    }
    return {data[vertex * 3], data[vertex * 3 + 1], data[vertex * 3 + 2]};
}

void ExpectNear(const Triple& actual, const Triple& expected, const std::string& what)
{
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(actual[i], expected[i], Tolerance) << what << " component " << i;
    }
}

// Scales a nonzero vector to length 1 for expected directions; for example, Unit(-1,2,0) is
// (-0.447, 0.894, 0).
Triple Unit(float x, float y, float z)
{
    const float length = std::sqrt(x * x + y * y + z * z);
    return {x / length, y / length, z / length};
}

// The right triangle (0,0,0), (1,0,0), (0,1,0) in the plane z = 0.
const std::vector<Triple> RightTriangle = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};

// A texture mapping of RightTriangle, with the tangent and binormal expected at all three
// vertices.
struct MappingCase {
    const char* name;
    std::vector<Triple> texture;
    Triple tangent;
    Triple binormal;
};
void PrintTo(const MappingCase& c, std::ostream* os) { *os << c.name; }

class TangentMenderMappingTest : public testing::TestWithParam<MappingCase> {};

// The position edges are (1,0,0) and (0,1,0); the tangent is the unit direction in which u grows,
// and the binormal the one in which v grows. Skewed traces as follows: edge 1 has du 1 and dv 0,
// so the tangent is (1,0,0); edge 2 has du 1 and dv 1, so the binormal is (0,1,0) minus the
// tangent, that is (-1,1,0) scaled to unit length.
TEST_P(TangentMenderMappingTest, TriangleFrameFollowsTheTextureMapping)
{
    const MappingCase& c = GetParam();
    TangentMender mender;
    std::vector<Attribute> outputs = Wanted({"position", "normal", "tangent", "binormal", "indices"});
    ASSERT_TRUE(mender.Mend({Array("position", RightTriangle), Array("tex0", c.texture),
                             Indices({0, 1, 2})},
                            outputs, Crease60, nullptr, true, TangentMender::WrapNone,
                            TangentMender::NormalUnitFaces));
    for (std::size_t v = 0; v < 3; ++v) {
        const std::string at = " of vertex " + std::to_string(v);
        ExpectNear(At(outputs, "tangent", v), c.tangent, "tangent" + at);
        ExpectNear(At(outputs, "binormal", v), c.binormal, "binormal" + at);
        ExpectNear(At(outputs, "normal", v), {0, 0, 1}, "normal" + at);
    }
    EXPECT_EQ(Find(outputs, "indices").indices, (std::vector<unsigned int>{0, 1, 2}));
}

// Scaled and Translated show that only direction counts. Rotated makes v grow along +x and u along
// -y, and Mirrored flips the tangent. AllEqual and OnALine span no area in texture space and must
// give zero vectors.
INSTANTIATE_TEST_SUITE_P(
    Mappings, TangentMenderMappingTest,
    testing::Values(
        MappingCase{"Identity", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {1, 0, 0}, {0, 1, 0}},
        MappingCase{"Scaled", {{0, 0, 0}, {2, 0, 0}, {0, 3, 0}}, {1, 0, 0}, {0, 1, 0}},
        MappingCase{"Translated", {{5, 7, 0}, {6, 7, 0}, {5, 8, 0}}, {1, 0, 0}, {0, 1, 0}},
        MappingCase{"Rotated", {{0, 0, 0}, {0, 1, 0}, {-1, 0, 0}}, {0, -1, 0}, {1, 0, 0}},
        MappingCase{"Mirrored", {{0, 0, 0}, {-1, 0, 0}, {0, 1, 0}}, {-1, 0, 0}, {0, 1, 0}},
        MappingCase{"Skewed", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {1, 0, 0}, Unit(-1, 1, 0)},
        MappingCase{"AllEqual", {{0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}},
                    {0, 0, 0}, {0, 0, 0}},
        MappingCase{"OnALine", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {0, 0, 0}, {0, 0, 0}}),
    [](const testing::TestParamInfo<MappingCase>& info) { return info.param.name; });

// Two triangles over the edge 1-2: A (0,1,2) mapped as the identity (binormal (0,1,0)) and
// B (1,3,2) mapped with u = 2x + y - 1, v = y, so that a step in v moves the position by
// (-0.5, 1, 0) (binormal (-1,2,0)/sqrt 5). Both have the tangent (1,0,0).
std::vector<Attribute> TwoMappingsQuad()
{
    // Vertices 1 and 2 lie in both triangles. extra holds arbitrary carried values, used to check
    // that copied vertices bring every input array along.
    return {Array("position", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}),
            Array("tex0", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 1, 0}}),
            Array("extra", {{10, 0, 0}, {11, 0, 0}, {12, 0, 0}, {13, 0, 0}}),
            Indices({0, 1, 2, 1, 3, 2})};
}

// Vertices 0 and 3 lie in one triangle each and keep its frame. Vertices 1 and 2 get the
// normalised sum of (0,1,0) and (-1,2,0)/sqrt 5, which is (-0.447, 1.894, 0) before scaling.
TEST(TangentMenderTest, SharedVertexAveragesTheUnitFramesOfItsTriangles)
{
    TangentMender mender;
    std::vector<Attribute> outputs = Wanted({"position", "tangent", "binormal", "indices"});
    ASSERT_TRUE(mender.Mend(TwoMappingsQuad(), outputs, Crease60, nullptr, true,
                            TangentMender::WrapNone, TangentMender::NormalUnitFaces));
    const float r5 = 1.0f / std::sqrt(5.0f);
    // Each triangle counts with its unit binormal, whatever the size of its mapping.
    const Triple shared = Unit(-r5, 1 + 2 * r5, 0);
    ExpectNear(At(outputs, "binormal", 0), {0, 1, 0}, "binormal only in A");
    ExpectNear(At(outputs, "binormal", 1), shared, "binormal shared");
    ExpectNear(At(outputs, "binormal", 2), shared, "binormal shared");
    ExpectNear(At(outputs, "binormal", 3), Unit(-1, 2, 0), "binormal only in B");
    for (std::size_t v = 0; v < 4; ++v) {
        ExpectNear(At(outputs, "tangent", v), {1, 0, 0}, "tangent");
    }
}

// A normal weighting mode, and the normal expected at vertex 0, where both faces meet.
struct NormalCase {
    const char* name;
    int normalMode;
    Triple corner;
};
void PrintTo(const NormalCase& c, std::ostream* os) { *os << c.name; }

class TangentMenderNormalTest : public testing::TestWithParam<NormalCase> {};

// Vertex 0 has a right angle in the triangle facing +z and 45 degrees in the one facing +x.
TEST_P(TangentMenderNormalTest, VertexNormalWeightsFacesByMode)
{
    TangentMender mender;
    std::vector<Attribute> outputs = Wanted({"position", "normal", "indices"});
    // Face (0,1,2) faces +z. Face (0,2,3) spans (0,1,0) and (0,1,1) from vertex 0, and their cross
    // product is (1,0,0).
    ASSERT_TRUE(mender.Mend(
        {Array("position", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 1}}),
         Indices({0, 1, 2, 0, 2, 3})},
        outputs, Crease60, nullptr, true, TangentMender::WrapNone, GetParam().normalMode));
    ExpectNear(At(outputs, "normal", 0), GetParam().corner, "normal of the corner");
    ExpectNear(At(outputs, "normal", 1), {0, 0, 1}, "normal only in the first face");
    ExpectNear(At(outputs, "normal", 3), {1, 0, 0}, "normal only in the second face");
}

// With unit faces, each face counts once, giving (1,0,1) normalised. The case passing mode 0
// expects the 45-degree face to weigh sqrt(0.5) against 1 for the right angle.
INSTANTIATE_TEST_SUITE_P(
    Modes, TangentMenderNormalTest,
    testing::Values(NormalCase{"UnitFaces", TangentMender::NormalUnitFaces, Unit(1, 0, 1)},
                    NormalCase{"CornerAngle", 0, Unit(std::sqrt(0.5f), 0, 1)}),
    [](const testing::TestParamInfo<NormalCase>& info) { return info.param.name; });

// The eight corners of a box centred at `centre` with the given half sizes.
std::vector<Triple> Box(const Triple& centre, const Triple& half)
{
    std::vector<Triple> corners;
    // Bit 0 of i picks the x side, bit 1 the y side and bit 2 the z side. Corners i and i | (1 <<
    // axis) therefore differ only along that axis.
    for (int i = 0; i < 8; ++i) {
        corners.push_back({centre[0] + ((i & 1) ? half[0] : -half[0]),
                           centre[1] + ((i & 2) ? half[1] : -half[1]),
                           centre[2] + ((i & 4) ? half[2] : -half[2])});
    }
    return corners;
}

// No tex0 is given but tex0 is wanted, so coordinates are generated. Only triangle (0,1,2) is
// listed, yet every position must get a coordinate, 8 for a box.
std::vector<Attribute> GeneratedTexture(const std::vector<Triple>& positions)
{
    TangentMender mender;
    std::vector<Attribute> outputs = Wanted({"position", "tex0", "indices"});
    EXPECT_TRUE(mender.Mend({Array("position", positions), Indices({0, 1, 2})}, outputs,
                            Crease60, nullptr, true, TangentMender::WrapNone,
                            TangentMender::NormalUnitFaces));
    return outputs;
}

class TangentMenderCylinderTest : public testing::TestWithParam<int> {};

// A box three times longer along one axis, with a square cross-section: v runs from 0 at the
// low end to 1 at the high end, u puts the four edges of the box at the four eighths.
TEST_P(TangentMenderCylinderTest, BoxAlongAxisWrapsAroundIt)
{
    const int axis = GetParam();
    Triple half = {1, 1, 1};
    half[std::size_t(axis)] = 3;
    const std::vector<Triple> corners = Box({0, 0, 0}, half);
    const std::vector<Attribute> outputs = GeneratedTexture(corners);
    ASSERT_EQ(VertexCount(outputs, "tex0"), 8u);
    std::vector<float> lowEnd;
    for (std::size_t v = 0; v < 8; ++v) {
        const Triple t = At(outputs, "tex0", v);
        const bool high = corners[v][std::size_t(axis)] > 0;
        EXPECT_NEAR(t[1], high ? 1.0f : 0.0f, Tolerance) << "v of corner " << v;
        // The third component of each generated coordinate is expected to be 1.
        EXPECT_EQ(t[2], 1.0f);
        EXPECT_GE(t[0], 0.0f);
        EXPECT_LE(t[0], 1.0f);
        if (!high) {
            lowEnd.push_back(t[0]);
        }
        // The corner straight above along the axis has the same u.
        const std::size_t above = v | (std::size_t(1) << axis);
        EXPECT_NEAR(t[0], At(outputs, "tex0", above)[0], Tolerance) << "u of corner " << v;
    }
    // The four low-end u values, sorted, must sit a quarter apart, starting at one eighth.
    std::sort(lowEnd.begin(), lowEnd.end());
    const std::vector<float> eighths = {0.125f, 0.375f, 0.625f, 0.875f};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(lowEnd[i], eighths[i], Tolerance);
    }
}

INSTANTIATE_TEST_SUITE_P(Axes, TangentMenderCylinderTest, testing::Values(0, 1, 2),
                         [](const testing::TestParamInfo<int>& info) {
                             // Names the instances X, Y and Z after the axis index.
                             return std::string(1, "XYZ"[info.param]);
                         });

// The bounding box must not start from the smallest positive float: a box far on the negative
// side gets the coordinates of the same box around the origin.
TEST(TangentMenderTest, GeneratedCoordinatesDependOnlyOnShapeNotPlace)
{
    const std::vector<Attribute> atOrigin = GeneratedTexture(Box({0, 0, 0}, {1, 4, 2}));
    // Same half sizes (1,4,2), with the centre moved to (-100,-200,-300); all eight coordinates
    // must match the box at the origin within tolerance.
    const std::vector<Attribute> farAway = GeneratedTexture(Box({-100, -200, -300}, {1, 4, 2}));
    for (std::size_t v = 0; v < 8; ++v) {
        ExpectNear(At(farAway, "tex0", v), At(atOrigin, "tex0", v), "tex0");
    }
}

// Three copies of one point span no box, yet every coordinate must be finite, with v at 0.5.
TEST(TangentMenderTest, CoincidentPositionsGetFiniteCoordinates)
{
    const std::vector<Attribute> outputs =
        GeneratedTexture({{2, 3, 4}, {2, 3, 4}, {2, 3, 4}});
    for (std::size_t v = 0; v < 3; ++v) {
        const Triple t = At(outputs, "tex0", v);
        EXPECT_TRUE(std::isfinite(t[0]) && std::isfinite(t[1])) << "vertex " << v;
        EXPECT_NEAR(t[1], 0.5f, Tolerance);
    }
}

// Triangle B (0,1,2) crosses the seam: its u values are 0.9, 0.1, 0.9 (tangent (1,0,0) once
// fixed). Triangle A (1,3,4) keeps vertex 1 on its side (tangent (0,1,0), binormal (1,0,0)).
std::vector<Attribute> SeamMesh()
{
    // extra lets the test check that the copy of vertex 1 carries its other data, here 11.
    return {Array("position", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}, {1, 1, 0}}),
            Array("tex0", {{0.9f, 0, 0}, {0.1f, 0, 0}, {0.9f, 0.2f, 0}, {0.1f, 0.2f, 0},
                           {0.3f, 0, 0}}),
            Array("extra", {{10, 0, 0}, {11, 0, 0}, {12, 0, 0}, {13, 0, 0}, {14, 0, 0}}),
            Indices({0, 1, 2, 1, 3, 4})};
}

// With WrapFixSeam, B's lower u, 0.1 at vertex 1, is copied as new vertex 5 with u 1.1, and B's
// middle index points at it, so B spans u 0.9 to 1.1 while A still uses vertex 1. Every array
// grows from 5 to 6 vertices. Vertex 0 sees only B, whose first edge (1,0,0) has du 0.2, so its
// tangent is (1,0,0).
TEST(TangentMenderTest, SeamFixCopiesTheLowerVertexOnePeriodUpAndSharesItsFrame)
{
    TangentMender mender;
    std::vector<Attribute> outputs =
        Wanted({"position", "tex0", "extra", "tangent", "binormal", "indices"});
    ASSERT_TRUE(mender.Mend(SeamMesh(), outputs, Crease60, nullptr, true,
                            TangentMender::WrapFixSeam, TangentMender::NormalUnitFaces));
    EXPECT_EQ(Find(outputs, "indices").indices, (std::vector<unsigned int>{0, 5, 2, 1, 3, 4}));
    for (const char* name : {"position", "tex0", "extra", "tangent", "binormal"}) {
        EXPECT_EQ(VertexCount(outputs, name), 6u) << name;
    }
    ExpectNear(At(outputs, "tex0", 5), {1.1f, 0, 0}, "tex0 of the copy");
    ExpectNear(At(outputs, "tex0", 1), {0.1f, 0, 0}, "tex0 of the original");
    ExpectNear(At(outputs, "position", 5), {1, 0, 0}, "position of the copy");
    ExpectNear(At(outputs, "extra", 5), {11, 0, 0}, "carried value of the copy");

    ExpectNear(At(outputs, "tangent", 0), {1, 0, 0}, "tangent only in B");
    ExpectNear(At(outputs, "tangent", 3), {0, 1, 0}, "tangent only in A");
    // The original and its copy are one surface vertex: both get the frames of A and B.
    for (std::size_t v : {1u, 5u}) {
        // B gives tangent (1,0,0) and binormal (0,1,0); A gives tangent (0,1,0) and binormal
        // (1,0,0). Each sum, normalised, is (1,1,0)/sqrt 2.
        const std::string which = " of linked vertex " + std::to_string(v);
        ExpectNear(At(outputs, "tangent", v), Unit(1, 1, 0), "tangent" + which);
        ExpectNear(At(outputs, "binormal", v), Unit(1, 1, 0), "binormal" + which);
    }
}

// A crease angle in radians, and whether the shared edge 1-2 of TwoMappingsQuad must be split at
// it.
struct CreaseCase {
    const char* name;
    float creaseAngle;
    bool split;
};
void PrintTo(const CreaseCase& c, std::ostream* os) { *os << c.name; }

class TangentMenderCreaseTest : public testing::TestWithParam<CreaseCase> {};

// The frames of the two triangles of TwoMappingsQuad differ by about 26.6 degrees.
TEST_P(TangentMenderCreaseTest, SplitsTheSharedEdgeOnlyBeyondTheCreaseAngle)
{
    TangentMender mender;
    std::vector<Attribute> outputs =
        Wanted({"position", "tex0", "extra", "tangent", "binormal", "indices"});
    ASSERT_TRUE(mender.Mend(TwoMappingsQuad(), outputs, GetParam().creaseAngle, nullptr, false,
                            TangentMender::WrapNone, TangentMender::NormalUnitFaces));
    // Below the split threshold the mesh keeps its four vertices and its indices.
    if (!GetParam().split) {
        EXPECT_EQ(Find(outputs, "indices").indices,
                  (std::vector<unsigned int>{0, 1, 2, 1, 3, 2}));
        EXPECT_EQ(VertexCount(outputs, "tangent"), 4u);
        return;
    }
    // The edge (2, 1) of B is split: first the vertex of its first slot (2), then 1.
    EXPECT_EQ(Find(outputs, "indices").indices, (std::vector<unsigned int>{0, 1, 2, 5, 3, 4}));
    for (const char* name : {"position", "tex0", "extra", "tangent", "binormal"}) {
        EXPECT_EQ(VertexCount(outputs, name), 6u) << name;
    }
    // Vertex 4 copies vertex 2 and vertex 5 copies vertex 1, so B (1,3,2) becomes (5,3,4) and each
    // copy carries the original's position and extra values.
    ExpectNear(At(outputs, "position", 4), {0, 1, 0}, "copy of vertex 2");
    ExpectNear(At(outputs, "extra", 5), {11, 0, 0}, "copy of vertex 1");
    // Each side of the crease keeps its own frame.
    for (std::size_t v : {0u, 1u, 2u}) {
        ExpectNear(At(outputs, "binormal", v), {0, 1, 0}, "binormal of A");
    }
    for (std::size_t v : {3u, 4u, 5u}) {
        ExpectNear(At(outputs, "binormal", v), Unit(-1, 2, 0), "binormal of B");
    }
}

// Sixty lies above the 26.6-degree difference and keeps the edge; Ten, 10 degrees in radians, lies
// below it and splits.
INSTANTIATE_TEST_SUITE_P(Angles, TangentMenderCreaseTest,
                         testing::Values(CreaseCase{"Sixty", Crease60, false},
                                         CreaseCase{"Ten", 0.17453293f, true}),
                         [](const testing::TestParamInfo<CreaseCase>& info) {
                             return info.param.name;
                         });

// The settings of the mender compiler neither fix seams nor split creases.
TEST(TangentMenderTest, CompilerSettingsAddNoVertex)
{
    // Both meshes that gain vertices in the seam and crease tests must keep their vertex count
    // here, 5 and 4, along with the same indices and an unchanged extra array.
    for (const std::vector<Attribute>& inputs : {SeamMesh(), TwoMappingsQuad()}) {
        TangentMender mender;
        std::vector<Attribute> outputs =
            Wanted({"extra", "position", "normal", "tex0", "tangent", "binormal", "indices"});
        ASSERT_TRUE(mender.Mend(inputs, outputs, Crease60, nullptr, true,
                                TangentMender::WrapNone, TangentMender::NormalUnitFaces));
        const std::size_t vertices = inputs[0].data.size() / 3;
        for (const Attribute& output : outputs) {
            // The index list and unnamed entries are left out of the per-vertex size check.
            if (output.name != "indices" && !output.name.empty()) {
                EXPECT_EQ(output.data.size(), vertices * 3) << output.name;
            }
        }
        EXPECT_EQ(Find(outputs, "indices").indices, inputs.back().indices);
        EXPECT_EQ(Find(outputs, "extra").data, inputs[2].data);
    }
}

// Scaling u by 2 and mirroring v, then moving both, changes the coordinates and flips the
// binormal; the matrix is applied before the frame is computed.
TEST(TangentMenderTest, TextureMatrixTransformsCoordinatesBeforeTheFrame)
{
    // The translation sits in the last four values: u' = 2u + 0.5 and v' = 0.25 - v. Vertex 1
    // (1,0) becomes (2.5,0.25) and vertex 2 (0,1) becomes (0.5,-0.75). v now falls along +y, so
    // the binormal is (0,-1,0) while the tangent stays (1,0,0).
    const float matrix[16] = {2, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0.5f, 0.25f, 0, 1};
    TangentMender mender;
    std::vector<Attribute> outputs = Wanted({"position", "tex0", "tangent", "binormal", "indices"});
    ASSERT_TRUE(mender.Mend({Array("position", RightTriangle),
                             Array("tex0", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}),
                             Indices({0, 1, 2})},
                            outputs, Crease60, matrix, true, TangentMender::WrapNone,
                            TangentMender::NormalUnitFaces));
    ExpectNear(At(outputs, "tex0", 1), {2.5f, 0.25f, 0}, "tex0 of vertex 1");
    ExpectNear(At(outputs, "tex0", 2), {0.5f, -0.75f, 0}, "tex0 of vertex 2");
    ExpectNear(At(outputs, "tangent", 0), {1, 0, 0}, "tangent");
    ExpectNear(At(outputs, "binormal", 0), {0, -1, 0}, "binormal");
}

// Only whole triangles are read: the two trailing indices (one naming no vertex) are kept.
TEST(TangentMenderTest, TrailingPartialTriangleIsKeptButIgnored)
{
    TangentMender mender;
    std::vector<Attribute> outputs = Wanted({"position", "normal", "indices"});
    // Five indices make one triangle and two leftovers. Index 99 is beyond the three vertices, but
    // it must not cause the out-of-range failure that VertexOutOfRange gets.
    ASSERT_TRUE(mender.Mend({Array("position", RightTriangle), Indices({0, 1, 2, 1, 99})},
                            outputs, Crease60, nullptr, true, TangentMender::WrapNone,
                            TangentMender::NormalUnitFaces));
    EXPECT_EQ(Find(outputs, "indices").indices, (std::vector<unsigned int>{0, 1, 2, 1, 99}));
    ExpectNear(At(outputs, "normal", 2), {0, 0, 1}, "normal");
}

// A mesh that Mend must reject: its inputs, the names of the wanted outputs, and the one message
// expected.
struct FailureCase {
    const char* name;
    std::vector<Attribute> inputs;
    std::vector<std::string> outputs;
    std::string message;
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class TangentMenderFailureTest : public testing::TestWithParam<FailureCase> {};

// Mend must return false with exactly one message. The output list must end up with four more
// entries than the inputs, whatever was wanted; NoOutputIndices, for example, has two inputs and
// so expects 6.
TEST_P(TangentMenderFailureTest, FailsWithMessageAndComputesNothing)
{
    const FailureCase& c = GetParam();
    TangentMender mender;
    std::vector<Attribute> outputs = Wanted(c.outputs);
    EXPECT_FALSE(mender.Mend(c.inputs, outputs, Crease60, nullptr, true,
                             TangentMender::WrapNone, TangentMender::NormalUnitFaces));
    EXPECT_EQ(mender.GetMessages(), std::vector<std::string>{c.message});
    EXPECT_EQ(outputs.size(), c.inputs.size() + 4);
    // Outputs named like an input hold its copy; the others are empty.
    for (const Attribute& output : outputs) {
        const auto input = std::find_if(c.inputs.begin(), c.inputs.end(),
                                        [&](const Attribute& a) { return a.name == output.name; });
        if (input == c.inputs.end()) {
            EXPECT_TRUE(output.data.empty() && output.indices.empty()) << output.name;
        } else {
            EXPECT_EQ(output.data, input->data) << output.name;
            EXPECT_EQ(output.indices, input->indices) << output.name;
        }
    }
}

// Every output the frame tests ask for, except texture coordinates.
const std::vector<std::string> AllOutputs = {"position", "normal", "tangent", "binormal",
                                             "indices"};

// Triangle 1 is the second triangle, (2,1,3), whose index 3 lies past the three vertices.
// ShortArray has 6 floats where 3 vertices need 9. PositionNotInTriples gives four floats, one
// more than a vertex, with index 0 used three times.
INSTANTIATE_TEST_SUITE_P(
    MissingOrMismatched, TangentMenderFailureTest,
    testing::Values(
        FailureCase{"NoInputIndices", {Array("position", RightTriangle)}, AllOutputs,
                    "Missing indices from input"},
        FailureCase{"NoOutputIndices",
                    {Array("position", RightTriangle), Indices({0, 1, 2})},
                    {"position", "normal"},
                    "Missing indices from output"},
        FailureCase{"NoInputPosition", {Indices({0, 1, 2})}, AllOutputs,
                    "Missing position from input"},
        FailureCase{"NoOutputPosition",
                    {Array("position", RightTriangle), Indices({0, 1, 2})},
                    {"normal", "indices"},
                    "Missing position from output"},
        FailureCase{"VertexOutOfRange",
                    {Array("position", RightTriangle), Indices({0, 1, 2, 2, 1, 3})},
                    AllOutputs,
                    "Triangle 1 uses vertex 3, the mesh has 3 vertices"},
        FailureCase{"ShortArray",
                    {Array("position", RightTriangle), Array("tex0", {{0, 0, 0}, {1, 0, 0}}),
                     Indices({0, 1, 2})},
                    AllOutputs,
                    "Array \"tex0\" holds 6 floats, expected 9 (three per vertex)"},
        FailureCase{"PositionNotInTriples",
                    {Attribute{"position", {}, {0, 0, 0, 1}}, Indices({0, 0, 0})},
                    AllOutputs,
                    "Array \"position\" holds 4 floats, not three per vertex"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

} // namespace
