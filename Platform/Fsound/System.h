#pragma once
// The one sound system behind the FSOUND calls: an OpenAL context on the system's audio device
// (or a loopback device for the silent and the in-memory outputs), one OpenAL source per
// channel, and the samples and streams that the calls hand out as handles.

#include "Fsound/StreamDecoder.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Vl::Fsound {

// A sample, decoded whole into one OpenAL buffer, or a stream, decoded as it plays into a few
// buffers queued on its channel in turn.
struct Sound {
    ALuint buffer = 0; // a sample's sound
    unsigned int mode = 0;
    bool stream = false;
    int channel = -1; // a stream's channel while it plays
    // A stream's file, its buffers, their format and length, and whether the end of a file that
    // plays once has been queued.
    std::unique_ptr<StreamDecoder> decoder;
    std::vector<ALuint> pieces;
    ALenum format = 0;
    int pieceFrames = 0;
    bool ended = false;
};

class System {
public:
    static System& Instance();

    // The outcome of the last call, an FMOD_ERRORS code.
    int GetError() const { return mError; }

    // The output for the next Init. The default output gives way to the one the environment
    // variable VL_SOUND_OUTPUT names ("nosound" or "default").
    bool SetOutput(int output);
    // The output chosen for the next Init before it, the one in use after it.
    int GetOutput() const { return mContext != nullptr ? mInUse : mOutput; }
    bool Init(int mixrate, int channels);
    // Reaps the channels of finished sounds; on the silent output, first plays the output
    // forward by the time passed since the last call, so that sounds end as they would if heard.
    void Update();
    void Close();
    bool IsInitialized() const { return mContext != nullptr; }

    // Sounds from files; null on failure. Stream true keeps the file's channels (no placing).
    Sound* Load(const char* name, unsigned int mode, int memlength, bool stream);
    void Free(Sound* sound, bool stream);
    // Answers the handle of the playing sound (see Channel), -1 on failure.
    int Play(int channel, Sound* sound, bool stream);
    bool StopStream(Sound* stream);
    bool SetChannel3D(int handle, const float* position, const float* velocity);
    void SetListener(const float* position, const float* velocity, const float forward[3],
                     const float top[3]);
    void SetDopplerFactor(float scale);
    void SetDistanceFactor(float scale);
    void SetRolloffFactor(float scale);

    bool RenderLoopback(short* buffer, int frames);
    bool IsPlaying(int handle);

private:
    System() = default;
    ~System();

    // Sets the error to UNINITIALIZED and answers false when the system is not started.
    bool Require();
    // Sets the error to INVALID_PARAM and answers false for a handle the system did not give out
    // or has freed since.
    bool Known(const Sound* sound, bool stream);
    bool ChannelBusy(size_t channel);
    // Handles name one sound on one channel: the channel number in the low bits and the channel's
    // use count above them, so a handle kept after its sound ended names nothing once the channel
    // plays another sound. Channel answers the channel a handle names while its sound holds it,
    // else -1.
    int Handle(size_t channel) const;
    int Channel(int handle) const;
    // Plays the silent output forward to the tick counter's time (at most a few seconds per call).
    void AdvanceSilentOutput();
    // Stops the channel and detaches the sound it played; a stream goes back to its start.
    void Release(size_t channel);
    // A stream's next piece of sound into one of its buffers (across its start again when it
    // loops); false when there is nothing left to play.
    bool FillPiece(Sound& stream, ALuint piece);
    // Every playing stream: buffers played are filled again and queued, and a channel that ran
    // dry before they were (a long frame) plays on.
    void RefillStreams();
    // Mixes frames of the loopback device into buffer (null: into the scratch buffer), in pieces
    // with the streams refilled before each.
    void RenderPieces(short* buffer, std::uint64_t frames);
    void Fail(int error) { mError = error; }

    int mError = 0;
    int mOutput = 1;
    int mInUse = 1;
    bool mLoopback = false;
    ALCdevice* mDevice = nullptr;
    ALCcontext* mContext = nullptr;
    float mRolloff = 1.0f;
    std::vector<ALuint> mSources;
    std::vector<Sound*> mPlaying; // the sound of each channel, null for none
    std::vector<unsigned> mUses;  // sounds each channel has started, wrapping
    int mRate = 0;
    std::uint32_t mSilentTick = 0;      // tick the silent output was last played forward to
    std::uint64_t mSilentRemainder = 0; // part of a frame not yet played, in frames / 1000
    std::vector<short> mSilentBuffer;   // where the silent output mixes to
    std::vector<short> mPieceData;      // a stream's piece on its way to its buffer
    std::map<const Sound*, std::unique_ptr<Sound>> mSounds;
};

} // namespace Vl::Fsound
