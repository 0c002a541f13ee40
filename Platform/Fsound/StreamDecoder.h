#pragma once
// Reads a sound file piece by piece as 16-bit PCM with libsndfile, so that a music stream
// decodes as it plays and holds no more of its file than the pieces queued for playing.

#include <cstdint>
#include <string>
#include <vector>

struct sf_private_tag;

namespace Vl::Fsound {

class StreamDecoder {
public:
    StreamDecoder() = default;
    ~StreamDecoder();
    StreamDecoder(const StreamDecoder&) = delete;
    StreamDecoder& operator=(const StreamDecoder&) = delete;

    // Opens the file and reads its header. mono true mixes every channel down to one (3D sounds
    // must be mono to be placed); otherwise files of more than two channels are mixed down to
    // mono too. Answers an FMOD_ERRORS code: FMOD_ERR_NONE, FILE_NOTFOUND, FILE_FORMAT or
    // FILE_BAD.
    int Open(const std::string& name, bool mono);

    // After Open: 1 or 2 channels as read, the file's frames per second and frame count.
    int GetChannels() const { return mChannels; }
    int GetRate() const { return mRate; }
    std::int64_t GetFrames() const { return mFrames; }

    // Reads up to `frames` frames into `out` (GetChannels() interleaved values a frame) and
    // answers how many were read: fewer at the end of the file, 0 there or on a read failure.
    int Read(short* out, int frames);
    // Goes back to the first frame; false when the file cannot seek.
    bool Rewind();

private:
    sf_private_tag* mFile = nullptr;
    int mFileChannels = 0;
    int mChannels = 0;
    int mRate = 0;
    std::int64_t mFrames = 0;
    std::vector<short> mRaw; // a piece in the file's own channels, to be mixed down
};

} // namespace Vl::Fsound
