/*
 * Writes sound and text files into one temporary folder shared by the whole process, renders the
 * loopback output into a buffer, and measures that buffer. Folder makes the folder on its first
 * call and hands the same path to every later writer, so all files of a run sit side by side. Rms
 * and PowerAt both walk one channel of interleaved stereo by starting at the channel index and
 * stepping two samples at a time.
 */
#include "Fsound/SoundFiles.h"

#include "Fsound/FsoundLoopback.h"

#include <sndfile.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <stdexcept>

namespace Vl::Tests::Fsound {

namespace {

const std::string& Folder()
{
    // A function-local static is initialised once. If the lambda throws, the static stays
    // uninitialised and the next call tries mkdtemp again.
    static const std::string folder = [] {
        // mkdtemp rewrites the six X's in place, so the pattern has to be a writable array rather
        // than a string literal.
        char pattern[] = "/tmp/vlsoundXXXXXX";
        const char* made = mkdtemp(pattern);
        if (made == nullptr) {
            throw std::runtime_error("cannot make a temporary folder");
        }
        return std::string(made);
    }();
    return folder;
}

} // namespace

std::string WriteSine(const std::string& name, float frequency, float seconds, int channels,
                      const std::string& format)
{
    const std::string path = Folder() + "/" + name;
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = channels;
    // Any format other than "ogg" gives 16-bit PCM WAV.
    info.format = format == "ogg" ? (SF_FORMAT_OGG | SF_FORMAT_VORBIS)
                                  : (SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        throw std::runtime_error("cannot write " + path + ": " + sf_strerror(nullptr));
    }
    // Fractional frames are dropped. For example, 0.5 s gives 22050 frames, and with 2 channels
    // data holds 44100 floats.
    const int frames = static_cast<int>(seconds * 44100.0f);
    std::vector<float> data(static_cast<size_t>(frames * channels));
    for (int i = 0; i < frames; ++i) {
        const float value =
            0.5f * std::sin(2.0f * 3.14159265f * frequency * static_cast<float>(i) / 44100.0f);
        for (int c = 0; c < channels; ++c) {
            data[static_cast<size_t>(i * channels + c)] = value;
        }
    }
    sf_writef_float(file, data.data(), frames);
    sf_close(file);
    return path;
}

std::string WriteSilence(const std::string& name, double seconds)
{
    const std::string path = Folder() + "/" + name;
    // Four bytes per frame (two channels of 16 bits). For example, 1.5 s gives 66150 frames and
    // 264600 bytes.
    const std::uint32_t bytes = std::uint32_t(seconds * 44100.0) * 4u;
    std::ofstream out(path, std::ios::binary);
    const auto u32 = [&out](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [&out](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    // The RIFF size counts everything after its own 8 bytes: 4 for "WAVE", 24 for the fmt chunk
    // and 8 for the data header, hence 36 plus the data.
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);          // PCM
    u16(2);          // stereo
    u32(44100);      // frames per second
    u32(44100 * 4);  // bytes per second
    u16(4);          // bytes per frame
    u16(16);         // bits per sample
    out.write("data", 4);
    u32(bytes);
    out.close();
    // The samples are the zeros of a hole in the file.
    if (truncate(path.c_str(), off_t(44) + off_t(bytes)) != 0) {
        throw std::runtime_error("cannot size " + path);
    }
    return path;
}

std::string WriteText(const std::string& name, const std::string& text)
{
    const std::string path = Folder() + "/" + name;
    std::ofstream(path) << text;
    return path;
}

std::vector<short> Render(int frames)
{
    // Two shorts per frame, left then right.
    std::vector<short> buffer(static_cast<size_t>(frames) * 2);
    FSOUND_Loopback_Render(buffer.data(), frames);
    return buffer;
}

double Rms(const std::vector<short>& stereo, int channel)
{
    double sum = 0.0;
    size_t count = 0;
    for (size_t i = static_cast<size_t>(channel); i < stereo.size(); i += 2) {
        // Dividing by 32768 maps -32768..32767 onto -1 up to just under 1.
        const double v = stereo[i] / 32768.0;
        sum += v * v;
        ++count;
    }
    // An empty or too-short buffer gives 0 instead of dividing by zero.
    return count == 0 ? 0.0 : std::sqrt(sum / static_cast<double>(count));
}

double PowerAt(const std::vector<short>& stereo, int channel, double frequency, double rate)
{
    // This is the Goertzel coefficient 2cos(2πf/rate). For example, f = rate/4 gives 0.
    const double coefficient = 2.0 * std::cos(2.0 * 3.141592653589793 * frequency / rate);
    double s1 = 0.0;
    double s2 = 0.0;
    size_t count = 0;
    for (size_t i = static_cast<size_t>(channel); i < stereo.size(); i += 2) {
        const double s0 = stereo[i] / 32768.0 + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
        ++count;
    }
    // These are the squared magnitude of the bin, taken from the last two filter states. After
    // dividing by count², a sine of amplitude A exactly at the frequency gives roughly A²/4.
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    return count == 0 ? 0.0 : power / static_cast<double>(count * count);
}

} // namespace Vl::Tests::Fsound
