// The light leaf: its pose, its place in the sorter and the nearest-light query.

#include "Orrel/Dag/Leafs/Light.h"

#include "Dag/Groups/GroupScene.h"
#include "Dag/Leafs/LeafActors.h"
#include "Dag/RenderWalk.h"

#include "Orrel/Dag/Groups/Group.h"
#include "Orrel/Dag/Groups/Switch.h"
#include "Orrel/Dag/Groups/TransformGroup.h"
#include "Orrel/Dag/Leafs/Link.h"

#include "Orrel/Dag/Leafs/PoseMath.h"

#include "Core/Debug/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace LeafTest;
using Vl::Orrel::Dag::Leafs::Light;

namespace {

boost::intrusive_ptr<Light> LightAt(const Vector3<float>& position)
{
    boost::intrusive_ptr<Light> light = Make<Light>({{"Position", boost::any(position)}});
    light->SetPosition(position);
    return light;
}

void Enter(Light& light, Sorter& sorter)
{
    boost::intrusive_ptr<ICamera> camera;
    boost::intrusive_ptr<Sorter> held(&sorter);
    light.AddToSorter(camera, held, Translation(0.0f, 0.0f, 0.0f));
}

} // namespace

TEST(LightTest, TakesThePoseItIsCulledWithAndKeepsItsOwnAsARoot)
{
    boost::intrusive_ptr<Light> light = LightAt({1.0f, 2.0f, 3.0f});
    const Matrix4x4<float> world = Translation(5.0f, 6.0f, 7.0f);
    light->Cull(Frustum<float>(), world);
    EXPECT_TRUE(light->IsVisible());
    EXPECT_EQ(light->GetPosition(), Vector3<float>(5.0f, 6.0f, 7.0f));
    EXPECT_EQ(light->GetTransform(), world);

    // A root light is not culled (it has no bounds), so the walk leaves its pose alone and enters
    // it into the sorter.
    boost::intrusive_ptr<Light> root = LightAt({1.0f, 2.0f, 3.0f});
    RenderWalk walk(new Sorter());
    walk.AddRenderFunctions();
    walk.Walk(root);
    EXPECT_EQ(root->GetPosition(), Vector3<float>(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(walk.sorter->GetEntries().size(), 1u);
}

TEST(LightTest, NearestActiveLightIsFoundAndADeactivatedOneNever)
{
    boost::intrusive_ptr<Sorter> sorter(new Sorter()); // lights recognised by their class
    boost::intrusive_ptr<Light> nearest = LightAt({0.0f, 0.0f, 2.0f});
    boost::intrusive_ptr<Light> far = LightAt({0.0f, 0.0f, 50.0f});
    boost::intrusive_ptr<Light> off = LightAt({0.0f, 0.0f, 1.0f});
    off->Activate(false);
    for (Light* light : {far.get(), nearest.get(), off.get()}) {
        Enter(*light, *sorter);
    }
    EXPECT_EQ(sorter->GetEntries().size(), 2u) << "the deactivated light stays out";

    boost::intrusive_ptr<IDrawable> mesh(new TestDrawable("mesh", Vector3<float>(0.0f, 0.0f, 0.0f)));
    const auto one = sorter->GetNearestLights(mesh, 1);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].get(), static_cast<IDrawable*>(nearest.get()));
    const auto all = sorter->GetNearestLights(mesh, 3);
    EXPECT_EQ(all.size(), 2u);
}

TEST(LightTest, VerticalDirectionsGiveAProperRotationNotNaN)
{
    for (const Vector3<float>& down : {Vector3<float>(0.0f, -1.0f, 0.0f), Vector3<float>(0.0f, 1.0f, 0.0f),
                                       Vector3<float>(0.0f, -5.0f, 0.0f)}) {
        boost::intrusive_ptr<Light> light = LightAt({1.0f, 10.0f, 0.0f});
        light->SetDirection(down);
        const Matrix4x4<float>& m = light->GetTransform();
        ASSERT_TRUE(AllFinite(m)) << "direction y " << down.y;
        Vector3<float> unit = down;
        unit.Normalize();
        EXPECT_TRUE(VectorNear(light->GetDirection(), unit, 1e-6f));
        EXPECT_TRUE(VectorNear(TranslationOf(m), {1.0f, 10.0f, 0.0f}, 1e-5f));
        // The rotation rows stay orthonormal.
        const Vector3<float> x(m(0, 0), m(0, 1), m(0, 2));
        const Vector3<float> y(m(1, 0), m(1, 1), m(1, 2));
        EXPECT_NEAR(x.Length(), 1.0f, 1e-6f);
        EXPECT_NEAR(y.Length(), 1.0f, 1e-6f);
        EXPECT_NEAR(x.Dot(unit), 0.0f, 1e-6f);
        EXPECT_NEAR(y.Dot(x), 0.0f, 1e-6f);
        const Quaternion<float>& q = light->GetRotation();
        EXPECT_NEAR(q.Dot(q), 1.0f, 1e-5f);
    }
}

TEST(LightTest, PoseKeysAndOperations)
{
    // The constructor applies the default direction: the identity pose.
    boost::intrusive_ptr<Light> light(new Light());
    EXPECT_EQ(light->GetTransform(), Matrix4x4<float>());
    EXPECT_EQ(light->GetColor(), Vl::Core::Math::Vector4<float>(1.0f, 1.0f, 1.0f, 1.0f));

    // "Position" writes the position only; the transform follows at the next pose operation.
    SetProperties(*light, {{"Position", boost::any(Vector3<float>(4.0f, 0.0f, 0.0f))}});
    EXPECT_EQ(light->GetTransform(), Matrix4x4<float>());
    // "Direction" is applied at once.
    SetProperties(*light, {{"Direction", boost::any(Vector3<float>(1.0f, 0.0f, 0.0f))}});
    EXPECT_TRUE(VectorNear(Vl::Orrel::Dag::Leafs::RowOf(light->GetTransform(), 2), {1.0f, 0.0f, 0.0f}, 1e-6f));
    EXPECT_TRUE(VectorNear(TranslationOf(light->GetTransform()), {4.0f, 0.0f, 0.0f}, 1e-6f));

    // A rotation puts the light at the origin.
    Quaternion<float> quarter;
    quarter.FromAxisAngle(1.5707964f, Vector3<float>(0.0f, 1.0f, 0.0f));
    light->SetRotation(quarter);
    EXPECT_EQ(light->GetPosition(), Vector3<float>(0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(VectorNear(light->GetDirection(), {1.0f, 0.0f, 0.0f}, 1e-6f));
    EXPECT_TRUE(light->IsAuxiliary());
    EXPECT_TRUE(light->GetVertices().empty());
}

namespace {

// A light of a plug-in, derived from the light leaf.
class DerivedLight : public Light {
};

} // namespace

// A class derived from the light leaf gives light like the leaf itself: the sorter finds it as
// the nearest light, as the light generator takes it.
TEST(LightTest, DerivedLightIsALightToTheSorter)
{
    boost::intrusive_ptr<Sorter> sorter(new Sorter());
    boost::intrusive_ptr<Light> derived(new DerivedLight());
    derived->SetPosition({0.0f, 0.0f, 2.0f});
    Enter(*derived, *sorter);
    EXPECT_TRUE(Sorter::IsLightLeaf(*derived));

    boost::intrusive_ptr<IDrawable> mesh(new TestDrawable("mesh", Vector3<float>(0.0f, 0.0f, 0.0f)));
    const auto nearest = sorter->GetNearestLights(mesh, 1);
    ASSERT_EQ(nearest.size(), 1u);
    EXPECT_EQ(nearest[0].get(), static_cast<IDrawable*>(derived.get()));
}

// A zero direction, by key or by operation, looks along +z as the transform does: the direction
// the shaders read and the transform agree.
TEST(LightTest, ZeroDirectionLooksAlongZAndSaysSo)
{
    const Vector3<float> zero(0.0f, 0.0f, 0.0f);
    boost::intrusive_ptr<Light> keyed = Make<Light>({{"Position", boost::any(Vector3<float>(1.0f, 2.0f, 3.0f))},
                                                     {"Direction", boost::any(zero)}});
    boost::intrusive_ptr<Light> turned = LightAt({1.0f, 2.0f, 3.0f});
    turned->SetDirection({1.0f, 0.0f, 0.0f});
    turned->SetDirection(zero);
    for (Light* light : {keyed.get(), turned.get()}) {
        EXPECT_EQ(light->GetDirection(), Vector3<float>(0.0f, 0.0f, 1.0f));
        EXPECT_TRUE(VectorNear(Vl::Orrel::Dag::Leafs::RowOf(light->GetTransform(), 2),
                               light->GetDirection(), 1e-6f));
        EXPECT_TRUE(VectorNear(TranslationOf(light->GetTransform()), {1.0f, 2.0f, 3.0f}, 1e-6f));
    }
}

namespace {

// A room out of view (a box at x = 100, the camera keeping x < 50) whose lights hang under it
// directly, under a disabled group, under a switch that shows nothing and behind a link.
struct HiddenRoom {
    HiddenRoom()
    {
        room->SetPosition({100.0f, 8.0f, 0.0f});
        Hang(room, new GroupsTest::BoxLeaf("wall", Box<float>(-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f)));
        Hang(room, lamp);
        off->SetEnabled(false);
        Hang(room, off);
        Hang(off, switchedOff);
        Hang(room, unselected);
        Hang(unselected, notShown);
        Hang(shared, linked);
        boost::intrusive_ptr<Vl::Orrel::Dag::Leafs::Link> link(new Vl::Orrel::Dag::Leafs::Link());
        link->SetTarget(shared);
        Hang(room, link.get());
        for (auto& plane : walk.testCamera->frustum.planes) {
            plane = Vl::Core::Math::Plane<float>(0.0f, 0.0f, 0.0f, 1.0f);
        }
        walk.testCamera->frustum.planes[0] = Vl::Core::Math::Plane<float>(-1.0f, 0.0f, 0.0f, 50.0f);
        walk.AddRenderFunctions();
    }
    ~HiddenRoom()
    {
        for (IGroup* group : std::vector<IGroup*>{room.get(), off.get(), unselected.get(), shared.get()}) {
            group->RemoveAllChildren();
        }
    }

    template <class Node>
    static void Hang(const boost::intrusive_ptr<Node>& group, INode* child)
    {
        boost::intrusive_ptr<IGroup> parent(group);
        boost::intrusive_ptr<INode> node(child);
        node->SetParent(parent);
        parent->AddChild(node);
    }
    template <class Node>
    static void Hang(const boost::intrusive_ptr<Node>& group, const boost::intrusive_ptr<Light>& light)
    {
        Hang(group, static_cast<INode*>(light.get()));
    }
    template <class Node, class Child>
    static void Hang(const boost::intrusive_ptr<Node>& group, const boost::intrusive_ptr<Child>& child)
    {
        Hang(group, static_cast<INode*>(static_cast<IGroup*>(child.get())));
    }

    boost::intrusive_ptr<Vl::Orrel::Dag::Groups::TransformGroup> room{
        new Vl::Orrel::Dag::Groups::TransformGroup()};
    boost::intrusive_ptr<Vl::Orrel::Dag::Groups::Group> off{new Vl::Orrel::Dag::Groups::Group()};
    boost::intrusive_ptr<Vl::Orrel::Dag::Groups::Switch> unselected{new Vl::Orrel::Dag::Groups::Switch()};
    boost::intrusive_ptr<Vl::Orrel::Dag::Groups::Group> shared{new Vl::Orrel::Dag::Groups::Group()};
    boost::intrusive_ptr<Light> lamp{new Light()};
    boost::intrusive_ptr<Light> switchedOff{new Light()};
    boost::intrusive_ptr<Light> notShown{new Light()};
    boost::intrusive_ptr<Light> linked{new Light()};
    RenderWalk walk{new Sorter()};
};

} // namespace

// The walk does not enter a room out of view, but the lights below it still enter the sorter at
// the room's place, through links too; a disabled group and a switch that shows nothing keep
// their lights out, as they would in view.
TEST(LightTest, LightsBelowAHiddenGroupEnterAtTheirPlacesUnlessTheirGroupHidesThem)
{
    HiddenRoom scene;
    scene.walk.Walk(scene.room);
    ASSERT_FALSE(scene.room->IsVisible()) << "the room is culled";

    std::vector<IDrawable*> entered;
    for (const auto& [drawable, world] : scene.walk.sorter->GetAdded()) {
        entered.push_back(drawable.get());
        EXPECT_EQ(TranslationOf(world), Vector3<float>(100.0f, 8.0f, 0.0f));
    }
    EXPECT_EQ(entered, (std::vector<IDrawable*>{scene.lamp.get(), scene.linked.get()}));
    EXPECT_EQ(scene.lamp->GetPosition(), Vector3<float>(100.0f, 8.0f, 0.0f));
    EXPECT_EQ(scene.switchedOff->GetPosition(), Vector3<float>(0.0f, 0.0f, 0.0f));

    boost::intrusive_ptr<IDrawable> mesh(new TestDrawable("mesh", Vector3<float>(0.0f, 0.0f, 0.0f)));
    EXPECT_EQ(scene.walk.sorter->GetNearestLights(mesh, 3).size(), 2u);
}

// A lamp entered at two places lights each object from the place nearest to it, and is answered
// at that place; a root light keeps its own pose, whatever matrix it was entered with.
TEST(LightTest, NearestLookupPutsALampAtItsPlaceNearestTheObject)
{
    boost::intrusive_ptr<Vl::Orrel::Dag::Groups::Group> lampGroup(new Vl::Orrel::Dag::Groups::Group());
    boost::intrusive_ptr<Light> lamp(new Light());
    HiddenRoom::Hang(lampGroup, lamp);
    boost::intrusive_ptr<Light> root = LightAt({0.0f, 0.0f, 9.0f});

    boost::intrusive_ptr<Sorter> sorter(new Sorter());
    boost::intrusive_ptr<ICamera> camera;
    lamp->AddToSorter(camera, sorter, Translation(-3.0f, 0.0f, 0.0f));
    lamp->AddToSorter(camera, sorter, Translation(3.0f, 0.0f, 0.0f));
    root->AddToSorter(camera, sorter, Translation(50.0f, 0.0f, 0.0f));

    struct Case {
        Vector3<float> object;
        IDrawable* light;
        Vector3<float> at;
    };
    const Case cases[] = {{{-4.0f, 0.0f, 0.0f}, lamp.get(), {-3.0f, 0.0f, 0.0f}},
                          {{4.0f, 0.0f, 0.0f}, lamp.get(), {3.0f, 0.0f, 0.0f}},
                          {{-3.0f, 0.0f, 0.0f}, lamp.get(), {-3.0f, 0.0f, 0.0f}},
                          {{0.0f, 0.0f, 8.0f}, root.get(), {0.0f, 0.0f, 9.0f}}};
    for (const Case& c : cases) {
        boost::intrusive_ptr<IDrawable> mesh(new TestDrawable("mesh", c.object));
        const auto nearest = sorter->GetNearestLights(mesh, 1);
        ASSERT_EQ(nearest.size(), 1u);
        EXPECT_EQ(nearest[0].get(), c.light) << c.object.x;
        EXPECT_EQ(nearest[0]->GetPosition(), c.at) << c.object.x;
    }
    lampGroup->RemoveAllChildren();
}

// A light or a transform group configured with a NaN or an infinity in its pose would place what
// it holds nowhere, and the object would vanish: it is refused, naming the actor, the key and the
// value, before it is attached anywhere.
TEST(LightTest, NonFiniteLightAndGroupPosesAreRefusedNamingTheActorAndTheKey)
{
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* type;
        const char* key;
        boost::any value;
        const char* message;
    };
    const Case cases[] = {
        {"Light", "Position", boost::any(Vector3<float>(nan, 8, -8)),
         "Light 'Odd': \"Position\" (nan;8;-8) is not a finite vector"},
        {"Light", "Direction", boost::any(Vector3<float>(0, -inf, 0)),
         "Light 'Odd': \"Direction\" (0;-inf;0) is not a finite vector"},
        {"TransformGroup", "Position", boost::any(Vector3<float>(1, 2, inf)),
         "TransformGroup 'Odd': \"Position\" (1;2;inf) is not a finite vector"},
        {"TransformGroup", "Rotation", boost::any(Vl::Core::Math::Vector4<float>(0, 1, 0, nan)),
         "TransformGroup 'Odd': \"Rotation\" (0;1;0;nan) is not a finite vector"},
        {"TransformGroup", "Scale", boost::any(Vector3<float>(nan, 1, 1)),
         "TransformGroup 'Odd': \"Scale\" (nan;1;1) is not a finite vector"},
        {"TransformGroup", "Direction", boost::any(Vector3<float>(0, 0, nan)),
         "TransformGroup 'Odd': \"Direction\" (0;0;nan) is not a finite vector"},
    };
    boost::intrusive_ptr<GroupActor> parent(new GroupActor());
    parent->SetId("Holder");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.key);
        boost::intrusive_ptr<Vl::Core::Engine::Actor> actor;
        if (std::string(c.type) == "Light") {
            actor = new Light();
        } else {
            actor = new Vl::Orrel::Dag::Groups::TransformGroup();
        }
        actor->SetId("Odd");
        Vl::Tests::SetProperties(*actor, {{"Parent", Id("Holder")}, {c.key, c.value}});
        boost::shared_ptr<Vl::Core::Data::Chunk> chunk = Vl::Core::Data::Chunk::Create("Node");
        try {
            actor->Configure(chunk, false);
            ADD_FAILURE() << "not refused";
        } catch (const Vl::Core::Debug::Exception& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_TRUE(parent->children.empty()) << "a refused node is not attached";
    }
}
