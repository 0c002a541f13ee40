#pragma once
// What the listener and the sender share: the binding to the drawable of the actor they follow
// and the velocity from its positions at successive updates.

#include "Core/Engine/Actor.h"
#include "Core/Math/Vector3.h"
#include "Orrel/Dag/IDrawable.h"

#include <boost/intrusive_ptr.hpp>
#include <string>

namespace Vl::SoundFmod::ThreeDSound {

class Follower {
public:
    // Looks the actor up and asks it for its drawable. On failure the follower stays unbound and
    // logs code 3 "Binding <who> to actor '<type name>' failed!" (for no actor at all, the
    // identifier is named instead) with the function, file and line given. Answers the outcome.
    bool Bind(const Vl::Core::Engine::Identifier& object, const std::string& who,
              const std::string& function, const char* file, int line);
    bool IsBound() const { return mSerial != 0; }

    // The followed drawable while its actor lives; null when unbound or after the actor went
    // away (no pointer to a destroyed actor is ever used).
    boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable> Drawable() const;

    // The velocity from the last position to this one over dt seconds: zero at the first call
    // and for dt not above 0. Remembers the position for the next call.
    Vl::Core::Math::Vector3<float> Velocity(const Vl::Core::Math::Vector3<float>& position,
                                            float dt);

private:
    Vl::Core::Engine::Identifier mObject;
    // The bound actor's serial number, 0 when unbound: unlike its address, never reused by an
    // actor created later.
    unsigned long long mSerial = 0;
    bool mFirst = true;
    Vl::Core::Math::Vector3<float> mPrevious;
};

} // namespace Vl::SoundFmod::ThreeDSound
