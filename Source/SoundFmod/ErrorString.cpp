/*
 * Maps sound-system error codes to fixed texts through a table indexed directly by the code.
 */
#include "SoundFmod/ErrorString.h"

#include "Fsound/Fsound.h"

namespace Vl::SoundFmod {

namespace {

// Entry i is the text of code i, so the order of the texts has to follow the codes, starting with
// code 0 for no error.
const char* const Texts[] = {
    "No errors",
    "Cannot call this command after FSOUND_Init.  Call FSOUND_Close first.",
    "This command failed because FSOUND_Init was not called",
    "Error initializing output device.",
    "The output device is already in use and cannot be reused.",
    "Playing the sound failed.",
    "Soundcard does not support the features needed for this soundsystem (16bit stereo output)",
    "Error setting cooperative level for hardware.",
    "Error creating hardware sound buffer.",
    "File not found",
    "Unknown file format",
    "Error loading file",
    "Not enough memory ",
    "The version number of this file format is not supported",
    "An invalid parameter was passed to this function",
    "Tried to use an EAX command on a non EAX enabled channel or output.",
    "Failed to allocate a new channel",
    "Recording not supported on this device",
    "Required Mediaplayer codec is not installed",
};

constexpr int TextCount = static_cast<int>(sizeof(Texts) / sizeof(Texts[0]));
// Adding or dropping a text without a matching last code stops the build, rather than shifting
// every later text.
static_assert(TextCount == FMOD_ERR_MEDIAPLAYER + 1, "one text per error code");

} // namespace

const char* ErrorString(int code)
{
    // Negative or too large codes never index the table. With 19 texts, code 18 is the last one
    // found, and code 19 gives "Unknown error".
    if (code < 0 || code >= TextCount) {
        return "Unknown error";
    }
    return Texts[code];
}

} // namespace Vl::SoundFmod
