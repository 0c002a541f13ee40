#pragma once
// The check that follows the plug-in's sound-system calls.

#include <string>

namespace Vl::SoundFmod {

// Reads FSOUND_GetError once; a non-zero code is logged with code 2, the reporting function's
// signature, the source file and line given, and the code's ErrorString as the message. The
// caller carries on either way.
void CheckError(const std::string& function, const char* file, int line);

} // namespace Vl::SoundFmod
