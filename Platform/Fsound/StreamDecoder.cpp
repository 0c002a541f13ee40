/*
 * Opens one sound file through libsndfile and hands it out as interleaved 16-bit frames in pieces.
 * Open must succeed before Read and Rewind do anything. Read either copies the file's frames
 * straight through or averages all of its channels into one, depending on the channel count Open
 * chose. The destructor closes the file.
 */
#include "Fsound/StreamDecoder.h"

#include "Fsound/Fsound.h"

#include <sndfile.h>
#include <sys/stat.h>

namespace Vl::Fsound {

StreamDecoder::~StreamDecoder()
{
    if (mFile != nullptr) {
        sf_close(mFile);
    }
}

int StreamDecoder::Open(const std::string& name, bool mono)
{
    struct stat status {};
    // Missing files and non-regular files such as directories are both reported as not found,
    // which separates them from files that exist but fail to decode.
    if (stat(name.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return FMOD_ERR_FILE_NOTFOUND;
    }
    SF_INFO info{};
    mFile = sf_open(name.c_str(), SFM_READ, &info);
    if (mFile == nullptr) {
        // With a null handle, sf_error reports why the last sf_open failed.
        return sf_error(nullptr) == SF_ERR_UNRECOGNISED_FORMAT ? FMOD_ERR_FILE_FORMAT
                                                               : FMOD_ERR_FILE_BAD;
    }
    if (info.channels <= 0 || info.samplerate <= 0 || info.frames < 0) {
        return FMOD_ERR_FILE_BAD;
    }
    mFileChannels = info.channels;
    // For example, 1 channel stays 1, 2 stay 2 unless mono is asked for, and 6, or 2 with mono,
    // become 1.
    mChannels = info.channels == 1 || (info.channels == 2 && !mono) ? info.channels : 1;
    mRate = info.samplerate;
    mFrames = info.frames;
    return FMOD_ERR_NONE;
}

int StreamDecoder::Read(short* out, int frames)
{
    if (mFile == nullptr || frames <= 0) {
        return 0;
    }
    if (mChannels == mFileChannels) {
        const sf_count_t read = sf_readf_short(mFile, out, frames);
        return read > 0 ? int(read) : 0;
    }
    // A mixed-down read first lands in mRaw in the file's own layout; mRaw grows to the largest
    // piece ever asked for and is reused afterwards.
    mRaw.resize(std::size_t(frames) * std::size_t(mFileChannels));
    const sf_count_t read = sf_readf_short(mFile, mRaw.data(), frames);
    for (sf_count_t frame = 0; frame < read; ++frame) {
        long sum = 0;
        for (int c = 0; c < mFileChannels; ++c) {
            sum += mRaw[std::size_t(frame * mFileChannels + c)];
        }
        // Averages the frame in a long so the sum cannot overflow, and division truncates toward
        // zero. For example, channels 1000 and -2001 sum to -1001, which gives -500.
        out[frame] = short(sum / mFileChannels);
    }
    return read > 0 ? int(read) : 0;
}

bool StreamDecoder::Rewind()
{
    return mFile != nullptr && sf_seek(mFile, 0, SEEK_SET) == 0;
}

} // namespace Vl::Fsound
