// TransformGroup: the matrix built from configuration, the drawable operations, nested placing
// of the children and the messages.

#include "Dag/Groups/GroupScene.h"

#include "Orrel/Dag/Groups/TransformGroup.h"

#include "Core/Debug/Exception.h"
#include "Core/Debug/LogCapture.h"
#include "Core/Math/Vector4.h"

#include <cmath>

using namespace GroupsTest;
using Vl::Core::Math::Vector4;
using Vl::Orrel::Dag::Groups::TransformGroup;

namespace {

// One absolute bound serves both helpers: each matrix element and each vector component may differ
// by at most this much.
constexpr float Tolerance = 1e-5f;

// Walks the 16 floats behind Data() in storage order and prints the failing index, so a mismatch
// points at one element rather than the whole matrix.
void ExpectNear(const Matrix4x4<float>& actual, const Matrix4x4<float>& expected)
{
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(actual.Data()[i], expected.Data()[i], Tolerance) << "element " << i;
    }
}

void ExpectNear(const Vector3<float>& actual, const Vector3<float>& expected)
{
    EXPECT_NEAR(actual.x, expected.x, Tolerance);
    EXPECT_NEAR(actual.y, expected.y, Tolerance);
    EXPECT_NEAR(actual.z, expected.z, Tolerance);
}

// The three rows fill the upper 3x3, the fourth column stays 0 0 0 1, and t fills the last row. So
// in the expected matrices the third row is the direction the group looks along and the last row
// is its position.
Matrix4x4<float> Rows(Vector3<float> r0, Vector3<float> r1, Vector3<float> r2,
                      Vector3<float> t = {})
{
    return {r0.x, r0.y, r0.z, 0, r1.x, r1.y, r1.z, 0, r2.x, r2.y, r2.z, 0, t.x, t.y, t.z, 1};
}

// A transform group made by type name and configured with the properties given as text.
struct Configured {
    // The scene is declared first, so it is built before the group pointer is set and destroyed
    // after that pointer is released.
    HostScene scene;
    boost::intrusive_ptr<TransformGroup> group;

    explicit Configured(HostScene::Properties properties)
    {
        // The group is made by its registered type name under the id "Moved". ConfigureAll applies
        // the text properties. If the drawable found under that id is not a TransformGroup, the
        // cast yields null, which the tests assert against before using it.
        scene.Add("Vl::Orrel::Dag::Groups::TransformGroup", "Moved", properties);
        scene.ConfigureAll();
        group = boost::dynamic_pointer_cast<TransformGroup>(scene.Get<IDrawable>("Moved"));
    }
};

// One table row: the properties given as text and the transform, direction and axis-angle expected
// after configuration.
struct ConfigureCase {
    const char* name;
    HostScene::Properties properties;
    Matrix4x4<float> matrix;
    Vector3<float> direction;
    Vector4<float> rotation; // axis and angle in radians, as read afterwards
};

// Lets gtest print only the case name for a failing parameter instead of dumping the whole struct.
void PrintTo(const ConfigureCase& c, std::ostream* out)
{
    *out << c.name;
}

class TransformGroupConfigureTest : public ::testing::TestWithParam<ConfigureCase> {};

} // namespace

TEST_P(TransformGroupConfigureTest, BuildsTheMatrixFromRotationOrDirection)
{
    const ConfigureCase& c = GetParam();
    Configured configured(c.properties);
    ASSERT_TRUE(configured.group);
    TransformGroup& group = *configured.group;
    ExpectNear(group.GetTransform(), c.matrix);
    ExpectNear(group.GetDirection(), c.direction);
    const Vector4<float>& rotation = group.GetAxisAngle();
    // The axis is compared as a vector; the angle (w) is compared on its own on the next line.
    ExpectNear({rotation.x, rotation.y, rotation.z}, {c.rotation.x, c.rotation.y, c.rotation.z});
    EXPECT_NEAR(rotation.w, c.rotation.w, Tolerance);
    // The quaternion always follows "Rotation".
    Quaternion<float> expected;
    // FromAxisAngle takes the angle first and the axis second. The EXPECT_EQ is exact, so the
    // stored quaternion must equal one rebuilt from the read-back axis-angle bit for bit.
    expected.FromAxisAngle(rotation.w, Vector3<float>(rotation.x, rotation.y, rotation.z));
    EXPECT_EQ(group.GetRotation(), expected);
}

// Rotation angles are written in degrees and read back in radians: 90 gives 1.5707964. In
// QuarterTurnAboutY the third row (1,0,0) shows +z turned onto +x. TinyAngle gives an angle of
// 0.005 with Direction 1;0;0 and ends up with the same matrix, so the direction decides. In
// ScaleMultipliesColumns a turn about z gives rows (0,1,0),(-1,0,0); a scale of 2 on x doubles
// column 0, which makes the second row (-2,0,0).
INSTANTIATE_TEST_SUITE_P(
    Table, TransformGroupConfigureTest,
    ::testing::Values(
        ConfigureCase{"Defaults", {}, Matrix4x4<float>(), {0, 0, 1}, {1, 0, 0, 0}},
        ConfigureCase{"QuarterTurnAboutY",
                      {{"Rotation", "0;1;0;90"}},
                      Rows({0, 0, -1}, {0, 1, 0}, {1, 0, 0}),
                      {1, 0, 0},
                      {0, 1, 0, 1.5707964f}},
        ConfigureCase{"TinyAngleUsesTheDirection",
                      {{"Rotation", "0;1;0;0.005"}, {"Direction", "1;0;0"}},
                      Rows({0, 0, -1}, {0, 1, 0}, {1, 0, 0}),
                      {1, 0, 0},
                      {0, 1, 0, 1.5707964f}},
        // Straight down (or up) has no right vector with y up: z is taken as the up axis.
        ConfigureCase{"StraightDownLooksDownWithZUp",
                      {{"Direction", "0;-1;0"}, {"Position", "1;2;3"}},
                      Rows({1, 0, 0}, {0, 0, 1}, {0, -1, 0}, {1, 2, 3}),
                      {0, -1, 0},
                      {1, 0, 0, 1.5707964f}},
        // Nothing to look along: the identity orientation, looking along +z.
        ConfigureCase{"ZeroDirectionKeepsTheIdentity",
                      {{"Direction", "0;0;0"}, {"Position", "1;2;3"}},
                      Rows({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 2, 3}),
                      {0, 0, 1},
                      {1, 0, 0, 0}},
        ConfigureCase{"DirectionWithPosition",
                      {{"Direction", "1;0;0"}, {"Position", "1;2;3"}},
                      Rows({0, 0, -1}, {0, 1, 0}, {1, 0, 0}, {1, 2, 3}),
                      {1, 0, 0},
                      {0, 1, 0, 1.5707964f}},
        ConfigureCase{"ScaleMultipliesColumns",
                      {{"Rotation", "0;0;1;90"}, {"Scale", "2;1;1"}, {"Position", "0;0;4"}},
                      Rows({0, 1, 0}, {-2, 0, 0}, {0, 0, 1}, {0, 0, 4}),
                      {0, 0, 1},
                      {0, 0, 1, 1.5707964f}}),
    [](const ::testing::TestParamInfo<ConfigureCase>& info) { return info.param.name; });

// SetDirection at run time keeps the configured position (1,0,0) in the last row. Looking straight
// up gives rows (-1,0,0),(0,0,1),(0,1,0). A zero direction falls back to the identity orientation
// and reports +z.
TEST(TransformGroupTest, VerticalAndZeroDirectionsTurnTheGroupAtRunTime)
{
    Configured configured(HostScene::Properties{{"Position", "1;0;0"}});
    TransformGroup& group = *configured.group;
    group.SetDirection({0, 1, 0});
    ExpectNear(group.GetTransform(), Rows({-1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}));
    ExpectNear(group.GetDirection(), {0, 1, 0});
    group.SetDirection({0, 0, 0});
    ExpectNear(group.GetTransform(), Rows({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}));
    ExpectNear(group.GetDirection(), {0, 0, 1});
}

TEST(TransformGroupTest, DrawableOperationsUpdateTheFormsTheyOwn)
{
    // Scale 3 on y shows in later matrices as the middle row (0,3,0), because the y column is
    // tripled.
    Configured configured(HostScene::Properties{{"Position", "1;2;3"}, {"Scale", "1;3;1"}});
    TransformGroup& group = *configured.group;

    group.SetPosition({4, 5, 6});
    ExpectNear(TranslationOf(group.GetTransform()), {4, 5, 6});
    ExpectNear(group.GetPosition(), {4, 5, 6});

    Quaternion<float> quarter;
    quarter.FromAxisAngle(1.5707964f, Vector3<float>(0, 1, 0));
    group.SetRotation(quarter);
    EXPECT_EQ(group.GetRotation(), quarter);
    // Scale and the position from SetPosition both survive SetRotation; only the 3x3 orientation
    // changes.
    ExpectNear(group.GetTransform(), Rows({0, 0, -1}, {0, 3, 0}, {1, 0, 0}, {4, 5, 6}));
    ExpectNear(group.GetDirection(), {0, 0, 1}); // not changed by SetRotation

    group.SetDirection({-1, 0, 0});
    ExpectNear(group.GetTransform(), Rows({0, 0, 1}, {0, 3, 0}, {-1, 0, 0}, {4, 5, 6}));
    ExpectNear(group.GetDirection(), {-1, 0, 0});

    // The first row has length 2. SetTransform keeps the matrix exactly. The position is read from
    // the last row, the direction from the third row (1,0,0), and the scale as (2,1,1).
    const Matrix4x4<float> pose = Rows({0, 0, -2}, {0, 1, 0}, {1, 0, 0}, {7, 8, 9});
    group.SetTransform(pose);
    EXPECT_EQ(group.GetTransform(), pose);
    ExpectNear(group.GetPosition(), {7, 8, 9});
    ExpectNear(group.GetDirection(), {1, 0, 0});
    ExpectNear(group.GetScale(), {2, 1, 1});
    EXPECT_TRUE(std::isfinite(group.GetAxisAngle().w)); // read back from a scaled matrix
}

TEST(TransformGroupTest, MessagesMoveAndTurnTheGroup)
{
    Configured configured(HostScene::Properties{{"Position", "1;0;0"}});
    TransformGroup& group = *configured.group;
    // Kept so the check after the moves can show that AddPosition leaves the orientation alone.
    const Quaternion<float> rotation = group.GetRotation();

    // Each message adds its vector, so from (1,0,0) two additions of (1,0,0) reach (3,0,0).
    group.SendMsg("Tester", "AddPosition", boost::any(Vector3<float>(1, 0, 0)));
    group.SendMsg("Tester", "AddPosition", boost::any(Vector3<float>(1, 0, 0)));
    ExpectNear(TranslationOf(group.GetTransform()), {3, 0, 0});
    EXPECT_EQ(group.GetRotation(), rotation);
    ExpectNear(group.GetDirection(), {0, 0, 1});

    group.SendMsg("Tester", "SetPosition", boost::any(Vector3<float>(1, 0, 0)));
    // RotateY by pi also turns the position about world y: (1,0,0) becomes (-1,0,0), and the
    // direction (0,0,1) becomes (0,0,-1). The angle check uses a looser 1e-3 because a turn of pi
    // read back in float is imprecise.
    group.SendMsg("Tester", "RotateY", boost::any(3.1415927f));
    ExpectNear(TranslationOf(group.GetTransform()), {-1, 0, 0});
    ExpectNear(group.GetPosition(), {-1, 0, 0});
    ExpectNear(group.GetDirection(), {0, 0, -1});
    EXPECT_NEAR(group.GetAxisAngle().w, 3.1415927f, 1e-3f);
    ExpectNear({group.GetAxisAngle().x, group.GetAxisAngle().y, group.GetAxisAngle().z}, {0, 1, 0});
    ExpectNear(group.GetScale(), {1, 1, 1});

    const Matrix4x4<float> before = group.GetTransform();
    // A value of another type is refused and logged; the group keeps its pose.
    Vl::Core::Debug::LogCapture log;
    // RotateY gets a double instead of a float, and AddPosition a float instead of a vector. The
    // log entries appear in send order.
    EXPECT_NO_THROW(group.SendMsg("Tester", "RotateY", boost::any(1.0)));
    EXPECT_NO_THROW(group.SendMsg("Tester", "AddPosition", boost::any(1.0f)));
    ASSERT_EQ(log.GetEntries().size(), 2u);
    EXPECT_NE(log.GetEntries()[0].message.find("refused the message 'RotateY'"), std::string::npos);
    EXPECT_NE(log.GetEntries()[1].message.find("refused the message 'AddPosition'"), std::string::npos);
    EXPECT_EQ(group.GetTransform(), before);
}

TEST(TransformGroupTest, NestedGroupsBoundAndCullTheirChildrenWithTheProductMatrix)
{
    HostScene scene;
    scene.Add("Vl::Orrel::Dag::Groups::TransformGroup", "Outer", {{"Position", "1;0;0"}});
    scene.Add("Vl::Orrel::Dag::Groups::TransformGroup", "Inner",
              {{"Position", "0;0;5"}, {"Parent", "Outer"}});
    scene.ConfigureAll();
    auto outer = scene.Get<IGroup>("Outer");
    auto inner = scene.Get<IGroup>("Inner");
    // The leaf box spans (0,0,0)-(1,1,1). Inner +z 5, Outer +x 1 and world +y 10 move it to
    // (1,10,5)-(2,11,6).
    auto* leaf = new BoxLeaf("leaf", Box<float>(0, 0, 0, 1, 1, 1));
    auto node = Node(leaf);
    inner->AddChild(node);

    const Matrix4x4<float> world = Translation(0, 10, 0);
    EXPECT_EQ(outer->GetBounds(WorldCulling, world), Box<float>(1, 10, 5, 2, 11, 6));

    // Each plane has a zero normal and d of 1, so every point gives 1 and lies on the kept side;
    // no plane can cull.
    Frustum<float> everything;
    for (auto& plane : everything.planes) {
        plane = Vl::Core::Math::Plane<float>(0, 0, 0, 1);
    }
    outer->Cull(everything, world);
    // The leaf records the matrix it was culled with: the product of world, Outer and Inner, which
    // is Translation(1,10,5).
    ASSERT_EQ(leaf->culled.size(), 1u);
    ExpectNear(leaf->culled[0], Translation(1, 10, 5));

    // A frustum that keeps only z > 7 hides the outer group by its box (z 5..6).
    everything.planes[0] = Vl::Core::Math::Plane<float>(0, 0, 1, -7);
    outer->Cull(everything, world);
    EXPECT_FALSE(outer->IsVisible());
    // The outer box is rejected, so the walk never reaches the leaf again and its record stays at
    // one entry.
    EXPECT_EQ(leaf->culled.size(), 1u);
}
