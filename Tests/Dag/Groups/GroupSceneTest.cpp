// A universe rendering a group tree configured the way the host configures it: what the walk
// reaches below disabled groups, switches, culled groups and nested transform groups.

#include "Dag/Groups/GroupScene.h"
#include "Dag/UniverseFixture.h"

#include <algorithm>

using namespace GroupsTest;

namespace {

struct GroupSceneTest : DagTest::UniverseFixture {
    // A universe with the identifier "World" and a camera at the origin looking along +z.
    auto MakeWorld()
    {
        auto universe = Make();
        universe->SetId("World");
        auto camera = AddCamera(*universe);
        camera->frustum.SetPerspective(1.0f, 100.0f, 1.0f, Matrix4x4<float>(), 640, 480);
        return universe;
    }

    // Puts a leaf with a unit-sized box around `at` under the group with the identifier.
    BoxLeaf* AddLeaf(HostScene& scene, const std::string& groupId, const std::string& name,
                     const Vector3<float>& at)
    {
        auto* leaf = new BoxLeaf(name, Box<float>(at.x - 0.5f, at.y - 0.5f, at.z - 0.5f,
                                                  at.x + 0.5f, at.y + 0.5f, at.z + 0.5f));
        auto node = Node(leaf);
        scene.Get<IGroup>(groupId)->AddChild(node);
        leaves.push_back(leaf);
        return leaf;
    }

    // The names of the leaves the walk entered into the sorter, sorted.
    std::vector<std::string> Drawn() const
    {
        std::vector<std::string> names;
        for (const BoxLeaf* leaf : leaves) {
            if (!leaf->entered.empty()) {
                names.push_back(leaf->name);
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    std::vector<BoxLeaf*> leaves;
};

} // namespace

TEST_F(GroupSceneTest, WalkSkipsDisabledCulledAndClosedSubtreesAndPlacesNestedChildren)
{
    auto universe = MakeWorld();

    HostScene scene;
    const std::string group = "Vl::Orrel::Dag::Groups::Group";
    const std::string switchType = "Vl::Orrel::Dag::Groups::Switch";
    const std::string transform = "Vl::Orrel::Dag::Groups::TransformGroup";
    scene.Add(group, "Root", {{"Parent", "World"}});
    scene.Add(group, "Room", {{"Parent", "Root"}});
    scene.Add(group, "Closed", {{"Parent", "Root"}});
    scene.Add(group, "Behind", {{"Parent", "Root"}});
    scene.Add(switchType, "SwitchedOff", {{"Parent", "Root"}});
    scene.Add(switchType, "SwitchedOn", {{"SelectType", "1"}, {"Parent", "Root"}});
    scene.Add(transform, "Outer", {{"Position", "1;0;0"}, {"Parent", "Root"}});
    scene.Add(transform, "Inner", {{"Position", "0;0;5"}, {"Parent", "Outer"}});
    scene.ConfigureAll();

    AddLeaf(scene, "Room", "room", {0, 0, 10});
    AddLeaf(scene, "Closed", "closed", {0, 0, 10});
    AddLeaf(scene, "Behind", "behind", {0, 0, -10});
    BoxLeaf* off = AddLeaf(scene, "SwitchedOff", "off", {0, 0, 10});
    AddLeaf(scene, "SwitchedOn", "on1", {0, 0, 10});
    AddLeaf(scene, "SwitchedOn", "on2", {0, 0, 12});
    BoxLeaf* nested = AddLeaf(scene, "Inner", "nested", {0, 0, 0});
    scene.Get<IGroup>("Closed")->SetEnabled(false);

    universe->Update(0.016f);

    EXPECT_EQ(Drawn(), (std::vector<std::string>{"nested", "on1", "on2", "room"}));
    EXPECT_FALSE(scene.Get<IGroup>("Behind")->IsVisible());
    EXPECT_FALSE(scene.Get<IGroup>("Closed")->IsVisible());
    // A closed switch is still culled like any group; only the visit stops at it.
    EXPECT_TRUE(scene.Get<IGroup>("SwitchedOff")->IsVisible());
    EXPECT_EQ(off->culled.size(), 1u);
    ASSERT_EQ(nested->entered.size(), 1u);
    EXPECT_EQ(TranslationOf(nested->entered[0]), Vector3<float>(1, 0, 5));
    ASSERT_EQ(nested->culled.size(), 1u);
    EXPECT_EQ(TranslationOf(nested->culled[0]), Vector3<float>(1, 0, 5));

    // Enabling the room again brings it back on the next frame.
    scene.Get<IGroup>("Closed")->SetEnabled(true);
    universe->Update(0.016f);
    EXPECT_EQ(Drawn(), (std::vector<std::string>{"closed", "nested", "on1", "on2", "room"}));
}

// A disabled group is never walked, also where nothing culls it: a root without boxes, or a
// group below such a root. Its lights stay out of the sorter until it is enabled again.
TEST_F(GroupSceneTest, DisabledGroupWithoutBoxesIsNotWalkedAndItsLightsGiveNoLight)
{
    auto universe = MakeWorld();

    HostScene scene;
    const std::string group = "Vl::Orrel::Dag::Groups::Group";
    scene.Add(group, "DarkRoot", {{"Parent", "World"}});
    scene.Add(group, "OpenRoot", {{"Parent", "World"}});
    scene.Add(group, "DarkRoom", {{"Parent", "OpenRoot"}});
    scene.ConfigureAll();

    std::vector<TestDrawable*> lights;
    for (const char* id : {"DarkRoot", "DarkRoom", "OpenRoot"}) {
        auto* light = new TestDrawable(id, {0.0f, 0.0f, 5.0f}, true);
        auto node = Node(light);
        scene.Get<IGroup>(id)->AddChild(node);
        lights.push_back(light);
    }
    scene.Get<IGroup>("DarkRoot")->SetEnabled(false);
    scene.Get<IGroup>("DarkRoom")->SetEnabled(false);

    universe->Update(0.016f);
    EXPECT_TRUE(lights[0]->entered.empty()) << "the disabled root is not walked";
    EXPECT_TRUE(lights[1]->entered.empty()) << "the disabled group below an unculled root";
    EXPECT_EQ(lights[2]->entered.size(), 1u);

    scene.Get<IGroup>("DarkRoot")->SetEnabled(true);
    scene.Get<IGroup>("DarkRoom")->SetEnabled(true);
    universe->Update(0.016f);
    EXPECT_EQ(lights[0]->entered.size(), 1u);
    EXPECT_EQ(lights[1]->entered.size(), 1u);
}
