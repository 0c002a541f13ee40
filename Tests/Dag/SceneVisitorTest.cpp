// The render walk: SceneVisitor with the chain link's DoEnter and DoRender, on hand-built graphs.

#include "Orrel/Dag/visitors/SceneVisitor.h"

#include "Dag/RenderWalk.h"
#include "Dag/SceneNodes.h"

#include "Core/Debug/Exception.h"
#include "Core/Debug/LogCapture.h"
#include "Orrel/Dag/Context/TransformStack.h"
#include "Orrel/Dag/visitors/ChainLink.h"

#include <gtest/gtest.h>

using namespace DagTest;
using Vl::Orrel::Dag::Visitors::ChainLink;
using Vl::Orrel::Dag::Visitors::SceneVisitor;

namespace {

struct WalkFixture : ::testing::Test, RenderWalk {
    std::vector<std::string> visited;

    std::size_t StackDepth() { return link->GetTransformStack()->GetDepth(); }
};

// A frustum whose only real plane keeps x >= 0 (the other planes accept everything).
Frustum<float> PositiveXFrustum()
{
    Frustum<float> frustum;
    for (auto& plane : frustum.planes) {
        plane = Vl::Core::Math::Plane<float>(0.0f, 0.0f, 0.0f, 1.0f);
    }
    frustum.planes[0] = Vl::Core::Math::Plane<float>(2.0f, 0.0f, 0.0f, 0.0f); // normalised by the copy
    return frustum;
}

} // namespace

TEST_F(WalkFixture, NestedTransformsAccumulateAndAreUndoneOnTheWayOut)
{
    AddRenderFunctions();
    // root G { outer T(1,0,0) { inner T(0,2,0) { mesh } }, beside }
    boost::intrusive_ptr<TestGroup> root(new TestGroup("G"));
    auto* outer = root->Add(new TestTransformGroup(Translation(1.0f, 0.0f, 0.0f), "outer"));
    auto* inner = outer->Add(new TestTransformGroup(Translation(0.0f, 2.0f, 0.0f), "inner"));
    auto* mesh = inner->Add(new TestDrawable("mesh"));
    auto* beside = root->Add(new TestDrawable("beside"));

    Walk(root);

    ASSERT_EQ(mesh->entered.size(), 1u);
    EXPECT_EQ(TranslationOf(mesh->entered[0]), Vector3<float>(1.0f, 2.0f, 0.0f));
    ASSERT_EQ(beside->entered.size(), 1u);
    EXPECT_EQ(beside->entered[0], Matrix4x4<float>());
    EXPECT_EQ(StackDepth(), 1u); // every push popped
    EXPECT_EQ(sorter->GetEntries().size(), 2u);
}

TEST_F(WalkFixture, SecondRootStartsFromIdentityAndIsCulledByItsOwnEnter)
{
    AddRenderFunctions();
    testCamera->frustum = PositiveXFrustum();
    boost::intrusive_ptr<TestTransformGroup> first(new TestTransformGroup(Translation(5.0f, 0.0f, 0.0f)));
    auto* a = first->Add(new TestDrawable("a"));
    boost::intrusive_ptr<TestGroup> second(new TestGroup("second"));
    second->hasBox = true;
    second->box = Box<float>(-3.0f, 0.0f, 0.0f, -2.0f, 1.0f, 1.0f); // wholly at x < 0
    auto* b = second->Add(new TestDrawable("b"));

    Walk(first);
    Walk(second);

    ASSERT_EQ(a->entered.size(), 1u);
    EXPECT_EQ(TranslationOf(a->entered[0]), Vector3<float>(5.0f, 0.0f, 0.0f));
    EXPECT_EQ(first->cullCalls, 0); // no box: made visible, not culled
    EXPECT_EQ(second->boundsCalls, 1);
    EXPECT_EQ(second->cullCalls, 1);
    EXPECT_FALSE(second->IsVisible());
    EXPECT_TRUE(b->entered.empty());

    // Moved into view, the same root is culled again and entered from the identity.
    second->box = Box<float>(2.0f, 0.0f, 0.0f, 3.0f, 1.0f, 1.0f);
    Walk(second);
    ASSERT_EQ(b->entered.size(), 1u);
    EXPECT_EQ(b->entered[0], Matrix4x4<float>());
}

TEST_F(WalkFixture, DisabledGroupCullsItsSubtreeWhateverItsBox)
{
    AddRenderFunctions();
    boost::intrusive_ptr<TestGroup> root(new TestGroup("root"));
    root->hasBox = true;
    root->box = Box<float>(0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f);
    auto* room = root->Add(new TestGroup("room"));
    room->hasBox = true;
    room->box = root->box;
    auto* mesh = room->Add(new TestDrawable("mesh"));
    room->SetEnabled(false);

    Walk(root);
    EXPECT_TRUE(mesh->entered.empty());
    room->SetEnabled(true);
    Walk(root);
    EXPECT_EQ(mesh->entered.size(), 1u);
}

TEST_F(WalkFixture, InvisibleGroupRunsItsFunctionsButIsNotEntered)
{
    visitor->AddFunction(link, [this](boost::intrusive_ptr<IChainLink>,
                                      boost::intrusive_ptr<ISceneGraphObject> o) {
        if (auto* g = dynamic_cast<TestGroup*>(o.get())) {
            visited.push_back(g->name);
        } else if (auto* d = dynamic_cast<TestDrawable*>(o.get())) {
            visited.push_back(d->name);
        }
        return 0;
    });
    boost::intrusive_ptr<TestGroup> root(new TestGroup("root"));
    auto* hidden = root->Add(new TestGroup("hidden"));
    hidden->Add(new TestDrawable("under-hidden"));
    root->Add(new TestDrawable("leaf"));
    hidden->visible = false;

    Walk(root);
    EXPECT_EQ(visited, (std::vector<std::string>{"root", "hidden", "leaf"}));
}

TEST_F(WalkFixture, WithoutFunctionsTheWalkStillPopsAfterEveryTransformGroup)
{
    boost::intrusive_ptr<TestTransformGroup> root(new TestTransformGroup(Translation(1.0f, 0.0f, 0.0f)));
    root->Add(new TestTransformGroup(Translation(0.0f, 1.0f, 0.0f)));
    Walk(root);
    // Nothing was pushed: the two pops take the identity and then find the stack empty.
    EXPECT_EQ(StackDepth(), 0u);
}

TEST_F(WalkFixture, RenderWithoutCameraThrows)
{
    AddRenderFunctions();
    boost::intrusive_ptr<ICamera> none;
    link->SetCamera(none);
    boost::intrusive_ptr<TestGroup> root(new TestGroup("root"));
    try {
        Walk(root);
        FAIL() << "no exception";
    } catch (const Vl::Core::Debug::Exception& e) {
        EXPECT_STREQ(e.what(), "Camera for mesh not set!");
    }
}

TEST_F(WalkFixture, EmptyFunctionThrows)
{
    visitor->AddFunction(link, Vl::Orrel::Dag::Visitors::VisitFunction());
    boost::intrusive_ptr<TestGroup> root(new TestGroup("root"));
    EXPECT_THROW(Walk(root), boost::bad_function_call);
}

// A chain of groups put together far past the nesting rules (as the programming interface allows)
// is walked down to the deepest level a valid scene can have and no further, with one warning,
// instead of exhausting the stack.
TEST_F(WalkFixture, ChainFarDeeperThanAnySceneStopsWithOneWarning)
{
    AddRenderFunctions();
    const std::size_t depth = 30000;
    std::vector<boost::intrusive_ptr<TestGroup>> chain{new TestGroup("root")};
    TestDrawable* shallow = nullptr;
    TestDrawable* bottom = nullptr;
    for (std::size_t i = 1; i < depth; ++i) {
        chain.emplace_back(chain.back()->Add(new TestGroup("inner")));
        if (i == 1000) {
            shallow = chain.back()->Add(new TestDrawable("at 1000"));
        }
    }
    bottom = chain.back()->Add(new TestDrawable("bottom"));

    Vl::Core::Debug::LogCapture log;
    Walk(chain.front());
    Walk(chain.front());
    EXPECT_EQ(shallow->entered.size(), 2u);
    EXPECT_TRUE(bottom->entered.empty());
    EXPECT_EQ(log.GetEntries().size(), 1u);
    EXPECT_TRUE(log.Contains(1, "Warning: the scene graph nests deeper than 2002 objects; the walk "
                                "leaves out what lies below"));
    // Taken apart from the top, so that no release runs down the whole chain at once.
    for (auto& group : chain) {
        group->children.clear();
    }
}
