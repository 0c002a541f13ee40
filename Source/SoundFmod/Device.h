#pragma once
// The sound device: starts the sound system when configured, lets it do its per-frame work in
// every update and closes it when destroyed. Configure it before every music stream and sound
// sender, and destroy it after them.

#include "Core/Engine/Actor.h"
#include "SoundFmod/Export.h"

namespace Vl::SoundFmod {

class VL_SOUNDFMOD_API Device : public Vl::Core::Engine::Actor {
public:
    class DeviceType;
    static DeviceType sDeviceType;

    Device();
    // Closes the sound system, also when it was never started.
    ~Device() override;

    const Vl::Core::Reflection::IType& GetType() const override;

    // Starts the sound system (44100 Hz, 32 channels) unless reload is true.
    void Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload) override;
    void Update(float dt) override;
};

} // namespace Vl::SoundFmod
