#include "SoundFmod/ThreeDSound/Sender.h"

#include "Core/Debug/Exception.h"
#include "Core/Reflection/ClassType.h"
#include "Fsound/Fsound.h"
#include "SoundFmod/ErrorCheck.h"
#include "SoundFmod/ErrorString.h"

namespace Vl::SoundFmod::ThreeDSound {

using Vl::Core::Math::Vector3;

namespace {

const char* const SourceFile = "SoundFmod\\ThreeDSound\\Sender";

} // namespace

class Sender::SenderType : public Vl::Core::Reflection::ClassType<Sender, Vl::Core::Engine::Actor> {
public:
    SenderType()
    {
        AddProperty("Object", &Sender::mObject);
        AddProperty("Uri", &Sender::mUri);
        // "Start" is listed for the configuration but read and written by the actor's type.
        mPropertyNames.push_back("Start");
        AddProperty("Looping", &Sender::mLooping);
    }
};

Sender::SenderType Sender::sSenderType;

const Vl::Core::Reflection::IType& Sender::GetType() const
{
    return IsScripted() ? Vl::Core::Scripting::ScriptWrapper::GetType() : sSenderType;
}

Sender::Sender() = default;

Sender::~Sender()
{
    Free(__PRETTY_FUNCTION__);
}

void Sender::Free(const char* function)
{
    if (mSample != nullptr) {
        FSOUND_Sample_Free(mSample);
        mSample = nullptr;
        mChannel = -1;
        CheckError(function, SourceFile, 71);
    }
}

void Sender::Configure(boost::shared_ptr<Vl::Core::Data::Chunk>&, bool reload)
{
    // The actor's own configuration is not applied to a sender.
    if (reload) {
        return;
    }
    // Configured anew: the sample loaded before is freed, not left playing without an owner.
    Free(__PRETTY_FUNCTION__);
    mFollower = Follower();
    mFollower.Bind(mObject, "Sender", __PRETTY_FUNCTION__, SourceFile, 92);
    if (mUri.IsNull()) {
        return;
    }
    const unsigned int mode = (mLooping ? FSOUND_LOOP_NORMAL : FSOUND_LOOP_OFF) | FSOUND_HW3D;
    mSample = FSOUND_Sample_Load(-1, mUri.GetText().c_str(), mode, 0);
    CheckError(__PRETTY_FUNCTION__, SourceFile, 100);
    if (mSample == nullptr) {
        throw Vl::Core::Debug::Exception("Unable to open audio sample: " + mUri.GetText() +
                                             ErrorString(FSOUND_GetError()),
                                         __PRETTY_FUNCTION__, SourceFile, 107);
    }
}

void Sender::OnPlay()
{
    if (mSample != nullptr) {
        mChannel = FSOUND_PlaySound(-1, mSample);
    }
}

void Sender::Update(float dt)
{
    if (mSample == nullptr) {
        return;
    }
    boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable> drawable = mFollower.Drawable();
    if (!drawable) {
        return;
    }
    const Vector3<float> position = drawable->GetPosition();
    const Vector3<float> velocity = mFollower.Velocity(position, dt);
    // Before the first "Play" there is no channel to place; after a one-shot sound has ended
    // its channel names nothing (or another sender's sound) until the next "Play".
    if (mChannel < 0) {
        return;
    }
    if (!FSOUND_IsPlaying(mChannel)) {
        mChannel = -1;
        return;
    }
    const float where[3] = {position.x, position.y, position.z};
    const float motion[3] = {velocity.x, velocity.y, velocity.z};
    FSOUND_3D_SetAttributes(mChannel, where, motion);
    CheckError(__PRETTY_FUNCTION__, SourceFile, 129);
}

void Sender::InitializeMessageMap()
{
    AddMessageHandler("Play", [this](const Vl::Core::Engine::Identifier&, boost::any&) {
        OnPlay();
    });
    Actor::InitializeMessageMap();
}

} // namespace Vl::SoundFmod::ThreeDSound
