#include "SoundFmod/ThreeDSound/Listener.h"

#include "Core/Reflection/ClassType.h"
#include "Fsound/Fsound.h"

#include <cmath>

namespace Vl::SoundFmod::ThreeDSound {

using Vl::Core::Math::Vector3;

namespace {

const char* const SourceFile = "SoundFmod\\ThreeDSound\\Listener";

// The part of v at right angles to the unit vector forward, normalised; false when less than
// `least` of the unit v is left (v too close to forward to give a direction).
bool Perpendicular(Vector3<float> v, const Vector3<float>& forward, float least,
                   Vector3<float>& result)
{
    v.Normalize();
    const float along = v.Dot(forward);
    v = Vector3<float>(v.x - along * forward.x, v.y - along * forward.y, v.z - along * forward.z);
    if (!(v.Length() >= least)) {
        return false;
    }
    v.Normalize();
    result = v;
    return true;
}

Vector3<float> Row(const Vl::Core::Math::Matrix4x4<float>& m, int row)
{
    return {m(row, 0), m(row, 1), m(row, 2)};
}

// The listener's up direction. The third row of the transform comes first when it stands well
// apart from forward; for a drawable whose transform is its world matrix that row is its forward
// axis itself, which would leave the mixer no up and so no left and right. Then the second row
// (the up axis of a world matrix) and at last the world's up take over. The answer is a unit
// vector at right angles to forward.
Vector3<float> TopOf(const Vl::Core::Math::Matrix4x4<float>& transform,
                     const Vector3<float>& forward)
{
    Vector3<float> top;
    if (!Perpendicular(Row(transform, 2), forward, 0.5f, top) &&
        !Perpendicular(Row(transform, 1), forward, 0.1f, top) &&
        !Perpendicular({0.0f, 1.0f, 0.0f}, forward, 0.1f, top) &&
        !Perpendicular({1.0f, 0.0f, 0.0f}, forward, 0.1f, top)) {
        top = Vector3<float>(0.0f, 1.0f, 0.0f);
    }
    return top;
}

} // namespace

class Listener::ListenerType
    : public Vl::Core::Reflection::ClassType<Listener, Vl::Core::Engine::Actor> {
public:
    ListenerType()
    {
        AddInterface<IListener>();
        AddProperty("Object", &Listener::mObject);
    }
};

Listener::ListenerType Listener::sListenerType;

const Vl::Core::Reflection::IType& Listener::GetType() const
{
    return IsScripted() ? Vl::Core::Scripting::ScriptWrapper::GetType() : sListenerType;
}

Listener::Listener() = default;

Listener::~Listener() = default;

void Listener::Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload)
{
    Actor::Configure(chunk, reload);
    if (reload) {
        return;
    }
    mFollower.Bind(mObject, "Listener", __PRETTY_FUNCTION__, SourceFile, 71);
}

void Listener::Update(float dt)
{
    boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable> drawable = mFollower.Drawable();
    if (!drawable) {
        return;
    }
    Vector3<float> forward = drawable->GetDirection();
    forward.Normalize();
    const Vector3<float> position = drawable->GetPosition();
    const Vector3<float> velocity = mFollower.Velocity(position, dt);
    const Vl::Core::Math::Matrix4x4<float>& transform = drawable->GetTransform();
    const Vector3<float> top = TopOf(transform, forward);

    const float where[3] = {position.x, position.y, position.z};
    const float motion[3] = {velocity.x, velocity.y, velocity.z};
    FSOUND_3D_Listener_SetAttributes(where, motion, forward.x, forward.y, forward.z, top.x, top.y,
                                     top.z);
    FSOUND_Update();
}

void Listener::SetDopplerFactor(float factor)
{
    FSOUND_3D_SetDopplerFactor(factor);
}

void Listener::SetDistanceFactor(float factor)
{
    FSOUND_3D_SetDistanceFactor(factor);
}

void Listener::SetRolloffFactor(float factor)
{
    FSOUND_3D_SetRolloffFactor(factor);
}

} // namespace Vl::SoundFmod::ThreeDSound
