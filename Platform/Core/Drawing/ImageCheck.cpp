#include "Core/Drawing/ImageCheck.h"

#include <zlib.h>

#include <cstdint>
#include <cstdlib>

namespace Vl::Core::Drawing {

namespace {

std::uint32_t Byte(const std::string& bytes, std::size_t at)
{
    return std::uint8_t(bytes[at]);
}

std::uint32_t Le16(const std::string& bytes, std::size_t at)
{
    return Byte(bytes, at) | (Byte(bytes, at + 1) << 8);
}

std::uint32_t Le32(const std::string& bytes, std::size_t at)
{
    return Le16(bytes, at) | (Le16(bytes, at + 2) << 16);
}

std::uint32_t Be32(const std::string& bytes, std::size_t at)
{
    return (Byte(bytes, at) << 24) | (Byte(bytes, at + 1) << 16) | (Byte(bytes, at + 2) << 8) |
           Byte(bytes, at + 3);
}

std::string Truncated(std::uint64_t needed, std::size_t size)
{
    return "file truncated: " + std::to_string(needed) + " bytes needed, " + std::to_string(size) +
           " present";
}

bool IsPng(const std::string& bytes)
{
    return bytes.size() >= 8 && bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0;
}

bool IsJpegOrGif(const std::string& bytes)
{
    return (bytes.size() >= 2 && Byte(bytes, 0) == 0xFF && Byte(bytes, 1) == 0xD8) ||
           (bytes.size() >= 4 && bytes.compare(0, 4, "GIF8") == 0);
}

// The most compressed picture data a PNG of the header's picture can need: its rows as stored
// (a filter byte each, and for an interlaced picture a few more rows) with room for the worst
// expansion of deflate. 0 when the header is missing.
std::uint64_t MostPngData(const std::string& bytes)
{
    if (bytes.size() < 8 + 8 + 13 || bytes.compare(12, 4, "IHDR") != 0) {
        return 0;
    }
    const std::uint64_t width = Be32(bytes, 16);
    const std::uint64_t height = Be32(bytes, 20);
    const std::uint64_t depth = Byte(bytes, 24);
    const std::uint32_t type = Byte(bytes, 25);
    const std::uint64_t channels = type == 2 ? 3 : type == 4 ? 2 : type == 6 ? 4 : 1;
    const std::uint64_t rows = height * (1 + (width * channels * depth + 7) / 8);
    return rows + rows / 8 + 16 * height + 1024;
}

// Chunks of length, type, data and check word, one after another, ending with "IEND". Picture
// data beyond what the picture can need is refused: the decoder would inflate all of it (a
// megabyte can hold a gigabyte of zeros after the last row) before it is done.
std::string CheckPng(const std::string& bytes)
{
    const std::uint64_t mostData = MostPngData(bytes);
    std::uint64_t data = 0;
    std::size_t at = 8;
    while (true) {
        if (bytes.size() - at < 8) {
            return "file truncated: chunk header missing at byte " + std::to_string(at);
        }
        const std::uint64_t length = Be32(bytes, at);
        const bool end = bytes.compare(at + 4, 4, "IEND") == 0;
        const std::uint64_t next = at + 12 + length;
        if (next > bytes.size()) {
            return Truncated(next, bytes.size());
        }
        // A chunk the picture cannot do without (its type begins with a capital) must match its
        // check word, taken over its type and data; others that do not are skipped by the
        // decoder, as they only add information.
        const bool critical = (Byte(bytes, at + 4) & 0x20) == 0;
        if (critical && Be32(bytes, std::size_t(next) - 4) !=
                            crc32(0, reinterpret_cast<const Bytef*>(bytes.data() + at + 4),
                                  uInt(length + 4))) {
            return "chunk " + bytes.substr(at + 4, 4) + " at byte " + std::to_string(at) +
                   " is damaged: its check word does not match its contents";
        }
        if (end) {
            return std::string();
        }
        if (bytes.compare(at + 4, 4, "IDAT") == 0 && (data += length) > mostData) {
            return "the picture data (" + std::to_string(data) +
                   " bytes so far) is more than the picture can need";
        }
        at = std::size_t(next);
    }
}

// Pixel data at the offset the file header gives, rows padded to four bytes; compressed and
// other unusual layouts are left to the decoder.
std::string CheckBmp(const std::string& bytes)
{
    constexpr std::size_t BmpFileHeaderSize = 14;
    if (bytes.size() < 30) {
        return Truncated(30, bytes.size());
    }
    const std::uint32_t offset = Le32(bytes, 10);
    const std::uint32_t headerSize = Le32(bytes, 14);
    if (headerSize < 40) {
        return std::string(); // old core headers: the decoder checks them
    }
    // The decoder reads a header cut short as zeros, and then the picture it claims.
    if (bytes.size() < BmpFileHeaderSize + 40) {
        return Truncated(BmpFileHeaderSize + 40, bytes.size());
    }
    const std::int64_t width = std::int32_t(Le32(bytes, 18));
    const std::int64_t height = std::llabs(std::int64_t(std::int32_t(Le32(bytes, 22))));
    const std::uint32_t bitsPerPixel = Le16(bytes, 28);
    const std::uint32_t compression = Le32(bytes, 30);
    if (compression != 0 && compression != 3) {
        return std::string();
    }
    if (width <= 0 || bitsPerPixel == 0 || bitsPerPixel > 32) {
        return std::string();
    }
    const std::uint64_t stride = ((std::uint64_t(width) * bitsPerPixel + 31) / 32) * 4;
    const std::uint64_t needed = std::uint64_t(offset) + stride * std::uint64_t(height);
    if (needed > bytes.size()) {
        return Truncated(needed, bytes.size());
    }
    return std::string();
}

// Header, identifier and colour map, then the pixels: raw, or packets of a count byte and one
// pixel (run) or count pixels (raw).
std::string CheckTga(const std::string& bytes)
{
    constexpr std::size_t HeaderSize = 18;
    if (bytes.size() < 3) {
        return std::string();
    }
    const std::uint32_t type = Byte(bytes, 2);
    const bool runLength = type == 9 || type == 10 || type == 11;
    if (!(type == 1 || type == 2 || type == 3 || runLength)) {
        return std::string();
    }
    if (bytes.size() < HeaderSize) {
        return Truncated(HeaderSize, bytes.size());
    }
    const std::uint64_t mapLength = Le16(bytes, 5);
    const std::uint64_t mapBits = Byte(bytes, 7);
    const std::uint64_t width = Le16(bytes, 12);
    const std::uint64_t height = Le16(bytes, 14);
    const std::uint64_t bits = Byte(bytes, 16);
    if (bits == 0 || width == 0 || height == 0) {
        return std::string();
    }
    const std::uint64_t pixelBytes = (bits + 7) / 8;
    const std::uint64_t mapBytes = Byte(bytes, 1) != 0 ? mapLength * ((mapBits + 7) / 8) : 0;
    std::uint64_t at = HeaderSize + Byte(bytes, 0) + mapBytes;
    const std::uint64_t pixels = width * height;
    if (!runLength) {
        const std::uint64_t needed = at + pixels * pixelBytes;
        return needed > bytes.size() ? Truncated(needed, bytes.size()) : std::string();
    }
    std::uint64_t covered = 0;
    while (covered < pixels) {
        if (at >= bytes.size()) {
            return "file truncated: " + std::to_string(covered) + " of " + std::to_string(pixels) +
                   " pixels present";
        }
        const std::uint32_t packet = Byte(bytes, std::size_t(at));
        const std::uint64_t count = (packet & 0x7F) + 1;
        at += 1 + ((packet & 0x80) != 0 ? pixelBytes : count * pixelBytes);
        if (at > bytes.size()) {
            return "file truncated: " + std::to_string(covered) + " of " + std::to_string(pixels) +
                   " pixels present";
        }
        covered += count;
    }
    return std::string();
}

} // namespace

bool IsBmpData(const std::string& bytes)
{
    return bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
}

std::string CheckImageData(const std::string& bytes)
{
    if (IsPng(bytes)) {
        return CheckPng(bytes);
    }
    if (IsBmpData(bytes)) {
        return CheckBmp(bytes);
    }
    if (IsJpegOrGif(bytes)) {
        return std::string();
    }
    return CheckTga(bytes);
}

} // namespace Vl::Core::Drawing
