/*
 * Decodes TGA files into RGBA rows for a RowReducer. ReadHeader unpacks the 18-byte header and
 * accepts indexed, true-colour and grey pictures, raw or run-length. TgaDecoder reads the colour
 * map and then the pixels one row at a time, keeping run-length packet state from one row to the
 * next. ReadReducedTga mirrors rows stored right to left and hands each row to the reducer at its
 * top-down position. The first failure stops reading and is returned.
 */
#include "Core/Drawing/ReducedTga.h"

#include "Core/Drawing/ByteReader.h"

#include <algorithm>
#include <vector>

namespace Vl::Core::Drawing {

namespace {

constexpr std::size_t HeaderSize = 18;

enum Kind { Mapped, TrueColour, Grey };

struct TgaHeader {
    std::uint32_t idLength;
    std::uint32_t mapType;
    std::uint32_t type;
    std::uint32_t mapFirst;
    std::uint32_t mapLength;
    std::uint32_t mapBits;
    int width;
    int height;
    std::uint32_t bits;
    std::uint32_t descriptor;

    // Types 9, 10 and 11 are the run-length forms of 1, 2 and 3, so the low three bits pick the
    // kind.
    Kind GetKind() const { return (type & 7) == 1 ? Mapped : (type & 7) == 2 ? TrueColour : Grey; }
    // The alpha bits of each pixel as the descriptor declares them: a 32-bit picture that
    // declares none carries padding, not alpha, in its fourth byte (as capture tools write), and
    // a 16-bit one that declares one keeps it in the top bit.
    std::uint32_t AlphaBits() const { return descriptor & 0x0F; }
    bool HasAlpha() const
    {
        switch (GetKind()) {
        case Mapped:
            // An indexed picture has alpha only through 32-bit map entries; 16-bit grey carries
            // its alpha in each pixel's second byte.
            return mapBits == 32;
        case Grey:
            return bits == 16;
        case TrueColour:
            return (bits == 32 || bits == 16) && AlphaBits() > 0;
        }
        return false;
    }
    bool IsRunLength() const { return type >= 9; }
};

bool ReadHeader(const ByteReader& in, TgaHeader& header)
{
    if (!in.Has(0, HeaderSize)) {
        return false;
    }
    // Offsets: id length 0, map type 1, picture type 2, first map index 3, map length 5, map entry
    // bits 7, width 12, height 14, pixel bits 16, descriptor 17. The bytes from 8 to 11 are not
    // read.
    header = {in.U8(0),  in.U8(1),       in.U8(2),       in.U16(3),  in.U16(5),
              in.U8(7),  int(in.U16(12)), int(in.U16(14)), in.U8(16), in.U8(17)};
    const std::uint32_t type = header.type;
    if (header.mapType > 1 || !(type == 1 || type == 2 || type == 3 || type == 9 || type == 10 ||
                                type == 11)) {
        return false;
    }
    // Sizes are unsigned 16-bit, so zero is the only bad size; the two top descriptor bits declare
    // interleaving.
    if (header.width == 0 || header.height == 0 || (header.descriptor & 0xC0) != 0) {
        return false; // interleaved rows are a format of the past nothing writes
    }
    const std::uint32_t bits = header.bits;
    switch (header.GetKind()) {
    case Mapped:
        return header.mapType == 1 && header.mapLength > 0 && (bits == 8 || bits == 16) &&
               (header.mapBits == 15 || header.mapBits == 16 || header.mapBits == 24 ||
                header.mapBits == 32);
    case TrueColour:
        return bits == 15 || bits == 16 || bits == 24 || bits == 32;
    case Grey:
        return bits == 8 || bits == 16;
    }
    return false;
}

// One colour of bits bits (stored blue first) as R, G, B, A; opaque unless withAlpha, when a
// 16-bit colour's top bit or a 32-bit colour's fourth byte is its alpha.
void ReadColour(const std::uint8_t* in, std::uint32_t bits, bool withAlpha, std::uint8_t* out)
{
    if (bits == 15 || bits == 16) {
        const std::uint32_t value = in[0] | (std::uint32_t(in[1]) << 8);
        // Five bits widen to eight by repeating their top bits: 31 gives 248|7 = 255, and 16 gives
        // 128|4 = 132.
        const auto expand = [](std::uint32_t five) { return std::uint8_t((five << 3) | (five >> 2)); };
        out[0] = expand((value >> 10) & 31);
        out[1] = expand((value >> 5) & 31);
        out[2] = expand(value & 31);
        // With alpha, a clear top bit means fully transparent and a set one opaque; 15-bit colours
        // are always opaque.
        out[3] = bits == 16 && withAlpha && (value & 0x8000) == 0 ? 0 : 0xff;
        return;
    }
    out[0] = in[2];
    out[1] = in[1];
    out[2] = in[0];
    out[3] = bits == 32 && withAlpha ? in[3] : 0xff;
}

class TgaDecoder {
public:
    // The reader and the header are held by reference and must outlive the decoder. Pixel bytes
    // round up, so 15 bits take 2.
    TgaDecoder(const ByteReader& in, const TgaHeader& header)
        : mIn(in), mHeader(header), mPixelBytes((header.bits + 7) / 8)
    {
    }

    std::string ReadMap(std::size_t& at)
    {
        const std::size_t entryBytes = (mHeader.mapBits + 7) / 8;
        const std::uint64_t mapBytes = std::uint64_t(mHeader.mapLength) * entryBytes;
        // A map is skipped for true-colour and grey pictures too, but only an indexed picture
        // keeps its entries. Entries narrower than 32 bits are read as opaque.
        if (mHeader.mapType == 1 && !mIn.Has(at, mapBytes)) {
            return "file truncated: the colour map is cut short";
        }
        if (mHeader.GetKind() == Mapped) {
            mMap.resize(std::size_t(mHeader.mapLength) * 4);
            for (std::size_t i = 0; i < mHeader.mapLength; ++i) {
                ReadColour(mIn.At(at + i * entryBytes), mHeader.mapBits, mHeader.mapBits == 32,
                           &mMap[i * 4]);
            }
        }
        if (mHeader.mapType == 1) {
            at += std::size_t(mapBytes);
        }
        return std::string();
    }

    // The next width pixels as R, G, B, A.
    std::string ReadRow(std::size_t& at, std::uint8_t* out)
    {
        for (int x = 0; x < mHeader.width; ++x, out += 4) {
            // The packet state lives in the decoder, so a packet may run past the end of a row
            // into the next one.
            if (mHeader.IsRunLength() && mLeft == 0) {
                if (!mIn.Has(at, 1)) {
                    return "file truncated: run-length data ends inside the picture";
                }
                const std::uint32_t packet = mIn.U8(at++);
                // The low seven bits hold the count minus one and the top bit marks a run: 0x83
                // repeats one pixel 4 times, and 0x02 is followed by 3 literal pixels.
                mLeft = (packet & 0x7F) + 1;
                mRun = (packet & 0x80) != 0;
                mRunRead = false;
            }
            // Raw pictures never set mRun, so every pixel is read. A run reads only its first
            // pixel, and mPixel supplies the repeats.
            if (!mRun || !mRunRead) {
                if (!mIn.Has(at, mPixelBytes)) {
                    return "file truncated: the pixels end inside the picture";
                }
                const std::string failure = ReadPixel(mIn.At(at), mPixel);
                if (!failure.empty()) {
                    return failure;
                }
                at += mPixelBytes;
                mRunRead = true;
            }
            std::copy(mPixel, mPixel + 4, out);
            if (mHeader.IsRunLength()) {
                --mLeft;
            }
        }
        return std::string();
    }

private:
    std::string ReadPixel(const std::uint8_t* in, std::uint8_t* out) const
    {
        switch (mHeader.GetKind()) {
        case Mapped: {
            const std::uint32_t index = mHeader.bits == 8 ? in[0] : in[0] | (std::uint32_t(in[1]) << 8);
            // Indices count from mapFirst: with mapFirst 16 and mapLength 240, index 16 is entry 0
            // and 255 is entry 239, while 15 and 256 are refused.
            if (index < mHeader.mapFirst || index - mHeader.mapFirst >= mHeader.mapLength) {
                return "colour index " + std::to_string(index) + " outside the colour map";
            }
            std::copy_n(&mMap[std::size_t(index - mHeader.mapFirst) * 4], 4, out);
            return std::string();
        }
        case TrueColour:
            ReadColour(in, mHeader.bits, mHeader.HasAlpha(), out);
            return std::string();
        case Grey:
            out[0] = out[1] = out[2] = in[0];
            out[3] = mHeader.bits == 16 ? in[1] : 0xff;
            return std::string();
        }
        return std::string();
    }

    const ByteReader& mIn;
    const TgaHeader& mHeader;
    const std::size_t mPixelBytes;
    std::vector<std::uint8_t> mMap;
    // Pixels left in the current packet; mRun marks a repeat packet, and mRunRead that its pixel
    // is already in mPixel.
    std::uint32_t mLeft = 0;
    bool mRun = false;
    bool mRunRead = false;
    std::uint8_t mPixel[4] = {};
};

} // namespace

bool ReadTgaSize(const std::string& bytes, int& width, int& height)
{
    TgaHeader header;
    if (!ReadHeader(ByteReader(bytes), header)) {
        return false;
    }
    width = header.width;
    height = header.height;
    return true;
}

std::string ReadReducedTga(const std::string& bytes, int shiftX, int shiftY,
                           ReducedPicture& picture)
{
    const ByteReader in(bytes);
    TgaHeader header;
    if (!ReadHeader(in, header)) {
        return "not a TGA header";
    }
    picture.alpha = header.HasAlpha();
    TgaDecoder decoder(in, header);
    std::size_t at = HeaderSize + header.idLength;
    std::string failure = decoder.ReadMap(at);
    RowReducer reducer(header.width, header.height, shiftX, shiftY, picture);
    std::vector<std::uint8_t> row(std::size_t(header.width) * 4);
    const bool topFirst = (header.descriptor & 0x20) != 0;
    const bool rightFirst = (header.descriptor & 0x10) != 0;
    for (int i = 0; i < header.height && failure.empty(); ++i) {
        failure = decoder.ReadRow(at, row.data());
        if (!failure.empty()) {
            break;
        }
        if (rightFirst) {
            // Swaps whole pixels from both ends: for 3 pixels, l=0 and r=8 swap, then both reach 4
            // and stop; a single pixel is never swapped.
            for (std::size_t l = 0, r = row.size() - 4; l < r; l += 4, r -= 4) {
                std::swap_ranges(&row[l], &row[l + 4], &row[r]);
            }
        }
        // Bottom-up unless descriptor bit 0x20 is set, so the first stored row goes to height-1.
        reducer.AddRow(topFirst ? i : header.height - 1 - i, row.data());
    }
    return failure;
}

} // namespace Vl::Core::Drawing
