/*
 * Holds the input devices and the configured inputs and drives them toward one target actor.
 * Configure creates a keyboard and a mouse, plus one input for each "Input" child through the
 * factory. Update resolves the target again by its Identifier, then gives each input the device
 * found under its name. The "Target" property and SetTargetId keep mTargetId and the cached
 * mTarget in step.
 */
#include "Input/Manager.h"

#include "Input/ButtonInput.h"

#include "Core/Data/Chunk.h"
#include "Core/Debug/Log.h"
#include "Core/Io/Keyboard.h"
#include "Core/Io/Mouse.h"

#include <boost/any.hpp>

namespace Vl::Input {

namespace {

const char* const ReportFile = "Input\\Manager";
constexpr int ReportLine = 110;

} // namespace

Manager::ManagerType::ManagerType()
{
    // Writes go through SetTargetId so the cached actor follows at once; a value that is not an
    // Identifier throws boost::bad_any_cast.
    AddProperty(
        "Target", [](const Manager& manager) { return boost::any(manager.mTargetId); },
        [](Manager& manager, const boost::any& value) {
            manager.SetTargetId(boost::any_cast<const Vl::Core::Engine::Identifier&>(value));
        });
}

Manager::ManagerType Manager::sManagerType;

const Vl::Core::Reflection::IType& Manager::GetType() const
{
    return IsScripted() ? Vl::Core::Scripting::ScriptWrapper::GetType() : sManagerType;
}

Manager::Manager()
{
    mFactory.Register<ButtonInput>("Button");
}

Manager::~Manager() = default;

void Manager::SetTargetId(const Vl::Core::Engine::Identifier& id)
{
    mTargetId = id;
    TargetChanged();
}

void Manager::Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload)
{
    // The base actor sees every call; a reload then stops here, since going on would append every
    // input a second time.
    Actor::Configure(chunk, reload);
    if (reload) {
        return;
    }
    // The devices are made before the chunk check, so both exist even without a chunk.
    mDevices["Keyboard"].reset(new Vl::Core::Io::Keyboard());
    mDevices["Mouse"].reset(new Vl::Core::Io::Mouse());
    if (!chunk) {
        return;
    }
    for (boost::shared_ptr<Vl::Core::Data::Chunk> child : chunk->GetChildrenList("Input")) {
        const std::string type = child->GetAttribute("Type");
        const std::string device = child->GetAttribute("Device");
        boost::shared_ptr<InputBase> input(GetFactory().Create(type));
        if (!input) {
            Vl::Core::Debug::LogSend(2, __PRETTY_FUNCTION__, ReportFile, ReportLine,
                                     "Unable to create input of type: " + type +
                                         " for input device: " + device);
            continue;
        }
        input->Configure(child, false);
        const std::string inputDevice = input->GetDeviceName();
        // A missing device is only reported: the input is still kept, and Update then hands it a
        // null device.
        if (mDevices.find(inputDevice) == mDevices.end()) {
            Vl::Core::Debug::LogSend(2, __PRETTY_FUNCTION__, ReportFile, __LINE__,
                                     "Input: no input device \"" + inputDevice +
                                         "\" for input of type: " + type +
                                         "; the input receives no device");
        }
        mInputs.push_back(input);
    }
}

void Manager::TargetChanged()
{
    mTarget = Vl::Core::Engine::FindActor(mTargetId);
}

void Manager::Update(float dt)
{
    // The target is looked up afresh each frame; with no target, nothing is sent.
    TargetChanged();
    if (!mTarget) {
        return;
    }
    // Hold the target and the list by value for the frame: a handler may change the manager's
    // target or configuration while the messages go out.
    boost::intrusive_ptr<Vl::Core::Engine::Actor> target = mTarget;
    const InputList inputs = mInputs;
    for (const boost::shared_ptr<InputBase>& input : inputs) {
        // find is used rather than operator[], so an unknown name yields an empty pointer without
        // adding an entry to mDevices.
        const auto found = mDevices.find(input->GetDeviceName());
        boost::shared_ptr<Vl::Core::Io::InputBase> device =
            found != mDevices.end() ? found->second : boost::shared_ptr<Vl::Core::Io::InputBase>();
        input->Update(dt, target, device);
    }
}

Vl::Core::Reflection::Factory<InputBase>& Manager::GetFactory()
{
    return mFactory;
}

} // namespace Vl::Input
