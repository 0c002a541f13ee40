/*
 * Runs the single process-wide sound system on OpenAL. Init opens either the audio device or a
 * loopback device, which serves as both the silent and the loopback output, and creates one source
 * per channel; every other call needs it first. Loaded sounds are owned by mSounds, keyed by their
 * own address, which is the handle callers hold. A sample is one buffer decoded whole, while a
 * stream is a StreamDecoder plus StreamPieces buffers that are refilled as they play. Play binds a
 * sound to a channel and answers a handle of channel and use count, so stale handles are rejected.
 * Update and each loopback render refill streams, and Update also frees the channels of stopped
 * sources.
 */
#include "Fsound/System.h"

#include "Core/Debug/Log.h"
#include "Core/Time/Clock.h"
#include "Fsound/Decoder.h"
#include "Fsound/Fsound.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/alext.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace Vl::Fsound {

namespace {

// The most channels Init accepts, well under the 4096 channel numbers that ChannelBits allows.
constexpr int MaxChannels = 256;
// A handle: the channel number in its low ChannelBits bits, the channel's use count (1 and up,
// wrapping after MaxUses) above them; always a positive int.
constexpr int ChannelBits = 12;
constexpr unsigned ChannelMask = (1u << ChannelBits) - 1;
// (1 << 19) - 1 = 524287. The largest handle, 524287 << 12 | 4095, is 2^31 - 1, so a handle never
// turns negative.
constexpr unsigned MaxUses = (1u << (31 - ChannelBits)) - 1;
static_assert(MaxChannels <= int(ChannelMask) + 1, "every channel number fits a handle");
// The silent output is played forward in pieces of this many frames, and by at most
// MaxSilentSeconds per update: a longer pause skips the rest rather than mixing minutes of
// sound nobody hears (sounds longer than that then end later than they would).
constexpr int SilentPieceFrames = 4096;
constexpr std::uint64_t MaxSilentSeconds = 10;
// A stream queues this many buffers of a quarter of a second each (at least MinPieceFrames):
// memory stays the same whatever the file's length, and a frame may last up to a second before
// the stream runs dry (it then plays on at the next update).
constexpr int StreamPieces = 4;
// A quarter second at 44100 Hz is 11025 frames; a 3000 Hz file would give 750 frames, so it is
// raised to 1024.
constexpr int MinPieceFrames = 1024;
// In metres per second; SetDistanceFactor scales it by units per metre.
constexpr float SpeedOfSound = 343.3f;

// Engine coordinates are left-handed, OpenAL's right-handed: z changes sign on the way.
void SetVector(ALuint source, ALenum parameter, const float* v)
{
    if (v != nullptr) {
        // For example, (1, 2, 3) becomes (1, 2, -3). A null vector leaves the source's value as it
        // was.
        alSource3f(source, parameter, v[0], v[1], -v[2]);
    }
}

const char* const OutputVariable = "VL_SOUND_OUTPUT";

// The output the environment names in place of the default one: "nosound" forces the silent
// output even where there is an audio device, "default" (or nothing) keeps the device. Letter
// case does not matter; another value is logged and ignored.
int OutputFromEnvironment()
{
    const char* value = std::getenv(OutputVariable);
    if (value == nullptr || *value == '\0') {
        return FSOUND_OUTPUT_DEFAULT;
    }
    std::string name(value);
    // Passing the characters as unsigned char keeps negative char values away from tolower.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (name == "nosound") {
        return FSOUND_OUTPUT_NOSOUND;
    }
    if (name == "default") {
        return FSOUND_OUTPUT_DEFAULT;
    }
    VL_LOG(2, std::string("Fsound: ") + OutputVariable + " '" + value +
                  "' names no output (\"nosound\" or \"default\"); the default output is used");
    return FSOUND_OUTPUT_DEFAULT;
}

} // namespace

System& System::Instance()
{
    // Constructed on first use; its destructor runs Close at process exit.
    static System system;
    return system;
}

System::~System()
{
    Close();
}

bool System::Require()
{
    // A non-null mContext is what marks a completed Init.
    if (mContext == nullptr) {
        Fail(FMOD_ERR_UNINITIALIZED);
        return false;
    }
    return true;
}

bool System::Known(const Sound* sound, bool stream)
{
    auto found = mSounds.find(sound);
    // The stream flag must match, so a sample handle passed to a stream call fails, and the
    // reverse fails too.
    if (sound == nullptr || found == mSounds.end() || found->second->stream != stream) {
        Fail(FMOD_ERR_INVALID_PARAM);
        return false;
    }
    return true;
}

bool System::SetOutput(int output)
{
    // Each public call clears the error first, so GetError reflects only the latest call.
    mError = FMOD_ERR_NONE;
    if (mContext != nullptr) {
        Fail(FMOD_ERR_BUSY);
        return false;
    }
    if (output < FSOUND_OUTPUT_NOSOUND || output > FSOUND_OUTPUT_LOOPBACK) {
        Fail(FMOD_ERR_INVALID_PARAM);
        return false;
    }
    mOutput = output;
    return true;
}

bool System::Init(int mixrate, int channels)
{
    mError = FMOD_ERR_NONE;
    if (mContext != nullptr) {
        Fail(FMOD_ERR_BUSY);
        return false;
    }
    if (mixrate < 4000 || mixrate > 192000 || channels < 1 || channels > MaxChannels) {
        Fail(FMOD_ERR_INVALID_PARAM);
        return false;
    }
    // The environment is read only when the default output was chosen; an explicit silent or
    // loopback choice is kept.
    const int output = mOutput == FSOUND_OUTPUT_DEFAULT ? OutputFromEnvironment() : mOutput;
    // Starts as the fallback output and becomes FSOUND_OUTPUT_DEFAULT only once a device context
    // exists.
    mInUse = output == FSOUND_OUTPUT_LOOPBACK ? FSOUND_OUTPUT_LOOPBACK : FSOUND_OUTPUT_NOSOUND;
    if (output == FSOUND_OUTPUT_DEFAULT) {
        mDevice = alcOpenDevice(nullptr);
        if (mDevice == nullptr) {
            VL_LOG(2, "Fsound: no audio output device could be opened; sound plays to a silent "
                      "output");
        } else {
            const ALCint attributes[] = {ALC_MONO_SOURCES, channels, ALC_FREQUENCY, mixrate, 0};
            mContext = alcCreateContext(mDevice, attributes);
            if (mContext == nullptr) {
                alcCloseDevice(mDevice);
                mDevice = nullptr;
                VL_LOG(2, "Fsound: the audio output device refused a context; sound plays to a "
                          "silent output");
            } else {
                mInUse = FSOUND_OUTPUT_DEFAULT;
            }
        }
    }
    // This path is reached by the silent output, the loopback output and a default output without
    // a usable device. All of them use a loopback device, which only mixes when rendered.
    if (mContext == nullptr) {
        mLoopback = true;
        mDevice = alcLoopbackOpenDeviceSOFT(nullptr);
        // The format is fixed to 16-bit stereo because RenderLoopback hands out interleaved stereo
        // shorts, and HRTF is turned off.
        const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT,
                                     ALC_FORMAT_TYPE_SOFT,     ALC_SHORT_SOFT,
                                     ALC_FREQUENCY,            mixrate,
                                     ALC_MONO_SOURCES,         channels,
                                     ALC_HRTF_SOFT,            ALC_FALSE,
                                     0};
        mContext = mDevice != nullptr ? alcCreateContext(mDevice, attributes) : nullptr;
        if (mContext == nullptr) {
            if (mDevice != nullptr) {
                alcCloseDevice(mDevice);
            }
            mDevice = nullptr;
            mLoopback = false;
            Fail(FMOD_ERR_INIT);
            return false;
        }
    }
    // The context must be current before any al* call below can act on it.
    alcMakeContextCurrent(mContext);
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    mRolloff = 1.0f;
    mSources.assign(static_cast<size_t>(channels), 0);
    // Any failure of these calls is checked once, through alGetError below.
    alGenSources(channels, mSources.data());
    mPlaying.assign(static_cast<size_t>(channels), nullptr);
    mUses.assign(static_cast<size_t>(channels), 0);
    mRate = mixrate;
    // Starts the tick baseline here so that the first Update does not mix all the time since
    // process start.
    mSilentTick = Vl::Core::Time::GetTickCount();
    mSilentRemainder = 0;
    if (alGetError() != AL_NO_ERROR) {
        // Close clears mError, so Fail must come after it for the code to stay.
        Close();
        Fail(FMOD_ERR_INIT);
        return false;
    }
    return true;
}

void System::Update()
{
    mError = FMOD_ERR_NONE;
    if (!Require()) {
        return;
    }
    // A device output mixes on its own, and the loopback output moves only when RenderLoopback is
    // called.
    if (mInUse == FSOUND_OUTPUT_NOSOUND) {
        AdvanceSilentOutput();
    }
    // Refilling first lets a stream that ran dry restart. A stream's channel is released below
    // only once all its pieces have played and none could be refilled.
    RefillStreams();
    for (size_t channel = 0; channel < mSources.size(); ++channel) {
        if (mPlaying[channel] != nullptr && !ChannelBusy(channel)) {
            Release(channel);
        }
    }
}

void System::AdvanceSilentOutput()
{
    // Nothing mixes the silent output on its own: it is a loopback device nobody reads, so its
    // sounds would never move on and one-shot sounds would hold their channels for ever.
    // The difference of two ticks is right across the counter's wrap; what is left of a frame
    // is kept for the next call, so short frames add up exactly.
    const std::uint32_t now = Vl::Core::Time::GetTickCount();
    // The unsigned 32-bit subtraction is taken before widening. At 44100 Hz, 17 ms gives 749700,
    // which is 749 frames with 700 kept; the next 17 ms gives 750400, which is 750 frames with 400
    // kept.
    const std::uint64_t scaled =
        std::uint64_t{now - mSilentTick} * std::uint64_t(mRate) + mSilentRemainder;
    mSilentTick = now;
    mSilentRemainder = scaled % 1000;
    // The cap is 10 s times the rate, for example 441000 frames; the remainder is kept even when
    // the cap applies.
    RenderPieces(nullptr, std::min<std::uint64_t>(scaled / 1000,
                                                  MaxSilentSeconds * std::uint64_t(mRate)));
}

void System::RenderPieces(short* buffer, std::uint64_t frames)
{
    // Two shorts per stereo frame; this scratch buffer only receives output for the silent output.
    mSilentBuffer.resize(2 * SilentPieceFrames);
    while (frames > 0) {
        const int piece = int(std::min<std::uint64_t>(frames, SilentPieceFrames));
        // Refills before each piece of at most 4096 frames, so that a long render cannot drain a
        // stream's queue of quarter-second pieces.
        RefillStreams();
        // Only a loopback device can be rendered, and both callers reach this point only with one.
        alcRenderSamplesSOFT(mDevice, buffer != nullptr ? buffer : mSilentBuffer.data(), piece);
        if (buffer != nullptr) {
            buffer += 2 * piece;
        }
        frames -= std::uint64_t(piece);
    }
}

bool System::FillPiece(Sound& stream, ALuint piece)
{
    const int channels = stream.decoder->GetChannels();
    mPieceData.resize(std::size_t(stream.pieceFrames) * std::size_t(channels));
    int frames = 0;
    bool rewound = false;
    // For example, with 11025 frames wanted and 5000 left in the file, the loop reads 5000, hits
    // the end, rewinds a looping stream and reads the remaining 6025 from the start.
    while (frames < stream.pieceFrames && !stream.ended) {
        const int read = stream.decoder->Read(mPieceData.data() + std::size_t(frames) * std::size_t(channels),
                                              stream.pieceFrames - frames);
        frames += read;
        if (read > 0) {
            rewound = false;
            continue;
        }
        // The end of the file: a looping stream goes on from its start (an empty file, or one
        // that cannot seek, ends instead of turning round for ever).
        if ((stream.mode & FSOUND_LOOP_NORMAL) == 0 || rewound || !stream.decoder->Rewind()) {
            stream.ended = true;
        }
        rewound = true;
    }
    // Nothing was read, so the buffer is left unfilled and the caller does not queue it.
    if (frames == 0) {
        return false;
    }
    // The size is in bytes: frames times channels times two.
    alBufferData(piece, stream.format, mPieceData.data(),
                 ALsizei(std::size_t(frames) * std::size_t(channels) * sizeof(short)),
                 stream.decoder->GetRate());
    return alGetError() == AL_NO_ERROR;
}

void System::RefillStreams()
{
    for (size_t channel = 0; channel < mSources.size(); ++channel) {
        Sound* stream = mPlaying[channel];
        if (stream == nullptr || !stream->stream || stream->channel != int(channel)) {
            continue;
        }
        const ALuint source = mSources[channel];
        ALint played = 0;
        // Each processed buffer is unqueued, refilled and queued again. A buffer that cannot be
        // filled stays off the queue, so a non-looping stream's queue empties at its end.
        alGetSourcei(source, AL_BUFFERS_PROCESSED, &played);
        for (; played > 0; --played) {
            ALuint piece = 0;
            alSourceUnqueueBuffers(source, 1, &piece);
            if (FillPiece(*stream, piece)) {
                alSourceQueueBuffers(source, 1, &piece);
            }
        }
        ALint queued = 0;
        alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
        // A source whose queue ran out stops, so it is started again when new pieces were queued.
        if (queued > 0 && !ChannelBusy(channel)) {
            alSourcePlay(source);
        }
    }
}

void System::Close()
{
    mError = FMOD_ERR_NONE;
    if (mContext == nullptr) {
        return;
    }
    // Stopping and detaching every source first matters because OpenAL refuses to delete a buffer
    // still attached to a source.
    for (size_t channel = 0; channel < mSources.size(); ++channel) {
        Release(channel);
    }
    alDeleteSources(static_cast<ALsizei>(mSources.size()), mSources.data());
    for (auto& entry : mSounds) {
        // Each sound is either a sample with a single buffer or a stream with its pieces; both
        // deletions are issued for every sound.
        alDeleteBuffers(1, &entry.second->buffer);
        alDeleteBuffers(ALsizei(entry.second->pieces.size()), entry.second->pieces.data());
    }
    mSounds.clear();
    mSources.clear();
    mPlaying.clear();
    mUses.clear();
    // Assigning a new empty vector releases the capacity as well as the contents.
    mSilentBuffer = std::vector<short>();
    mPieceData = std::vector<short>();
    // Makes the context not current before destroying it.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(mContext);
    alcCloseDevice(mDevice);
    mContext = nullptr;
    mDevice = nullptr;
    mLoopback = false;
}

Sound* System::Load(const char* name, unsigned int mode, int memlength, bool stream)
{
    mError = FMOD_ERR_NONE;
    if (!Require()) {
        return nullptr;
    }
    // A non-zero memlength would mean data in memory, which is not accepted.
    if (name == nullptr || memlength != 0) {
        Fail(FMOD_ERR_INVALID_PARAM);
        return nullptr;
    }
    auto sound = std::make_unique<Sound>();
    sound->mode = mode;
    sound->stream = stream;
    if (stream) {
        // Only the header is read now: the stream decodes as it plays.
        sound->decoder = std::make_unique<StreamDecoder>();
        // Streams are never mixed to mono, and Play never places them, so FSOUND_HW3D does not
        // affect a stream.
        const int error = sound->decoder->Open(name, false);
        if (error != FMOD_ERR_NONE) {
            Fail(error);
            return nullptr;
        }
        sound->format = sound->decoder->GetChannels() == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
        // For example, 44100 / 4 = 11025 frames per piece.
        sound->pieceFrames = std::max(sound->decoder->GetRate() / 4, MinPieceFrames);
        sound->pieces.assign(StreamPieces, 0);
        alGenBuffers(StreamPieces, sound->pieces.data());
        if (alGetError() != AL_NO_ERROR) {
            alDeleteBuffers(StreamPieces, sound->pieces.data());
            Fail(FMOD_ERR_CREATEBUFFER);
            return nullptr;
        }
        Sound* handle = sound.get();
        mSounds[handle] = std::move(sound);
        return handle;
    }
    Pcm pcm;
    // 3D samples are decoded to mono because OpenAL positions only mono sources.
    const int error = Decoder::Decode(name, (mode & FSOUND_HW3D) != 0, pcm);
    if (error != FMOD_ERR_NONE) {
        Fail(error);
        return nullptr;
    }
    alGenBuffers(1, &sound->buffer);
    alBufferData(sound->buffer, pcm.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16,
                 pcm.samples.data(), static_cast<ALsizei>(pcm.samples.size() * sizeof(short)),
                 pcm.rate);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &sound->buffer);
        Fail(FMOD_ERR_CREATEBUFFER);
        return nullptr;
    }
    Sound* handle = sound.get();
    mSounds[handle] = std::move(sound);
    return handle;
}

void System::Free(Sound* sound, bool stream)
{
    mError = FMOD_ERR_NONE;
    if (!Require() || !Known(sound, stream)) {
        return;
    }
    // Every channel still playing the sound is released before its buffers are deleted.
    for (size_t channel = 0; channel < mSources.size(); ++channel) {
        if (mPlaying[channel] == sound) {
            Release(channel);
        }
    }
    alDeleteBuffers(1, &sound->buffer);
    alDeleteBuffers(ALsizei(sound->pieces.size()), sound->pieces.data());
    // Erasing destroys the Sound, so its handle no longer names anything.
    mSounds.erase(sound);
}

bool System::ChannelBusy(size_t channel)
{
    ALint state = AL_STOPPED;
    alGetSourcei(mSources[channel], AL_SOURCE_STATE, &state);
    // A paused source counts as busy; an initial or stopped one is free.
    return state == AL_PLAYING || state == AL_PAUSED;
}

void System::Release(size_t channel)
{
    const ALuint source = mSources[channel];
    alSourceStop(source);
    // Detaching the buffer also empties a stream's queue.
    alSourcei(source, AL_BUFFER, 0);
    Sound* sound = mPlaying[channel];
    // Only streams record their channel. Releasing one rewinds it, so its next Play starts from
    // the first frame.
    if (sound != nullptr && sound->channel == static_cast<int>(channel)) {
        sound->channel = -1;
        if (sound->stream) {
            sound->decoder->Rewind();
            sound->ended = false;
        }
    }
    mPlaying[channel] = nullptr;
}

int System::Play(int channel, Sound* sound, bool stream)
{
    mError = FMOD_ERR_NONE;
    if (!Require() || !Known(sound, stream)) {
        return -1;
    }
    if (stream && sound->channel >= 0) {
        // A stream plays once at a time: playing it again keeps its channel going.
        if (!ChannelBusy(static_cast<size_t>(sound->channel))) {
            alSourcePlay(mSources[static_cast<size_t>(sound->channel)]);
        }
        return Handle(static_cast<size_t>(sound->channel));
    }
    int chosen = -1;
    // An explicit channel in range is taken even while busy, which cuts off whatever it was
    // playing.
    if (channel >= 0) {
        if (channel >= static_cast<int>(mSources.size())) {
            Fail(FMOD_ERR_INVALID_PARAM);
            return -1;
        }
        chosen = channel;
    } else {
        // Takes the first channel that is unused or whose source stopped, so a finished sound's
        // channel can be reused before Update releases it.
        for (size_t c = 0; c < mSources.size() && chosen < 0; ++c) {
            if (mPlaying[c] == nullptr || !ChannelBusy(c)) {
                chosen = static_cast<int>(c);
            }
        }
        if (chosen < 0) {
            Fail(FMOD_ERR_CHANNEL_ALLOC);
            return -1;
        }
    }
    const size_t c = static_cast<size_t>(chosen);
    // Clears the channel's previous sound, including rewinding a stream that was on it.
    Release(c);
    const ALuint source = mSources[c];
    // Only 3D samples are positioned. Every other sound sits at the listener, source-relative at
    // the origin with rolloff 0, so distance never fades it.
    const bool placed = !stream && (sound->mode & FSOUND_HW3D) != 0;
    if (stream) {
        // The stream's first pieces are queued; the rest follow as these are played.
        alSourcei(source, AL_BUFFER, 0);
        // A queued source must not loop; looping streams turn round inside FillPiece instead.
        alSourcei(source, AL_LOOPING, AL_FALSE);
        for (ALuint piece : sound->pieces) {
            if (FillPiece(*sound, piece)) {
                alSourceQueueBuffers(source, 1, &piece);
            }
        }
    } else {
        alSourcei(source, AL_BUFFER, static_cast<ALint>(sound->buffer));
        alSourcei(source, AL_LOOPING,
                  (sound->mode & FSOUND_LOOP_NORMAL) != 0 ? AL_TRUE : AL_FALSE);
    }
    alSourcei(source, AL_SOURCE_RELATIVE, placed ? AL_FALSE : AL_TRUE);
    alSourcef(source, AL_ROLLOFF_FACTOR, placed ? mRolloff : 0.0f);
    alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSource3f(source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    alSourcePlay(source);
    // alGetError reports any error raised since it was last read, including ones from the filling
    // and binding above.
    if (alGetError() != AL_NO_ERROR) {
        Release(c);
        if (stream) {
            sound->decoder->Rewind();
            sound->ended = false;
        }
        Fail(FMOD_ERR_PLAY);
        return -1;
    }
    mPlaying[c] = sound;
    // Counts 1 to MaxUses: from 0 it becomes 1, and from MaxUses it wraps back to 1.
    mUses[c] = mUses[c] % MaxUses + 1;
    if (stream) {
        sound->channel = chosen;
    }
    return Handle(c);
}

int System::Handle(size_t channel) const
{
    // For example, channel 5 with use count 3 gives 3 << 12 | 5 = 12293.
    return static_cast<int>((mUses[channel] << ChannelBits) | unsigned(channel));
}

int System::Channel(int handle) const
{
    if (handle < 0) {
        return -1;
    }
    const size_t channel = unsigned(handle) & ChannelMask;
    // A handle from an earlier use of the channel carries an older count, so it no longer matches.
    if (channel >= mSources.size() || mPlaying[channel] == nullptr ||
        Handle(channel) != handle) {
        return -1;
    }
    return static_cast<int>(channel);
}

bool System::StopStream(Sound* stream)
{
    mError = FMOD_ERR_NONE;
    if (!Require() || !Known(stream, true)) {
        return false;
    }
    if (stream->channel >= 0) {
        Release(static_cast<size_t>(stream->channel));
    }
    return true;
}

bool System::SetChannel3D(int handle, const float* position, const float* velocity)
{
    mError = FMOD_ERR_NONE;
    if (!Require()) {
        return false;
    }
    // A handle whose sound ended, or whose channel plays another sound since, changes nothing.
    const int channel = Channel(handle);
    if (channel < 0) {
        Fail(FMOD_ERR_INVALID_PARAM);
        return false;
    }
    const ALuint source = mSources[static_cast<size_t>(channel)];
    SetVector(source, AL_POSITION, position);
    SetVector(source, AL_VELOCITY, velocity);
    return true;
}

void System::SetListener(const float* position, const float* velocity, const float forward[3],
                         const float top[3])
{
    mError = FMOD_ERR_NONE;
    if (!Require()) {
        return;
    }
    if (position != nullptr) {
        // The engine's z is negated for OpenAL, as in SetVector.
        alListener3f(AL_POSITION, position[0], position[1], -position[2]);
    }
    if (velocity != nullptr) {
        alListener3f(AL_VELOCITY, velocity[0], velocity[1], -velocity[2]);
    }
    const ALfloat orientation[] = {forward[0], forward[1], -forward[2],
                                   top[0],     top[1],     -top[2]};
    alListenerfv(AL_ORIENTATION, orientation);
}

void System::SetDopplerFactor(float scale)
{
    mError = FMOD_ERR_NONE;
    if (Require()) {
        // A negative factor is clamped to 0, which turns the Doppler shift off.
        alDopplerFactor(scale < 0.0f ? 0.0f : scale);
    }
}

void System::SetDistanceFactor(float scale)
{
    mError = FMOD_ERR_NONE;
    if (!Require()) {
        return;
    }
    // Written as a negated comparison so that NaN is rejected too.
    if (!(scale > 0.0f)) {
        Fail(FMOD_ERR_INVALID_PARAM);
        return;
    }
    // For example, a scale of 2 units per metre gives 686.6.
    alSpeedOfSound(SpeedOfSound * scale);
}

void System::SetRolloffFactor(float scale)
{
    mError = FMOD_ERR_NONE;
    if (!Require()) {
        return;
    }
    if (!(scale >= 0.0f)) {
        Fail(FMOD_ERR_INVALID_PARAM);
        return;
    }
    // Kept so that 3D samples played later get the same factor.
    mRolloff = scale;
    for (size_t channel = 0; channel < mSources.size(); ++channel) {
        const Sound* sound = mPlaying[channel];
        // Applies to the same set Play places: 3D samples, never streams.
        if (sound != nullptr && !sound->stream && (sound->mode & FSOUND_HW3D) != 0) {
            alSourcef(mSources[channel], AL_ROLLOFF_FACTOR, scale);
        }
    }
}

bool System::RenderLoopback(short* buffer, int frames)
{
    mError = FMOD_ERR_NONE;
    // Only a loopback device chosen as the loopback output can be rendered; the silent output
    // refuses.
    if (!mLoopback || mContext == nullptr || mInUse != FSOUND_OUTPUT_LOOPBACK) {
        Fail(FMOD_ERR_UNINITIALIZED);
        return false;
    }
    if (buffer == nullptr || frames < 0) {
        Fail(FMOD_ERR_INVALID_PARAM);
        return false;
    }
    RenderPieces(buffer, std::uint64_t(frames));
    return true;
}

bool System::IsPlaying(int handle)
{
    mError = FMOD_ERR_NONE;
    if (!Require()) {
        return false;
    }
    // A malformed handle is an error here, while a stale one below just answers false with no
    // error.
    if (handle < 0 || (unsigned(handle) & ChannelMask) >= mSources.size()) {
        Fail(FMOD_ERR_INVALID_PARAM);
        return false;
    }
    // A handle of an ended sound, or of one its channel has since replaced, is not playing.
    const int channel = Channel(handle);
    return channel >= 0 && ChannelBusy(static_cast<size_t>(channel));
}

} // namespace Vl::Fsound
