/*
 * Tracks a followed actor by its identifier and serial number instead of keeping a pointer to it.
 * Bind records the target and logs a failure. Drawable looks the actor up again on every call and
 * checks the serial. Velocity takes the difference between successive positions.
 */
#include "SoundFmod/ThreeDSound/Follower.h"

#include "Core/Debug/Log.h"
#include "Core/Engine/ActorSerial.h"
#include "Core/Reflection/IType.h"
#include "Core/Reflection/QueryInterfaceOf.h"

namespace Vl::SoundFmod::ThreeDSound {

using Vl::Core::Math::Vector3;
using Vl::Orrel::Dag::IDrawable;

bool Follower::Bind(const Vl::Core::Engine::Identifier& object, const std::string& who,
                    const std::string& function, const char* file, int line)
{
    mObject = object;
    // Reset before the lookup, so a failed Bind leaves the follower unbound even when it was bound
    // before.
    mSerial = 0;
    boost::intrusive_ptr<Vl::Core::Engine::Actor> actor = Vl::Core::Engine::FindActor(object);
    if (Vl::Core::Reflection::QueryInterfaceOf<IDrawable>(actor)) {
        mSerial = Vl::Core::Engine::GetSerial(*actor);
        return true;
    }
    // For a missing actor the identifier is named and its closing quote is part of this text,
    // which is why the suffix below then leaves the quote out.
    const std::string subject =
        actor ? actor->GetType().GetName() : object.GetText() + "' (no such actor)";
    Vl::Core::Debug::LogSend(3, function, file, line,
                             "Binding " + who + " to actor '" + subject +
                                 (actor ? "' failed!" : " failed!"));
    return false;
}

boost::intrusive_ptr<IDrawable> Follower::Drawable() const
{
    if (mSerial == 0) {
        return nullptr;
    }
    boost::intrusive_ptr<Vl::Core::Engine::Actor> actor = Vl::Core::Engine::FindActor(mObject);
    // A different serial means the identifier now names an actor created later, and that actor is
    // not followed.
    if (!actor || Vl::Core::Engine::GetSerial(*actor) != mSerial) {
        return nullptr;
    }
    return Vl::Core::Reflection::QueryInterfaceOf<IDrawable>(actor);
}

Vector3<float> Follower::Velocity(const Vector3<float>& position, float dt)
{
    // The first call uses the current position as the previous one, so it gives no velocity
    // instead of a jump from an unset position.
    if (mFirst) {
        mFirst = false;
        mPrevious = position;
    }
    Vector3<float> velocity;
    // For a dt of 0 or below there is no division, but the position is still remembered. For
    // example, moving from (0,0,0) to (2,0,0) over 0.5 s gives a velocity of (4,0,0).
    if (dt > 0.0f) {
        const float inverse = 1.0f / dt;
        velocity = Vector3<float>((position.x - mPrevious.x) * inverse,
                                  (position.y - mPrevious.y) * inverse,
                                  (position.z - mPrevious.z) * inverse);
    }
    mPrevious = position;
    return velocity;
}

} // namespace Vl::SoundFmod::ThreeDSound
