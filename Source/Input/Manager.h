#pragma once
// The input manager: turns held keys and mouse buttons into messages to one target actor.
//
// Configuration: the property "Target" (identifier of the receiving actor; none: nothing is sent)
// and any number of "Input" child chunks, each made into one input by the factory from its "Type"
// attribute ("Button" is registered by the constructor) and configured from its chunk. Every frame
// the target is looked up again and each input, in configuration order, is updated with the
// frame time, the target and its device ("Keyboard" or "Mouse").

#include "Input/Export.h"
#include "Input/InputBase.h"

#include "Core/Engine/Actor.h"
#include "Core/Engine/Identifier.h"
#include "Core/Reflection/ClassType.h"
#include "Core/Reflection/Factory.h"

#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>

#include <map>
#include <string>
#include <vector>

namespace Vl::Core::Io {
class InputBase;
}

namespace Vl::Input {

class VL_INPUT_API Manager : public Vl::Core::Engine::Actor {
public:
    VL_TYPE_DECLARATION(Manager)

    using InputList = std::vector<boost::shared_ptr<InputBase>>;
    using DeviceMap = std::map<std::string, boost::shared_ptr<Vl::Core::Io::InputBase>>;

    Manager();
    Manager(const Manager&) = delete;
    Manager& operator=(const Manager&) = delete;
    ~Manager() override;

    // The script class's type when one is attached, else the manager type.
    const Vl::Core::Reflection::IType& GetType() const override;

    // With reload false: makes new "Keyboard" and "Mouse" devices (replacing earlier ones) and
    // appends one input per "Input" child chunk. A type without a creator is logged with code 2
    // and skipped; an input naming a device the manager does not have is logged with code 2 and
    // kept, but never receives a device.
    void Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload) override;
    // Looks the target up again, then updates every input when there is one.
    void Update(float dt) override;

    // Looks up the actor named by the target identifier (null when none lives).
    virtual void TargetChanged();
    // The input kinds by name; register further kinds here before Configure runs.
    virtual Vl::Core::Reflection::Factory<InputBase>& GetFactory();

    const Vl::Core::Engine::Identifier& GetTargetId() const { return mTargetId; }
    void SetTargetId(const Vl::Core::Engine::Identifier& id);
    const boost::intrusive_ptr<Vl::Core::Engine::Actor>& GetTarget() const { return mTarget; }
    const InputList& GetInputs() const { return mInputs; }
    const DeviceMap& GetDevices() const { return mDevices; }

private:
    InputList mInputs;
    Vl::Core::Reflection::Factory<InputBase> mFactory;
    Vl::Core::Engine::Identifier mTargetId;
    boost::intrusive_ptr<Vl::Core::Engine::Actor> mTarget;
    DeviceMap mDevices;
};

class Manager::ManagerType
    : public Vl::Core::Reflection::ClassType<Manager, Vl::Core::Engine::Actor> {
public:
    ManagerType();
};

} // namespace Vl::Input
