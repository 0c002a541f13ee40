#include "Core/Drawing/ImageFile.h"

#include "Core/Drawing/Bitmap.h"
#include "Core/Drawing/ImageCheck.h"
#include "Core/Drawing/PixelCodec.h"
#include "Core/Drawing/ReducedPng.h"
#include "Core/Debug/Exception.h"
#include "Core/Io/FileStream.h"
#include "Core/Io/Files.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <memory>
#include <vector>

namespace Vl::Core::Drawing {

namespace {

const PixelFormat Argb32(32, 0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000, 0x80000000);
const PixelFormat Rgb24(24, 0x00ff0000, 0x0000ff00, 0x000000ff, 0, 0x80000000);

struct StbFree {
    void operator()(unsigned char* pixels) const { stbi_image_free(pixels); }
};

// The surface as top-to-bottom rows of 8-bit channels in the order R, G, B[, A].
std::vector<std::uint8_t> ToBytes(const Surface& surface, int channels)
{
    PixelCodec codec(surface.GetFormat());
    std::vector<std::uint8_t> bytes(size_t(surface.GetWidth()) * size_t(surface.GetHeight())
                                    * size_t(channels));
    std::uint8_t* out = bytes.data();
    for (int y = 0; y < surface.GetHeight(); ++y) {
        const std::uint8_t* in = surface.GetRow(y);
        for (int x = 0; x < surface.GetWidth(); ++x, in += codec.GetBytesPerPixel()) {
            Argb colour = codec.Read(in);
            *out++ = colour.r;
            *out++ = colour.g;
            *out++ = colour.b;
            if (channels == 4) {
                *out++ = colour.a;
            }
        }
    }
    return bytes;
}

void WriteToStream(void* context, void* data, int size)
{
    static_cast<Io::Stream*>(context)->Write(data, size_t(size));
}

// Uncompressed true-colour TGA, 32 bits with 8 alpha bits, top-left origin.
void WriteTga(const Surface& surface, Io::Stream& stream)
{
    std::uint8_t header[18] = {};
    header[2] = 2;
    header[12] = std::uint8_t(surface.GetWidth());
    header[13] = std::uint8_t(surface.GetWidth() >> 8);
    header[14] = std::uint8_t(surface.GetHeight());
    header[15] = std::uint8_t(surface.GetHeight() >> 8);
    header[16] = 32;
    header[17] = 0x28;
    stream.Write(header, sizeof header);
    std::vector<std::uint8_t> rgba = ToBytes(surface, 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        std::swap(rgba[i], rgba[i + 2]);   // TGA stores B, G, R, A
    }
    stream.Write(rgba.data(), rgba.size());
}

// The bitmap of 8-bit RGBA rows: 32-bit ARGB with alpha, 24-bit RGB without.
Bitmap FromRgba(const unsigned char* in, int width, int height, bool alpha)
{
    Bitmap bitmap(width, height, alpha ? Argb32 : Rgb24);
    PixelCodec codec(bitmap.GetFormat());
    for (int y = 0; y < height; ++y) {
        std::uint8_t* out = bitmap.GetRow(y);
        for (int x = 0; x < width; ++x, in += 4, out += codec.GetBytesPerPixel()) {
            codec.Write(out, {in[3], in[0], in[1], in[2]});
        }
    }
    return bitmap;
}

// The whole picture, decoded at its size (already checked).
Bitmap Decode(const std::string& bytes, const std::string& name)
{
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    int width = 0;
    int height = 0;
    int channels = 0;
    std::unique_ptr<unsigned char, StbFree> pixels(
        stbi_load_from_memory(data, int(bytes.size()), &width, &height, &channels, 4));
    if (!pixels) {
        VL_THROW("Drawing: unable to read image '" + name + "': " + stbi_failure_reason());
    }
    return FromRgba(pixels.get(), width, height, channels == 2 || channels == 4);
}

// How often a side is halved (dropping an odd pixel) to come within the largest one: as often as
// a texture of that size would be.
int HalvingsToFit(int side, int largest)
{
    int halvings = 0;
    while ((side >> halvings) > std::max(largest, 1)) {
        ++halvings;
    }
    return halvings;
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

} // namespace

Bitmap LoadImageMemory(const std::string& bytes, const std::string& name)
{
    return LoadImageMemory(bytes, name, MaxImageFileSide, MaxImageFileSide);
}

Bitmap LoadImageMemory(const std::string& bytes, const std::string& name, int maxWidth,
                       int maxHeight)
{
    if (bytes.size() > size_t(INT_MAX)) {
        VL_THROW("Drawing: image '" + name + "' is too large");
    }
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    int width = 0;
    int height = 0;
    int channels = 0;
    if (!stbi_info_from_memory(data, int(bytes.size()), &width, &height, &channels)) {
        VL_THROW("Drawing: unable to read image '" + name + "': " + stbi_failure_reason());
    }
    // A BMP stored top row first gives a negative height; the decoder turns it the right way.
    if (IsBmpData(bytes) && height < 0 && height > INT_MIN) {
        height = -height;
    }
    const std::string missing = CheckImageData(bytes);
    if (!missing.empty()) {
        VL_THROW("Drawing: unable to read image '" + name + "': " + missing);
    }
    if (width <= 0 || height <= 0 || width > MaxImageFileSide || height > MaxImageFileSide) {
        VL_THROW("Drawing: image '" + name + "' has unsupported size " + std::to_string(width)
                 + " x " + std::to_string(height));
    }
    const int shiftX = HalvingsToFit(width, maxWidth);
    const int shiftY = HalvingsToFit(height, maxHeight);
    if (shiftX == 0 && shiftY == 0) {
        return Decode(bytes, name);
    }
    // Too large for the caller: a PNG is shrunk while it is read, so that the whole picture is
    // never held; other files are decoded whole and then shrunk.
    if (IsPngData(bytes)) {
        ReducedPicture picture;
        const std::string failure = ReadReducedPng(bytes, shiftX, shiftY, picture);
        if (failure.empty()) {
            return FromRgba(picture.rgba.data(), picture.width, picture.height, picture.alpha);
        }
        if (failure != "interlaced") {
            VL_THROW("Drawing: unable to read image '" + name + "': " + failure);
        }
    }
    Bitmap bitmap = Decode(bytes, name);
    bitmap.ResizeImage(width >> shiftX, height >> shiftY, true);
    return bitmap;
}

Bitmap LoadImageFile(const std::string& fileName)
{
    return LoadImageFile(fileName, MaxImageFileSide, MaxImageFileSide);
}

Bitmap LoadImageFile(const std::string& fileName, int maxWidth, int maxHeight)
{
    Io::FileStream stream(fileName, Io::FileStream::ReadAccess);
    return LoadImageMemory(stream.ReadAll(), fileName, maxWidth, maxHeight);
}

void SaveImageFile(const Surface& surface, const std::string& fileName)
{
    std::string extension = Lower(Io::GetFilenameExt(fileName));
    if (extension != "tga" && extension != "png" && extension != "bmp") {
        VL_THROW("Drawing: unable to save image '" + fileName + "': unknown image file extension '"
                 + extension + "'");
    }
    if (surface.GetWidth() <= 0 || surface.GetHeight() <= 0 || surface.GetWidth() > 65535
        || surface.GetHeight() > 65535) {
        VL_THROW("Drawing: unable to save image '" + fileName + "' of size "
                 + std::to_string(surface.GetWidth()) + " x " + std::to_string(surface.GetHeight()));
    }
    Io::FileStream stream(fileName, Io::FileStream::WriteAccess);
    bool written = true;
    if (extension == "tga") {
        WriteTga(surface, stream);
    } else if (extension == "png") {
        std::vector<std::uint8_t> rgba = ToBytes(surface, 4);
        written = stbi_write_png_to_func(WriteToStream, &stream, surface.GetWidth(),
                                         surface.GetHeight(), 4, rgba.data(),
                                         surface.GetWidth() * 4) != 0;
    } else {
        std::vector<std::uint8_t> rgb = ToBytes(surface, 3);
        written = stbi_write_bmp_to_func(WriteToStream, &stream, surface.GetWidth(),
                                         surface.GetHeight(), 3, rgb.data()) != 0;
    }
    if (!written) {
        VL_THROW("Drawing: unable to encode image '" + fileName + "'");
    }
    stream.Flush();
}

} // namespace Vl::Core::Drawing
