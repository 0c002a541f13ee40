/*
 * Tests the sound device's lifetime against the sound system. A started device updates without
 * logging and closes the system when it is destroyed. A reload does not start it again, but a
 * second device's configure is logged. A device never configured is destroyed silently. Failures
 * appear in SoundFixture's captured log, each entry holding an error code, its text, the source
 * file, a line and the function.
 */
#include "SoundFmod/Device.h"

#include "SoundFmod/SoundScene.h"

namespace {

using namespace SoundTest;
using Vl::SoundFmod::Device;

using DeviceTest = SoundFixture;

TEST_F(DeviceTest, StartsTheSoundSystemAndClosesItWhenDestroyed)
{
    StartDevice();
    mDevice->Update(0.016f);
    EXPECT_TRUE(mLog.GetEntries().empty());
    mDevice.reset();
    EXPECT_TRUE(mLog.GetEntries().empty());
    // Closed: the next update of another device finds no sound system.
    boost::intrusive_ptr<Device> late(new Device());
    late->Update(0.016f);
    ASSERT_EQ(mLog.GetEntries().size(), 1u);
    const auto& entry = mLog.GetEntries()[0];
    EXPECT_EQ(entry.code, 2);
    EXPECT_EQ(entry.file, "SoundFmod\\Device");
    EXPECT_EQ(entry.line, 63);
    EXPECT_EQ(entry.message, "This command failed because FSOUND_Init was not called");
    EXPECT_NE(entry.function.find("Device::Update"), std::string::npos);
}

TEST_F(DeviceTest, ReloadDoesNotStartAgainButASecondDeviceIsLogged)
{
    StartDevice();
    boost::shared_ptr<Vl::Core::Data::Chunk> chunk;
    mDevice->Configure(chunk, true);
    EXPECT_TRUE(mLog.GetEntries().empty());

    boost::intrusive_ptr<Device> second(new Device());
    second->Configure(chunk, false);
    // Only the entry from the second device's start is counted.
    ASSERT_EQ(AtLine(55).size(), 1u);
    EXPECT_EQ(AtLine(55)[0].message,
              "Cannot call this command after FSOUND_Init.  Call FSOUND_Close first.");
}

TEST_F(DeviceTest, NeverConfiguredDeviceStillClosesHarmlessly)
{
    boost::intrusive_ptr<Device> device(new Device());
    device.reset();
    EXPECT_TRUE(mLog.GetEntries().empty());
}

} // namespace
