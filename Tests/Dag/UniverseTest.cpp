// The universe actor: configuration, device binding and the IUniverse operations.

#include "Dag/UniverseFixture.h"

#include "Core/Debug/LogCapture.h"
#include "Core/Math/Vector4.h"
#include "Core/Reflection/CreateObject.h"
#include "Core/Reflection/QueryInterfaceOf.h"
#include "Orrel/Dag/CurrentDevice.h"
#include "Orrel/Dag/IChainLink.h"
#include "Orrel/Dag/visitors/ChainLink.h"
#include "Orrel/Rendering/RenderingUtility.h"
#include "Orrel/Rendering/SurfaceDesc.h"

#include <cmath>

using namespace DagTest;
using Vl::Orrel::Rendering::SurfaceDesc;
using Vl::TestSupport::DeviceMethod;

// Make binds the fixture's recording device, which records exactly one Initialize call; its
// SurfaceDesc carries the defaults of 640 by 480, 24 depth bits, 8 stencil bits and no
// multisampling, and binding creates ten queries on the device.
TEST_F(UniverseFixture, BindingInitialisesTheDeviceWithTheDefaultsAndMakesTenQueries)
{
    Vl::Core::Debug::LogCapture log;
    auto universe = Make();

    const auto init = device->GetCalls(DeviceMethod::Initialize);
    ASSERT_EQ(init.size(), 1u);
    const SurfaceDesc& desc = init[0].Arg<SurfaceDesc>(0);
    EXPECT_EQ(desc.type, 0);
    EXPECT_EQ(desc.width, 640);
    EXPECT_EQ(desc.height, 480);
    EXPECT_EQ(desc.depthBits, 24);
    EXPECT_EQ(desc.stencilBits, 8);
    EXPECT_EQ(desc.multiSample, 0);
    EXPECT_EQ(desc.format, Vl::Core::Drawing::PixelFormat(32, 0x00FF0000u, 0x0000FF00u, 0x000000FFu,
                                                          0xFF000000u, 0x80000000u));
    EXPECT_EQ(init[0].Arg<int>(1), 60);
    // Argument 3 follows the Windowed property: true here by default, and false once Windowed is
    // configured false in the next test.
    EXPECT_TRUE(init[0].Arg<bool>(3));
    EXPECT_EQ(device->CountCalls(DeviceMethod::CreateQuery), 10u);

    // Binding logs at level 1 both a line saying the device is initialised and the description the
    // device reports in its caps.
    EXPECT_TRUE(log.Contains(1, "Rendering device initialized:"));
    EXPECT_TRUE(log.Contains(1, device->GetCaps().Description));
    // Binding also makes this device the process's current device, read through GetCurrentDevice.
    EXPECT_EQ(Vl::Orrel::Dag::GetCurrentDevice().get(),
              static_cast<Vl::Orrel::Rendering::IDevice*>(device.get()));
    EXPECT_TRUE(universe->GetBucket() && universe->GetCuller() && universe->GetSorter());
}

TEST_F(UniverseFixture, ConfiguredPropertiesReachTheDevice)
{
    // Each property reaches the device or the renderer: the sizes, bit counts, sample count and
    // Windowed go into Initialize, TextureLod into the global texture level, and ClearColor into
    // each frame's clear state.
    auto universe = MakeUniverse({{"Device", Id("Device")},
                                  {"Width", boost::any(320)},
                                  {"Height", boost::any(200)},
                                  {"Depth", boost::any(16)},
                                  {"Stencil", boost::any(0)},
                                  {"MultiSample", boost::any(2)},
                                  {"Windowed", boost::any(false)},
                                  {"TextureLod", boost::any(2)},
                                  {"ClearColor", boost::any(Vl::Core::Math::Vector4<float>(0.5f, 0, 0, 0.25f))}});
    const auto init = device->GetCalls(DeviceMethod::Initialize);
    ASSERT_EQ(init.size(), 1u);
    const SurfaceDesc& desc = init[0].Arg<SurfaceDesc>(0);
    EXPECT_EQ(desc.width, 320);
    EXPECT_EQ(desc.height, 200);
    EXPECT_EQ(desc.depthBits, 16);
    EXPECT_EQ(desc.stencilBits, 0);
    EXPECT_EQ(desc.multiSample, 2);
    EXPECT_FALSE(init[0].Arg<bool>(3));
    EXPECT_EQ(Vl::Orrel::Rendering::GetTextureLod(), 2);

    AddCamera(*universe);
    device->ClearCalls();
    universe->Update(0.0f);
    // The trace opens with GetCaps and Begin, so index 2 is the frame's ClearColor state, which
    // records the first and fourth components of the configured vector, 0.5 and 0.25.
    EXPECT_EQ(DeviceTrace()[2], "SetState(ClearColor,0.500000,0.250000)");

    const boost::any self(static_cast<Vl::Core::Reflection::IObject*>(universe.get()));
    EXPECT_EQ(boost::any_cast<int>(universe->GetType().GetProperty(self, "Width")), 320);
    // Properties read back through the type by name; a name outside the property list, such as
    // Null, reads as int 0.
    EXPECT_EQ(boost::any_cast<int>(universe->GetType().GetProperty(self, "Null")), 0);
    // SetProperty casts the any to the property's own type without converting, so a float given
    // for the int Width throws.
    EXPECT_THROW(universe->GetType().SetProperty(self, "Width", boost::any(1.5f)), boost::bad_any_cast);
}

TEST_F(UniverseFixture, CurrentDeviceIsTheLastBoundAndOutlivesItsUniverse)
{
    // The Id lets the Device entry passed to MakeUniverse name this second recording device.
    boost::intrusive_ptr<RecordingDevice> second(new RecordingDevice());
    second->SetId("Second");
    auto a = Make();
    auto b = MakeUniverse({{"Device", Id("Second")}});
    EXPECT_EQ(Vl::Orrel::Dag::GetCurrentDevice().get(),
              static_cast<Vl::Orrel::Rendering::IDevice*>(second.get()));
    // Dropping universe b leaves its device current: only a later binding replaces the current
    // device.
    b = nullptr;
    EXPECT_EQ(Vl::Orrel::Dag::GetCurrentDevice().get(),
              static_cast<Vl::Orrel::Rendering::IDevice*>(second.get()));
    // A universe that binds nothing leaves the current device alone.
    auto none = MakeUniverse({{"Device", Id("Null")}});
    EXPECT_EQ(Vl::Orrel::Dag::GetCurrentDevice().get(),
              static_cast<Vl::Orrel::Rendering::IDevice*>(second.get()));
    // Cleared so that later tests begin without a current device.
    Vl::Orrel::Dag::SetCurrentDevice(nullptr);
}

TEST(UniverseTest, IsCreatedByNameAndAnswersIUniverse)
{
    // The universe is made from its reflected type name, answers IUniverse but not IGroup, and
    // lists its properties in a fixed order.
    auto object = Vl::Core::Reflection::CreateObject(
        Vl::Core::Reflection::GetTypeName<Vl::Orrel::Dag::Universes::Universe>());
    auto universe = Vl::Core::Reflection::QueryInterfaceOf<IUniverse>(object);
    ASSERT_TRUE(universe);
    EXPECT_FALSE(Vl::Core::Reflection::QueryInterfaceOf<IGroup>(object));
    const auto& properties = object->GetType().GetProperties();
    EXPECT_EQ(properties, (std::vector<std::string>{"Device", "Device2d", "Width", "Height", "Depth",
                                                    "Stencil", "Windowed", "ClearColor",
                                                    "MultiSample", "TextureLod"}));
}

TEST(UniverseTest, PassListsHoldOneListPerPassFromConstruction)
{
    // A new universe has pass count 1, current pass 0 and one list; raising the count to 3 adds
    // lists, and lowering it to 1 drops the extra ones, the list holding X included.
    boost::intrusive_ptr<Universe> universe(new Universe());
    EXPECT_EQ(universe->GetPassCount(), 1);
    EXPECT_EQ(universe->GetCurrentPass(), 0);
    EXPECT_EQ(universe->GetPassLists().size(), 1u);

    universe->SetPassCount(3);
    universe->SetPassList(2, {"X"});
    EXPECT_EQ(universe->GetPassLists().size(), 3u);
    universe->SetPassCount(1);
    EXPECT_EQ(universe->GetPassLists(), (std::vector<std::set<std::string>>{{}}));

    // Indices beyond the lists and negative counts are rejected.
    EXPECT_THROW(universe->SetPassList(1, {"X"}), Vl::Core::Debug::Exception);
    EXPECT_THROW(universe->ClearPassList(-1), Vl::Core::Debug::Exception);
    EXPECT_THROW(universe->SetPassCount(-1), Vl::Core::Debug::Exception);
    // A refused SetPassCount leaves the count as it was.
    EXPECT_EQ(universe->GetPassCount(), 1);

    universe->SetPassCount(2);
    universe->SetPassList(0, {"A"});
    universe->SetPassList(1, {"B"});
    // ClearPassLists empties every list but keeps their number, two here.
    universe->ClearPassLists();
    EXPECT_EQ(universe->GetPassLists(), (std::vector<std::set<std::string>>{{}, {}}));
}

TEST(UniverseTest, RootsReplaceAndRemoveOnlyAboveIndexZero)
{
    boost::intrusive_ptr<Universe> universe(new Universe());
    std::vector<boost::intrusive_ptr<INode>> nodes;
    for (const char* name : {"r0", "r1", "r2", "other"}) {
        nodes.push_back(new TestGroup(name));
    }
    for (int i = 0; i < 3; ++i) {
        universe->AddRoot(nodes[std::size_t(i)]);
    }
    // With r0 to r2 at indices 0 to 2, root 0 can be neither replaced nor removed, and indices 3
    // and -1 lie outside the roots, so these four calls leave three roots with r0 first.
    universe->SetRoot(nodes[3], 0);
    universe->RemoveRoot(0);
    universe->RemoveRoot(3);
    universe->RemoveRoot(-1);
    ASSERT_EQ(universe->GetRootCount(), 3);
    EXPECT_EQ(universe->GetRoot(0), nodes[0]);

    // Removing root 1 shifts r2 down to index 1, which SetRoot may then replace; index 2 is past
    // the two roots left, so GetRoot throws.
    universe->RemoveRoot(1);
    ASSERT_EQ(universe->GetRootCount(), 2);
    EXPECT_EQ(universe->GetRoot(1), nodes[2]);
    universe->SetRoot(nodes[3], 1);
    EXPECT_EQ(universe->GetRoot(1), nodes[3]);
    EXPECT_THROW(universe->GetRoot(2), Vl::Core::Debug::Exception);
}

TEST_F(UniverseFixture, RayQueryHandsThePreparedRayToTheChainLink)
{
    auto universe = Make();
    struct Case {
        Vector3<float> direction;
        Vector3<float> reciprocal;
        int sign[3];
    };
    // The chain link's ray keeps the reciprocal of each direction component, with 100000 where the
    // component is zero, and sign 1 where the component is negative: direction (0, -2, 0) gives
    // -0.5 and sign 1 on y, and 100000 and sign 0 on x and z.
    const Case cases[] = {
        {{0.0f, 0.0f, 1.0f}, {100000.0f, 100000.0f, 1.0f}, {0, 0, 0}},
        {{0.0f, -2.0f, 0.0f}, {100000.0f, -0.5f, 100000.0f}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        // With no roots the query hits nothing, but the prepared ray stays in the chain link,
        // where it can be read.
        const auto& hits = universe->RayQuery({1.0f, 2.0f, 3.0f}, c.direction);
        EXPECT_TRUE(hits.empty());
        auto* link = dynamic_cast<Vl::Orrel::Dag::Visitors::ChainLink*>(universe->GetChainLink().get());
        ASSERT_NE(link, nullptr);
        const Vl::Orrel::Dag::Ray& ray = link->GetRay();
        EXPECT_EQ(ray.origin, Vector3<float>(1.0f, 2.0f, 3.0f));
        EXPECT_EQ(ray.direction, c.direction);
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_FLOAT_EQ(ray.inverseDirection[axis], c.reciprocal[axis]);
            EXPECT_EQ(ray.sign[axis], c.sign[axis]);
        }
    }
}

namespace {

// A leaf with a box of its own that answers world boxes moved by the walk's matrix.
class BoxLeaf : public TestDrawable {
public:
    explicit BoxLeaf(const Box<float>& local) { box = local; }
    bool HasBounds(int) override { return true; }
    const Box<float>& GetBounds(int type, const Matrix4x4<float>& world) override
    {
        // Type 4 answers the local box unmoved; every other type moves it by the world matrix. The
        // result is kept in worldBox so that the returned reference outlives the call.
        worldBox = type == 4 ? box : box.Transform(world);
        return worldBox;
    }
    Box<float> worldBox;
};

} // namespace

TEST_F(UniverseFixture, RayQueryAnswersWhereTheRayEntersLeafBoxesNearestFirst)
{
    auto universe = Make();
    // Under a group moved to z 10: a unit box there and one at z 4 (its own offset -6); a box
    // beside the ray at x 5; a camera without box.
    boost::intrusive_ptr<TestTransformGroup> place(new TestTransformGroup(Translation(0, 0, 10)));
    // Under the translation to z 10, the unit box spans z 9 to 11 and the box at -7 to -5 spans z
    // 3 to 5; the side box spans x 4 to 6, beside a ray along z.
    place->Add(new BoxLeaf(Box<float>(-1, -1, -1, 1, 1, 1)));
    place->Add(new BoxLeaf(Box<float>(-1, -1, -7, 1, 1, -5)));
    place->Add(new BoxLeaf(Box<float>(4, -1, -1, 6, 1, 1)));
    place->Add(new TestCamera());
    boost::intrusive_ptr<INode> root(place);
    universe->AddRoot(root);
    // A second root outside any group: a link-like repeat of the far box gives one point.
    boost::intrusive_ptr<TestGroup> plain(new TestGroup("plain"));
    plain->Add(new BoxLeaf(Box<float>(-1, -1, 9, 1, 1, 11)));
    boost::intrusive_ptr<INode> second(plain);
    universe->AddRoot(second);

    struct Case {
        const char* name;
        Vector3<float> origin;
        Vector3<float> direction;
        std::vector<Vector3<float>> hits;
    };
    // Traced: from the origin along +z the ray enters the near box at z 3 and the far boxes at z
    // 9; a direction of length 2 gives the same points; from z 4, inside the near box, the entry
    // is the origin itself; backwards from z 20 it enters at 11, then 5; from z 10 along +x it
    // starts inside the far box and reaches the side box at x 4. A direction or origin that is not
    // finite gives no hits.
    const Case cases[] = {
        {"along +z", {0, 0, 0}, {0, 0, 1}, {{0, 0, 3}, {0, 0, 9}}},
        {"long direction", {0, 0, 0}, {0, 0, 2}, {{0, 0, 3}, {0, 0, 9}}},
        {"from inside the near box", {0, 0, 4}, {0, 0, 1}, {{0, 0, 4}, {0, 0, 9}}},
        {"backwards", {0, 0, 20}, {0, 0, -1}, {{0, 0, 11}, {0, 0, 5}}},
        {"away from everything", {0, 0, 0}, {0, 0, -1}, {}},
        {"sideways onto the side box", {0, 0, 10}, {1, 0, 0}, {{0, 0, 10}, {4, 0, 10}}},
        {"past every box", {0, 3, 0}, {0, 0, 1}, {}},
        {"direction not a number", {0, 0, 0}, {0, 0, std::nanf("")}, {}},
        {"direction partly not a number", {0, 0, 0}, {std::nanf(""), 0, 1}, {}},
        {"infinite direction", {0, 0, 4}, {0, 0, INFINITY}, {}},
        {"origin not a number", {std::nanf(""), 0, 0}, {0, 0, 1}, {}},
    };
    for (const Case& c : cases) {
        const std::vector<Vector3<float>> hits = universe->RayQuery(c.origin, c.direction);
        ASSERT_EQ(hits.size(), c.hits.size()) << c.name;
        for (std::size_t i = 0; i < hits.size(); ++i) {
            EXPECT_NEAR(hits[i].x, c.hits[i].x, 1e-4f) << c.name << " " << i;
            EXPECT_NEAR(hits[i].y, c.hits[i].y, 1e-4f) << c.name << " " << i;
            EXPECT_NEAR(hits[i].z, c.hits[i].z, 1e-4f) << c.name << " " << i;
        }
    }
    // The walk leaves the transform stack as it found it and the ray visitor without functions:
    // a query after a query answers the same.
    EXPECT_EQ(universe->RayQuery({0, 0, 0}, {0, 0, 1}).size(), 2u);
}
