/*
 * Exercises Actor through a Counter subclass that registers a typed "Add" handler and an untyped
 * "Double" handler, then calls the base InitializeMessageMap. The tests cover dispatch by exact
 * message name, and the refusal and logging of values a handler cannot take. They also cover
 * lookup of live actors by Identifier, serial numbers, activation, configuration, children,
 * creation by reflected type name and the framework's main window. State is observed only through
 * Counter's public fields and the Actor API.
 */
#include "Core/Engine/Actor.h"

#include "Core/Debug/LogCapture.h"
#include "Core/Engine/ActorSerial.h"
#include "Core/Engine/Framework.h"
#include "Core/Gui/Window.h"
#include "Core/Reflection/CreateObject.h"
#include "Core/Reflection/TypeOf.h"

#include <gtest/gtest.h>

#include <boost/bind/bind.hpp>

using Vl::Core::Engine::Actor;
using Vl::Core::Engine::FindActor;
using Vl::Core::Engine::Identifier;

namespace {

class Counter : public Actor {
public:
    // total sums every accepted Add value, senders records each of those senders' text, and
    // configured counts Configure calls.
    float total = 0;
    std::vector<std::string> senders;
    int configured = 0;

    void Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload) override
    {
        // The base call is kept so that GetChunk still returns the chunk afterwards, as
        // NewActorIsActiveAndConfigureKeepsTheChunk checks.
        Actor::Configure(chunk, reload);
        ++configured;
    }

    void InitializeMessageMap() override
    {
        // Giving float here lets SendMsg refuse other value types before the handler runs.
        // "Double" is registered without a type, so a wrong value shows up only inside the
        // handler, where any_cast fails.
        AddMessageHandler<float>("Add", [this](const Identifier& sender, boost::any& value) {
            total += boost::any_cast<float>(value);
            senders.push_back(sender.GetText());
        });
        AddMessageHandler("Double", [this](const Identifier&, boost::any& value) {
            // The handler writes back through the reference, so the caller's any ends up holding
            // the doubled float.
            value = boost::any_cast<float>(value) * 2;
        });
        Actor::InitializeMessageMap();
    }
};

} // namespace

TEST(ActorTest, MessagesReachTheirHandlersAndUnknownNamesAreIgnored)
{
    boost::intrusive_ptr<Counter> actor(new Counter);
    boost::any value(2.5f);
    // Names match exactly, so "NoSuchMessage" and lowercase "add" reach no handler. The total is
    // 2.5 + 1.0 = 3.5, and the default Identifier adds an empty sender.
    actor->SendMsg(Identifier("Input"), "Add", value);
    actor->SendMsg(Identifier(), "Add", boost::any(1.0f));
    actor->SendMsg(Identifier("Input"), "NoSuchMessage", value);
    actor->SendMsg(Identifier("Input"), "add", value);
    EXPECT_FLOAT_EQ(actor->total, 3.5f);
    EXPECT_EQ(actor->senders, (std::vector<std::string>{"Input", ""}));

    // value still holds 2.5 from above, so Double leaves 5.0 in it.
    actor->SendMsg(Identifier(), "Double", value);
    EXPECT_FLOAT_EQ(boost::any_cast<float>(value), 5.0f) << "handlers receive the caller's value";
}

// A key bound to a message whose handler takes another value type must not end the game: the
// message is dropped, said once per message and value type, and the sender goes on.
TEST(ActorTest, ValueOfAnotherTypeIsRefusedOnceAndTheSenderGoesOn)
{
    Vl::Core::Debug::LogCapture log;
    boost::intrusive_ptr<Counter> actor(new Counter);
    actor->SetId(Identifier("Box"));
    // Three frames of the same three bad sends produce only three log lines, one for each value
    // type, each with code 2.
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_NO_THROW(actor->SendMsg(Identifier(), "Add", boost::any(std::string("x"))));
        EXPECT_NO_THROW(actor->SendMsg(Identifier(), "Add", boost::any(1)));
        EXPECT_NO_THROW(actor->SendMsg(Identifier(), "Add", boost::any()));
    }
    EXPECT_FLOAT_EQ(actor->total, 0.0f) << "no refused message reaches the handler";
    EXPECT_TRUE(actor->senders.empty());
    const std::string refused = "Actor 'Box' (Vl::Core::Engine::Actor) refused the message 'Add' ";
    EXPECT_EQ(log.GetMessages(),
              (std::vector<std::string>{refused + "with a value of type std::string: it takes "
                                                  "a value of type float",
                                        refused + "with a value of type int: it takes a value "
                                                  "of type float",
                                        refused + "without a value: it takes a value of type "
                                                  "float"}));
    for (const auto& entry : log.GetEntries()) {
        EXPECT_EQ(entry.code, 2);
    }

    // A handler entered without its value type that cannot read the value is stopped there.
    log.Clear();
    // Sending twice checks that the second refusal adds no log line. text stays "x" because the
    // refused handler never assigned to it.
    boost::any text(std::string("x"));
    EXPECT_NO_THROW(actor->SendMsg(Identifier(), "Double", text));
    EXPECT_NO_THROW(actor->SendMsg(Identifier(), "Double", text));
    EXPECT_EQ(boost::any_cast<std::string>(text), "x");
    EXPECT_EQ(log.GetMessages(),
              (std::vector<std::string>{"Actor 'Box' (Vl::Core::Engine::Actor) refused the "
                                        "message 'Double' with a value of type std::string: "
                                        "its handler cannot read that value"}));

    actor->SendMsg(Identifier(), "Add", boost::any(2.0f));
    EXPECT_FLOAT_EQ(actor->total, 2.0f) << "the right value type still reaches the handler";
}

TEST(ActorTest, FindActorAnswersLiveActorsOnly)
{
    boost::intrusive_ptr<Counter> first(new Counter);
    first->SetId(Identifier("Player"));
    // Lookup goes by exact text, so "player" misses. "Null" and the default Identifier are null
    // identifiers and name no actor.
    EXPECT_EQ(FindActor(Identifier("Player")), first);
    EXPECT_FALSE(FindActor(Identifier("Null")));
    EXPECT_FALSE(FindActor(Identifier()));
    EXPECT_FALSE(FindActor(Identifier("player")));

    Counter* raw = first.get();
    // Dropping the only intrusive_ptr destroys the actor, and after that its id no longer
    // resolves.
    first.reset();
    EXPECT_FALSE(FindActor(Identifier("Player"))) << "a destroyed actor is gone";
    (void)raw;

    boost::intrusive_ptr<Counter> renamed(new Counter);
    renamed->SetId(Identifier("A"));
    // A second SetId replaces the first registration, so "A" stops resolving.
    renamed->SetId(Identifier("B"));
    EXPECT_FALSE(FindActor(Identifier("A")));
    EXPECT_EQ(FindActor(Identifier("B")), renamed);
}

TEST(ActorTest, SerialNumbersAreNeverShared)
{
    using Vl::Core::Engine::GetSerial;
    boost::intrusive_ptr<Counter> first(new Counter);
    // Serials are above 0 and grow with each construction, copies included, so an actor at a
    // reused address still gets a new number.
    const unsigned long long serial = GetSerial(*first);
    EXPECT_NE(serial, 0u);
    boost::intrusive_ptr<Counter> copy(new Counter(*first));
    EXPECT_NE(GetSerial(*copy), serial) << "a copy is an actor of its own";
    first.reset();
    // Whatever address the allocator hands out again, the number is new.
    boost::intrusive_ptr<Counter> later(new Counter);
    EXPECT_GT(GetSerial(*later), GetSerial(*copy));
}

TEST(ActorTest, NewActorIsActiveAndConfigureKeepsTheChunk)
{
    boost::intrusive_ptr<Counter> actor(new Counter);
    EXPECT_TRUE(actor->IsActive());
    actor->Activate(false);
    EXPECT_FALSE(actor->IsActive());

    auto chunk = Vl::Core::Data::Chunk::Create("Actor");
    actor->Configure(chunk, false);
    EXPECT_EQ(actor->configured, 1);
    EXPECT_EQ(actor->GetChunk(), chunk);
    EXPECT_TRUE(actor->HandlesMessage("Add"));
    // Only handlers the subclass added are listed, and a plain Actor lists none.
    EXPECT_EQ(actor->GetMessageNames(), (std::vector<std::string>{"Add", "Double"}));
    EXPECT_TRUE(boost::intrusive_ptr<Actor>(new Actor)->GetMessageNames().empty());

    boost::intrusive_ptr<Actor> child(new Actor);
    actor->AddChild(child);
    // The null child is ignored, leaving exactly one stored.
    actor->AddChild(nullptr);
    ASSERT_EQ(actor->GetChildren().size(), 1u);
    actor->RemoveChild(child);
    EXPECT_TRUE(actor->GetChildren().empty());
}

TEST(ActorTest, BaseActorIsCreatedByNameAndAnswersItsType)
{
    auto object = Vl::Core::Reflection::CreateObject(
        Vl::Core::Reflection::GetTypeName<Actor>());
    ASSERT_TRUE(object);
    EXPECT_TRUE(object->GetType().Equals(Vl::Core::Reflection::GetTypeOf<Actor>()));
    auto actor = boost::dynamic_pointer_cast<Actor>(object);
    ASSERT_TRUE(actor);
    EXPECT_TRUE(actor->IsActive());

    // Even a script class name that is not found makes GetType differ from Actor's type.
    actor->SetScriptClass("NoSuchScriptClass");
    EXPECT_FALSE(actor->GetType().Equals(Vl::Core::Reflection::GetTypeOf<Actor>()))
        << "a scripted actor answers the wrapper's type";
}

TEST(ActorTest, FrameworkMainWindowIsHeadlessWithASize)
{
    // The headless main window still reports 640x480 and a non-null handle. FromHandle maps that
    // hwnd back to the same Window and gives nullptr for any other pointer, here the handle
    // struct's own address.
    Vl::Core::Gui::Window& window = Vl::Core::Engine::GetFramework().GetMainWindow();
    EXPECT_EQ(window.GetWidth(), 640);
    EXPECT_EQ(window.GetHeight(), 480);
    auto handle = window.GetHandle();
    ASSERT_NE(handle.hwnd, nullptr);
    EXPECT_EQ(Vl::Core::Gui::Window::FromHandle(handle.hwnd), &window);
    EXPECT_EQ(Vl::Core::Gui::Window::FromHandle(&handle), nullptr);
}
