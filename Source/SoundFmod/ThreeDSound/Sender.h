#pragma once
// The sound sender: one sound file loaded as a 3D sample, played on the message "Play" and
// moved in every update to the drawable of the actor named by "Object", with its velocity.

#include "Core/Engine/Actor.h"
#include "Core/Io/Url.h"
#include "SoundFmod/ThreeDSound/Follower.h"

struct FSOUND_SAMPLE;

namespace Vl::SoundFmod::ThreeDSound {

// Configuration keys: "Object" (the followed actor), "Uri" (the file; "Null" loads none),
// "Looping" (false). "Start" is listed but belongs to the actor.
class Sender : public Vl::Core::Engine::Actor {
public:
    class SenderType;
    static SenderType sSenderType;

    Sender();
    // Frees the sample when one is loaded.
    ~Sender() override;

    const Vl::Core::Reflection::IType& GetType() const override;

    // Unless reload is true: frees the sample of an earlier configuration, binds (a failure is
    // logged with code 3, the sample still plays, unplaced) and loads the file, throwing when it
    // cannot be loaded.
    void Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload) override;
    // Places the channel of the last "Play" at the drawable, with its velocity over dt.
    void Update(float dt) override;
    void InitializeMessageMap() override;

private:
    // Frees the sample when one is loaded (which stops its channels); a failure is reported for
    // the function given.
    void Free(const char* function);
    // Starts the sample once more on a free channel and keeps that channel.
    void OnPlay();

    Vl::Core::Engine::Identifier mObject;
    Vl::Core::Io::Url mUri;
    bool mLooping = false;
    FSOUND_SAMPLE* mSample = nullptr;
    int mChannel = -1;
    Follower mFollower;
};

} // namespace Vl::SoundFmod::ThreeDSound
