/*
 * Tests press keys through the fixture's static helpers, build a Manager with MakeManager, call
 * Update and then read what a Receiver recorded and what mLog captured. MakeChunk turns InputSpec
 * rows into an Actor chunk of Input children. The held-key table is process-wide and is wiped
 * before and after each test.
 */
#pragma once
// The input tests' receiving actor and fixture: a clean held-state table, a captured log and
// managers built the way the host builds them (properties through the type, then Configure).

#include "Input/Manager.h"

#include "Core/Data/Chunk.h"
#include "Core/Debug/LogCapture.h"
#include "Core/Engine/Actor.h"
#include "Core/Io/InputState.h"
#include "Core/Io/Keyboard.h"

#include <boost/any.hpp>
#include <boost/intrusive_ptr.hpp>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace InputTest {

// Records every float message it handles, in arrival order.
class Receiver : public Vl::Core::Engine::Actor {
public:
    using Received = std::vector<std::pair<std::string, float>>;

    // Handles "RotateX", "RotateY", "Fire", "Zoom" and the extra names given.
    explicit Receiver(const std::string& id, std::vector<std::string> extra = {})
        : mHandled{"RotateX", "RotateY", "Fire", "Zoom"}
    {
        // The extra names go after the four defaults, and the list is only read later, in
        // InitializeMessageMap.
        mHandled.insert(mHandled.end(), extra.begin(), extra.end());
        SetId(id);
    }

    void InitializeMessageMap() override
    {
        for (const std::string& message : mHandled) {
            // Each handler captures its message name by value so the record names the message. The
            // value is cast to float, so a value of another type makes boost::any_cast throw.
            AddMessageHandler(message, [this, message](const Vl::Core::Engine::Identifier&,
                                                       boost::any& value) {
                mReceived.emplace_back(message, boost::any_cast<float>(value));
            });
        }
        Actor::InitializeMessageMap();
    }

    const Received& GetReceived() const { return mReceived; }
    void Clear() { mReceived.clear(); }

private:
    std::vector<std::string> mHandled;
    Received mReceived;
};

struct InputSpec {
    std::string type;
    std::string device;
    std::string key;
    std::string action;
};

inline boost::shared_ptr<Vl::Core::Data::Chunk> MakeChunk(const std::vector<InputSpec>& inputs)
{
    auto chunk = Vl::Core::Data::Chunk::Create("Actor");
    for (const InputSpec& spec : inputs) {
        auto child = Vl::Core::Data::Chunk::Create("Input");
        // An empty field is left out of the chunk rather than set to empty text, which is how the
        // tests make a Type, Device, Key or Action missing.
        if (!spec.type.empty()) {
            child->SetAttribute("Type", spec.type);
        }
        if (!spec.device.empty()) {
            child->SetAttribute("Device", spec.device);
        }
        if (!spec.key.empty()) {
            child->SetAttribute("Key", spec.key);
        }
        if (!spec.action.empty()) {
            child->SetAttribute("Action", spec.action);
        }
        chunk->Add(child);
    }
    return chunk;
}

class InputFixture : public ::testing::Test {
protected:
    // InputState is shared by the whole process, so keys are released before and after each test
    // to keep one test's presses out of the next.
    void SetUp() override { Vl::Core::Io::InputState::ReleaseAll(); }
    void TearDown() override { Vl::Core::Io::InputState::ReleaseAll(); }

    static void Press(const std::string& name)
    {
        // Names go through Keyboard::Convert to the table's code, and mouse names such as
        // MouseLeft are pressed through the same call.
        Vl::Core::Io::InputState::Press(Vl::Core::Io::Keyboard::Convert(name));
    }
    static void Release(const std::string& name)
    {
        Vl::Core::Io::InputState::Release(Vl::Core::Io::Keyboard::Convert(name));
    }

    // A manager whose "Target" is set through its type, then configured with the inputs.
    static boost::intrusive_ptr<Vl::Input::Manager> MakeManager(
        const std::string& target, const std::vector<InputSpec>& inputs)
    {
        boost::intrusive_ptr<Vl::Input::Manager> manager(new Vl::Input::Manager());
        // The object goes to the type's SetProperty as an any holding an IObject pointer.
        const boost::any self(static_cast<Vl::Core::Reflection::IObject*>(manager.get()));
        manager->GetType().SetProperty(self, "Target",
                                       boost::any(Vl::Core::Engine::Identifier(target)));
        auto chunk = MakeChunk(inputs);
        // Configure comes after Target is set. Reload is false, so the inputs in the chunk are
        // created.
        manager->Configure(chunk, false);
        return manager;
    }

    Vl::Core::Debug::LogCapture mLog;
};

} // namespace InputTest
