/*
 * Tests the Sorter's record of entered drawables and its answer to which lights lie nearest a
 * drawable, including ties, repeated entries, counts of zero or less, Clear, and the independence
 * of copies and sorted copies. The fixture builds a Sorter that counts flagged TestDrawables as
 * lights through IsTestLight, and Enter adds a drawable with its world matrix. Where a test asks
 * for at least as many lights as exist, it expects them in entry order, which InEntryOrder
 * rebuilds by address.
 */
#include "Orrel/Dag/Sorter.h"

#include "Dag/SceneNodes.h"

#include <gtest/gtest.h>

using namespace DagTest;

namespace {

using Lights = std::vector<boost::intrusive_ptr<IDrawable>>;

struct SorterFixture : ::testing::Test {
    // IsTestLight makes the light flag of a TestDrawable count; the default constructor in
    // DefaultLightTestKnowsOnlyTheLightLeaf does not, and finds no lights.
    boost::intrusive_ptr<Sorter> sorter{new Sorter(&IsTestLight)};

    // The drawable is wrapped before it is added, and the holder is returned so the test keeps it
    // alive and can compare against what the Sorter answers; the world matrix defaults to the
    // identity.
    boost::intrusive_ptr<IDrawable> Enter(TestDrawable* drawable,
                                          const Matrix4x4<float>& world = Matrix4x4<float>())
    {
        boost::intrusive_ptr<IDrawable> held(drawable);
        sorter->Add(held, world);
        return held;
    }
};

// The lights in entry order, which is by object address.
Lights InEntryOrder(Lights lights)
{
    // Sorting intrusive_ptrs compares the raw pointers, so this gives address order, the order the
    // Sorter keeps its entries in.
    std::sort(lights.begin(), lights.end());
    return lights;
}

} // namespace

TEST_F(SorterFixture, NearestLightAndCountsThatKeepEntryOrder)
{
    auto mesh = Enter(new TestDrawable("mesh", {0.0f, 0.0f, 0.0f}));
    auto a = Enter(new TestDrawable("A", {5.0f, 0.0f, 0.0f}, true));
    auto b = Enter(new TestDrawable("B", {0.0f, 3.0f, 0.0f}, true));

    // The mesh is at the origin, A lies 5 away and B 3 away, so the single nearest light is B.
    EXPECT_EQ(sorter->GetNearestLights(mesh, 1), Lights({b}));
    // No more lights than asked for: all of them, in entry order, not by distance.
    EXPECT_EQ(sorter->GetNearestLights(mesh, 2), InEntryOrder({a, b}));
    EXPECT_EQ(sorter->GetNearestLights(mesh, 5), InEntryOrder({a, b}));
    // A count of zero, like a negative one, gives an empty answer rather than an error.
    EXPECT_TRUE(sorter->GetNearestLights(mesh, 0).empty());
    EXPECT_TRUE(sorter->GetNearestLights(mesh, -1).empty());
}

TEST_F(SorterFixture, EqualDistancesKeepEntryOrder)
{
    auto mesh = Enter(new TestDrawable("mesh"));
    auto far = Enter(new TestDrawable("far", {2.0f, 0.0f, 0.0f}, true)); // squared 4
    auto x = Enter(new TestDrawable("X", {1.0f, 0.0f, 0.0f}, true));     // squared 1
    auto y = Enter(new TestDrawable("Y", {0.0f, 0.0f, -1.0f}, true));    // squared 1
    // X and Y tie at squared distance 1, so only address order decides between them.
    const Lights tied = InEntryOrder({x, y});

    EXPECT_EQ(sorter->GetNearestLights(mesh, 2), tied);
    // With one place for two tied lights, the one entered first by address wins.
    EXPECT_EQ(sorter->GetNearestLights(mesh, 1), Lights({tied.front()}));
    // Asking for as many lights as exist returns all three in entry order, with far not last.
    EXPECT_EQ(sorter->GetNearestLights(mesh, 3), InEntryOrder({far, x, y}));
}

TEST_F(SorterFixture, LightEnteredTwiceCountsTwice)
{
    auto mesh = Enter(new TestDrawable("mesh"));
    auto light = Enter(new TestDrawable("light", {1.0f, 0.0f, 0.0f}, true));
    // The same light entered a second time under another world matrix counts as a second light.
    sorter->Add(light, Translation(7.0f, 0.0f, 0.0f));
    auto other = Enter(new TestDrawable("other", {9.0f, 0.0f, 0.0f}, true));

    // Both entries of the one light come ahead of other, which lies 9 away.
    EXPECT_EQ(sorter->GetNearestLights(mesh, 2), Lights({light, light}));
    EXPECT_EQ(sorter->GetNearestLights(mesh, 3), InEntryOrder({light, light, other}));
}

TEST_F(SorterFixture, NoLightsAnswersEmpty)
{
    auto mesh = Enter(new TestDrawable("mesh"));
    // A drawable without the light flag is entered but never counted as a light.
    Enter(new TestDrawable("other", {1.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(sorter->GetNearestLights(mesh, 1).empty());
    EXPECT_TRUE(sorter->GetNearestLights(mesh, 3).empty());

    sorter->Clear();
    EXPECT_TRUE(sorter->GetEntries().empty());
}

TEST_F(SorterFixture, ClearForgetsLights)
{
    auto mesh = Enter(new TestDrawable("mesh"));
    Enter(new TestDrawable("light", {1.0f, 0.0f, 0.0f}, true));
    sorter->Clear();
    EXPECT_TRUE(sorter->GetNearestLights(mesh, 1).empty());
}

TEST_F(SorterFixture, EntriesOfOneDrawableKeepTheirOrderAndSortingWorksOnACopy)
{
    auto mesh = Enter(new TestDrawable("mesh"), Translation(1.0f, 0.0f, 0.0f));
    Enter(new TestDrawable("other"));
    sorter->Add(mesh, Translation(2.0f, 0.0f, 0.0f));

    // The entries are a multimap keyed by drawable, so both entries of mesh sit side by side in
    // the order they were added.
    auto range = sorter->GetEntries().equal_range(mesh);
    ASSERT_EQ(std::distance(range.first, range.second), 2);
    EXPECT_EQ(range.first->second, Translation(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(std::next(range.first)->second, Translation(2.0f, 0.0f, 0.0f));

    Sorter::SortFunction identity = [](Sorter::Entries entries) { return entries; };
    EXPECT_EQ(sorter->GetSorted(identity), sorter->GetEntries());

    // SortFunction takes the entries by value, so clearing them here empties only the copy it
    // returns; GetEntries still has all three afterwards.
    Sorter::SortFunction destroy = [](Sorter::Entries entries) {
        entries.clear();
        return entries;
    };
    EXPECT_TRUE(sorter->GetSorted(destroy).empty());
    EXPECT_EQ(sorter->GetEntries().size(), 3u);

    // A default-constructed SortFunction is empty, and calling it throws boost::bad_function_call.
    Sorter::SortFunction empty;
    EXPECT_THROW(sorter->GetSorted(empty), boost::bad_function_call);
}

TEST(SorterTest, DefaultLightTestKnowsOnlyTheLightLeaf)
{
    TestDrawable drawable("light-like", {}, true);
    // IsLightLeaf does not accept a TestDrawable even with its light flag set.
    EXPECT_FALSE(Sorter::IsLightLeaf(drawable));

    boost::intrusive_ptr<Sorter> sorter(new Sorter());
    boost::intrusive_ptr<IDrawable> mesh(new TestDrawable("mesh"));
    boost::intrusive_ptr<IDrawable> light(new TestDrawable("light", {1.0f, 0.0f, 0.0f}, true));
    sorter->Add(mesh, Matrix4x4<float>());
    sorter->Add(light, Matrix4x4<float>());
    EXPECT_TRUE(sorter->GetNearestLights(mesh, 1).empty());
}

TEST_F(SorterFixture, OrderedEntriesFollowEveryChangeAndCopies)
{
    auto a = Enter(new TestDrawable("A"), Translation(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(sorter->GetEntries().size(), 1u);
    auto b = Enter(new TestDrawable("B"), Translation(2.0f, 0.0f, 0.0f));
    sorter->Add(a, Translation(3.0f, 0.0f, 0.0f));
    EXPECT_EQ(sorter->GetEntries().size(), 3u);
    EXPECT_EQ(sorter->GetEntries().count(a), 2u);
    // GetAdded grows with every Add, as the entries do, repeats included.
    EXPECT_EQ(sorter->GetAdded().size(), 3u);

    // Copies have the same entries and lights, and change apart from the original.
    Sorter copy(*sorter);
    Sorter assigned(&IsTestLight);
    assigned = *sorter;
    // This light is added after both copies were made, so only the original can find it.
    auto light = Enter(new TestDrawable("light", {1.0f, 0.0f, 0.0f}, true));
    for (Sorter* other : {&copy, &assigned}) {
        EXPECT_EQ(other->GetEntries().size(), 3u);
        EXPECT_TRUE(other->GetNearestLights(a, 1).empty());
        // Adding to a copy leaves the original's count of b at one.
        other->Add(b, Matrix4x4<float>());
        EXPECT_EQ(other->GetEntries().count(b), 2u);
    }
    EXPECT_EQ(sorter->GetEntries().size(), 4u);
    EXPECT_EQ(sorter->GetEntries().count(b), 1u);
    EXPECT_EQ(sorter->GetNearestLights(a, 1), Lights({light}));

    sorter->Clear();
    EXPECT_TRUE(sorter->GetEntries().empty());
    // Clear empties GetAdded as well as the entries.
    EXPECT_TRUE(sorter->GetAdded().empty());
}
