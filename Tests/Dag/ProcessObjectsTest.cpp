// What the engine library holds for the whole process on behalf of a scene and its device, and
// its release by the owner of both.

#include "Orrel/Dag/ProcessObjects.h"

#include "Dag/UniverseFixture.h"

#include "Orrel/Dag/CurrentDevice.h"
#include "Orrel/Shader/BoxDrawing.h"
#include "Orrel/Shader/Shaders/ClassUniverse.h"
#include "Orrel/Shader/Shaders/DefaultShader.h"

#include "Core/Math/Box.h"
#include "Core/Math/Matrix4x4.h"
#include "Core/Math/Vector4.h"

namespace DagTest {
namespace {

using Vl::Orrel::Shader::Shaders::DefaultShader;

// A recording device that notes, as it goes, how many of its resources are still alive.
class WatchedDevice : public RecordingDevice {
public:
    explicit WatchedDevice(int& liveAtEnd) : mLiveAtEnd(liveAtEnd) {}
    ~WatchedDevice() override { mLiveAtEnd = GetLiveResources(); }

private:
    int& mLiveAtEnd;
};

// Once the scene is let go, only the process-wide holders keep its universe and device: the
// release lets them go too, the built-in box resources before their device.
TEST(ProcessObjectsTest, BuiltInResourcesGoBeforeTheDeviceAndTheUniverseGoesWithIt)
{
    int liveAtEnd = -1;
    {
        boost::intrusive_ptr<WatchedDevice> device(new WatchedDevice(liveAtEnd));
        device->SetId("Device");
        Vl::TestSupport::ProgramScript boxProgram;
        using Vl::Orrel::Rendering::ParameterType;
        boxProgram.parameters = {{"color", ParameterType::Float4, 0, 1},
                                 {"WVPMatrix", ParameterType::Float4x4, 1, 1}};
        device->ScriptProgram("WVPMatrix", boxProgram);
        boost::intrusive_ptr<Universe> universe = MakeUniverse({{"Device", Id("Device")}});
        ASSERT_EQ(Vl::Orrel::Dag::GetCurrentDevice(), device);
        DefaultShader::GetDefaultClassUniverse().Set(universe);

        boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice> target(device);
        device->Begin();
        Vl::Orrel::Shader::DrawBox(Vl::Core::Math::Box<float>(0, 0, 0, 1, 1, 1),
                                   Vl::Core::Math::Matrix4x4<float>(),
                                   Vl::Core::Math::Vector4<float>(1, 1, 1, 1), target, false);
        device->End();
        ASSERT_GT(device->GetLiveResources(), 0);
        device->ClearCalls(); // recorded arguments hold references too
    }
    ASSERT_EQ(liveAtEnd, -1) << "held by the current device and the class universe";

    Vl::Orrel::Dag::ReleaseProcessObjects();

    EXPECT_EQ(liveAtEnd, 0) << "the device went, and none of its resources outlived it";
    EXPECT_FALSE(Vl::Orrel::Dag::GetCurrentDevice());
    EXPECT_FALSE(DefaultShader::GetDefaultClassUniverse().Get());
}

// Every class universe of the process lets its universe go, not only those of the built-in
// shader classes.
TEST(ProcessObjectsTest, EveryClassUniverseIsEmptied)
{
    Vl::Orrel::Shader::Shaders::ClassUniverse own;
    boost::intrusive_ptr<Universe> universe(new Universe());
    own.Set(universe);
    DefaultShader::GetDefaultClassUniverse().Set(universe);

    Vl::Orrel::Shader::Shaders::ClassUniverse::ForgetAll();

    EXPECT_FALSE(own.Get());
    EXPECT_FALSE(DefaultShader::GetDefaultClassUniverse().Get());
}

} // namespace
} // namespace DagTest
