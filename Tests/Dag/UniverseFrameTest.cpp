// The frame of the universe: Update and RenderPass on the recording device.

#include "Dag/UniverseFixture.h"

#include "Core/Debug/LogCapture.h"
#include "Core/Reflection/TypeOf.h"
#include "Orrel/Dag/CurrentDevice.h"
#include "Orrel/Dag/IChainLink.h"

#include <string>
#include <vector>

using namespace DagTest;
using Vl::TestSupport::DeviceMethod;

using Trace = std::vector<std::string>;

TEST_F(UniverseFixture, OneCameraOnePassFrameTrace)
{
    auto universe = Make();
    auto camera = AddCamera(*universe);
    auto* compiled = new TestCompiled(5, 0, &events);
    // A device call made while submitting comes before the clear, and the frame's clear colour
    // is set again just before it (a submission may have cleared a target of its own).
    compiled->onSubmit = [this] { device->SetViewport(0.0f, 0.0f, 1.0f, 1.0f); };
    AddDrawable(*universe, {compiled});
    device->ClearCalls();

    universe->Update(0.016f);

    const Trace expected = {"GetCaps",
                            "Begin",
                            "SetState(ClearColor,1.000000,1.000000)",
                            "SetState(ClearDepth,1.000000)",
                            "SetState(ClearStencil,0)",
                            "SetViewport",
                            "SetState(ClearColor,1.000000,1.000000)",
                            "Clear(111)",
                            "Draw(5)",
                            "End",
                            "Flip(false)"};
    EXPECT_EQ(DeviceTrace(), expected);
    // The overlay draws after the bucket and before End.
    ASSERT_EQ(overlay->renders.size(), 1u);
    EXPECT_EQ(overlay->renders[0], 9u);
    EXPECT_EQ(camera->viewports, (std::vector<std::pair<int, int>>{{640, 480}}));
    EXPECT_EQ(universe->GetPassCount(), 1);
    EXPECT_EQ(universe->GetCurrentPass(), 1);
}

TEST_F(UniverseFixture, WithoutCameraThereIsNoClear)
{
    auto universe = Make();
    AddDrawable(*universe, {new TestCompiled(5, 0, &events)});
    device->ClearCalls();
    universe->Update(0.016f);
    EXPECT_EQ(DeviceTrace(), (Trace{"GetCaps", "Begin", "SetState(ClearColor,1.000000,1.000000)",
                              "SetState(ClearDepth,1.000000)", "SetState(ClearStencil,0)", "End",
                              "Flip(false)"}));
    EXPECT_EQ(overlay->renders.size(), 1u);
}

TEST_F(UniverseFixture, RaisedPassCountRunsFilteredPassForEveryCameraWithoutClear)
{
    auto universe = Make();
    auto first = AddCamera(*universe);
    auto second = AddCamera(*universe);
    const std::string shadowName = Vl::Core::Reflection::GetTypeName<ShadowTestCompiled>();
    auto* shadow = new ShadowTestCompiled(2, 0, &events);
    int frame = 0;
    Universe* u = universe.get();
    // As the shadow-volume object does, but only in the first frame.
    shadow->onSubmit = [u, &frame, shadowName] {
        if (frame == 0 && u->GetCurrentPass() == 0) {
            if (u->GetPassCount() < 2) {
                u->SetPassCount(2);
            }
            u->SetPassList(1, {shadowName});
        }
    };
    AddDrawable(*universe, {new TestCompiled(1, 0, &events), shadow});
    device->ClearCalls();

    universe->Update(0.016f);
    // Each camera's passes before the next camera's: pass 0 (clear, both objects, last submitted
    // first), then pass 1 with only the shadow class admitted and no clear, so that pass 1 draws
    // over its own camera's picture.
    EXPECT_EQ(DeviceTrace(), (Trace{"GetCaps", "Begin", "SetState(ClearColor,1.000000,1.000000)",
                              "SetState(ClearDepth,1.000000)", "SetState(ClearStencil,0)",
                              "SetState(ClearColor,1.000000,1.000000)", "Clear(111)",
                              "Draw(2)", "Draw(1)", "Draw(2)",
                              "SetState(ClearColor,1.000000,1.000000)", "Clear(111)",
                              "Draw(2)", "Draw(1)", "Draw(2)",
                              "End", "Flip(false)"}));
    EXPECT_EQ(first->viewports.size(), 2u);
    EXPECT_EQ(second->viewports.size(), 2u);
    EXPECT_EQ(universe->GetCurrentPass(), 2);
    // Back to one pass that admits everything.
    EXPECT_EQ(universe->GetPassCount(), 1);
    EXPECT_EQ(universe->GetPassLists(), (std::vector<std::set<std::string>>{{}}));
    EXPECT_TRUE(universe->GetBucket()->GetFilter().count(shadowName) == 1);

    frame = 1;
    device->ClearCalls();
    universe->Update(0.016f);
    EXPECT_EQ(device->CountCalls(DeviceMethod::Draw), 4u);
    EXPECT_EQ(device->CountCalls(DeviceMethod::Clear), 2u);
    EXPECT_TRUE(universe->GetBucket()->GetFilter().empty());
}

TEST_F(UniverseFixture, PassRaisedInTheLastPassRunsInTheSameFrame)
{
    auto universe = Make();
    AddCamera(*universe);
    auto* compiled = new TestCompiled(3, 0, &events);
    Universe* u = universe.get();
    std::vector<int> passes;
    compiled->onSubmit = [u, &passes] {
        passes.push_back(u->GetCurrentPass());
        if (u->GetPassCount() < 3) {
            u->SetPassCount(u->GetPassCount() + 1);
        }
    };
    AddDrawable(*universe, {compiled});
    universe->Update(0.016f);
    EXPECT_EQ(passes, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(universe->GetPassCount(), 1);
}

TEST_F(UniverseFixture, PassCountLoweredUnderTheRunningPassEndsTheLoop)
{
    auto universe = Make();
    AddCamera(*universe);
    AddCamera(*universe);
    auto* compiled = new TestCompiled(3, 0, &events);
    Universe* u = universe.get();
    compiled->onSubmit = [u] {
        if (u->GetCurrentPass() == 0 && u->GetPassCount() < 2) {
            u->SetPassCount(2);
        } else if (u->GetCurrentPass() == 1) {
            u->SetPassCount(1); // the second camera's pass 1 has no list any more
        }
    };
    AddDrawable(*universe, {compiled});
    universe->Update(0.016f);
    EXPECT_EQ(universe->GetPassCount(), 1);
    EXPECT_EQ(universe->GetPassLists().size(), 1u);
}

TEST_F(UniverseFixture, TwoDimensionalDeviceIsLookedUpOncePerProcess)
{
    auto withOverlay = Make("Overlay");
    auto another = Make("Overlay");
    AddCamera(*withOverlay);
    withOverlay->Update(0.016f);
    another->Update(0.016f);
    withOverlay->Update(0.016f);
    EXPECT_EQ(overlay->renders.size(), 2u);
    EXPECT_TRUE(withOverlay->GetDevice2d());
    EXPECT_FALSE(another->GetDevice2d());
}

TEST_F(UniverseFixture, FailedTwoDimensionalLookupIsNotRepeated)
{
    auto missing = Make("Nobody");
    auto later = Make("Overlay");
    missing->Update(0.016f);
    later->Update(0.016f);
    EXPECT_FALSE(later->GetDevice2d());
    EXPECT_TRUE(overlay->renders.empty());
}

// A universe whose lookup finds no 2D device draws no overlay: when its "Device2d" names an actor
// that is none (misspelt, or another kind), or names none while the scene holds a 2D device,
// one warning shown without --verbose names the universe, the identifier and the 2D devices left
// undrawn. A universe without "Device2d" in a scene without 2D devices says nothing.
TEST_F(UniverseFixture, TwoDimensionalDeviceLookupThatFindsNoneIsNamed)
{
    struct Case {
        const char* device2d;
        const char* warning; // none: nothing is logged
    };
    const Case cases[] = {
        {"Overlai", "Warning: Universe 'World': \"Device2d\" 'Overlai' names no 2D device, so the "
                    "overlay of 'Overlay' is not drawn"},
        {"Device", "Warning: Universe 'World': \"Device2d\" 'Device' names no 2D device, so the "
                   "overlay of 'Overlay' is not drawn"},
        {"Null", "Warning: Universe 'World' names no \"Device2d\", so the overlay of 'Overlay' is "
                 "not drawn; name it in \"Device2d\""},
        {"Overlay", nullptr},
    };
    // The failures and warnings logged by the first update of a universe with that "Device2d".
    const auto warningsOf = [this](const char* device2d) {
        Vl::Core::Debug::LogCapture log;
        Universe::ForgetDevice2dLookup();
        auto universe = Make(device2d);
        universe->SetId("World");
        AddCamera(*universe);
        universe->Update(0.016f);
        std::vector<std::string> warnings;
        for (const auto& entry : log.GetEntries()) {
            if (entry.code >= 2 || entry.message.find("Warning") != std::string::npos) {
                warnings.push_back(entry.message);
            }
        }
        return warnings;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device2d);
        EXPECT_EQ(warningsOf(c.device2d),
                  c.warning ? std::vector<std::string>{c.warning} : std::vector<std::string>{});
    }
    overlay = nullptr; // no 2D device left in the scene
    EXPECT_TRUE(warningsOf("Null").empty());
}

TEST_F(UniverseFixture, UniverseWithoutDeviceIsInertAndSilent)
{
    for (const char* name : {"Null", "Missing", "Overlay"}) {
        Vl::Core::Debug::LogCapture log;
        auto universe = MakeUniverse({{"Device", Id(name)}, {"Device2d", Id("Overlay")}});
        AddCamera(*universe);
        universe->Update(0.016f);
        EXPECT_FALSE(universe->GetDevice()) << name;
        EXPECT_TRUE(log.GetEntries().empty()) << name;
        EXPECT_FALSE(Vl::Orrel::Dag::GetCurrentDevice()) << name;
    }
    EXPECT_TRUE(device->GetCalls().empty());
    // The inert universes did not use up the process's one 2D lookup.
    auto universe = Make("Overlay");
    universe->Update(0.016f);
    EXPECT_EQ(overlay->renders.size(), 1u);
}

TEST_F(UniverseFixture, RenderPassWithoutCameraOnChainLinkFailsInVisit)
{
    auto universe = Make();
    AddDrawable(*universe, {});
    boost::intrusive_ptr<ISceneVisitor> visitor = universe->GetRenderVisitor();
    try {
        universe->Visit(visitor);
        FAIL() << "no exception";
    } catch (const Vl::Core::Debug::Exception& e) {
        EXPECT_STREQ(e.what(), "Camera for mesh not set!");
    }
}

TEST_F(UniverseFixture, FrameWalksFromEachCameraWithItsFrustum)
{
    auto universe = Make();
    auto camera = AddCamera(*universe, {0.0f, 0.0f, -10.0f});
    auto mesh = AddDrawable(*universe, {new TestCompiled(1, 0, &events)});
    universe->Update(0.016f);
    EXPECT_EQ(mesh->entered.size(), 1u);
    EXPECT_EQ(mesh->rendered.size(), 1u);
    EXPECT_EQ(universe->GetChainLink()->GetCamera().get(), static_cast<ICamera*>(camera.get()));
}
