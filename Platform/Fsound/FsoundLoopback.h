#pragma once
// Rendering the loopback output into memory: for tests and offline mixing.

#include "Fsound/Fsound.h"

// Mixes the next `frames` frames of the loopback output into `buffer` as interleaved 16-bit
// stereo at the mixing rate of FSOUND_Init (2 * frames values). Without a loopback output the
// call fails with FMOD_ERR_UNINITIALIZED and leaves the buffer untouched.
FSOUND_API signed char FSOUND_Loopback_Render(short* buffer, int frames);
