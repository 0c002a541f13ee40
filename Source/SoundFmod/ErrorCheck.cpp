/*
 * Turns a pending sound-system error into a log entry and throws nothing, so every caller keeps
 * going.
 */
#include "SoundFmod/ErrorCheck.h"

#include "Core/Debug/Log.h"
#include "Fsound/Fsound.h"
#include "SoundFmod/ErrorString.h"

namespace Vl::SoundFmod {

void CheckError(const std::string& function, const char* file, int line)
{
    const int code = FSOUND_GetError();
    if (code != 0) {
        Vl::Core::Debug::LogSend(2, function, file, line, ErrorString(code));
    }
}

} // namespace Vl::SoundFmod
