#pragma once
// Sound files written for the sound tests, and measurements of rendered sound.

#include <string>
#include <vector>

namespace Vl::Tests::Fsound {

// Writes `seconds` of a sine wave at `frequency` Hz (amplitude 0.5, 44100 Hz) with the given
// number of channels. format: "wav" or "ogg". Answers the path, in a fresh temporary folder.
std::string WriteSine(const std::string& name, float frequency, float seconds, int channels = 1,
                      const std::string& format = "wav");
// A WAV file of `seconds` of silence, 16-bit stereo at 44100 Hz, written sparse: however long,
// it takes no room on the disk. Answers the path, in the same folder.
std::string WriteSilence(const std::string& name, double seconds);
// A file of the given text (not sound), in the same folder.
std::string WriteText(const std::string& name, const std::string& text);

// Renders `frames` frames of the loopback output (interleaved stereo).
std::vector<short> Render(int frames);

// Root mean square of one channel (0 left, 1 right) of interleaved stereo, in 0..1.
double Rms(const std::vector<short>& stereo, int channel);
// Power of one frequency in one channel (Goertzel), normalised by the frame count.
double PowerAt(const std::vector<short>& stereo, int channel, double frequency,
               double rate = 44100.0);

} // namespace Vl::Tests::Fsound
