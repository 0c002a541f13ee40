#pragma once
// A PNG read row by row into a RowReducer: a picture far larger than the result is never held
// whole, also when it is interlaced.

#include "Core/Drawing/RowReducer.h"

#include <string>

namespace Vl::Core::Drawing {

// True for the bytes of a PNG file.
bool IsPngData(const std::string& bytes);

// The picture's size from the header chunk, which comes first; false when it is missing or cut
// short. Sizes beyond an int are reported as the largest.
bool ReadPngSize(const std::string& bytes, int& width, int& height);

// Empty on success; otherwise why the picture was not read.
std::string ReadReducedPng(const std::string& bytes, int shiftX, int shiftY,
                           ReducedPicture& picture);

} // namespace Vl::Core::Drawing
