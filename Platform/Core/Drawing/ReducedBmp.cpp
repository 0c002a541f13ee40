/*
 * Decodes BMP files into RGBA rows for a RowReducer. ReadHeader checks the file header and one of
 * the known info headers. ReadBmpSize stops there and reports only the size. ReadReducedBmp goes
 * on to choose the channel masks and build the palette of an indexed picture. It checks that every
 * row is present, converts each row through Field or the palette, and hands the row to the reducer
 * at its top-down position. Every failure comes back as a message string.
 */
#include "Core/Drawing/ReducedBmp.h"

#include "Core/Drawing/ByteReader.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace Vl::Core::Drawing {

namespace {

constexpr std::size_t FileHeaderSize = 14;

struct BmpHeader {
    std::uint32_t offset = 0;     // of the pixels from the file's start
    std::uint32_t headerSize = 0; // 12 for the oldest header, 40 and more for the later ones
    std::int64_t width = 0;
    std::int64_t height = 0;      // negative: the top row comes first
    std::uint32_t bits = 0;
    std::uint32_t compression = 0;
    std::uint32_t colours = 0;    // palette entries given, 0 for all that the bits allow
    std::uint32_t masks[4] = {};  // red, green, blue, alpha
};

bool ReadHeader(const ByteReader& in, BmpHeader& header)
{
    // Eighteen bytes cover the signature, the pixel offset at 10 and the info header's size at 14,
    // all read before the header's own length is known.
    if (!in.Has(0, FileHeaderSize + 4) || in.U8(0) != 'B' || in.U8(1) != 'M') {
        return false;
    }
    header.offset = in.U32(10);
    header.headerSize = in.U32(14);
    const std::uint32_t size = header.headerSize;
    std::uint32_t planes = 0;
    if (size == 12) {
        if (!in.Has(FileHeaderSize, 12)) {
            return false;
        }
        // The oldest header stores width and height as unsigned 16-bit values, so it cannot mark
        // top-first order.
        header.width = in.U16(18);
        header.height = in.U16(20);
        planes = in.U16(22);
        header.bits = in.U16(24);
    } else if (size == 40 || size == 52 || size == 56 || size == 64 || size == 108 || size == 124) {
        if (!in.Has(FileHeaderSize, 40)) {
            return false;
        }
        // Later headers hold signed 32-bit sizes; the cast keeps a negative height negative in the
        // 64-bit field.
        header.width = std::int32_t(in.U32(18));
        header.height = std::int32_t(in.U32(22));
        planes = in.U16(26);
        header.bits = in.U16(28);
        header.compression = in.U32(30);
        header.colours = in.U32(46);
    } else {
        return false;
    }
    const std::uint32_t bits = header.bits;
    return planes == 1 &&
           (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32);
}

// Bit fields: where a channel's bits sit and how to widen them to 8 bits.
struct Field {
    std::uint32_t mask = 0;
    int shift = 0;
    int width = 0;

    explicit Field(std::uint32_t fieldMask) : mask(fieldMask)
    {
        if (mask == 0) {
            return;
        }
        // Shift is the lowest set bit and width the run of set bits above it: 0x03E0 gives shift
        // 5, width 5. The width bound stops at bit 31.
        while (((mask >> shift) & 1) == 0) {
            ++shift;
        }
        while (width < 32 - shift && ((mask >> (shift + width)) & 1) != 0) {
            ++width;
        }
    }

    std::uint8_t Read(std::uint32_t value) const
    {
        if (width == 0) {
            return 0;
        }
        const std::uint32_t part = (value & mask) >> shift;
        if (width >= 8) {
            return std::uint8_t(part >> (width - 8));
        }
        // Repeat the bits to fill the byte: the largest value becomes 255.
        std::uint32_t wide = 0;
        for (int filled = 0; filled < 8; filled += width) {
            wide = (wide << width) | part;
        }
        // Example for width 5 and part 16: two copies give binary 1000010000 (528), and the shift
        // (8+4)/5*5-8 = 2 leaves 132; a part of 31 gives 255. A field of 8 bits or more just keeps
        // its top 8 bits.
        return std::uint8_t(wide >> ((8 + width - 1) / width * width - 8));
    }
};

} // namespace

bool ReadBmpSize(const std::string& bytes, int& width, int& height)
{
    BmpHeader header;
    const ByteReader in(bytes);
    if (!ReadHeader(in, header)) {
        // A header cut short is still a BMP's, of no known size: the caller finds it truncated.
        const bool cut = in.Has(0, 2) && in.U8(0) == 'B' && in.U8(1) == 'M' &&
                         !in.Has(0, FileHeaderSize + 40);
        width = height = 0;
        return cut;
    }
    // Sizes beyond an int are reported as the largest: the caller refuses them.
    const std::int64_t rows = header.height < 0 ? -header.height : header.height;
    width = int(std::min<std::int64_t>(header.width, INT_MAX));
    height = int(std::min<std::int64_t>(rows, INT_MAX));
    return true;
}

std::string ReadReducedBmp(const std::string& bytes, int shiftX, int shiftY,
                           ReducedPicture& picture)
{
    const ByteReader in(bytes);
    BmpHeader header;
    if (!ReadHeader(in, header)) {
        return "not a BMP header";
    }
    const std::uint32_t bits = header.bits;
    // Compression 3 means the masks are stored in the file, and it is accepted only for 16 and 32
    // bits; every other nonzero compression is refused.
    const bool fields = header.compression == 3 && (bits == 16 || bits == 32);
    if (header.compression != 0 && !fields) {
        return "compressed BMP pictures (compression " + std::to_string(header.compression) +
               ") are not supported";
    }
    // A height of -2147483648 would mean 2147483648 top-first rows, more than the int the reducer
    // takes.
    if (header.width <= 0 || header.height == 0 || header.height == -2147483648LL) {
        return "bad size";
    }
    const bool topFirst = header.height < 0;
    const std::int64_t height = topFirst ? -header.height : header.height;
    // Masks follow the 40-byte header, or are part of a longer one.
    if (fields) {
        // Three masks need 12 bytes after the 40-byte header; a header longer than 52 bytes also
        // holds the alpha mask, so 16 are needed.
        if (!in.Has(FileHeaderSize + 40, header.headerSize > 52 ? 16 : 12)) {
            return "file truncated: the bit fields are cut short";
        }
        for (int i = 0; i < 3; ++i) {
            header.masks[i] = in.U32(FileHeaderSize + 40 + std::size_t(i) * 4);
        }
        header.masks[3] = header.headerSize >= 56 ? in.U32(FileHeaderSize + 52) : 0;
    } else if (bits == 16) {
        header.masks[0] = 0x7C00;
        header.masks[1] = 0x03E0;
        header.masks[2] = 0x001F;
    } else {
        header.masks[0] = 0xFF0000;
        header.masks[1] = 0xFF00;
        header.masks[2] = 0xFF;
        // Only 32-bit pixels carry an alpha byte by default. Indexed pictures also pass through
        // here, but their masks are never used to read pixels.
        header.masks[3] = bits == 32 ? 0xFF000000u : 0;
    }
    // The palette follows the headers (and the masks that follow a 40-byte one).
    std::vector<std::uint8_t> palette;
    std::uint32_t colours = 0;
    if (bits <= 8) {
        // The 12-byte header's palette entries are three bytes (blue, green, red); later headers
        // add a fourth byte, which is not read.
        const std::size_t entryBytes = header.headerSize == 12 ? 3 : 4;
        const std::size_t at = FileHeaderSize + header.headerSize;
        // The palette lies between the headers and the pixels: no more entries than fit there.
        const std::uint64_t room =
            header.offset > at ? (std::uint64_t(header.offset) - at) / entryBytes : 0;
        // A declared count of zero, or one not below 2^bits, means the full 2^bits.
        const std::uint64_t declared = header.colours != 0 && header.colours < (1u << bits)
                                           ? header.colours
                                           : 1u << bits;
        const std::uint32_t count = std::uint32_t(std::min(declared, room));
        colours = count;
        if (count == 0) {
            return "a picture of " + std::to_string(bits) + " bits per pixel without a palette";
        }
        if (!in.Has(at, std::uint64_t(count) * entryBytes)) {
            return "file truncated: the palette is cut short";
        }
        // Sized for every possible index and zero-filled; entries past count are never coloured,
        // because the index check below refuses them first.
        palette.assign(std::size_t(1) << bits << 2, 0);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint8_t* entry = in.At(at + i * entryBytes);
            palette[i * 4] = entry[2];
            palette[i * 4 + 1] = entry[1];
            palette[i * 4 + 2] = entry[0];
            palette[i * 4 + 3] = 0xff;
        }
    }
    // Rows are padded to a multiple of 4 bytes: 3 pixels of 24 bits give (72+31)/32*4 = 12 bytes,
    // and 10 pixels of 1 bit give 4.
    const std::uint64_t stride = ((std::uint64_t(header.width) * bits + 31) / 32) * 4;
    const std::uint64_t needed = std::uint64_t(header.offset) + stride * std::uint64_t(height);
    if (!in.Has(0, needed)) {
        return "file truncated: " + std::to_string(needed) + " bytes needed, " +
               std::to_string(in.GetSize()) + " present";
    }
    const Field red(header.masks[0]);
    const Field green(header.masks[1]);
    const Field blue(header.masks[2]);
    const Field alpha(header.masks[3]);
    picture.alpha = header.masks[3] != 0;
    RowReducer reducer(int(header.width), int(height), shiftX, shiftY, picture);
    std::vector<std::uint8_t> row(std::size_t(header.width) * 4);
    bool anyAlpha = false;
    for (std::int64_t i = 0; i < height; ++i) {
        // Rows follow the offset in file order, which is bottom-up unless the height was negative.
        const std::uint8_t* in8 = in.At(std::size_t(header.offset + std::uint64_t(i) * stride));
        std::uint8_t* out = row.data();
        for (std::int64_t x = 0; x < header.width; ++x, out += 4) {
            if (bits <= 8) {
                const std::uint64_t bit = std::uint64_t(x) * bits;
                // Indices are packed from the most significant bit: at 4 bits, pixel 0 is the high
                // nibble (shift 4) and pixel 1 the low one (shift 0).
                const std::uint32_t index =
                    (in8[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                // An index past the palette has no colour: refused, not shown as black.
                if (index >= colours) {
                    return "colour index " + std::to_string(index) + " outside the palette of " +
                           std::to_string(colours) + " colours";
                }
                std::copy_n(&palette[index * 4], 4, out);
                continue;
            }
            const std::uint8_t* pixel = in8 + x * std::int64_t(bits / 8);
            std::uint32_t value = pixel[0] | (std::uint32_t(pixel[1]) << 8);
            if (bits >= 24) {
                value |= std::uint32_t(pixel[2]) << 16;
            }
            if (bits == 32) {
                value |= std::uint32_t(pixel[3]) << 24;
            }
            out[0] = red.Read(value);
            out[1] = green.Read(value);
            out[2] = blue.Read(value);
            out[3] = picture.alpha ? alpha.Read(value) : 0xff;
            anyAlpha = anyAlpha || out[3] != 0;
        }
        // The reducer gets the row's top-down position, so in a bottom-up file the first stored
        // row goes to height-1.
        reducer.AddRow(int(topFirst ? i : height - 1 - i), row.data());
    }
    // Many writers leave the fourth byte of 32-bit pixels zero: such a picture is opaque.
    if (picture.alpha && !anyAlpha) {
        for (std::size_t i = 3; i < picture.GetBytes(); i += 4) {
            picture.rgba[i] = 0xff;
        }
    }
    return std::string();
}

} // namespace Vl::Core::Drawing
