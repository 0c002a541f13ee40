#pragma once
// A universe on the recording device, with a 2D overlay device actor, for the universe tests.

#include "Support/SetProperties.h"

#include "Dag/SceneNodes.h"
#include "Dag/TestCompiled.h"

#include "Core/Data/Chunk.h"
#include "Core/Engine/Actor.h"
#include "Core/Reflection/ClassType.h"
#include "Orrel/Gui/IDevice2d.h"
#include "Orrel/Dag/CurrentDevice.h"
#include "Orrel/Dag/Universes/Universe.h"
#include "Support/EngineState.h"
#include "Support/RecordingDevice.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

// A 2D device actor that notes, for every Render, how many calls its rendering device had
// received by then.
class TestDevice2d : public Vl::Core::Engine::Actor, public Vl::Orrel::Gui::IDevice2d {
public:
    VL_TYPE_DECLARATION(TestDevice2d)

    const Vl::Core::Reflection::IType& GetType() const override;
    void Render() override
    {
        renders.push_back(device ? device->GetCalls().size() : 0);
    }
    // The rest of the overlay interface is not used by the universe.
    void AddItem(const boost::intrusive_ptr<Vl::Orrel::Gui::IDrawItem2d>&) override {}
    void QueueQuad(const Vl::Core::Math::Vector2<float>&, const Vl::Core::Math::Vector2<float>&,
                   float, const Vl::Core::Math::Vector4<float>&,
                   const Vl::Core::Math::Vector2<float>&, const Vl::Core::Math::Vector2<float>&,
                   int, const boost::intrusive_ptr<Vl::Orrel::Rendering::ITexture>&) override
    {
    }
    void SetAlphaTestDefaults(unsigned char, bool) override {}
    void SetBlendDefaults(Vl::Orrel::Rendering::IDevice::BlendMode,
                          Vl::Orrel::Rendering::IDevice::BlendMode,
                          Vl::Orrel::Rendering::IDevice::BlendOp, bool) override
    {
    }
    boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice> GetDevice() override { return device; }

    boost::intrusive_ptr<RecordingDevice> device;
    std::vector<std::size_t> renders;
};

class TestDevice2d::TestDevice2dType
    : public Vl::Core::Reflection::ClassType<TestDevice2d, Vl::Core::Engine::Actor> {
public:
    TestDevice2dType() { AddInterface<Vl::Orrel::Gui::IDevice2d>(); }
};

namespace DagTest {

using Vl::Orrel::Dag::Universes::Universe;

using Properties = Vl::Tests::Properties;

// Sets the properties through the universe's type, then configures it.
inline boost::intrusive_ptr<Universe> MakeUniverse(const Properties& properties)
{
    boost::intrusive_ptr<Universe> universe(new Universe());
    const boost::any self(static_cast<Vl::Core::Reflection::IObject*>(universe.get()));
    for (const auto& property : properties) {
        universe->GetType().SetProperty(self, property.first, property.second);
    }
    boost::shared_ptr<Vl::Core::Data::Chunk> chunk = Vl::Core::Data::Chunk::Create("Universe");
    universe->Configure(chunk, false);
    return universe;
}

inline boost::any Id(const char* text)
{
    return boost::any(Vl::Core::Engine::Identifier(text));
}

struct UniverseFixture : ::testing::Test {
    // First member: the engine's process-wide state (loaded art among it) is reset before and
    // after everything else.
    Vl::TestSupport::EngineStateGuard engineState;
    boost::intrusive_ptr<RecordingDevice> device{new RecordingDevice()};
    boost::intrusive_ptr<TestDevice2d> overlay{new TestDevice2d()};
    std::vector<DrawEvent> events;

    UniverseFixture()
    {
        device->SetId("Device");
        overlay->SetId("Overlay");
        overlay->device = device;
        // Process-wide state starts fresh in every test, whatever ran before.
        Universe::ForgetDevice2dLookup();
        Vl::Orrel::Dag::SetCurrentDevice(nullptr);
    }

    ~UniverseFixture() override
    {
        // The current device holds the device alive; let it go with the test.
        Vl::Orrel::Dag::SetCurrentDevice(nullptr);
    }

    boost::intrusive_ptr<Universe> Make(const char* device2d = "Overlay")
    {
        return MakeUniverse({{"Device", Id("Device")}, {"Device2d", Id(device2d)}});
    }

    static boost::intrusive_ptr<TestCamera> AddCamera(Universe& universe,
                                                      const Vector3<float>& at = {})
    {
        boost::intrusive_ptr<TestCamera> camera(new TestCamera(at));
        boost::intrusive_ptr<ICamera> asCamera(camera);
        universe.AddCamera(asCamera);
        return camera;
    }

    static boost::intrusive_ptr<TestDrawable> AddDrawable(Universe& universe,
                                                          std::vector<TestCompiled*> compiled)
    {
        boost::intrusive_ptr<TestGroup> root(new TestGroup("root"));
        auto* drawable = root->Add(new TestDrawable("mesh"));
        for (TestCompiled* c : compiled) {
            drawable->compiledObjects.push_back(c);
        }
        boost::intrusive_ptr<INode> node(root);
        universe.AddRoot(node);
        return drawable;
    }

    // The names of the device calls since the last ClearCalls, as "Method" or "Method(args)"
    // for the calls whose arguments the frame decides.
    std::vector<std::string> DeviceTrace() const;
};

} // namespace DagTest
