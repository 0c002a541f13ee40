// The link leaf: visiting, bounds and culling through its target group.

#include "Orrel/Dag/Leafs/Link.h"

#include "Dag/Groups/GroupScene.h"
#include "Dag/Leafs/LeafActors.h"
#include "Dag/RenderWalk.h"

#include "Orrel/Dag/Context/TransformStack.h"
#include "Orrel/Dag/Groups/Group.h"
#include "Orrel/Dag/Groups/TransformGroup.h"
#include "Orrel/Dag/visitors/ChainLink.h"
#include "Orrel/Dag/visitors/SceneVisitor.h"

#include <gtest/gtest.h>

using namespace LeafTest;
using Vl::Orrel::Dag::Leafs::Link;

namespace {

// Planes that every point lies in front of, except plane 0, which keeps x > limit.
Frustum<float> KeepXAbove(float limit)
{
    Frustum<float> frustum;
    for (auto& plane : frustum.planes) {
        plane = Vl::Core::Math::Plane<float>(0.0f, 0.0f, 0.0f, 1.0f);
    }
    frustum.planes[0] = Vl::Core::Math::Plane<float>(1.0f, 0.0f, 0.0f, -limit);
    return frustum;
}

boost::intrusive_ptr<Link> LinkTo(const boost::intrusive_ptr<IGroup>& target)
{
    boost::intrusive_ptr<Link> link(new Link());
    link->SetTarget(target);
    return link;
}

} // namespace

TEST(LinkTest, SharedGroupIsVisitedOncePerLinkWithEachLinksTransform)
{
    // root { T(0,0,0) { link }, T(10,0,0) { link } }, both links standing for { mesh }.
    boost::intrusive_ptr<TestGroup> shared(new TestGroup("shared"));
    auto* mesh = shared->Add(new TestDrawable("mesh"));
    boost::intrusive_ptr<TestGroup> root(new TestGroup("root"));
    auto* left = root->Add(new TestTransformGroup(Translation(0.0f, 0.0f, 0.0f), "left"));
    auto* right = root->Add(new TestTransformGroup(Translation(10.0f, 0.0f, 0.0f), "right"));
    left->Add(LinkTo(shared).get());
    right->Add(LinkTo(shared).get());

    RenderWalk walk(new Sorter(&IsTestLight));
    walk.AddRenderFunctions();
    walk.Walk(root);

    ASSERT_EQ(mesh->entered.size(), 2u);
    EXPECT_EQ(TranslationOf(mesh->entered[0]), Vector3<float>(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(TranslationOf(mesh->entered[1]), Vector3<float>(10.0f, 0.0f, 0.0f));
    EXPECT_EQ(walk.sorter->GetEntries().size(), 2u);
    EXPECT_EQ(walk.link->GetTransformStack()->GetDepth(), 1u) << "every push was popped";
}

TEST(LinkTest, ReportsTheTargetsWorldBoxAndCullsItAsAWhole)
{
    boost::intrusive_ptr<TestGroup> target(new TestGroup("target"));
    target->hasBox = true;
    target->box = Box<float>(1.0f, 0.0f, 0.0f, 2.0f, 1.0f, 1.0f);
    boost::intrusive_ptr<Link> link = LinkTo(target);

    EXPECT_TRUE(link->HasBounds(2));
    EXPECT_FALSE(link->HasBounds(3));
    EXPECT_EQ(link->GetBounds(2, Matrix4x4<float>()), target->box);
    // Type 3 is not passed on: the link answers the leaf box, which spans all of space.
    const float largest = 3.4028235e38f;
    const Box<float> allSpace(-largest, -largest, -largest, largest, largest, largest);
    EXPECT_EQ(link->GetBounds(3, Matrix4x4<float>()), allSpace);
    // Without a target every type answers it.
    boost::intrusive_ptr<Link> alone = Make<Link>({{"Target", Id("Null")}});
    for (int type : {1, 2, 3}) {
        EXPECT_EQ(alone->GetBounds(type, Matrix4x4<float>()), allSpace) << "type " << type;
    }

    // The box lies wholly at x <= 2: hidden, and the target is not asked.
    link->Cull(KeepXAbove(5.0f), Matrix4x4<float>());
    EXPECT_FALSE(link->IsVisible());
    EXPECT_EQ(target->cullCalls, 0);

    const Matrix4x4<float> world = Translation(0.0f, 3.0f, 0.0f);
    link->Cull(KeepXAbove(1.5f), world);
    EXPECT_TRUE(link->IsVisible());
    EXPECT_EQ(target->cullCalls, 1);
}

TEST(LinkTest, WithoutTargetVisitsNothingHasNoBoundsAndStaysVisible)
{
    boost::intrusive_ptr<Link> link = Make<Link>({{"Target", Id("Null")}});
    EXPECT_EQ(link->GetTarget(), nullptr);

    boost::intrusive_ptr<ISceneVisitor> visitor(new Vl::Orrel::Dag::Visitors::SceneVisitor());
    int visits = 0;
    boost::intrusive_ptr<IChainLink> chain(new Vl::Orrel::Dag::Visitors::ChainLink());
    visitor->SetChainLink(chain);
    visitor->AddFunction(chain, [&visits](boost::intrusive_ptr<IChainLink>,
                                          boost::intrusive_ptr<ISceneGraphObject>) {
        ++visits;
        return 0;
    });
    link->Accept(visitor);
    EXPECT_EQ(visits, 0);
    EXPECT_FALSE(link->HasBounds(2));

    // The empty link box passes any real frustum.
    link->SetVisible(false);
    link->Cull(KeepXAbove(100.0f), Matrix4x4<float>());
    EXPECT_TRUE(link->IsVisible());
}

TEST(LinkTest, TargetKeyBindsOnlyAGroup)
{
    boost::intrusive_ptr<GroupActor> group(new GroupActor());
    group->SetId("Shared");
    boost::intrusive_ptr<ControllerActor> other(new ControllerActor());
    other->SetId("Other");

    EXPECT_EQ(Make<Link>({{"Target", Id("Shared")}})->GetTarget().get(),
              static_cast<IGroup*>(group.get()));
    EXPECT_EQ(Make<Link>({{"Target", Id("Other")}})->GetTarget(), nullptr);
    EXPECT_EQ(Make<Link>({{"Target", Id("Missing")}})->GetTarget(), nullptr);
}

namespace {

// A shared group { box leaf from -1 to 1 } linked in at x = 0 and at x = 100, under a root
// group, with the links' places in the given order. The camera keeps x < 50.
struct TwoPlaces {
    explicit TwoPlaces(bool inViewFirst)
    {
        boost::intrusive_ptr<INode> leafNode(leaf);
        shared->AddChild(leafNode);
        for (float x : inViewFirst ? std::vector<float>{0.0f, 100.0f} : std::vector<float>{100.0f, 0.0f}) {
            boost::intrusive_ptr<Vl::Orrel::Dag::Groups::TransformGroup> place(
                new Vl::Orrel::Dag::Groups::TransformGroup());
            place->SetPosition({x, 0.0f, 0.0f});
            boost::intrusive_ptr<INode> link(LinkTo(shared));
            place->AddChild(link);
            boost::intrusive_ptr<INode> placeNode(place);
            root->AddChild(placeNode);
        }
        walk.testCamera->frustum = KeepXAbove(-1.0e9f);
        walk.testCamera->frustum.planes[0] = Vl::Core::Math::Plane<float>(-1.0f, 0.0f, 0.0f, 50.0f);
        walk.AddRenderFunctions();
    }
    ~TwoPlaces() { root->RemoveAllChildren(); shared->RemoveAllChildren(); }

    boost::intrusive_ptr<GroupsTest::BoxLeaf> leaf{
        new GroupsTest::BoxLeaf("mesh", Box<float>(-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f))};
    boost::intrusive_ptr<IGroup> shared{new Vl::Orrel::Dag::Groups::Group()};
    boost::intrusive_ptr<IGroup> root{new Vl::Orrel::Dag::Groups::Group()};
    RenderWalk walk;
};

} // namespace

// A group shown through two links is culled per place: the link in view shows it, the link out
// of view hides nothing of it, whichever of the two places comes first in the walk.
TEST(LinkTest, TargetShowsWhereverALinkToItIsInViewWhateverTheOrder)
{
    for (bool inViewFirst : {true, false}) {
        TwoPlaces scene(inViewFirst);
        scene.walk.Walk(scene.root);
        ASSERT_EQ(scene.leaf->entered.size(), 1u) << "in view first: " << inViewFirst;
        EXPECT_EQ(TranslationOf(scene.leaf->entered[0]), Vector3<float>(0.0f, 0.0f, 0.0f));
    }
}
