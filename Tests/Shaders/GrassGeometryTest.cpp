#include "Compilers/CompileFixture.h"

#include "Core/Debug/Exception.h"
#include "Orrel/Shader/Shaders/GrassGeometry.h"
#include "Orrel/Shader/VariableSet.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using Vl::Core::Math::Vector2;
using Vl::Core::Math::Vector3;
using Vl::Core::Math::Vector4;
using Vl::Orrel::Shader::VariableSet;
using Vl::Orrel::Shader::Shaders::GenerateGrass;
using Vl::Orrel::Shader::Shaders::GrassSettings;

namespace {

using V3 = Vector3<float>;

// A flat grid of count triangles in the xz plane (normals along -y), each a right triangle of
// legs 4 with its own three vertices.
boost::shared_ptr<VariableSet> FlatTriangles(int count)
{
    CompileTesting::Mesh mesh;
    for (int i = 0; i < count; ++i) {
        const float x = float(i % 10) * 8.0f;
        const float z = float(i / 10) * 8.0f;
        const auto first = static_cast<unsigned int>(mesh.positions.size());
        mesh.positions.push_back({x, 0.0f, z});
        mesh.positions.push_back({x + 4.0f, 0.0f, z});
        mesh.positions.push_back({x, 0.0f, z + 4.0f});
        mesh.triangles.insert(mesh.triangles.end(), {first, first + 1, first + 2});
    }
    return CompileTesting::MeshSet(mesh);
}

// A random source answering the given numbers in turn, then 0.
struct Numbers {
    std::vector<int> values;
    std::size_t next = 0;
    int operator()() { return next < values.size() ? values[next++] : 0; }
};

boost::shared_ptr<VariableSet> Grass(const boost::shared_ptr<VariableSet>& mesh, GrassSettings settings,
                                     std::vector<int> random = {})
{
    Numbers numbers{std::move(random)};
    return GenerateGrass(*mesh, settings, [&numbers] { return numbers(); });
}

template <class T>
std::vector<T> Values(const VariableSet& set, const char* name)
{
    return CompileTesting::ValuesOf<T>(set, name);
}

V3 Centre(const V3& a, const V3& b, const V3& c)
{
    return (a + b + c) * 0.33333334f;
}

V3 Normalised(V3 v)
{
    v.Normalize();
    return v;
}

// The signed angle in degrees from a to b about the axis, in [0, 360).
float AngleAbout(const V3& a, const V3& b, const V3& axis)
{
    const float degrees =
        std::atan2(Dot(Cross(a, b), Normalised(axis)), Dot(a, b)) * 57.29577951f;
    return degrees < -0.01f ? degrees + 360.0f : degrees;
}

// The direction from the triangle's centre to a blade's foot centre.
V3 FootDirection(const std::vector<V3>& positions, int blade, const V3& centre)
{
    return Normalised((positions[blade * 4] + positions[blade * 4 + 1]) * 0.5f - centre);
}

} // namespace

// With the defaults every blade is 10 wide and 5 high, stands straight up at distance exactly 1
// from its triangle's centre, and is written as foot right, foot left, tip right, tip left.
TEST(GrassGeometryTest, DefaultsGiveTwoUprightBladesPerTriangle)
{
    auto mesh = FlatTriangles(100);
    auto grass = Grass(mesh, GrassSettings{});

    std::vector<std::string> names;
    for (const auto& description : grass->GetDescriptions()) {
        names.push_back(description.Name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"VertexPosition", "VertexTexCoord0", "VertexWeights",
                                               "TriangleList"}));
    const auto positions = Values<V3>(*grass, "VertexPosition");
    const auto uv = Values<Vector2<float>>(*grass, "VertexTexCoord0");
    const auto weights = Values<Vector4<float>>(*grass, "VertexWeights");
    const auto indices = Values<unsigned int>(*grass, "TriangleList");
    ASSERT_EQ(positions.size(), 800u);
    ASSERT_EQ(uv.size(), 800u);
    ASSERT_EQ(weights.size(), 800u);
    ASSERT_EQ(indices.size(), 1200u);

    const auto source = Values<V3>(*mesh, "VertexPosition");
    for (int blade = 0; blade < 200; ++blade) {
        SCOPED_TRACE("blade " + std::to_string(blade));
        const int t = blade / 2;
        const V3 centre = Centre(source[t * 3], source[t * 3 + 1], source[t * 3 + 2]);
        const V3& right = positions[blade * 4];
        const V3& left = positions[blade * 4 + 1];
        EXPECT_NEAR((right - left).Length(), 10.0f, 1e-4f);
        EXPECT_NEAR(((right + left) * 0.5f - centre).Length(), 1.0f, 1e-4f);
        EXPECT_NEAR((positions[blade * 4 + 2] - right).y, 5.0f, 1e-5f);
        EXPECT_NEAR((positions[blade * 4 + 3] - left).y, 5.0f, 1e-5f);
        EXPECT_EQ(positions[blade * 4 + 2], right + V3(0.0f, 5.0f, 0.0f));

        const std::vector<Vector2<float>> cornerUv(uv.begin() + blade * 4, uv.begin() + blade * 4 + 4);
        EXPECT_EQ(cornerUv, (std::vector<Vector2<float>>{{1, 1}, {0, 1}, {1, 0}, {0, 0}}));
        const unsigned int b = blade * 4;
        const std::vector<unsigned int> corners(indices.begin() + blade * 6, indices.begin() + blade * 6 + 6);
        EXPECT_EQ(corners, (std::vector<unsigned int>{b, b + 1, b + 2, b + 1, b + 2, b + 3}));

        // The blade normal is the unit normal of its plane; the tips carry the height.
        const V3 normal = Normalised(Cross(left - right, positions[blade * 4 + 2] - right));
        for (int corner = 0; corner < 4; ++corner) {
            const auto& w = weights[blade * 4 + corner];
            EXPECT_NEAR(w.x, normal.x, 1e-5f);
            EXPECT_NEAR(w.y, normal.y, 1e-5f);
            EXPECT_NEAR(w.z, normal.z, 1e-5f);
            EXPECT_FLOAT_EQ(w.w, corner < 2 ? 0.0f : 5.0f);
        }
    }
}

// The blades of one triangle are spread by (360 k) div D whole degrees from the random start,
// about the face normal; the first one points along the first edge turned by the start.
struct AngleCase {
    int density;
    int random; // the start angle is random mod 361
    std::vector<float> degrees;
};

void PrintTo(const AngleCase& c, std::ostream* os)
{
    *os << "density " << c.density << ", random " << c.random;
}

class GrassAngleTest : public ::testing::TestWithParam<AngleCase> {};

TEST_P(GrassAngleTest, BladesAreSpreadEvenlyInWholeDegrees)
{
    const AngleCase& c = GetParam();
    auto mesh = FlatTriangles(1);
    GrassSettings settings;
    settings.density = c.density;
    auto grass = Grass(mesh, settings, {c.random});
    const auto positions = Values<V3>(*grass, "VertexPosition");
    ASSERT_EQ(positions.size(), std::size_t(4 * c.density));

    const auto source = Values<V3>(*mesh, "VertexPosition");
    const V3 centre = Centre(source[0], source[1], source[2]);
    const V3 normal = Cross(source[1] - source[0], source[2] - source[0]);
    const V3 edge = Normalised(source[1] - source[0]);
    const float start = float(c.random % 361);
    for (int k = 0; k < c.density; ++k) {
        const float expected = std::fmod(c.degrees[k] + start, 360.0f);
        EXPECT_NEAR(AngleAbout(edge, FootDirection(positions, k, centre), normal), expected, 0.01f)
            << "blade " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Densities, GrassAngleTest,
                         ::testing::Values(AngleCase{3, 0, {0, 120, 240}},
                                           AngleCase{3, 400, {0, 120, 240}},
                                           AngleCase{7, 0, {0, 51, 102, 154, 205, 257, 308}}));

// Each blade's distance is (random mod m) + 1 with m = Size / 6 truncated; below a range of 1
// every blade stands at distance 1 rather than dividing by zero.
TEST(GrassGeometryTest, OffsetDistanceFollowsTheRandomNumbersWithinTheRange)
{
    auto mesh = FlatTriangles(1);
    const auto source = Values<V3>(*mesh, "VertexPosition");
    const V3 centre = Centre(source[0], source[1], source[2]);
    struct Case {
        float size;
        std::vector<int> random; // start, then one distance number per blade
        std::vector<float> distances;
    };
    const std::vector<Case> cases = {{30.0f, {0, 3, 7}, {4.0f, 3.0f}},  // m = 5
                                     {5.0f, {0, 3, 7}, {1.0f, 1.0f}},   // m = 0
                                     {-12.0f, {0, 3, 7}, {1.0f, 1.0f}}}; // m negative
    for (const Case& c : cases) {
        SCOPED_TRACE("size " + std::to_string(c.size));
        GrassSettings settings;
        settings.size = c.size;
        const auto positions = Values<V3>(*Grass(mesh, settings, c.random), "VertexPosition");
        ASSERT_EQ(positions.size(), 8u);
        for (int blade = 0; blade < 2; ++blade) {
            const V3 foot = (positions[blade * 4] + positions[blade * 4 + 1]) * 0.5f;
            EXPECT_NEAR((foot - centre).Length(), c.distances[blade], 1e-4f);
        }
    }
}

// A triangle of zero area has no normal: no rotation, every blade along the first edge.
TEST(GrassGeometryTest, DegenerateTriangleBladesAllPointAlongTheFirstEdge)
{
    auto mesh = CompileTesting::MeshSet({{{0, 0, 0}, {2, 0, 0}, {4, 0, 0}}, {0, 1, 2}});
    GrassSettings settings;
    settings.density = 3;
    const auto positions = Values<V3>(*Grass(mesh, settings, {90}), "VertexPosition");
    ASSERT_EQ(positions.size(), 12u);
    const V3 centre(2.0f, 0.0f, 0.0f);
    for (int blade = 0; blade < 3; ++blade) {
        const V3 direction = FootDirection(positions, blade, centre);
        EXPECT_NEAR(direction.x, 1.0f, 1e-5f);
        EXPECT_NEAR(direction.y, 0.0f, 1e-5f);
        EXPECT_NEAR(direction.z, 0.0f, 1e-5f);
    }
}

// No blades (no density, a negative one, no height, a width or height that is no number, no
// triangles) give an empty set: nothing is allocated from a negative count. A negative height
// is a height: see NegativeHeightHangsTheBladesBelowTheirFeet.
TEST(GrassGeometryTest, NothingToGrowGivesAnEmptySet)
{
    for (int density : {0, -3}) {
        GrassSettings settings;
        settings.density = density;
        EXPECT_EQ(Grass(FlatTriangles(4), settings)->GetVariableCount(), 0u) << density;
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    const std::pair<float, float> shapes[] = {{0.0f, 10.0f}, {nan, 10.0f},
                                              {infinity, 10.0f}, {5.0f, nan}, {5.0f, infinity}};
    for (const auto& [height, size] : shapes) {
        GrassSettings settings;
        settings.height = height;
        settings.size = size;
        EXPECT_EQ(Grass(FlatTriangles(4), settings)->GetVariableCount(), 0u)
            << "height " << height << " size " << size;
    }
    // A width too large for an offset range still grows bounded blades.
    GrassSettings wide;
    wide.size = 1e30f;
    EXPECT_EQ(Grass(FlatTriangles(1), wide)->GetVariableCount(), 4u);
    EXPECT_EQ(Grass(FlatTriangles(0), GrassSettings{})->GetVariableCount(), 0u);
}

// A negative height turns every blade upside down: the same feet, the tips that far below them,
// and the tips' weights carry the negative height.
TEST(GrassGeometryTest, NegativeHeightHangsTheBladesBelowTheirFeet)
{
    GrassSettings up;
    GrassSettings down;
    down.height = -5.0f;
    const auto mesh = FlatTriangles(3);
    const auto standing = Values<V3>(*Grass(mesh, up, {7, 0, 0, 40, 0, 0, 200}), "VertexPosition");
    const auto hanging = Grass(mesh, down, {7, 0, 0, 40, 0, 0, 200});
    const auto positions = Values<V3>(*hanging, "VertexPosition");
    const auto weights = Values<Vector4<float>>(*hanging, "VertexWeights");
    ASSERT_EQ(positions.size(), 24u);
    ASSERT_EQ(standing.size(), 24u);
    for (std::size_t blade = 0; blade < 6; ++blade) {
        SCOPED_TRACE("blade " + std::to_string(blade));
        const std::size_t b = blade * 4;
        EXPECT_EQ(positions[b], standing[b]);
        EXPECT_EQ(positions[b + 1], standing[b + 1]);
        EXPECT_EQ(positions[b + 2], positions[b] + V3(0.0f, -5.0f, 0.0f));
        EXPECT_EQ(positions[b + 3], positions[b + 1] + V3(0.0f, -5.0f, 0.0f));
        EXPECT_EQ(weights[b].w, 0.0f);
        EXPECT_EQ(weights[b + 2].w, -5.0f);
        EXPECT_EQ(weights[b + 3].w, -5.0f);
    }
}

// Art data is checked before it is read: missing variables, indices past the positions and blade
// counts beyond one buffer are refused.
TEST(GrassGeometryTest, UnusableMeshesAreRefused)
{
    auto noList = boost::make_shared<VariableSet>();
    noList->Add(CompileTesting::MakeVariable(Vl::Orrel::Shader::VertexPositionDesc(),
                                             std::vector<V3>{{0, 0, 0}}));
    EXPECT_THROW(Grass(noList, GrassSettings{}), Vl::Core::Debug::Exception);

    auto outside = CompileTesting::MeshSet({{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 3}});
    try {
        Grass(outside, GrassSettings{});
        FAIL() << "no exception";
    } catch (const Vl::Core::Debug::Exception& e) {
        EXPECT_NE(std::string(e.what()).find("beyond its 3 positions"), std::string::npos) << e.what();
    }

    GrassSettings dense;
    dense.density = 1 << 28;
    EXPECT_THROW(Grass(FlatTriangles(2), dense), Vl::Core::Debug::Exception);
}

// The device's vertex limit is checked before the blades are allocated: a "Density" of
// hundreds of millions is refused at once, not after gigabytes are zero-filled.
TEST(GrassGeometryTest, BladesBeyondTheDeviceVertexLimitAreRefusedBeforeAllocating)
{
    const auto mesh = FlatTriangles(2);
    GrassSettings settings;
    settings.density = 12; // 24 blades, 96 vertices
    EXPECT_EQ(Values<V3>(*GenerateGrass(*mesh, settings, [] { return 0; }, 96), "VertexPosition")
                  .size(),
              96u);
    settings.density = 13;
    EXPECT_THROW(GenerateGrass(*mesh, settings, [] { return 0; }, 96), Vl::Core::Debug::Exception);
    settings.density = 100000000; // 200 million blades: fits the index range, not the device
    try {
        GenerateGrass(*mesh, settings, [] { return 0; }, 0xFFFFF);
        FAIL() << "no exception";
    } catch (const Vl::Core::Debug::Exception& e) {
        EXPECT_NE(std::string(e.what()).find("the device takes 1048575 in one buffer"),
                  std::string::npos)
            << e.what();
    }
}
