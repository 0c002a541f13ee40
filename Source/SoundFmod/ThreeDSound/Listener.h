#pragma once
// The 3D listener: follows the drawable of the actor named by "Object" and hands the sound
// system its position, velocity and orientation in every update. Also sets the global 3D
// factors (IListener).

#include "Core/Engine/Actor.h"
#include "SoundFmod/ThreeDSound/Follower.h"
#include "SoundFmod/ThreeDSound/IListener.h"

namespace Vl::SoundFmod::ThreeDSound {

// Configuration key: "Object" (the followed actor, configured before the listener).
class Listener : public Vl::Core::Engine::Actor, public IListener {
public:
    class ListenerType;
    static ListenerType sListenerType;

    Listener();
    ~Listener() override;

    const Vl::Core::Reflection::IType& GetType() const override;

    // Binds to the followed drawable unless reload is true; a failed binding is logged (code 3)
    // and leaves the listener silent for good.
    void Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload) override;
    // Position, velocity over dt, forward (the drawable's direction) and top (the third row of
    // its transform), then the sound system's update. Nothing while unbound.
    void Update(float dt) override;

    void SetDopplerFactor(float factor) override;
    void SetDistanceFactor(float factor) override;
    void SetRolloffFactor(float factor) override;

private:
    Vl::Core::Engine::Identifier mObject;
    Follower mFollower;
};

} // namespace Vl::SoundFmod::ThreeDSound
