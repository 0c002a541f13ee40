#pragma once
// A TGA read row by row into a RowReducer: colour-mapped, true-colour and grey pictures,
// uncompressed or run-length encoded, 8 to 32 bits, either vertical order.

#include "Core/Drawing/RowReducer.h"

#include <string>

namespace Vl::Core::Drawing {

// The picture's size, when the bytes start with a TGA header this reader takes: a known picture type, a pixel
// size and colour map that go with it, and a size that is not zero. A TGA has no signature: the
// header is all that tells one apart from any other file. False for any other file.
bool ReadTgaSize(const std::string& bytes, int& width, int& height);

// Empty on success; otherwise why the picture was not read.
std::string ReadReducedTga(const std::string& bytes, int shiftX, int shiftY,
                           ReducedPicture& picture);

} // namespace Vl::Core::Drawing
