/*
 * Checks ButtonInput on its own, without a Manager. Configure reads the device, key and action
 * from an Input chunk, a reload leaves them untouched, and bad key names are logged and give code
 * 0. Update sends a message only when target, device and a real action are all present and the key
 * is held. Chunks come from the fixture's MakeChunk, and InputFixture resets the held-key table
 * around each test.
 */
#include "Input/ButtonInput.h"

#include "InputFixture.h"

#include "Core/Io/Keyboard.h"
#include "Core/Io/Mouse.h"

namespace {

using InputTest::InputFixture;
using InputTest::Receiver;

using ButtonInputTest = InputFixture;

boost::shared_ptr<Vl::Core::Data::Chunk> InputChunk(const std::string& device,
                                                    const std::string& key,
                                                    const std::string& action)
{
    // MakeChunk wraps the inputs in an Actor chunk, and its first child is the Input chunk that
    // Configure reads.
    return InputTest::MakeChunk({{"Button", device, key, action}})->GetChildren().front();
}

TEST_F(ButtonInputTest, ConfigureReadsDeviceKeyAndActionAndReloadChangesNothing)
{
    Vl::Input::ButtonInput input;
    EXPECT_EQ(input.GetAction(), "Null");

    auto chunk = InputChunk("Mouse", "MouseRight", "Zoom");
    input.Configure(chunk, false);
    EXPECT_EQ(input.GetDeviceName(), "Mouse");
    EXPECT_EQ(input.GetCode(), 201);
    EXPECT_EQ(input.GetAction(), "Zoom");

    auto other = InputChunk("Keyboard", "A", "Fire");
    // With the reload flag true, Configure keeps the first settings and logs nothing.
    input.Configure(other, true);
    EXPECT_EQ(input.GetDeviceName(), "Mouse");
    EXPECT_EQ(input.GetCode(), 201);
    EXPECT_EQ(input.GetAction(), "Zoom");
    EXPECT_TRUE(mLog.GetEntries().empty());

    // A copy carries all three settings.
    Vl::Input::ButtonInput copy(input);
    EXPECT_EQ(copy.GetDeviceName(), "Mouse");
    EXPECT_EQ(copy.GetCode(), 201);
    EXPECT_EQ(copy.GetAction(), "Zoom");
}

TEST_F(ButtonInputTest, UnknownOrMissingKeyIsLoggedAndNeverFires)
{
    boost::intrusive_ptr<Vl::Core::Engine::Actor> target(new Receiver("ButtonTarget"));
    boost::shared_ptr<Vl::Core::Io::InputBase> keyboard(new Vl::Core::Io::Keyboard());
    // Both a name that is no key and an empty key (MakeChunk then leaves the Key attribute out)
    // give code 0 and a code-2 log entry quoting the name. A later press of A must still send
    // nothing.
    for (const char* key : {"Joystick1", ""}) {
        Vl::Input::ButtonInput input;
        auto chunk = InputChunk("Keyboard", key, "Fire");
        input.Configure(chunk, false);
        EXPECT_EQ(input.GetCode(), 0);
        EXPECT_TRUE(mLog.Contains(2, "Input: unknown key name \"" + std::string(key) +
                                         "\" for action \"Fire\"; the input never fires"))
            << key;
        Press("A");
        input.Update(0.1f, target, keyboard);
    }
    EXPECT_TRUE(static_cast<Receiver&>(*target).GetReceived().empty());
}

TEST_F(ButtonInputTest, SendsNothingWithoutTargetDeviceOrAction)
{
    boost::intrusive_ptr<Vl::Core::Engine::Actor> target(new Receiver("ButtonTarget"));
    boost::intrusive_ptr<Vl::Core::Engine::Actor> noTarget;
    boost::shared_ptr<Vl::Core::Io::InputBase> keyboard(new Vl::Core::Io::Keyboard());
    boost::shared_ptr<Vl::Core::Io::InputBase> noDevice;
    Press("A");

    Vl::Input::ButtonInput input;
    auto chunk = InputChunk("Keyboard", "A", "Fire");
    input.Configure(chunk, false);
    // Each of these three updates lacks one thing: a target, a device, or an action other than
    // Null. None of them may send.
    input.Update(0.1f, noTarget, keyboard);
    input.Update(0.1f, target, noDevice);

    Vl::Input::ButtonInput unconfigured; // action "Null"
    unconfigured.Update(0.1f, target, keyboard);
    EXPECT_TRUE(static_cast<Receiver&>(*target).GetReceived().empty());

    // The same configured input sends exactly one message once everything is present, which shows
    // the silence before came from what was missing.
    input.Update(0.1f, target, keyboard);
    EXPECT_EQ(static_cast<Receiver&>(*target).GetReceived().size(), 1u);
}

} // namespace
