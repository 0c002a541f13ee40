#include "Core/Drawing/ReducedPng.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace Vl::Core::Drawing {

namespace {

struct Source {
    const std::string* bytes;
    std::size_t at;
};

void ReadBytes(png_structp png, png_bytep data, png_size_t size)
{
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    if (size > source->bytes->size() - source->at) {
        png_error(png, "file truncated");
    }
    std::memcpy(data, source->bytes->data() + source->at, size);
    source->at += size;
}

// libpng's failures end in a jump back to ReadReducedPng with the reason kept here.
struct Failure {
    char reason[256] = "";
};

void Fail(png_structp png, png_const_charp message)
{
    auto* failure = static_cast<Failure*>(png_get_error_ptr(png));
    std::strncpy(failure->reason, message, sizeof failure->reason - 1);
    png_longjmp(png, 1);
}

void IgnoreWarning(png_structp, png_const_charp) {}

// Everything the reading changes lives here, outside the frame that setjmp returns to twice.
struct Reading {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<png_byte> row;
    std::vector<std::uint64_t> sums; // 64 bits: a block can hold 2^32 and more pixels
};

// The rows, averaged into the picture. Runs between setjmp and the jump of a failure: it holds
// no object that needs its destructor.
bool ReadRows(Reading& reading, int shiftX, int shiftY, ReducedPicture& picture)
{
    png_structp png = reading.png;
    png_infop info = reading.info;
    png_read_info(png, info);
    if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) {
        return false;
    }
    const int colourType = png_get_color_type(png, info);
    picture.alpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 ||
                    png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    if (!picture.alpha) {
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    }
    png_read_update_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    picture.width = int(width >> shiftX);
    picture.height = int(height >> shiftY);
    reading.row.resize(std::size_t(width) * 4);
    reading.sums.assign(std::size_t(picture.width) * 4, 0);
    picture.rgba.resize(std::size_t(picture.width) * std::size_t(picture.height) * 4);
    const std::uint64_t block = std::uint64_t(1) << (shiftX + shiftY);
    for (int y = 0; y < picture.height << shiftY; ++y) {
        png_read_row(png, reading.row.data(), nullptr);
        const png_byte* in = reading.row.data();
        for (int x = 0; x < picture.width << shiftX; ++x, in += 4) {
            std::uint64_t* sum = &reading.sums[std::size_t(x >> shiftX) * 4];
            sum[0] += in[0];
            sum[1] += in[1];
            sum[2] += in[2];
            sum[3] += in[3];
        }
        if (((y + 1) & ((1 << shiftY) - 1)) == 0) {
            std::uint8_t* out =
                &picture.rgba[std::size_t(y >> shiftY) * std::size_t(picture.width) * 4];
            for (std::size_t i = 0; i < reading.sums.size(); ++i) {
                out[i] = std::uint8_t((reading.sums[i] + block / 2) / block);
                reading.sums[i] = 0;
            }
        }
    }
    return true;
}

} // namespace

bool IsPngData(const std::string& bytes)
{
    return bytes.size() >= 8 &&
           png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) == 0;
}

std::string ReadReducedPng(const std::string& bytes, int shiftX, int shiftY,
                           ReducedPicture& picture)
{
    Failure failure;
    Source source{&bytes, 0};
    Reading reading;
    reading.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, Fail, IgnoreWarning);
    if (reading.png == nullptr) {
        return "out of memory";
    }
    reading.info = png_create_info_struct(reading.png);
    // Chunk checksums are not checked, as the decoder of images that fit does not check them:
    // a file reads the same whatever size it is read at.
    png_set_crc_action(reading.png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    volatile bool read = false;
    if (reading.info != nullptr && setjmp(png_jmpbuf(reading.png)) == 0) {
        png_set_read_fn(reading.png, &source, ReadBytes);
        read = ReadRows(reading, shiftX, shiftY, picture);
        if (!read) {
            std::strncpy(failure.reason, "interlaced", sizeof failure.reason - 1);
        }
    } else if (reading.info == nullptr) {
        std::strncpy(failure.reason, "out of memory", sizeof failure.reason - 1);
    }
    png_destroy_read_struct(&reading.png, &reading.info, nullptr);
    return read ? std::string() : std::string(failure.reason);
}

} // namespace Vl::Core::Drawing
