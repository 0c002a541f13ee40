// The kit geometry made from a body's drawable, and the triangle-list callback.

#include "PhysicsKarma/PhysicsFixture.h"

#include "Core/Debug/Exception.h"

#include <ostream>

namespace PhysicsTest {
namespace {

using GeometryTest = PhysicsFixture;

// Box with sides of 2, 4 and 4 along x, y and z, from which the expected kit sizes below are read.
const Box<float> Shape(-1.0f, 0.0f, -2.0f, 1.0f, 4.0f, 2.0f);

// One geometry choice: the "GeometryType" string given to the body, the kit type it must yield,
// and the three sizes McdGeometryGetDimensions must return, with zero where the kit type uses
// fewer.
struct ShapeCase {
    const char* type;
    McdGeometryType kit;
    Vector3<float> dimensions;
};

// Cases print as their name.
void PrintTo(const ShapeCase& c, std::ostream* os)
{
    *os << c.type;
}

class ShapeTest : public PhysicsFixture, public ::testing::WithParamInterface<ShapeCase> {};

// The shape is made from the drawable's box, so each type's sizes follow from the sides 2, 4, 4 of
// Shape.
TEST_P(ShapeTest, IsSizedFromTheDrawableBox)
{
    Drawable("Mesh", Shape, 0.0f, 0.0f, 0.0f);
    auto body = MakeBody("Body", "Mesh", {{"GeometryType", std::string(GetParam().type)}});
    ASSERT_NE(body->GetGeometry(), nullptr);
    EXPECT_EQ(McdGeometryGetType(body->GetGeometry()), GetParam().kit);
    float d[3];
    McdGeometryGetDimensions(body->GetGeometry(), d);
    EXPECT_TRUE(VectorNear(Vector3<float>(d[0], d[1], d[2]), GetParam().dimensions));
}

// "Null" is expected to yield the same 2 by 4 by 4 box as "Box".
INSTANTIATE_TEST_SUITE_P(
    Types, ShapeTest,
    ::testing::Values(ShapeCase{"Box", McdTypeBox, Vector3<float>(2.0f, 4.0f, 4.0f)},
                      ShapeCase{"Sphere", McdTypeSphere, Vector3<float>(2.0f, 0.0f, 0.0f)},
                      ShapeCase{"Cylinder", McdTypeCylinder, Vector3<float>(2.0f, 4.0f, 0.0f)},
                      ShapeCase{"Null", McdTypeBox, Vector3<float>(2.0f, 4.0f, 4.0f)}),
    [](const auto& info) { return std::string(info.param.type); });

// One geometry the body must refuse. Corners is the length given to the drawable's triangle list,
// and message and line are what the thrown exception must carry.
struct BadGeometry {
    const char* name;
    const char* type;
    bool isStatic;
    int corners;
    const char* message;
    int line;
    // The code-2 line before the exception naming the body and why (empty: none).
    const char* explained;
};

// Cases print as their name.
void PrintTo(const BadGeometry& c, std::ostream* os)
{
    *os << c.name;
}

class BadGeometryTest : public PhysicsFixture,
                        public ::testing::WithParamInterface<BadGeometry> {};

TEST_P(BadGeometryTest, ThrowsWithTheReasonAndLine)
{
    const BadGeometry& c = GetParam();
    auto mesh = Drawable("Mesh", Shape, 0.0f, 0.0f, 0.0f);
    // Only the count of corners matters here: seven leaves the list off a multiple of three.
    mesh->triangles.resize(static_cast<std::size_t>(c.corners));
    if (std::string(c.type) == "ConvexMesh") {
        // Points in one plane span no hull.
        mesh->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    }
    // Every case must throw from PhysicsKarma\Body while the body is made. Reaching FAIL means
    // MakeBody returned normally.
    try {
        MakeBody("Body", "Mesh",
                 {{"GeometryType", std::string(c.type)}, {"Static", c.isStatic}});
        FAIL() << "no exception";
    } catch (const Vl::Core::Debug::Exception& e) {
        EXPECT_EQ(e.GetMessage(), c.message);
        EXPECT_EQ(e.GetLine(), c.line);
        EXPECT_EQ(e.GetFile(), "PhysicsKarma\\Body");
    }
    // An empty explained string skips the log check, for cases whose exception alone tells the
    // reason.
    if (*c.explained != '\0') {
        EXPECT_TRUE(log.Contains(2, c.explained)) << ::testing::PrintToString(log.GetMessages());
    }
}

// "box" fails because the type name is matched by letter case. A triangle list is refused on a
// body that is not static. Seven corners fail the multiple-of-three rule. Four points in one plane
// give no hull.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadGeometryTest,
    ::testing::Values(
        BadGeometry{"LetterCase", "box", false, 36,
                    "Not able to create geometry for physics-model!", 646,
                    "Physics body 'Body' has no shape: \"GeometryType\" 'box' is none of Box, "
                    "Sphere, Cylinder, ConvexMesh, TriangleList"},
        BadGeometry{"DynamicTriangleList", "TriangleList", false, 36,
                    "Not allowed to use Trianglelists for non static geometry in physics", 501,
                    ""},
        BadGeometry{"SevenCorners", "TriangleList", true, 7,
                    "Returned geometry is not aligned to 3", 507, ""},
        BadGeometry{"FlatHull", "ConvexMesh", false, 36,
                    "Not able to create geometry for physics-model!", 646,
                    "Physics body 'Body' has no shape: its model gives no ConvexMesh with a "
                    "volume"}),
    [](const auto& info) { return std::string(info.param.name); });

// A static body with no "GeometryType" reads back as "TriangleList". Its two triangles give six
// corners and one normal each.
TEST_F(GeometryTest, TriangleListConvertsCornersAndNormalsIntoTheKitFrame)
{
    auto mesh = Drawable("Mesh", Box<float>(0.0f, 0.0f, 1.0f, 2.0f, 2.0f, 5.0f), 0.0f, 0.0f, 0.0f);
    mesh->triangles = {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {2, 2, 2}, {2, 2, 2}, {2, 2, 2}};
    auto body = MakeBody("Body", "Mesh", {{"Static", true}});
    EXPECT_EQ(boost::any_cast<std::string>(body->GetType().GetProperty(
                  boost::any(static_cast<Vl::Core::Reflection::IObject*>(body.get())),
                  "GeometryType")),
              "TriangleList");
    ASSERT_EQ(body->GetTriangleVertexCount(), 6);
    ASSERT_EQ(body->GetTriangleNormalCount(), 2);
    const auto& v = body->GetTriangleVertexArray();
    const auto& n = body->GetTriangleNormalArray();
    // Z is negated and the second and third corners swap places: (1,0,1) and (0,1,1) become
    // (0,1,-1) and (1,0,-1), so the winding still gives the normal (0,0,-1).
    const Vector3<float> expected[3] = {{0, 0, -1}, {0, 1, -1}, {1, 0, -1}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(VectorNear(Vector3<float>(v[i][0], v[i][1], v[i][2]), expected[i])) << i;
    }
    EXPECT_TRUE(VectorNear(Vector3<float>(n[0][0], n[0][1], n[0][2]), Vector3<float>(0, 0, -1)));
    // A degenerate triangle keeps the zero normal.
    EXPECT_TRUE(VectorNear(Vector3<float>(n[1][0], n[1][1], n[1][2]), Vector3<float>()));
    // The kit box of (0, 0, 1)..(2, 2, 5) is (0, 0, -5)..(2, 2, -1).
    const _McdGeometry* g = body->GetGeometry();
    float d[3];
    McdGeometryGetDimensions(const_cast<_McdGeometry*>(g), d);
    EXPECT_FLOAT_EQ(d[0], 2.0f); // the triangle maximum
}

// The Shape drawable gives eight corner points. The extra point makes nine, and every point
// arrives with z negated, so (1,2,3) becomes (1,2,-3).
TEST_F(GeometryTest, ConvexPointsAreHandedOverWithZNegated)
{
    auto mesh = Drawable("Mesh", Shape, 0.0f, 0.0f, 0.0f);
    mesh->vertices.push_back(Vector3<float>(1.0f, 2.0f, 3.0f));
    auto body = MakeBody("Body", "Mesh", {{"GeometryType", std::string("ConvexMesh")}});
    ASSERT_EQ(body->GetConvexPointCount(), 9);
    const auto& p = body->GetConvexPoints();
    EXPECT_TRUE(VectorNear(Vector3<float>(p[8][0], p[8][1], p[8][2]), Vector3<float>(1, 2, -3)));
    for (int i = 0; i < 8; ++i) {
        EXPECT_FLOAT_EQ(p[i][2], -mesh->vertices[static_cast<std::size_t>(i)].z);
    }
    EXPECT_EQ(McdGeometryGetType(body->GetGeometry()), McdTypeConvexMesh);
}

// Thirty corners make ten triangles. Record 9 points at corner 27 (9 × 3) and at normal 9
// directly, with no copy. A maximum of 9 is too small and throws.
TEST_F(GeometryTest, TriangleCallbackHandsOverEveryTriangleUpToTheMaximum)
{
    auto mesh = Drawable("Mesh", Shape, 0.0f, 0.0f, 0.0f);
    mesh->triangles.resize(30);
    for (std::size_t i = 0; i < 30; ++i) {
        mesh->triangles[i] = Vector3<float>(float(i), float(i % 3), 0.0f);
    }
    auto body = MakeBody("Body", "Mesh", {{"Static", true}});
    // The callback reaches the body through the second model of the pair.
    _McdModelPair pair;
    pair.model2 = body->GetModel();
    _McdUserTriangle records[10];
    float position[3] = {0, 0, 0};
    EXPECT_EQ(TriangleCallback(&pair, records, position, 1.0f, 10), 10);
    EXPECT_EQ(records[9].vertices[0], body->GetTriangleVertexArray()[27].data());
    EXPECT_EQ(records[9].normal, body->GetTriangleNormalArray()[9].data());
    EXPECT_EQ(records[9].flags, 31);
    try {
        TriangleCallback(&pair, records, position, 1.0f, 9);
        FAIL() << "no exception";
    } catch (const Vl::Core::Debug::Exception& e) {
        EXPECT_EQ(e.GetMessage(), "To many triangles for callback function.");
        EXPECT_EQ(e.GetLine(), 364);
    }
}

// A model made straight from a triangle list belongs to no body, so the callback logs at code 1
// and returns zero triangles.
TEST_F(GeometryTest, TriangleCallbackWithoutBodyLogsAndFillsNothing)
{
    const float lowest[3] = {0, 0, 0};
    const float highest[3] = {1, 1, 1};
    McdGeometryID list = McdTriangleListCreate(universe->GetCollisionFramework(), lowest,
                                               highest, 4, &TriangleCallback);
    McdModelID model = McdModelCreate(list);
    _McdModelPair pair;
    pair.model2 = model;
    _McdUserTriangle records[4];
    float position[3] = {0, 0, 0};
    EXPECT_EQ(TriangleCallback(&pair, records, position, 1.0f, 4), 0);
    EXPECT_TRUE(log.Contains(1, "Body in TriListCB not assigned!"));
    McdModelDestroy(model);
}

} // namespace
} // namespace PhysicsTest

namespace PhysicsTest {
namespace {

// Fewer than three corners also leave the count off a multiple of three: both warnings come.
TEST_F(GeometryTest, TriangleCallbackWarnsOfEveryFaultOfTheCornerCount)
{
    // The Shape drawable serves only to make a static triangle-list body. The corner count is then
    // overwritten case by case.
    Drawable("Mesh", Shape, 0.0f, 0.0f, 0.0f);
    auto body = MakeBody("Body", "Mesh", {{"Static", true}});
    _McdModelPair pair;
    pair.model2 = body->GetModel();
    _McdUserTriangle records[12];
    float position[3] = {0, 0, 0};
    struct Case {
        int corners;
        bool fewerThanThree;
        bool unaligned;
    };
    // One or two corners give both warnings, four only the alignment warning, and six neither.
    for (const Case& c : {Case{1, true, true}, Case{2, true, true}, Case{4, false, true},
                          Case{6, false, false}}) {
        log.Clear();
        // The count is written through the reference the getter returns.
        body->GetTriangleVertexCount() = c.corners;
        TriangleCallback(&pair, records, position, 1.0f, 12);
        EXPECT_EQ(log.Contains(1, "Warning: Geometry in TriListCB containing less then 3 "
                                  "vertices!"),
                  c.fewerThanThree)
            << c.corners;
        EXPECT_EQ(log.Contains(1, "Warning: Geometry in TriListCB not aligned to 3!"), c.unaligned)
            << c.corners;
    }
    // Puts the count back to 36 after the loop has changed it.
    body->GetTriangleVertexCount() = 36;
}

// Where a crate dropped onto a static triangle-list floor comes to rest, by its engine height.
class ChangingFloorTest : public PhysicsFixture {
protected:
    // A 10 by 10 slab with its top at y = 0 (static, so a triangle list) and a 1 m box crate
    // centred 2 m above it at x = z = 1.
    ChangingFloorTest()
    {
        floor = Drawable("FloorMesh", Box<float>(-5.0f, -1.0f, -5.0f, 5.0f, 0.0f, 5.0f), 0.0f,
                         0.0f, 0.0f);
        crate = Drawable("CrateMesh", Box<float>(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f), 1.0f,
                         2.0f, 1.0f);
        MakeBody("FloorBody", "FloorMesh", {{"Static", true}});
        MakeBody("CrateBody", "CrateMesh", {{"GeometryType", std::string("Box")}});
    }

    // Element 13 of the last transform is the y of its position, the same value as (3, 1).
    float CrateHeight() const { return crate->transforms.back().Data()[13]; }

    boost::intrusive_ptr<ShapeDrawable> floor;
    boost::intrusive_ptr<ShapeDrawable> crate;
};

// The floor's mesh changes after set-up: lowered, the crate follows it down and rests on its new
// top; emptied, the crate falls through where the floor was.
TEST_F(ChangingFloorTest, CollisionMeshFollowsTheModelsTriangles)
{
    // A crate resting on the top at y = 0 has its centre half its height above, at 0.5.
    Run(100);
    ASSERT_NEAR(CrateHeight(), 0.5f, 0.05f);

    // The top moves from 0 to -2, so the crate should rest at -2 + 0.5 = -1.5.
    floor->SetBox(Box<float>(-5.0f, -3.0f, -5.0f, 5.0f, -2.0f, 5.0f));
    Run(100);
    EXPECT_NEAR(CrateHeight(), -1.5f, 0.05f) << "rests on the lowered floor";

    // With no triangles left, 50 frames of falling should take the crate below -4.
    floor->triangles.clear();
    Run(50);
    EXPECT_LT(CrateHeight(), -4.0f) << "nothing left to stand on";
}

// In a large mesh (over 9000 corners, more than one frame's share of comparing) a change of a
// few corners at its end, the corner count unchanged, is still found within a few frames.
TEST_F(ChangingFloorTest, ChangeDeepInALargeMeshIsFound)
{
    // 3000 triangles far from the crate (x from 100 on, z 100 to 101), 9000 corners, go in front
    // of the floor's own. Any change to the floor therefore lies at the end of the list.
    std::vector<Vector3<float>> far;
    for (int i = 0; i < 3000; ++i) {
        const float x = 100.0f + float(i);
        far.insert(far.end(), {Vector3<float>(x, 0, 100), Vector3<float>(x, 0, 101),
                               Vector3<float>(x + 1, 0, 100)});
    }
    floor->triangles.insert(floor->triangles.begin(), far.begin(), far.end());
    Run(100);
    ASSERT_NEAR(CrateHeight(), 0.5f, 0.05f);
    // Only the floor's own corners drop by 2 m. The corner count stays the same, so the change is
    // found only by comparing corners.
    for (std::size_t i = far.size(); i < floor->triangles.size(); ++i) {
        floor->triangles[i].y -= 2.0f;
    }
    Run(100);
    EXPECT_NEAR(CrateHeight(), -1.5f, 0.05f) << "rests on the lowered floor";
}

// A change the kit cannot take (corners not in threes) is reported once, naming the body, and
// the floor keeps colliding as it stood.
TEST_F(ChangingFloorTest, UnalignedChangeIsLoggedOnceAndTheMeshKept)
{
    // Removing one corner leaves 35, which is not a multiple of three.
    Run(50);
    floor->triangles.pop_back();
    Run(50);
    int reports = 0;
    // Counts the code-2 entries that name the floor's body and its 35 corners. Over 50 frames
    // exactly one must appear.
    for (const auto& entry : log.GetEntries()) {
        reports += entry.code == 2 && entry.message.find("'FloorBody'") != std::string::npos &&
                   entry.message.find("35 triangle corners") != std::string::npos;
    }
    EXPECT_EQ(reports, 1);
    // The crate still rests at 0.5, on the mesh as it stood before the change.
    EXPECT_NEAR(CrateHeight(), 0.5f, 0.05f);
}

} // namespace
} // namespace PhysicsTest
