#pragma once
// The texts of the sound system's error codes.

#include "SoundFmod/Export.h"

namespace Vl::SoundFmod {

// The constant text of an error code of FSOUND_GetError; "Unknown error" for any other code.
VL_SOUNDFMOD_API const char* ErrorString(int code);

} // namespace Vl::SoundFmod
