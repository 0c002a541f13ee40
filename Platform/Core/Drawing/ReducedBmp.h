#pragma once
// A BMP read row by row into a RowReducer: uncompressed pictures of 1, 4, 8, 16, 24 and 32 bits
// and bit-field pictures of 16 and 32 bits, with any of the usual headers, either vertical order.
// Run-length and embedded pictures are refused.

#include "Core/Drawing/RowReducer.h"

#include <string>

namespace Vl::Core::Drawing {

// The picture's size (the height as a count of rows), when the bytes start with a BMP header
// this reader knows: the signature "BM", a known
// header size, one plane and a known pixel size. False for any other file.
bool ReadBmpSize(const std::string& bytes, int& width, int& height);

// Empty on success; otherwise why the picture was not read.
std::string ReadReducedBmp(const std::string& bytes, int shiftX, int shiftY,
                           ReducedPicture& picture);

} // namespace Vl::Core::Drawing
