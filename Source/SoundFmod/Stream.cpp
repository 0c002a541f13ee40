/*
 * Owns one streamed sound file as an actor whose reflected type exposes "Uri" and "Start" as
 * properties. Configure closes any earlier stream, opens the file as a looping stream, and plays
 * it at once when "Start" is set. Play and Stop are reached through the "Play" and "Stop" messages
 * and act only on an open stream. The destructor and a fresh configuration both release the stream
 * through Close.
 */
#include "SoundFmod/Stream.h"

#include "Core/Debug/Exception.h"
#include "Core/Reflection/ClassType.h"
#include "Fsound/Fsound.h"
#include "SoundFmod/ErrorCheck.h"
#include "SoundFmod/ErrorString.h"

namespace Vl::SoundFmod {

namespace {

const char* const SourceFile = "SoundFmod\\Stream";

} // namespace

class Stream::StreamType : public Vl::Core::Reflection::ClassType<Stream, Vl::Core::Engine::Actor> {
public:
    StreamType()
    {
        AddProperty("Uri", &Stream::mUri);
        AddProperty("Start", &Stream::mStart);
    }
};

Stream::StreamType Stream::sStreamType;

const Vl::Core::Reflection::IType& Stream::GetType() const
{
    return IsScripted() ? Vl::Core::Scripting::ScriptWrapper::GetType() : sStreamType;
}

Stream::Stream() = default;

Stream::~Stream()
{
    Close(__PRETTY_FUNCTION__);
}

void Stream::Close(const char* function)
{
    // The null check lets the destructor, a new configuration and an actor that never opened a
    // stream all call Close without harm.
    if (mStream != nullptr) {
        FSOUND_Stream_Close(mStream);
        // Cleared right away, so a later Close (for example the destructor after a failed reopen)
        // does not close the same handle a second time.
        mStream = nullptr;
        CheckError(function, SourceFile, 64);
    }
}

void Stream::Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload)
{
    Actor::Configure(chunk, reload);
    // A reload leaves the open stream as it is, playing or not.
    if (reload) {
        return;
    }
    // Configured anew: the stream opened before is closed, not left playing without an owner.
    Close(__PRETTY_FUNCTION__);
    if (mUri.IsNull()) {
        return;
    }
    mStream = FSOUND_Stream_OpenFile(mUri.GetText().c_str(), FSOUND_LOOP_NORMAL, 0);
    CheckError(__PRETTY_FUNCTION__, SourceFile, 79);
    if (mStream == nullptr) {
        throw Vl::Core::Debug::Exception("Unable to open audio stream: " + mUri.GetText() +
                                             ErrorString(FSOUND_GetError()),
                                         __PRETTY_FUNCTION__, SourceFile, 86);
    }
    if (mStart) {
        // Play reads neither argument, so the actor's own id and a placeholder value are enough
        // here.
        boost::any value(0);
        Play(GetId(), value);
    }
}

void Stream::Play(const Vl::Core::Engine::Identifier&, boost::any&)
{
    if (mStream != nullptr) {
        // Channel -1 lets the sound system pick a free channel.
        FSOUND_Stream_Play(-1, mStream);
        CheckError(__PRETTY_FUNCTION__, SourceFile, 100);
    }
}

void Stream::Stop(const Vl::Core::Engine::Identifier&, boost::any&)
{
    if (mStream != nullptr) {
        FSOUND_Stream_Stop(mStream);
        CheckError(__PRETTY_FUNCTION__, SourceFile, 109);
    }
}

void Stream::InitializeMessageMap()
{
    using Vl::Core::Engine::Identifier;
    AddMessageHandler("Play", [this](const Identifier& sender, boost::any& value) {
        Play(sender, value);
    });
    AddMessageHandler("Stop", [this](const Identifier& sender, boost::any& value) {
        Stop(sender, value);
    });
    // The base class's handlers are added after "Play" and "Stop".
    Actor::InitializeMessageMap();
}

} // namespace Vl::SoundFmod
