#pragma once
// A JPEG read into a RowReducer: the decoder itself scales by 1/2, 1/4 or 1/8 where that helps,
// the rows average the rest. A file whose data stops short of its picture is refused, and so is
// one that would need more working memory than MaxJpegWorkBytes (a progressive picture is held
// as coefficients while its scans are read).

#include "Core/Drawing/RowReducer.h"

#include <string>

namespace Vl::Core::Drawing {

constexpr long MaxJpegWorkBytes = 256L << 20;

// True for bytes that start as a JPEG file does.
bool IsJpegData(const std::string& bytes);
// The picture's size from the frame header, which comes before the first scan; false when the
// markers before it are broken or cut short.
bool ReadJpegSize(const std::string& bytes, int& width, int& height);

// Empty on success; otherwise why the picture was not read.
std::string ReadReducedJpeg(const std::string& bytes, int shiftX, int shiftY,
                            ReducedPicture& picture);

} // namespace Vl::Core::Drawing
