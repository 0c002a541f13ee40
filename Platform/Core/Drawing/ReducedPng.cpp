#include "Core/Drawing/ReducedPng.h"

#include <png.h>

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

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
    std::unique_ptr<RowReducer> reducer;
    // A palette picture is read as indices and coloured here: libpng would show an index past
    // the palette as some colour without a word.
    int colours = 0;                // entries of the palette; 0 for other pictures
    png_byte palette[256 * 4] = {}; // RGBA of each entry
    std::vector<png_byte> indices;
};

// Takes the palette and its transparency when the picture has one.
void TakePalette(Reading& reading)
{
    png_colorp entries = nullptr;
    int count = 0;
    if (png_get_color_type(reading.png, reading.info) != PNG_COLOR_TYPE_PALETTE ||
        png_get_PLTE(reading.png, reading.info, &entries, &count) == 0 || count <= 0) {
        return;
    }
    png_bytep alpha = nullptr;
    int alphas = 0;
    if (png_get_valid(reading.png, reading.info, PNG_INFO_tRNS) != 0) {
        png_get_tRNS(reading.png, reading.info, &alpha, &alphas, nullptr);
    }
    reading.colours = std::min(count, 256);
    for (int i = 0; i < reading.colours; ++i) {
        png_byte* rgba = &reading.palette[i * 4];
        rgba[0] = entries[i].red;
        rgba[1] = entries[i].green;
        rgba[2] = entries[i].blue;
        rgba[3] = alpha != nullptr && i < alphas ? alpha[i] : 0xFF;
    }
}

// The next row (of the picture or of an interlaced pass) of count pixels as RGBA in row.
void ReadRow(Reading& reading, png_uint_32 count)
{
    if (reading.colours == 0) {
        png_read_row(reading.png, reading.row.data(), nullptr);
        return;
    }
    png_read_row(reading.png, reading.indices.data(), nullptr);
    for (png_uint_32 x = 0; x < count; ++x) {
        const int index = reading.indices[x];
        if (index >= reading.colours) {
            // Runs between setjmp and the jump of a failure: no object with a destructor.
            char reason[96];
            std::snprintf(reason, sizeof reason,
                          "colour index %d outside the palette of %d colours", index,
                          reading.colours);
            png_error(reading.png, reason);
        }
        std::memcpy(&reading.row[std::size_t(x) * 4], &reading.palette[index * 4], 4);
    }
}

// The rows of one interlaced pass, added pixel by pixel where the pass puts them.
void ReadPass(Reading& reading, int pass, png_uint_32 width, png_uint_32 height)
{
    const png_uint_32 columns = PNG_PASS_COLS(width, pass);
    const png_uint_32 rows = PNG_PASS_ROWS(height, pass);
    if (columns == 0 || rows == 0) {
        return;
    }
    for (png_uint_32 r = 0; r < rows; ++r) {
        ReadRow(reading, columns);
        reading.reducer->AddPixels(int(PNG_ROW_FROM_PASS_ROW(r, pass)),
                                   int(PNG_PASS_START_COL(pass)),
                                   1 << PNG_PASS_COL_SHIFT(pass), int(columns),
                                   reading.row.data());
    }
}

// The rows, averaged into the picture. Runs between setjmp and the jump of a failure: it makes
// no object that needs its destructor.
void ReadRows(Reading& reading, int shiftX, int shiftY, ReducedPicture& picture)
{
    png_structp png = reading.png;
    png_infop info = reading.info;
    png_read_info(png, info);
    const bool interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    const int colourType = png_get_color_type(png, info);
    picture.alpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 ||
                    png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    TakePalette(reading);
    if (reading.colours != 0) {
        png_set_packing(png); // one index a byte
    } else {
        png_set_expand(png);
        png_set_strip_16(png);
        png_set_gray_to_rgb(png);
        if (!picture.alpha) {
            png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
        }
    }
    png_read_update_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    reading.row.resize(std::size_t(width) * 4);
    reading.indices.resize(reading.colours != 0 ? std::size_t(width) : 0);
    reading.reducer.reset(new RowReducer(int(width), int(height), shiftX, shiftY, picture));
    if (interlaced) {
        // Passes come one after another, each over the whole picture: their pixels are summed
        // into the result's blocks wherever they fall.
        for (int pass = 0; pass < 7; ++pass) {
            ReadPass(reading, pass, width, height);
        }
        reading.reducer->FinishPixels();
        return;
    }
    for (png_uint_32 y = 0; y < height; ++y) {
        ReadRow(reading, width);
        reading.reducer->AddRow(int(y), reading.row.data());
    }
}

} // namespace

bool IsPngData(const std::string& bytes)
{
    return bytes.size() >= 8 &&
           png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) == 0;
}

bool ReadPngSize(const std::string& bytes, int& width, int& height)
{
    if (!IsPngData(bytes) || bytes.size() < 24 || bytes.compare(12, 4, "IHDR") != 0) {
        return false;
    }
    const auto* header = reinterpret_cast<png_const_bytep>(bytes.data());
    width = int(std::min<png_uint_32>(png_get_uint_32(header + 16), INT_MAX));
    height = int(std::min<png_uint_32>(png_get_uint_32(header + 20), INT_MAX));
    return true;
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
    // The check words of critical chunks were checked with the file's layout; an ancillary chunk
    // that does not match its own is skipped.
    png_set_crc_action(reading.png, PNG_CRC_DEFAULT, PNG_CRC_DEFAULT);
    volatile bool read = false;
    if (reading.info != nullptr && setjmp(png_jmpbuf(reading.png)) == 0) {
        png_set_read_fn(reading.png, &source, ReadBytes);
        ReadRows(reading, shiftX, shiftY, picture);
        read = true;
    } else if (reading.info == nullptr) {
        std::strncpy(failure.reason, "out of memory", sizeof failure.reason - 1);
    }
    png_destroy_read_struct(&reading.png, &reading.info, nullptr);
    return read ? std::string() : std::string(failure.reason);
}

} // namespace Vl::Core::Drawing
