#include "Fsound/Decoder.h"

#include "Fsound/Fsound.h"

#include <sndfile.h>
#include <sys/stat.h>

#include <limits>

namespace Vl::Fsound {

namespace {

// The largest decoded sound taken whole into memory (in samples): 1 GiB of 16-bit data.
constexpr sf_count_t MaxSamples = sf_count_t(1) << 29;

class SndFile {
public:
    SndFile(const std::string& name, SF_INFO& info) : mFile(sf_open(name.c_str(), SFM_READ, &info))
    {
    }
    ~SndFile()
    {
        if (mFile != nullptr) {
            sf_close(mFile);
        }
    }
    SndFile(const SndFile&) = delete;
    SndFile& operator=(const SndFile&) = delete;
    SNDFILE* Get() const { return mFile; }

private:
    SNDFILE* mFile;
};

} // namespace

int Decoder::Decode(const std::string& name, bool mono, Pcm& pcm)
{
    struct stat status {};
    if (stat(name.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return FMOD_ERR_FILE_NOTFOUND;
    }
    SF_INFO info{};
    SndFile file(name, info);
    if (file.Get() == nullptr) {
        return sf_error(nullptr) == SF_ERR_UNRECOGNISED_FORMAT ? FMOD_ERR_FILE_FORMAT
                                                               : FMOD_ERR_FILE_BAD;
    }
    if (info.channels <= 0 || info.samplerate <= 0 || info.frames < 0) {
        return FMOD_ERR_FILE_BAD;
    }
    if (info.frames > MaxSamples / info.channels) {
        return FMOD_ERR_MEMORY;
    }
    std::vector<short> raw(static_cast<size_t>(info.frames * info.channels));
    const sf_count_t read = sf_readf_short(file.Get(), raw.data(), info.frames);
    if (read < 0) {
        return FMOD_ERR_FILE_BAD;
    }
    raw.resize(static_cast<size_t>(read * info.channels));

    pcm.rate = info.samplerate;
    if (info.channels == 1 || (info.channels == 2 && !mono)) {
        pcm.channels = info.channels;
        pcm.samples = std::move(raw);
        return FMOD_ERR_NONE;
    }
    pcm.channels = 1;
    pcm.samples.resize(static_cast<size_t>(read));
    for (sf_count_t frame = 0; frame < read; ++frame) {
        long sum = 0;
        for (int c = 0; c < info.channels; ++c) {
            sum += raw[static_cast<size_t>(frame * info.channels + c)];
        }
        pcm.samples[static_cast<size_t>(frame)] = static_cast<short>(sum / info.channels);
    }
    return FMOD_ERR_NONE;
}

} // namespace Vl::Fsound
