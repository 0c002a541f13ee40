#include "Fsound/Decoder.h"

#include "Fsound/Fsound.h"
#include "Fsound/StreamDecoder.h"

#include <algorithm>

namespace Vl::Fsound {

namespace {

// The largest decoded sound taken whole into memory (in samples): 1 GiB of 16-bit data.
constexpr std::int64_t MaxSamples = std::int64_t(1) << 29;

} // namespace

int Decoder::Decode(const std::string& name, bool mono, Pcm& pcm)
{
    StreamDecoder file;
    const int opened = file.Open(name, mono);
    if (opened != FMOD_ERR_NONE) {
        return opened;
    }
    if (file.GetFrames() > MaxSamples / file.GetChannels()) {
        return FMOD_ERR_MEMORY;
    }
    std::vector<short> samples(std::size_t(file.GetFrames()) * std::size_t(file.GetChannels()));
    std::size_t frames = 0;
    const std::size_t total = std::size_t(file.GetFrames());
    // Read in pieces: a file may hold fewer frames than its header says.
    constexpr std::size_t Piece = 1u << 16;
    while (frames < total) {
        const int wanted = int(std::min(Piece, total - frames));
        const int read = file.Read(samples.data() + frames * std::size_t(file.GetChannels()), wanted);
        if (read <= 0) {
            break;
        }
        frames += std::size_t(read);
    }
    samples.resize(frames * std::size_t(file.GetChannels()));
    pcm.channels = file.GetChannels();
    pcm.rate = file.GetRate();
    pcm.samples = std::move(samples);
    return FMOD_ERR_NONE;
}

} // namespace Vl::Fsound
