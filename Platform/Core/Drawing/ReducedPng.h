#pragma once
// A PNG read row by row and shrunk while it is read: each pixel of the result averages a block of
// 2^shiftX x 2^shiftY pixels of the picture, so a picture far larger than the result is never
// held whole.

#include <cstdint>
#include <string>
#include <vector>

namespace Vl::Core::Drawing {

struct ReducedPicture {
    int width = 0;  // the picture's width >> shiftX
    int height = 0; // the picture's height >> shiftY
    bool alpha = false; // the picture has an alpha channel or a transparent colour
    std::vector<std::uint8_t> rgba; // rows top to bottom, 8-bit R, G, B, A
};

// True for the bytes of a PNG file.
bool IsPngData(const std::string& bytes);

// Empty on success; otherwise why the picture was not read ("interlaced" for an interlaced
// picture, whose rows come in passes: the caller decodes it whole). Pixels past the last whole
// block of a row or column are dropped, as halving a size drops its odd pixel.
std::string ReadReducedPng(const std::string& bytes, int shiftX, int shiftY,
                           ReducedPicture& picture);

} // namespace Vl::Core::Drawing
