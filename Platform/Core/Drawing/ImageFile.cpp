#include "Core/Drawing/ImageFile.h"

#include "Core/Drawing/Bitmap.h"
#include "Core/Drawing/ImageCheck.h"
#include "Core/Drawing/PixelCodec.h"
#include "Core/Drawing/ReducedBmp.h"
#include "Core/Drawing/ReducedJpeg.h"
#include "Core/Drawing/ReducedPng.h"
#include "Core/Drawing/ReducedTga.h"
#include "Core/Debug/Exception.h"
#include "Core/Io/FileStream.h"
#include "Core/Io/Files.h"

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

// The formats read, each recognised by its own header: the signatures of PNG, JPEG and BMP, and
// for TGA, which has none, a header whose every field makes sense.
enum class Format { None, Png, Jpeg, Bmp, Tga };

// The file's format and the picture size its header gives; Format::None for any other file.
// A PNG or JPEG whose header is cut short is known by its signature, with the size 0 x 0.
Format FindFormat(const std::string& bytes, int& width, int& height)
{
    width = 0;
    height = 0;
    if (IsPngData(bytes)) {
        ReadPngSize(bytes, width, height);
        return Format::Png;
    }
    if (IsJpegData(bytes)) {
        ReadJpegSize(bytes, width, height);
        return Format::Jpeg;
    }
    if (ReadBmpSize(bytes, width, height)) {
        return Format::Bmp;
    }
    if (ReadTgaSize(bytes, width, height)) {
        return Format::Tga;
    }
    return Format::None;
}

std::string ReadReduced(Format format, const std::string& bytes, int shiftX, int shiftY,
                        ReducedPicture& picture)
{
    switch (format) {
    case Format::Png:
        return ReadReducedPng(bytes, shiftX, shiftY, picture);
    case Format::Jpeg:
        return ReadReducedJpeg(bytes, shiftX, shiftY, picture);
    case Format::Bmp:
        return ReadReducedBmp(bytes, shiftX, shiftY, picture);
    case Format::Tga:
        return ReadReducedTga(bytes, shiftX, shiftY, picture);
    case Format::None:
        break;
    }
    return "unknown format";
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
    int width = 0;
    int height = 0;
    const Format format = FindFormat(bytes, width, height);
    if (format == Format::None) {
        VL_THROW("Drawing: unable to read image '" + name
                 + "': not a PNG, JPEG, BMP or TGA file");
    }
    const std::string missing = CheckImageData(bytes);
    if (!missing.empty()) {
        VL_THROW("Drawing: unable to read image '" + name + "': " + missing);
    }
    if (width <= 0 || height <= 0 || width > MaxImageFileSide || height > MaxImageFileSide) {
        VL_THROW("Drawing: image '" + name + "' has unsupported size " + std::to_string(width)
                 + " x " + std::to_string(height));
    }
    // Too large for the caller: the picture is shrunk while it is read, so that it is never
    // held whole.
    ReducedPicture picture;
    const std::string failure = ReadReduced(format, bytes, HalvingsToFit(width, maxWidth),
                                            HalvingsToFit(height, maxHeight), picture);
    if (!failure.empty()) {
        VL_THROW("Drawing: unable to read image '" + name + "': " + failure);
    }
    return FromRgba(picture.rgba.get(), picture.width, picture.height, picture.alpha);
}

Bitmap LoadImageFile(const std::string& fileName)
{
    return LoadImageFile(fileName, MaxImageFileSide, MaxImageFileSide);
}

Bitmap LoadImageFile(const std::string& fileName, int maxWidth, int maxHeight)
{
    Io::FileStream stream(fileName, Io::FileStream::ReadAccess);
    // The header first: a file of another kind (a video or archive under an image's name) is
    // refused before the rest of it is read, and so is one larger than any picture can be.
    constexpr std::size_t HeaderBytes = 64;
    std::string bytes(std::min(stream.GetSize(), HeaderBytes), '\0');
    bytes.resize(stream.Read(bytes.data(), bytes.size()));
    int width = 0;
    int height = 0;
    if (FindFormat(bytes, width, height) == Format::None) {
        VL_THROW("Drawing: unable to read image '" + fileName
                 + "': not a PNG, JPEG, BMP or TGA file");
    }
    if (std::uint64_t(stream.GetSize()) > MaxImageFileBytes) {
        VL_THROW("Drawing: image '" + fileName + "' is too large: "
                 + std::to_string(stream.GetSize()) + " bytes, more than any picture of "
                 + std::to_string(MaxImageFileSide) + " x " + std::to_string(MaxImageFileSide)
                 + " needs");
    }
    bytes += stream.ReadAll();
    return LoadImageMemory(bytes, fileName, maxWidth, maxHeight);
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
