// Group and SharedGroup: child index rules, bounds, culling, and attaching when configured.

#include "Dag/Groups/GroupScene.h"

#include "Core/Debug/Exception.h"
#include "Orrel/Dag/Groups/Group.h"
#include "Orrel/Dag/Groups/IsBoxInFrustum.h"
#include "Orrel/Dag/Groups/SharedGroup.h"
#include "Orrel/Dag/IUniverse.h"

#include <cfloat>

using namespace GroupsTest;
using Vl::Orrel::Dag::Groups::Group;
using Vl::Orrel::Dag::Groups::IsBoxInFrustum;
using Vl::Orrel::Dag::Groups::SharedGroup;

namespace {

// One unit cube at the origin. Under the identity matrix a BoxLeaf's world box equals it, so tests
// can compare remembered bounds against it directly.
const Box<float> UnitBox(0, 0, 0, 1, 1, 1);

// Joins the children's names in index order, so "abc" means a, b and c at indices 0, 1 and 2. The
// dynamic_cast on a reference throws std::bad_cast if a child is not a TestDrawable.
std::string Names(Group& group)
{
    std::string names;
    for (int i = 0; i < group.GetChildCount(); ++i) {
        names += dynamic_cast<TestDrawable&>(*group.GetChild(i)).name;
    }
    return names;
}

// Every plane accepts everything except the first, which keeps x > offset.
Frustum<float> XAboveFrustum(float offset)
{
    // A plane (0, 0, 0, 1) gives 1 at every point. That is strictly positive, so it rejects
    // nothing.
    Frustum<float> frustum;
    for (auto& plane : frustum.planes) {
        plane = Vl::Core::Math::Plane<float>(0, 0, 0, 1);
    }
    // (1, 0, 0, -offset) gives x - offset. With offset 5, a corner at x = 3 gives -2 and lies
    // outside.
    frustum.planes[0] = Vl::Core::Math::Plane<float>(1, 0, 0, -offset);
    return frustum;
}

// One table row. expected is the Names string after the single call on a group holding a, b and c.
struct IndexCase {
    bool remove; // else SetChild with a new child "x"
    int index;
    const char* expected;
};

// Gives each table row a readable name in gtest output, e.g. "SetChild(2)".
void PrintTo(const IndexCase& c, std::ostream* out)
{
    *out << (c.remove ? "RemoveChild(" : "SetChild(") << c.index << ")";
}

class GroupIndexTest : public ::testing::TestWithParam<IndexCase> {};

} // namespace

// The table shows that index 0 and any index outside 0 to 2 leave the children as they were.
// Indices 1 and 2 remove or replace: RemoveChild(1) gives "ac" and SetChild(x, 2) gives "abx".
TEST_P(GroupIndexTest, RemoveAndSetIgnoreIndexZeroAndIndicesOutOfRange)
{
    const IndexCase& c = GetParam();
    boost::intrusive_ptr<Group> group(new Group());
    for (const char* name : {"a", "b", "c"}) {
        // Node adopts the new object in an intrusive_ptr. AddChild and SetChild are passed this
        // named pointer.
        auto child = Node(new TestDrawable(name));
        group->AddChild(child);
    }
    if (c.remove) {
        group->RemoveChild(c.index);
    } else {
        auto x = Node(new TestDrawable("x"));
        group->SetChild(x, c.index);
    }
    EXPECT_EQ(Names(*group), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, GroupIndexTest,
                         ::testing::Values(IndexCase{true, -1, "abc"}, IndexCase{true, 0, "abc"},
                                           IndexCase{true, 1, "ac"}, IndexCase{true, 2, "ab"},
                                           IndexCase{true, 3, "abc"}, IndexCase{false, -1, "abc"},
                                           IndexCase{false, 0, "abc"}, IndexCase{false, 1, "axc"},
                                           IndexCase{false, 2, "abx"}, IndexCase{false, 3, "abc"}));

// References to child: child itself, node and the group make 3. Dropping node leaves 2, and
// RemoveAllChildren leaves only child's own 1.
TEST(GroupTest, RemoveAllChildrenReleasesThemAndGetChildRejectsBadIndices)
{
    boost::intrusive_ptr<Group> group(new Group());
    boost::intrusive_ptr<TestDrawable> child(new TestDrawable("a"));
    auto node = Node(child.get());
    group->AddChild(node);
    node = nullptr;
    EXPECT_EQ(child->GetRefCount(), 2);
    // With one child, index 1 is one past the end. Both it and -1 throw rather than returning an
    // empty pointer.
    EXPECT_THROW(group->GetChild(1), Vl::Core::Debug::Exception);
    EXPECT_THROW(group->GetChild(-1), Vl::Core::Debug::Exception);
    group->RemoveAllChildren();
    EXPECT_EQ(group->GetChildCount(), 0);
    EXPECT_EQ(child->GetRefCount(), 1);
}

TEST(GroupTest, ActorChildrenCountIsTheSceneChildrenCount)
{
    boost::intrusive_ptr<Group> group(new Group());
    boost::intrusive_ptr<TestDrawable> first(new TestDrawable("a"));
    boost::intrusive_ptr<TestDrawable> second(new TestDrawable("b"));
    auto node = Node(first.get());
    group->AddChild(node);
    node = Node(second.get());
    group->AddChild(node);
    // The actor's own children are another list, which the group's count leaves out.
    group->Vl::Core::Engine::Actor::AddChild(Vl::Core::Engine::Actor::ActorPtr(new Group()));
    // Read through the Actor base, GetChildrenCount gives 2, the scene children a and b. The Group
    // added through Actor::AddChild is not counted.
    const Vl::Core::Engine::Actor& actor = *group;
    EXPECT_EQ(actor.GetChildrenCount(), 2);
    group->RemoveAllChildren();
    EXPECT_EQ(actor.GetChildrenCount(), 0);
}

TEST(GroupTest, BoundsAreTheUnionOfTheChildrenWithBoxesAndAreRemembered)
{
    boost::intrusive_ptr<Group> group(new Group());
    // Under Translation(10, 0, 0), a goes to (10,0,0)-(11,1,1) and b to (12,-1,0)-(13,0,4). Their
    // union is expected. "none" adds nothing to it.
    auto a = Node(new BoxLeaf("a", UnitBox));
    auto none = Node(new TestDrawable("none"));
    auto b = Node(new BoxLeaf("b", Box<float>(2, -1, 0, 3, 0, 4)));
    group->AddChild(none);
    group->AddChild(a);
    group->AddChild(b);
    // Hidden first, so the check at 383 shows that computing bounds with WorldCulling marks the
    // group visible again.
    group->SetVisible(false);

    const Box<float> expected(10, -1, 0, 13, 1, 4);
    EXPECT_TRUE(group->HasBounds(WorldCulling));
    EXPECT_EQ(group->GetBounds(WorldCulling, Translation(10, 0, 0)), expected);
    EXPECT_TRUE(group->IsVisible());
    EXPECT_TRUE(group->HasBounds(LastComputed));
    EXPECT_EQ(group->GetBounds(LastComputed, Matrix4x4<float>()), expected);

    // The other types give the empty box; 0 and Local forget the answer, larger types do not.
    EXPECT_EQ(group->GetBounds(Local, Matrix4x4<float>()), Box<float>());
    // An unknown type reports no bounds and leaves the LastComputed answer standing.
    // GetBounds(Local) above did not clear it either.
    EXPECT_FALSE(group->HasBounds(7));
    EXPECT_TRUE(group->HasBounds(LastComputed));
    // Asking HasBounds with Local is what clears it. The next LastComputed query reports no
    // bounds.
    EXPECT_FALSE(group->HasBounds(Local));
    EXPECT_FALSE(group->HasBounds(LastComputed));
    // The remembered box itself survives. GetBounds(LastComputed) still returns the union even
    // though HasBounds just said no.
    EXPECT_EQ(group->GetBounds(LastComputed, Matrix4x4<float>()), expected);
}

TEST(GroupTest, GroupWithoutBoxesReportsTheEmptyBoxAndKeepsItsLastBounds)
{
    boost::intrusive_ptr<Group> group(new Group());
    group->SetVisible(false);
    // With no children the result is the inverted empty box, min at FLT_MAX and max at -FLT_MAX.
    // Even so, the call sets the group visible.
    const Box<float>& empty = group->GetBounds(World, Matrix4x4<float>());
    EXPECT_EQ(empty.min, Vector3<float>(FLT_MAX, FLT_MAX, FLT_MAX));
    EXPECT_EQ(empty.max, Vector3<float>(-FLT_MAX, -FLT_MAX, -FLT_MAX));
    EXPECT_TRUE(group->IsVisible());
    EXPECT_FALSE(group->HasBounds(World));

    // A box once computed stays when the children lose theirs; the cull step tests it.
    auto leaf = Node(new BoxLeaf("a", UnitBox));
    group->AddChild(leaf);
    // Remembers UnitBox, since the leaf's box under the identity matrix is UnitBox.
    group->GetBounds(World, Matrix4x4<float>());
    group->RemoveAllChildren();
    EXPECT_EQ(group->GetBounds(World, Matrix4x4<float>()), Box<float>());
    EXPECT_EQ(group->GetBounds(LastComputed, Matrix4x4<float>()), UnitBox);
    // The remembered box spans x 0 to 1, and this frustum needs x > 5, so the group is hidden
    // although it has no children left.
    group->Cull(XAboveFrustum(5), Matrix4x4<float>());
    EXPECT_FALSE(group->IsVisible());
}

TEST(GroupTest, CullHidesGroupsOutsideOrDisabledAndLeavesTheirChildrenAlone)
{
    boost::intrusive_ptr<Group> group(new Group());
    auto* leaf = new BoxLeaf("a", UnitBox);
    auto node = Node(leaf);
    group->AddChild(node);
    // Gives the group a box, UnitBox, for the cull tests below.
    group->GetBounds(WorldCulling, Matrix4x4<float>());

    // A shift along y only, so the group's x range stays 0 to 1 and only plane 0 decides.
    const Matrix4x4<float> world = Translation(0, 3, 0);
    // x > -1 keeps the box. The leaf is culled once, with the same matrix the group got.
    group->Cull(XAboveFrustum(-1), world);
    EXPECT_TRUE(group->IsVisible());
    ASSERT_EQ(leaf->culled.size(), 1u);
    EXPECT_EQ(leaf->culled[0], world);

    // x > 2 rejects the box. The group is hidden and does not cull its leaf, whose count stays 1.
    group->Cull(XAboveFrustum(2), world);
    EXPECT_FALSE(group->IsVisible());
    EXPECT_EQ(leaf->culled.size(), 1u);

    // A disabled group is hidden even by a frustum that keeps its box. Its children are not
    // culled.
    group->SetEnabled(false);
    group->Cull(XAboveFrustum(-1), world);
    EXPECT_FALSE(group->IsVisible());
    EXPECT_EQ(leaf->culled.size(), 1u);

    group->SetEnabled(true);
    // Enabling again restores both: the group is visible and its leaf is culled a second time.
    group->Cull(XAboveFrustum(-1), world);
    EXPECT_TRUE(group->IsVisible());
    EXPECT_EQ(leaf->culled.size(), 2u);
}

TEST(GroupTest, NeverBoundedGroupIsKeptByEveryFrustumWithRealPlanes)
{
    Frustum<float> frustum;
    frustum.SetPerspective(1.0f, 100.0f, 1.0f, Matrix4x4<float>(), 640, 480);
    boost::intrusive_ptr<Group> group(new Group());
    // No GetBounds call came before, so the group has never computed a box. Both this frustum and
    // one needing x > 1e30 leave it visible.
    group->Cull(frustum, Matrix4x4<float>());
    EXPECT_TRUE(group->IsVisible());
    group->Cull(XAboveFrustum(1e30f), Matrix4x4<float>());
    EXPECT_TRUE(group->IsVisible());
}

TEST(GroupTest, SharedGroupIsAlwaysVisibleNeverCullsAndHasNoParent)
{
    boost::intrusive_ptr<SharedGroup> shared(new SharedGroup());
    auto* leaf = new BoxLeaf("a", UnitBox);
    auto node = Node(leaf);
    shared->AddChild(node);
    shared->GetBounds(WorldCulling, Matrix4x4<float>());
    // Disabled, hidden and given a box far outside the x > 5 frustum. Culling still leaves it
    // visible and does not reach its leaf.
    shared->SetEnabled(false);

    shared->SetVisible(false);
    shared->Cull(XAboveFrustum(5), Matrix4x4<float>());
    EXPECT_TRUE(shared->IsVisible());
    EXPECT_TRUE(leaf->culled.empty());

    boost::intrusive_ptr<IGroup> parent(new Group());
    // SetParent is ignored, so GetParent stays empty.
    shared->SetParent(parent);
    EXPECT_FALSE(shared->GetParent());
    shared->GetParent() = parent; // a caller writing through the reference changes nothing
    EXPECT_FALSE(shared->GetParent());
    // The parent is held only by the local pointer, so the shared group kept no reference to it.
    EXPECT_EQ(parent->GetRefCount(), 1);
    // Bounds work as for any group.
    EXPECT_EQ(shared->GetBounds(LastComputed, Matrix4x4<float>()), UnitBox);
}

// --- Corner on a plane: strictly positive values are inside.

struct FrustumCase {
    // accepted is what IsBoxInFrustum should return for box against the x > 0 frustum.
    Box<float> box;
    bool accepted;
};

// Only the x range matters to the x > 0 frustum, so only it is printed.
void PrintTo(const FrustumCase& c, std::ostream* out)
{
    *out << "x " << c.box.min.x << " to " << c.box.max.x;
}

class IsBoxInFrustumTest : public ::testing::TestWithParam<FrustumCase> {};

TEST_P(IsBoxInFrustumTest, CornerCountsAsInsideOnlyWhenStrictlyInFront)
{
    // Keeps x > 0.
    EXPECT_EQ(IsBoxInFrustum(GetParam().box, XAboveFrustum(0)), GetParam().accepted);
}

// A corner at x = 0 gives exactly 0, which is not strictly positive, so a face or a point on the
// plane is rejected. Max x 0.001 is enough. The default empty box is accepted.
INSTANTIATE_TEST_SUITE_P(
    Table, IsBoxInFrustumTest,
    ::testing::Values(FrustumCase{Box<float>(-2, 0, 0, 0, 1, 1), false},     // a face on the plane
                      FrustumCase{Box<float>(-2, 0, 0, -1, 1, 1), false},    // wholly behind
                      FrustumCase{Box<float>(-2, 0, 0, 0.001f, 1, 1), true}, // one side in front
                      FrustumCase{Box<float>(0, 0, 0, 0, 0, 0), false},      // a point on it
                      FrustumCase{Box<float>(), true}));                     // the empty box

TEST(IsBoxInFrustumTest, BoxOutsideNearAnEdgeIsAcceptedAndAZeroPlaneRejectsAll)
{
    // Keeps x > 0 and y > x + 2.
    Frustum<float> frustum = XAboveFrustum(0);
    // Plane 1 gives -x + y - 2, which is positive only where y > x + 2.
    frustum.planes[1] = Vl::Core::Math::Plane<float>(-1, 1, 0, -2);
    // Wholly outside (y stays below 2 where x > 0), yet each plane has a corner in front.
    const Box<float> nearEdge(-3, 0, 0, 1, 0.5f, 1);
    EXPECT_TRUE(IsBoxInFrustum(nearEdge, frustum));
    // Its best corner for plane 1 is (-1, 0.5). Plane 0 still passes at x = 1.
    EXPECT_FALSE(IsBoxInFrustum(Box<float>(-1, 0, 0, 1, 0.5f, 1), frustum)); // best y - x - 2: -0.5
    // This zero plane gives 0 at every corner. Since 0 is not strictly positive, the test rejects
    // every box, the empty box too.
    frustum.planes[2] = Vl::Core::Math::Plane<float>();
    EXPECT_FALSE(IsBoxInFrustum(nearEdge, frustum));
    EXPECT_FALSE(IsBoxInFrustum(Box<float>(), frustum));
}

// --- Attaching when configured

TEST(GroupTest, ConfiguredGroupsAttachToTheirParentGroupOrUniverse)
{
    HostScene scene;
    // The universe is added first. ConfigureAll works in the order added, and this test only shows
    // children attaching to a parent added before them.
    scene.Add("Vl::Orrel::Dag::Universes::Universe", "World");
    scene.Add("Vl::Orrel::Dag::Groups::Group", "Root", {{"Parent", "World"}});
    scene.Add("Vl::Orrel::Dag::Groups::Group", "Room", {{"Parent", "Root"}});
    scene.Add("Vl::Orrel::Dag::Groups::SharedGroup", "Shared", {{"Parent", "Room"}});
    // Groups naming the universe become its roots, in the order they are configured: Root at 0,
    // SharedRoot at 1.
    scene.Add("Vl::Orrel::Dag::Groups::SharedGroup", "SharedRoot", {{"Parent", "World"}});
    // Parents that attach nowhere: "Null", a missing identifier, and a plain Actor that is not a
    // group.
    scene.Add("Vl::Orrel::Dag::Groups::Group", "Detached", {{"Parent", "Null"}});
    scene.Add("Vl::Orrel::Dag::Groups::Group", "Lost", {{"Parent", "Nobody"}});
    scene.Add("Vl::Core::Engine::Actor", "Plain");
    scene.Add("Vl::Orrel::Dag::Groups::Group", "Stray", {{"Parent", "Plain"}});
    scene.ConfigureAll();

    // Get looks the actor up by identifier and asks it for the interface. The result is empty if
    // either step fails, hence the ASSERT.
    auto universe = scene.Get<IUniverse>("World");
    auto root = scene.Get<IGroup>("Root");
    auto room = scene.Get<IGroup>("Room");
    auto shared = scene.Get<IGroup>("Shared");
    ASSERT_TRUE(universe && root && room && shared);

    ASSERT_EQ(universe->GetRootCount(), 2);
    EXPECT_EQ(universe->GetRoot(0).get(), static_cast<INode*>(root.get()));
    EXPECT_EQ(universe->GetRoot(1).get(),
              static_cast<INode*>(scene.Get<IGroup>("SharedRoot").get()));
    // A root under the universe has no group parent.
    EXPECT_FALSE(root->GetParent());

    ASSERT_EQ(root->GetChildCount(), 1);
    EXPECT_EQ(root->GetChild(0).get(), static_cast<INode*>(room.get()));
    EXPECT_EQ(room->GetParent(), root);
    ASSERT_EQ(room->GetChildCount(), 1);
    EXPECT_EQ(room->GetChild(0).get(), static_cast<INode*>(shared.get()));
    // The shared group is a child of Room, yet reports no parent.
    EXPECT_FALSE(shared->GetParent());

    for (const char* id : {"Detached", "Lost", "Stray"}) {
        EXPECT_FALSE(scene.Get<IGroup>(id)->GetParent()) << id;
    }
    // Only the two roots and the two children were attached anywhere.
    EXPECT_EQ(root->GetChildCount() + room->GetChildCount() + universe->GetRootCount(), 4);
}

TEST(GroupTest, ParentInsideTheGroupsOwnSubtreeIsRefused)
{
    HostScene scene;
    // A group naming itself as parent is refused. The exception leaves ConfigureAll at once.
    scene.Add("Vl::Orrel::Dag::Groups::Group", "Self", {{"Parent", "Self"}});
    EXPECT_THROW(scene.ConfigureAll(), Vl::Core::Debug::Exception);

    HostScene loop;
    // Inner names Outer before Outer is configured. The actor already exists, so Inner is attached
    // under it. Outer's count of 1 at the end confirms this.
    loop.Add("Vl::Orrel::Dag::Groups::Group", "Inner", {{"Parent", "Outer"}});
    loop.Add("Vl::Orrel::Dag::Groups::Group", "Outer", {{"Parent", "Inner"}});
    try {
        // Outer then names Inner, which lies below it, and is refused. The message names both, and
        // Inner stays childless.
        loop.ConfigureAll();
        FAIL() << "the loop was accepted";
    } catch (const Vl::Core::Debug::Exception& e) {
        EXPECT_NE(std::string(e.what()).find("Group 'Outer': \"Parent\" 'Inner'"), std::string::npos)
            << e.what();
    }
    EXPECT_EQ(loop.Get<IGroup>("Outer")->GetChildCount(), 1);
    EXPECT_EQ(loop.Get<IGroup>("Inner")->GetChildCount(), 0);
}

// A link whose target holds the link (its own parent or an ancestor) would be walked without
// end every frame.
TEST(GroupTest, LinkToAGroupAboveItIsRefused)
{
    // The link sits in Middle, so targeting Middle (its parent) or Top (its grandparent) would put
    // the link inside its own target.
    for (const char* target : {"Middle", "Top"}) {
        SCOPED_TRACE(target);
        HostScene scene;
        scene.Add("Vl::Orrel::Dag::Groups::Group", "Top");
        scene.Add("Vl::Orrel::Dag::Groups::Group", "Middle", {{"Parent", "Top"}});
        // Parent is set before Target, as listed. The refusal comes while the link is configured.
        scene.Add("Vl::Orrel::Dag::Leafs::Link", "Back", {{"Parent", "Middle"}, {"Target", target}});
        try {
            scene.ConfigureAll();
            FAIL() << "the loop was accepted";
        } catch (const Vl::Core::Debug::Exception& e) {
            EXPECT_NE(std::string(e.what()).find("Link 'Back': \"Target\" '" + std::string(target) +
                                                 "' contains the link itself"),
                      std::string::npos)
                << e.what();
        }
    }
    // A link to a group beside it is fine.
    HostScene scene;
    scene.Add("Vl::Orrel::Dag::Groups::Group", "Top");
    scene.Add("Vl::Orrel::Dag::Groups::Group", "Left", {{"Parent", "Top"}});
    scene.Add("Vl::Orrel::Dag::Groups::Group", "Right", {{"Parent", "Top"}});
    scene.Add("Vl::Orrel::Dag::Leafs::Link", "Across", {{"Parent", "Left"}, {"Target", "Right"}});
    EXPECT_NO_THROW(scene.ConfigureAll());
}

// Scenes are walked recursively: a parent chain, or a link to a deep group, past the stated
// depth is refused when configured instead of exhausting the stack when drawn.
TEST(GroupTest, ScenesDeeperThanTheLimitAreRefused)
{
    // With a hypothetical limit of 10, the chain G0 to G9 loads. G10 under G9 is refused, and the
    // message names both.
    const std::size_t limit = Group::MaximumDepth;
    // The first group gets no Parent property. Each later group names the one before it.
    const auto chain = [](HostScene& scene, const std::string& prefix, std::size_t length) {
        for (std::size_t i = 0; i < length; ++i) {
            HostScene::Properties properties;
            if (i > 0) {
                properties.push_back({"Parent", prefix + std::to_string(i - 1)});
            }
            scene.Add("Vl::Orrel::Dag::Groups::Group", prefix + std::to_string(i), properties);
        }
    };
    {
        HostScene scene;
        chain(scene, "G", limit);
        EXPECT_NO_THROW(scene.ConfigureAll());
    }
    {
        HostScene scene;
        chain(scene, "G", limit + 1);
        try {
            scene.ConfigureAll();
            FAIL() << "the deep chain was accepted";
        } catch (const Vl::Core::Debug::Exception& e) {
            EXPECT_NE(std::string(e.what()).find("Group 'G" + std::to_string(limit) +
                                                 "': \"Parent\" 'G" + std::to_string(limit - 1) +
                                                 "' would nest the scene graph deeper than"),
                      std::string::npos)
                << e.what();
        }
    }
    {
        HostScene scene;
        // With a hypothetical limit of 10, the link in A5 puts B0 to B4 under A0 to A5. That makes
        // 11 groups on one walk, although each chain alone fits.
        chain(scene, "A", limit / 2 + 1);
        chain(scene, "B", limit / 2);
        scene.Add("Vl::Orrel::Dag::Leafs::Link", "Down",
                  {{"Parent", "A" + std::to_string(limit / 2)}, {"Target", "B0"}});
        EXPECT_THROW(scene.ConfigureAll(), Vl::Core::Debug::Exception);
    }
}

// A link bound before groups are added below its target: the groups added later are checked
// against every place the link puts the target, for loops and for depth.
TEST(GroupTest, GroupsAddedBelowALinkedTargetKeepTheRules)
{
    const std::size_t limit = Group::MaximumDepth;
    // Makes groups from through to - 1. The first takes first as parent, each later one the group
    // before it.
    const auto chain = [](HostScene& scene, const std::string& prefix, std::size_t from,
                          std::size_t to, const std::string& first) {
        for (std::size_t i = from; i < to; ++i) {
            scene.Add("Vl::Orrel::Dag::Groups::Group", prefix + std::to_string(i),
                      {{"Parent", i == from ? first : prefix + std::to_string(i - 1)}});
        }
    };
    // Expects ConfigureAll to throw a message containing expected. ADD_FAILURE records the failure
    // if it does not throw.
    const auto refused = [](HostScene& scene, const std::string& expected) {
        try {
            scene.ConfigureAll();
            ADD_FAILURE() << "accepted; expected: " << expected;
        } catch (const Vl::Core::Debug::Exception& e) {
            EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << e.what();
        }
    };
    {
        // The link's group is put below the target only after the link was bound.
        HostScene scene;
        scene.Add("Vl::Orrel::Dag::Groups::Group", "Top");
        // Back is configured before Inner exists under Top, so no loop is seen when it is bound.
        // The loop is caught when Inner names Top.
        scene.Add("Vl::Orrel::Dag::Leafs::Link", "Back", {{"Parent", "Inner"}, {"Target", "Top"}});
        scene.Add("Vl::Orrel::Dag::Groups::Group", "Inner", {{"Parent", "Top"}});
        refused(scene, "Group 'Inner': \"Parent\" 'Top' is the group itself or lies below it");
    }
    {
        // A chain grown below the target after the link: fits alone, too deep through the link.
        HostScene scene;
        // With "Null" as parent, A0 attaches nowhere. The A chain has limit / 2 groups.
        chain(scene, "A", 0, limit / 2, "Null");
        scene.Add("Vl::Orrel::Dag::Groups::Group", "B0");
        scene.Add("Vl::Orrel::Dag::Leafs::Link", "Down",
                  {{"Parent", "A" + std::to_string(limit / 2 - 1)}, {"Target", "B0"}});
        // The B chain grows to limit / 2 + 1 groups. Alone it fits, but B(limit / 2) is refused
        // because the link stacks it below the A chain.
        chain(scene, "B", 1, limit / 2 + 1, "B0");
        refused(scene, "Group 'B" + std::to_string(limit / 2) + "': \"Parent\" 'B" +
                           std::to_string(limit / 2 - 1) + "' would nest the scene graph deeper");
    }
    {
        // Links bound one after another, each to a chain that grows later, add up.
        HostScene scene;
        // With a hypothetical limit of 10, third is 4. The walk A0 to A3 links to B0 to B3, which
        // links to C0 and onward, so C2 is the 11th group.
        const std::size_t third = limit / 3 + 1;
        chain(scene, "A", 0, 1, "Null");
        // Binds to A(third - 1) before the A chain after A0 is configured. The chain is added at
        // 707, still before ConfigureAll.
        scene.Add("Vl::Orrel::Dag::Leafs::Link", "ToB",
                  {{"Parent", "A" + std::to_string(third - 1)}, {"Target", "B0"}});
        scene.Add("Vl::Orrel::Dag::Groups::Group", "B0");
        scene.Add("Vl::Orrel::Dag::Leafs::Link", "ToC",
                  {{"Parent", "B" + std::to_string(third - 1)}, {"Target", "C0"}});
        scene.Add("Vl::Orrel::Dag::Groups::Group", "C0");
        chain(scene, "A", 1, third, "A0");
        chain(scene, "B", 1, third, "B0");
        chain(scene, "C", 1, third, "C0");
        // The first C group past the limit on the walk A, B, C is refused.
        const std::size_t past = limit - 2 * third;
        refused(scene, "Group 'C" + std::to_string(past) + "': \"Parent\" 'C" +
                           std::to_string(past - 1) + "' would nest the scene graph deeper");
    }
    {
        // The same shapes within the limit load.
        HostScene scene;
        // limit / 2 A groups plus limit / 2 B groups reach the limit but do not pass it.
        chain(scene, "A", 0, limit / 2, "Null");
        scene.Add("Vl::Orrel::Dag::Groups::Group", "B0");
        scene.Add("Vl::Orrel::Dag::Leafs::Link", "Down",
                  {{"Parent", "A" + std::to_string(limit / 2 - 1)}, {"Target", "B0"}});
        chain(scene, "B", 1, limit / 2, "B0");
        EXPECT_NO_THROW(scene.ConfigureAll());
    }
}
