// The leaf base: bounds, culling and the attachment to the actor named by "Parent".

#include "Orrel/Dag/Leafs/Leaf.h"

#include "Dag/Leafs/LeafActors.h"

#include "Orrel/Dag/Universes/Universe.h"

#include <gtest/gtest.h>
#include <limits>

using namespace LeafTest;
using Vl::Orrel::Dag::Leafs::Leaf;

TEST(LeafTest, BareLeafHasNoBoundsSpansAllSpaceAndIsNeverCulledAway)
{
    boost::intrusive_ptr<Leaf> leaf(new Leaf());
    constexpr float Largest = std::numeric_limits<float>::max();
    const Box<float> everywhere(-Largest, -Largest, -Largest, Largest, Largest, Largest);
    // Bounds types 1 through 4 are each checked: a bare leaf reports no bounds and answers the
    // largest finite box whatever matrix it is given, here a translation by (1, 2, 3).
    for (int type = 1; type <= 4; ++type) {
        EXPECT_FALSE(leaf->HasBounds(type)) << "type " << type;
        EXPECT_EQ(leaf->GetBounds(type, Translation(1.0f, 2.0f, 3.0f)), everywhere) << "type " << type;
    }

    // A frustum of zero planes rejects every box; a leaf becomes visible all the same.
    leaf->SetVisible(false);
    leaf->Cull(Frustum<float>(), Matrix4x4<float>());
    EXPECT_TRUE(leaf->IsVisible());
}

namespace {

// Where the leaf should end up once its "Parent" id is bound.
enum class Attached { ToGroup, ToUniverse, Nowhere };

struct AttachCase {
    const char* parent;
    Attached expected;
};

// Each case gets a fresh fixture, so children and roots start empty; ids that no fixture actor
// carries, such as "Missing", must leave the leaf unattached.
class LeafAttachTest : public ::testing::TestWithParam<AttachCase> {
protected:
    boost::intrusive_ptr<GroupActor> group{new GroupActor()};
    boost::intrusive_ptr<Vl::Orrel::Dag::Universes::Universe> universe{
        new Vl::Orrel::Dag::Universes::Universe()};
    boost::intrusive_ptr<ControllerActor> other{new ControllerActor()};

    LeafAttachTest()
    {
        group->SetId("Group");
        universe->SetId("World");
        other->SetId("Other"); // an actor with neither IGroup nor IUniverse
    }
};

} // namespace

TEST_P(LeafAttachTest, AttachesUnderTheGroupOrAsUniverseRootOrNowhere)
{
    const AttachCase& c = GetParam();
    // Make configures the leaf, and the attachment happens during that call, so the checks below
    // read its result directly.
    boost::intrusive_ptr<Leaf> leaf = Make<Leaf>({{"Parent", Id(c.parent)}});

    // Both the count and the pointer are checked, so an extra child or a different node fails the
    // case.
    const bool inGroup = group->children.size() == 1 && group->children[0].get() == leaf.get();
    const bool isRoot = universe->GetRootCount() == 1 && universe->GetRoot(0).get() == leaf.get();
    EXPECT_EQ(inGroup, c.expected == Attached::ToGroup);
    EXPECT_EQ(isRoot, c.expected == Attached::ToUniverse);
    if (c.expected == Attached::ToGroup) {
        EXPECT_EQ(leaf->GetParent().get(), static_cast<IGroup*>(group.get()));
    } else {
        EXPECT_EQ(leaf->GetParent(), nullptr);
    }
    // The total across group and universe is one for an attached case and zero otherwise, which
    // also rules out a leaf placed in both.
    EXPECT_EQ(group->children.size() + std::size_t(universe->GetRootCount()),
              c.expected == Attached::Nowhere ? 0u : 1u);

    group->RemoveAllChildren(); // break the parent-child cycle
}

INSTANTIATE_TEST_SUITE_P(Parents, LeafAttachTest,
                         ::testing::Values(AttachCase{"Group", Attached::ToGroup},
                                           AttachCase{"World", Attached::ToUniverse},
                                           AttachCase{"Null", Attached::Nowhere},
                                           AttachCase{"Missing", Attached::Nowhere},
                                           AttachCase{"Other", Attached::Nowhere}));

// Configuring a second time with reload true must not attach the leaf again.
TEST(LeafTest, ConfigureAgainWithReloadDoesNotAttachTwice)
{
    boost::intrusive_ptr<GroupActor> group(new GroupActor());
    group->SetId("Group");
    boost::intrusive_ptr<Leaf> leaf = Make<Leaf>({{"Parent", Id("Group")}});
    boost::shared_ptr<Vl::Core::Data::Chunk> chunk = Vl::Core::Data::Chunk::Create("Leaf");
    leaf->Configure(chunk, true);
    // A repeated attachment would show here as two children.
    EXPECT_EQ(group->children.size(), 1u);
    // Clears the children, as the parameterised attach test does at its end.
    group->RemoveAllChildren();
}
