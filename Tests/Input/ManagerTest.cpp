/*
 * Drives Vl::Input::Manager end to end. Each test builds a manager with MakeManager or by hand,
 * holds keys in the shared state table, calls Update with a frame time, and then reads what the
 * actor received and what mLog holds. Together the tests fix the per-frame send order and the
 * lookup of the target by id on every frame. They also fix how unknown types, devices, actions and
 * value types are handled, how a reload differs from a second Configure, how the input factory
 * behaves, and how the type is registered.
 */
#include "Input/Manager.h"

#include "Input/ButtonInput.h"
#include "InputFixture.h"

#include "Core/Io/InputBase.h"
#include "Core/Math/Vector3.h"
#include "Core/Reflection/CreateObject.h"
#include "Core/Reflection/Registry.h"

namespace {

using InputTest::InputFixture;
using InputTest::Receiver;
using Received = Receiver::Received;

using ManagerTest = InputFixture;

// Three button inputs on two devices, and this order fixes the order of messages within a frame.
const std::vector<InputTest::InputSpec> TwoAxes = {
    {"Button", "Keyboard", "Left", "RotateY"},
    {"Button", "Keyboard", "Up", "RotateX"},
    {"Button", "Mouse", "MouseLeft", "Fire"},
};

TEST_F(ManagerTest, SendsOneMessagePerHeldButtonPerFrameWithTheFrameTime)
{
    // The receiver is found only by its id "Ship"; no pointer to it is handed to the manager.
    boost::intrusive_ptr<Receiver> target(new Receiver("Ship"));
    auto manager = MakeManager("Ship", TwoAxes);
    ASSERT_EQ(manager->GetInputs().size(), 3u);

    manager->Update(0.5f);
    EXPECT_TRUE(target->GetReceived().empty()) << "nothing held";

    // Up and MouseLeft are held for two frames, then Left replaces Up for a third. Each frame
    // sends one message per held key with that frame's time: 0.25, then 0.125, then 0.0625.
    Press("Up");
    Press("MouseLeft");
    manager->Update(0.25f);
    manager->Update(0.125f);
    Release("Up");
    Press("Left");
    manager->Update(0.0625f);

    // Inputs are updated in configuration order within each frame.
    const Received expected = {
        {"RotateX", 0.25f},   {"Fire", 0.25f},     {"RotateX", 0.125f},
        {"Fire", 0.125f},     {"RotateY", 0.0625f}, {"Fire", 0.0625f},
    };
    EXPECT_EQ(target->GetReceived(), expected);
    EXPECT_TRUE(mLog.GetEntries().empty());
}

// Takes a vector: "AddPosition" says so when entered, "Push" reads its value itself.
class Mover : public Vl::Core::Engine::Actor {
public:
    explicit Mover(const std::string& id) { SetId(id); }
    void InitializeMessageMap() override
    {
        using Vector3 = Vl::Core::Math::Vector3<float>;
        AddMessageHandler<Vector3>("AddPosition",
                                   [this](const Vl::Core::Engine::Identifier&, boost::any& value) {
                                       moved += boost::any_cast<Vector3>(value).x;
                                   });
        AddMessageHandler("Push", [this](const Vl::Core::Engine::Identifier&, boost::any& value) {
            moved += boost::any_cast<Vector3>(value).x;
        });
        Actor::InitializeMessageMap();
    }
    float moved = 0.0f;
};

// A key bound to a message whose handler takes a vector sends the frame time: the message is
// refused and said once, and the game goes on, frame after frame.
TEST_F(ManagerTest, KeyBoundToAMessageOfAnotherValueTypeNeverEndsTheGame)
{
    boost::intrusive_ptr<Mover> target(new Mover("Player"));
    auto manager = MakeManager("Player", {{"Button", "Keyboard", "Left", "AddPosition"},
                                          {"Button", "Keyboard", "Left", "Push"}});
    // Left fires both inputs on each of three frames. The float frame time must be refused without
    // an exception leaving Update, so moved stays 0.
    Press("Left");
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_NO_THROW(manager->Update(0.1f)) << "frame " << frame;
    }
    EXPECT_EQ(target->moved, 0.0f);
    const auto messages = mLog.GetMessages();
    ASSERT_EQ(messages.size(), 2u) << "once per message, not once per frame";
    EXPECT_NE(messages[0].find("'AddPosition' with a value of type float: it takes a value of "
                               "type Vl::Core::Math::Vector3<float>"),
              std::string::npos)
        << messages[0];
    EXPECT_NE(messages[1].find("'Push' with a value of type float"), std::string::npos)
        << messages[1];
}

TEST_F(ManagerTest, FollowsTheTargetActorFrameByFrame)
{
    auto manager = MakeManager("Ship", TwoAxes);
    Press("Up");
    manager->Update(0.1f); // no actor "Ship" yet: nothing sent, nothing logged
    EXPECT_FALSE(manager->GetTarget());

    boost::intrusive_ptr<Receiver> first(new Receiver("Ship"));
    // The target is looked up again on every Update, so an actor made after configuration is found
    // on the next frame.
    manager->Update(0.2f);
    EXPECT_EQ(first->GetReceived(), (Received{{"RotateX", 0.2f}}));

    // Retargeting through the property moves the messages to the other actor.
    boost::intrusive_ptr<Receiver> second(new Receiver("Tank"));
    const boost::any self(static_cast<Vl::Core::Reflection::IObject*>(manager.get()));
    manager->GetType().SetProperty(self, "Target",
                                   boost::any(Vl::Core::Engine::Identifier("Tank")));
    // Setting the property resolves the new actor at once, before any Update.
    EXPECT_EQ(manager->GetTarget().get(), second.get());
    EXPECT_EQ(boost::any_cast<Vl::Core::Engine::Identifier>(
                  manager->GetType().GetProperty(self, "Target")),
              Vl::Core::Engine::Identifier("Tank"));
    manager->Update(0.3f);
    EXPECT_EQ(first->GetReceived().size(), 1u);
    EXPECT_EQ(second->GetReceived(), (Received{{"RotateX", 0.3f}}));

    // The renamed actor is no longer found, so nothing goes out.
    second->SetId("Elsewhere");
    manager->Update(0.4f);
    EXPECT_EQ(second->GetReceived().size(), 1u);
    // GetTarget becomes null once no actor has the id, and losing the target logs nothing.
    EXPECT_FALSE(manager->GetTarget());
    EXPECT_TRUE(mLog.GetEntries().empty());
}

TEST_F(ManagerTest, NoTargetOrNullTargetSendsNothing)
{
    boost::intrusive_ptr<Receiver> named(new Receiver("Null"));
    // Neither an empty target id nor "Null" binds to an actor, even though an actor with the id
    // "Null" exists.
    for (const char* target : {"", "Null"}) {
        auto manager = MakeManager(target, TwoAxes);
        Press("Up");
        manager->Update(0.1f);
        EXPECT_FALSE(manager->GetTarget()) << target;
    }
    EXPECT_TRUE(named->GetReceived().empty());
}

TEST_F(ManagerTest, UnknownInputTypeIsLoggedAndSkipped)
{
    boost::intrusive_ptr<Receiver> target(new Receiver("Ship"));
    auto manager = MakeManager("Ship", {
                                           {"Axis", "Joystick", "X", "RotateX"},
                                           {"", "Keyboard", "A", "Fire"},
                                           {"button", "Keyboard", "A", "Fire"},
                                           {"Button", "Keyboard", "A", "Zoom"},
                                       });
    // Only the exact name "Button" is created. "Axis", an empty type and lower-case "button" are
    // each logged and dropped, leaving just the Zoom input.
    ASSERT_EQ(manager->GetInputs().size(), 1u);

    const auto& entries = mLog.GetEntries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].message, "Unable to create input of type: Axis for input device: Joystick");
    EXPECT_EQ(entries[1].message, "Unable to create input of type:  for input device: Keyboard");
    EXPECT_EQ(entries[2].message, "Unable to create input of type: button for input device: Keyboard");
    // All three entries share code 2 and the same file and line, so every failed creation is
    // reported from one place in the manager.
    for (const auto& entry : entries) {
        EXPECT_EQ(entry.code, 2);
        EXPECT_EQ(entry.file, "Input\\Manager");
        EXPECT_EQ(entry.line, 110);
    }

    Press("A");
    manager->Update(0.1f);
    EXPECT_EQ(target->GetReceived(), (Received{{"Zoom", 0.1f}}));
}

TEST_F(ManagerTest, InputOfUnknownDeviceIsLoggedAndGetsNoDevice)
{
    boost::intrusive_ptr<Receiver> target(new Receiver("Ship"));
    auto manager = MakeManager("Ship", {
                                           {"Button", "Joystick", "A", "Fire"},
                                           {"Button", "", "A", "RotateX"},
                                           {"Button", "Keyboard", "A", "Zoom"},
                                       });
    // Inputs with an unknown or empty device are still kept, three in all, but they get no device
    // and never fire, so only Zoom on Keyboard sends.
    ASSERT_EQ(manager->GetInputs().size(), 3u);
    EXPECT_TRUE(mLog.Contains(
        2, "Input: no input device \"Joystick\" for input of type: Button; the input receives "
           "no device"));
    EXPECT_TRUE(mLog.Contains(
        2, "Input: no input device \"\" for input of type: Button; the input receives no device"));

    Press("A");
    manager->Update(0.1f);
    manager->Update(0.2f);
    EXPECT_EQ(target->GetReceived(), (Received{{"Zoom", 0.1f}, {"Zoom", 0.2f}}));
    // Looking the devices up adds no entries for the unknown names.
    EXPECT_EQ(manager->GetDevices().size(), 2u);
}

TEST_F(ManagerTest, NullActionsAndUnhandledMessagesAreQuiet)
{
    // The receiver would record a "Null" message: none is sent. It has no handler for "" or
    // "Jump": those are dropped without a word, and the input beside them still fires.
    boost::intrusive_ptr<Receiver> target(new Receiver("Ship", {"Null"}));
    auto manager = MakeManager("Ship", {
                                           {"Button", "Keyboard", "A", "Null"},
                                           {"Button", "Keyboard", "A", ""},
                                           {"Button", "Keyboard", "A", "Jump"},
                                           {"Button", "Keyboard", "A", "Fire"},
                                       });
    ASSERT_EQ(manager->GetInputs().size(), 4u);
    Press("A");
    manager->Update(0.1f);
    EXPECT_EQ(target->GetReceived(), (Received{{"Fire", 0.1f}}));
    EXPECT_TRUE(mLog.GetEntries().empty());
}

TEST_F(ManagerTest, ReloadKeepsTheInputsAndASecondConfigureAppendsAnotherSet)
{
    boost::intrusive_ptr<Receiver> target(new Receiver("Ship"));
    auto manager = MakeManager("Ship", {{"Button", "Keyboard", "A", "Fire"}});
    const auto keyboard = manager->GetDevices().at("Keyboard");

    auto reload = InputTest::MakeChunk({{"Button", "Keyboard", "A", "Zoom"}});
    // Configure with reload true leaves both the inputs and the device objects as they were.
    manager->Configure(reload, true);
    EXPECT_EQ(manager->GetInputs().size(), 1u);
    EXPECT_EQ(manager->GetDevices().at("Keyboard"), keyboard);

    // Without reload, the chunk's inputs are appended and the devices are made again. One press of
    // A then fires Fire and Zoom, in configuration order.
    manager->Configure(reload, false);
    EXPECT_EQ(manager->GetInputs().size(), 2u);
    EXPECT_NE(manager->GetDevices().at("Keyboard"), keyboard) << "devices are made anew";

    Press("A");
    manager->Update(0.1f);
    EXPECT_EQ(target->GetReceived(), (Received{{"Fire", 0.1f}, {"Zoom", 0.1f}}));
}

// An input kind of another library: counts its updates and remembers the device it was handed.
class CountingInput : public Vl::Input::InputBase {
public:
    // The counters are static because the manager owns the instances the factory makes, and the
    // test holds no pointer to them.
    static int sUpdates;
    static Vl::Core::Io::InputBase* sLastDevice;

    void Update(float, boost::intrusive_ptr<Vl::Core::Engine::Actor>&,
                boost::shared_ptr<Vl::Core::Io::InputBase>& device) override
    {
        ++sUpdates;
        sLastDevice = device.get();
    }
    void Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool) override
    {
        // Reading the device name into mDeviceName is what lets the manager hand this input the
        // Mouse device, as the last check confirms.
        mDeviceName = chunk->GetAttribute("Device");
    }
};
int CountingInput::sUpdates = 0;
Vl::Core::Io::InputBase* CountingInput::sLastDevice = nullptr;

TEST_F(ManagerTest, FactoryMakesButtonsAndKindsRegisteredBeforeConfigure)
{
    boost::intrusive_ptr<Receiver> target(new Receiver("Ship"));
    boost::intrusive_ptr<Vl::Input::Manager> manager(new Vl::Input::Manager());

    // The factory makes Button before anything is registered and returns null for a kind it
    // doesn't know.
    std::unique_ptr<Vl::Input::InputBase> button(manager->GetFactory().Create("Button"));
    EXPECT_NE(dynamic_cast<Vl::Input::ButtonInput*>(button.get()), nullptr);
    EXPECT_EQ(manager->GetFactory().Create("Counting"), nullptr);

    manager->GetFactory().Register<CountingInput>("Counting");
    // A second creator under an existing name does not take it over.
    manager->GetFactory().Register<CountingInput>("Button");
    // SetTargetId sets the target directly, without going through the type's property.
    manager->SetTargetId("Ship");
    auto chunk = InputTest::MakeChunk({{"Counting", "Mouse", "", ""},
                                       {"Button", "Keyboard", "A", "Fire"}});
    manager->Configure(chunk, false);
    ASSERT_EQ(manager->GetInputs().size(), 2u);
    // The second input is still a ButtonInput, so the later Register under "Button" did not
    // replace its creator.
    EXPECT_NE(dynamic_cast<Vl::Input::ButtonInput*>(manager->GetInputs()[1].get()), nullptr);

    // Reset here because the counter is static and shared by every CountingInput.
    CountingInput::sUpdates = 0;
    manager->Update(0.1f);
    manager->Update(0.1f);
    EXPECT_EQ(CountingInput::sUpdates, 2);
    EXPECT_EQ(CountingInput::sLastDevice, manager->GetDevices().at("Mouse").get());
}

TEST_F(ManagerTest, IsRegisteredByItsTypeName)
{
    const auto& type = Vl::Core::Reflection::GetType("Vl::Input::Manager");
    EXPECT_EQ(type.GetName(), "Vl::Input::Manager");
    EXPECT_EQ(type.GetParent().GetName(), "Vl::Core::Engine::Actor");

    auto object = Vl::Core::Reflection::CreateObject("Vl::Input::Manager");
    auto* manager = dynamic_cast<Vl::Input::Manager*>(object.get());
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(&manager->GetType(), &type);
    EXPECT_TRUE(manager->GetTargetId().GetText().empty());

    const boost::any self(object.get());
    // The type also has an int property "Null" that reads 0 and can be set to 5.
    EXPECT_EQ(boost::any_cast<int>(type.GetProperty(self, "Null")), 0);
    type.SetProperty(self, "Null", boost::any(5));
    // Setting Target from an int throws bad_any_cast and leaves the target id empty.
    EXPECT_THROW(type.SetProperty(self, "Target", boost::any(3)), boost::bad_any_cast);
    EXPECT_TRUE(manager->GetTargetId().GetText().empty());
}

} // namespace
