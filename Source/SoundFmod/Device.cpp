/*
 * Wraps the sound system's lifetime in an actor. Configure starts it once, Update lets it do its
 * per-frame work, and the destructor closes it. Each call is followed by CheckError, which only
 * logs, so a failing call never stops the actor.
 */
#include "SoundFmod/Device.h"

#include "Core/Reflection/ClassType.h"
#include "Fsound/Fsound.h"
#include "SoundFmod/ErrorCheck.h"

namespace Vl::SoundFmod {

namespace {

const char* const SourceFile = "SoundFmod\\Device";
constexpr int MixRate = 44100;
constexpr int Channels = 32;

} // namespace

class Device::DeviceType : public Vl::Core::Reflection::ClassType<Device, Vl::Core::Engine::Actor> {
};

Device::DeviceType Device::sDeviceType;

const Vl::Core::Reflection::IType& Device::GetType() const
{
    // A scripted device reports the script wrapper's type instead of the reflected Device type.
    return IsScripted() ? Vl::Core::Scripting::ScriptWrapper::GetType() : sDeviceType;
}

Device::Device() = default;

Device::~Device()
{
    FSOUND_Close();
    CheckError(__PRETTY_FUNCTION__, SourceFile, 44);
}

void Device::Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload)
{
    // The base configuration runs on every call, but only a first configuration starts the sound
    // system, so a reload never initialises it twice.
    Actor::Configure(chunk, reload);
    if (reload) {
        return;
    }
    FSOUND_Init(MixRate, Channels, 0);
    CheckError(__PRETTY_FUNCTION__, SourceFile, 55);
}

void Device::Update(float)
{
    FSOUND_Update();
    CheckError(__PRETTY_FUNCTION__, SourceFile, 63);
}

} // namespace Vl::SoundFmod
