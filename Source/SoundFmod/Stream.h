#pragma once
// A music stream: one sound file opened as a looping stream when configured, played on the
// message "Play" and stopped on "Stop".

#include "Core/Engine/Actor.h"
#include "Core/Io/Url.h"
#include "SoundFmod/Export.h"

struct FSOUND_STREAM;

namespace Vl::SoundFmod {

// Configuration keys: "Uri" (the file; "Null" opens none), "Start" (false; true plays the
// stream as soon as it is open).
class VL_SOUNDFMOD_API Stream : public Vl::Core::Engine::Actor {
public:
    class StreamType;
    static StreamType sStreamType;

    Stream();
    // Closes the stream when one is open.
    ~Stream() override;

    const Vl::Core::Reflection::IType& GetType() const override;

    // Opens the file unless reload is true or the uri is "Null"; throws when it cannot be
    // opened, with the file name and the sound system's error text. A stream opened by an
    // earlier configuration is closed first.
    void Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload) override;
    void InitializeMessageMap() override;

    // The handlers of "Play" and "Stop"; sender and value are not read. Without an open stream
    // they do nothing.
    virtual void Play(const Vl::Core::Engine::Identifier& sender, boost::any& value);
    virtual void Stop(const Vl::Core::Engine::Identifier& sender, boost::any& value);

private:
    // Closes the stream when one is open; a failure is reported for the function given.
    void Close(const char* function);

    Vl::Core::Io::Url mUri;
    bool mStart = false;
    FSOUND_STREAM* mStream = nullptr;
};

} // namespace Vl::SoundFmod
