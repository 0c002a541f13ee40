#pragma once
// The FSOUND sound interface as the engine's sound plug-in calls it: one process-wide sound
// system with numbered channels, whole-file samples, looping music streams and one 3D listener.
// Every call leaves its outcome for FSOUND_GetError (FMOD_ERR_NONE when it succeeded).
//
// Coordinates are left-handed like the engine's: +x right, +y up, +z forward.

#define FSOUND_API extern "C" __attribute__((visibility("default")))

// Opaque handles of a loaded sample and an open stream.
struct FSOUND_SAMPLE;
struct FSOUND_STREAM;

// Error codes read with FSOUND_GetError.
enum FMOD_ERRORS {
    FMOD_ERR_NONE = 0,
    FMOD_ERR_BUSY = 1,           // the call is not allowed after FSOUND_Init
    FMOD_ERR_UNINITIALIZED = 2,  // FSOUND_Init was not called
    FMOD_ERR_INIT = 3,           // the output device could not be set up
    FMOD_ERR_ALLOCATED = 4,
    FMOD_ERR_PLAY = 5,           // no channel to play on
    FMOD_ERR_OUTPUT_FORMAT = 6,
    FMOD_ERR_COOPERATIVELEVEL = 7,
    FMOD_ERR_CREATEBUFFER = 8,   // the output could not take the decoded sound
    FMOD_ERR_FILE_NOTFOUND = 9,
    FMOD_ERR_FILE_FORMAT = 10,   // the file is no sound format the decoder knows
    FMOD_ERR_FILE_BAD = 11,      // the file could not be decoded
    FMOD_ERR_MEMORY = 12,
    FMOD_ERR_VERSION = 13,
    FMOD_ERR_INVALID_PARAM = 14, // null name, unknown handle or channel
    FMOD_ERR_NO_EAX = 15,
    FMOD_ERR_CHANNEL_ALLOC = 16,
    FMOD_ERR_RECORD = 17,
    FMOD_ERR_MEDIAPLAYER = 18
};

// Mode bits of FSOUND_Sample_Load and FSOUND_Stream_OpenFile.
enum FSOUND_MODES : unsigned int {
    FSOUND_LOOP_OFF = 0x00000001,    // plays once
    FSOUND_LOOP_NORMAL = 0x00000002, // repeats from the start at its end
    FSOUND_HW3D = 0x00001000         // a 3D sound: placed by position, heard from the listener
};

// Outputs for FSOUND_SetOutput.
enum FSOUND_OUTPUTTYPES {
    FSOUND_OUTPUT_NOSOUND = 0, // a silent output: everything works, nothing is heard
    FSOUND_OUTPUT_DEFAULT = 1, // the system's audio device, the silent output when there is none
    FSOUND_OUTPUT_LOOPBACK = 2 // mixed into memory on request (FSOUND_Loopback_Render)
};

// Chooses the output of the next FSOUND_Init; FMOD_ERR_BUSY after FSOUND_Init. The default
// output gives way to the one the environment variable VL_SOUND_OUTPUT names at FSOUND_Init:
// "nosound" (the silent output, even where there is an audio device) or "default".
FSOUND_API signed char FSOUND_SetOutput(int outputType);
// The output: the one chosen for the next FSOUND_Init before it, the one in use after it (the
// silent output when the default one found no audio device).
FSOUND_API int FSOUND_GetOutput();
// Starts the sound system: mixrate in Hz, maxsoftwarechannels channels (1 to 256), flags unused.
// Without an audio device it logs that and falls back to the silent output.
FSOUND_API signed char FSOUND_Init(int mixrate, int maxsoftwarechannels, unsigned int flags);
// Per-frame work: frees the channels of finished sounds. On the silent output it first plays the
// output forward by the time passed since the last call (the process tick counter), so sounds end
// there as they would when heard.
FSOUND_API void FSOUND_Update();
// Stops everything and frees every sample and stream; their handles become invalid.
FSOUND_API void FSOUND_Close();
// The code of the last call's failure, FMOD_ERR_NONE when it succeeded.
FSOUND_API int FSOUND_GetError();

// Decodes a whole file into a sample. index -1 (any slot) is the only index supported; memlength
// must be 0 (name_or_data is a file name). Null on failure.
FSOUND_API FSOUND_SAMPLE* FSOUND_Sample_Load(int index, const char* name_or_data,
                                             unsigned int mode, int memlength);
// Frees a sample and stops the channels playing it.
FSOUND_API void FSOUND_Sample_Free(FSOUND_SAMPLE* sptr);
// Starts the sample on a free channel (channel -1 only) and answers the handle of that sound, -1
// on failure. A handle holds the channel number in its low 12 bits and the channel's use count
// above them: once the sound ended and its channel plays another one, the handle names nothing.
FSOUND_API int FSOUND_PlaySound(int channel, FSOUND_SAMPLE* sptr);
// Places the sound a handle names: pos and vel are three floats each, either may be null. A handle
// whose sound ended fails with FMOD_ERR_INVALID_PARAM and changes nothing.
FSOUND_API signed char FSOUND_3D_SetAttributes(int channel, const float* pos, const float* vel);
// True while the sound a handle names is playing: false once it has ended (also before
// FSOUND_Update reaped its channel) or its channel plays another sound.
FSOUND_API signed char FSOUND_IsPlaying(int channel);

// The listener: position and velocity (three floats each, either may be null), forward and top
// (up) directions.
FSOUND_API void FSOUND_3D_Listener_SetAttributes(const float* pos, const float* vel, float fx,
                                                 float fy, float fz, float tx, float ty,
                                                 float tz);
FSOUND_API void FSOUND_3D_SetDopplerFactor(float scale);
// Units per metre, for the Doppler shift.
FSOUND_API void FSOUND_3D_SetDistanceFactor(float scale);
// Scales how fast 3D sounds fade with distance, for every sound.
FSOUND_API void FSOUND_3D_SetRolloffFactor(float scale);

// Opens a music file (memlength 0: a file name). Null on failure.
FSOUND_API FSOUND_STREAM* FSOUND_Stream_OpenFile(const char* filename, unsigned int mode,
                                                 int memlength);
// Plays the stream from where it stands on a free channel (-1 only); answers its handle.
FSOUND_API int FSOUND_Stream_Play(int channel, FSOUND_STREAM* stream);
// Stops the stream and rewinds it.
FSOUND_API signed char FSOUND_Stream_Stop(FSOUND_STREAM* stream);
// Stops and frees the stream.
FSOUND_API signed char FSOUND_Stream_Close(FSOUND_STREAM* stream);
