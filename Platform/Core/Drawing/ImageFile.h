#pragma once
// Image files: PNG, JPEG, BMP and TGA read into bitmaps; TGA, PNG and BMP written from surfaces.
// A file is read by what it holds, never by its name: each format is recognised by its own header
// and checked before any pixel is decoded, and every other file (GIF, HDR, PSD, ...) is refused.

#include <cstdint>
#include <string>

namespace Vl::Core::Drawing {

class Bitmap;
class Surface;

// Largest side of an image read from a file; larger images are refused before decoding.
constexpr int MaxImageFileSide = 16384;
// Largest image file read: the uncompressed 32-bit picture of that side and room for its headers.
// Larger files are refused before they are read.
constexpr std::uint64_t MaxImageFileBytes = (std::uint64_t(1) << 30) + (std::uint64_t(1) << 20);

// Decodes an image file. Images with alpha become 32-bit ARGB bitmaps, images without alpha 24-bit
// RGB bitmaps (grey images are widened to RGB). Throws Vl::Core::Debug::Exception naming the file
// and the reason when the file cannot be read, is of another format, is cut short or corrupt, or
// is too large.
Bitmap LoadImageFile(const std::string& fileName);
// The same from the bytes of a file; name is used in messages.
Bitmap LoadImageMemory(const std::string& bytes, const std::string& name);
// The same for a caller that can use no more than maxWidth x maxHeight pixels (a texture of the
// device): a side beyond it is halved until it fits. The picture is shrunk while it is read and
// never held whole, each pixel averaging the block it stands for (an odd pixel at the end of a
// side is dropped); a JPEG is first scaled by its decoder. Images that fit decode as above.
Bitmap LoadImageFile(const std::string& fileName, int maxWidth, int maxHeight);
Bitmap LoadImageMemory(const std::string& bytes, const std::string& name, int maxWidth,
                       int maxHeight);

// Writes the surface as the file format of the extension ("tga": 32-bit uncompressed with 8 alpha
// bits, top row first; "png": 8-bit RGBA; "bmp": 24-bit). Throws for another extension, a format
// that cannot be converted, or a file that cannot be written.
void SaveImageFile(const Surface& surface, const std::string& fileName);

} // namespace Vl::Core::Drawing
