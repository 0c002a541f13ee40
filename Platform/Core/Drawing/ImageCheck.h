#pragma once
// A check that an image file holds all the data its header promises, before the decoder reads
// it: the decoder fills what is missing with zeros, so a truncated file (or a tiny one whose
// header claims a huge picture) would load as a success.

#include <string>

namespace Vl::Core::Drawing {

// Empty when the bytes hold every pixel their header describes; otherwise what is missing.
// Covers TGA (uncompressed and run-length), uncompressed BMP and PNG (every chunk whole, up to
// the closing "IEND", and every critical chunk matching its check word); other formats are left
// to the decoder.
std::string CheckImageData(const std::string& bytes);

// True for the bytes of a BMP file.
bool IsBmpData(const std::string& bytes);

} // namespace Vl::Core::Drawing
