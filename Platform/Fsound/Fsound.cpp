// The FSOUND calls: each hands its work to the one sound system.

#include "Fsound/Fsound.h"

#include "Fsound/FsoundLoopback.h"
#include "Fsound/System.h"

using Vl::Fsound::Sound;
using Vl::Fsound::System;

namespace {

// Every call below goes through the single System::Instance object, so state set by one call, such
// as the output or the listener, is seen by all the others.
System& Sys()
{
    return System::Instance();
}

// Handles are the system's sounds seen through the two opaque types.
FSOUND_SAMPLE* AsSample(Sound* sound)
{
    // A sample handle is the address of a Sound owned by the system. Calls that take a handle pass
    // it back through AsSound, and System::Known then checks it against the sounds it holds.
    return reinterpret_cast<FSOUND_SAMPLE*>(sound);
}

FSOUND_STREAM* AsStream(Sound* sound)
{
    return reinterpret_cast<FSOUND_STREAM*>(sound);
}

// Takes a sample or a stream handle alike; Known tells the two apart by the Sound's stream flag.
Sound* AsSound(void* handle)
{
    return reinterpret_cast<Sound*>(handle);
}

} // namespace

signed char FSOUND_SetOutput(int outputType)
{
    // Converts the bool result to the 1/0 signed char the C interface answers.
    return Sys().SetOutput(outputType) ? 1 : 0;
}

int FSOUND_GetOutput()
{
    return Sys().GetOutput();
}

// The flags argument is accepted and ignored.
signed char FSOUND_Init(int mixrate, int maxsoftwarechannels, unsigned int)
{
    return Sys().Init(mixrate, maxsoftwarechannels) ? 1 : 0;
}

void FSOUND_Update()
{
    Sys().Update();
}

void FSOUND_Close()
{
    Sys().Close();
}

int FSOUND_GetError()
{
    return Sys().GetError();
}

FSOUND_SAMPLE* FSOUND_Sample_Load(int index, const char* name_or_data, unsigned int mode,
                                  int memlength)
{
    // Load is still called, with a null name, so that it leaves a failure code for
    // FSOUND_GetError: FMOD_ERR_UNINITIALIZED before Init, FMOD_ERR_INVALID_PARAM after it.
    if (index != -1) {
        // Numbered sample slots are not kept: only "any free slot" is offered.
        Sys().Load(nullptr, mode, memlength, false);
        return nullptr;
    }
    return AsSample(Sys().Load(name_or_data, mode, memlength, false));
}

void FSOUND_Sample_Free(FSOUND_SAMPLE* sptr)
{
    Sys().Free(AsSound(sptr), false);
}

int FSOUND_PlaySound(int channel, FSOUND_SAMPLE* sptr)
{
    // Answers a handle that packs the channel number and its use count, or -1 on failure.
    return Sys().Play(channel, AsSound(sptr), false);
}

signed char FSOUND_3D_SetAttributes(int channel, const float* pos, const float* vel)
{
    return Sys().SetChannel3D(channel, pos, vel) ? 1 : 0;
}

void FSOUND_3D_Listener_SetAttributes(const float* pos, const float* vel, float fx, float fy,
                                      float fz, float tx, float ty, float tz)
{
    // The separate components are packed into two vectors; the z sign change into OpenAL's
    // coordinates happens later, in System::SetListener.
    const float forward[3] = {fx, fy, fz};
    const float top[3] = {tx, ty, tz};
    Sys().SetListener(pos, vel, forward, top);
}

void FSOUND_3D_SetDopplerFactor(float scale)
{
    Sys().SetDopplerFactor(scale);
}

void FSOUND_3D_SetDistanceFactor(float scale)
{
    Sys().SetDistanceFactor(scale);
}

void FSOUND_3D_SetRolloffFactor(float scale)
{
    Sys().SetRolloffFactor(scale);
}

FSOUND_STREAM* FSOUND_Stream_OpenFile(const char* filename, unsigned int mode, int memlength)
{
    // The final true marks the Sound as a stream, so only the stream calls accept its handle.
    return AsStream(Sys().Load(filename, mode, memlength, true));
}

int FSOUND_Stream_Play(int channel, FSOUND_STREAM* stream)
{
    return Sys().Play(channel, AsSound(stream), true);
}

signed char FSOUND_Stream_Stop(FSOUND_STREAM* stream)
{
    return Sys().StopStream(AsSound(stream)) ? 1 : 0;
}

signed char FSOUND_Stream_Close(FSOUND_STREAM* stream)
{
    // Free returns nothing, so success is read back from the error it leaves: an unknown handle
    // gives FMOD_ERR_INVALID_PARAM, and a call before Init gives FMOD_ERR_UNINITIALIZED.
    Sound* sound = AsSound(stream);
    Sys().Free(sound, true);
    return Sys().GetError() == FMOD_ERR_NONE ? 1 : 0;
}

signed char FSOUND_Loopback_Render(short* buffer, int frames)
{
    // Fails unless the system was initialised with the loopback output.
    return Sys().RenderLoopback(buffer, frames) ? 1 : 0;
}

signed char FSOUND_IsPlaying(int channel)
{
    return Sys().IsPlaying(channel) ? 1 : 0;
}
