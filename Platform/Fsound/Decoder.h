#pragma once
// Decoding whole sound files to 16-bit PCM with libsndfile.

#include <string>
#include <vector>

namespace Vl::Fsound {

struct Pcm {
    std::vector<short> samples; // interleaved
    int channels = 0;           // 1 or 2
    int rate = 0;               // frames per second
};

class Decoder {
public:
    // Decodes the file into pcm. mono true mixes every channel down to one (3D sounds must be
    // mono to be placed); otherwise files of more than two channels are mixed down to mono too.
    // Answers an FMOD_ERRORS code: FMOD_ERR_NONE, FILE_NOTFOUND, FILE_FORMAT, FILE_BAD or MEMORY.
    static int Decode(const std::string& name, bool mono, Pcm& pcm);
};

} // namespace Vl::Fsound
