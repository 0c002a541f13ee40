#include "Core/Drawing/ReducedJpeg.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

namespace Vl::Core::Drawing {

namespace {

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char reason[JMSG_LENGTH_MAX] = "";
};

void Fail(j_common_ptr info)
{
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    if (errors->reason[0] == '\0') {
        info->err->format_message(info, errors->reason);
    }
    std::longjmp(errors->jump, 1);
}

// Warnings pass, but data that ends before the picture does is a truncated file: the decoder
// would fill the rest of a huge claimed picture with grey, at length.
void Warn(j_common_ptr info, int level)
{
    if (level >= 0) {
        return;
    }
    const int code = info->err->msg_code;
    if (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER) {
        auto* errors = reinterpret_cast<ErrorManager*>(info->err);
        std::snprintf(errors->reason, sizeof errors->reason, "file truncated: %s",
                      code == JWRN_JPEG_EOF ? "the data ends inside the picture"
                                            : "a scan ends before its picture");
        Fail(info);
    }
}

// Everything the reading changes lives here, outside the frame that setjmp returns to twice.
struct Reading {
    jpeg_decompress_struct info;
    std::vector<JSAMPLE> row;
    std::vector<std::uint8_t> rgba;
    std::unique_ptr<RowReducer> reducer;
};

void ToRgba(const jpeg_decompress_struct& info, const JSAMPLE* in, std::uint8_t* out)
{
    const JDIMENSION width = info.output_width;
    for (JDIMENSION x = 0; x < width; ++x, out += 4) {
        if (info.out_color_space == JCS_CMYK) {
            // Adobe's files store the inks inverted: the colour is ink times black.
            const unsigned k = in[3];
            out[0] = std::uint8_t(in[0] * k / 255);
            out[1] = std::uint8_t(in[1] * k / 255);
            out[2] = std::uint8_t(in[2] * k / 255);
            in += 4;
        } else {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
            in += 3;
        }
        out[3] = 0xff;
    }
}

// Runs between setjmp and the jump of a failure: it makes no object that needs its destructor.
void ReadRows(Reading& reading, const std::string& bytes, int shiftX, int shiftY,
              ReducedPicture& picture)
{
    jpeg_decompress_struct& info = reading.info;
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    const JDIMENSION width = info.image_width;
    const JDIMENSION height = info.image_height;
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    // The decoder's own scaling (by 1/2, 1/4 or 1/8), as far as both sides are halved.
    const int scale = std::min({shiftX, shiftY, 3});
    info.scale_num = 1;
    info.scale_denom = 1u << scale;
    jpeg_start_decompress(&info);
    reading.row.resize(std::size_t(info.output_width) * std::size_t(info.output_components));
    reading.rgba.resize(std::size_t(info.output_width) * 4);
    // The decoder's rows round up; the result has the size every format halves to.
    picture.alpha = false;
    reading.reducer.reset(new RowReducer(int(info.output_width), int(info.output_height),
                                         shiftX - scale, shiftY - scale, picture));
    reading.reducer->Crop(int(width >> shiftX), int(height >> shiftY));
    while (info.output_scanline < info.output_height) {
        const int y = int(info.output_scanline);
        JSAMPROW row = reading.row.data();
        jpeg_read_scanlines(&info, &row, 1);
        ToRgba(info, reading.row.data(), reading.rgba.data());
        reading.reducer->AddRow(y, reading.rgba.data());
    }
}

} // namespace

bool IsJpegData(const std::string& bytes)
{
    return bytes.size() >= 3 && std::uint8_t(bytes[0]) == 0xFF && std::uint8_t(bytes[1]) == 0xD8 &&
           std::uint8_t(bytes[2]) == 0xFF;
}

bool ReadJpegSize(const std::string& bytes, int& width, int& height)
{
    const auto byte = [&bytes](std::size_t at) { return std::uint32_t(std::uint8_t(bytes[at])); };
    std::size_t at = 2;
    while (at < bytes.size()) {
        if (byte(at) != 0xFF) {
            return false;
        }
        while (at < bytes.size() && byte(at) == 0xFF) {
            ++at; // fill bytes
        }
        if (at >= bytes.size()) {
            return false;
        }
        const std::uint32_t marker = byte(at++);
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            continue; // markers without a segment
        }
        if (marker == 0xD9 || marker == 0xDA || bytes.size() - at < 2) {
            return false; // the end, or a scan, before any frame header
        }
        const std::size_t length = (byte(at) << 8) | byte(at + 1);
        if (length < 2 || bytes.size() - at < length) {
            return false;
        }
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                           marker != 0xCC;
        if (frame) {
            if (length < 7) {
                return false;
            }
            height = int((byte(at + 3) << 8) | byte(at + 4));
            width = int((byte(at + 5) << 8) | byte(at + 6));
            return true;
        }
        at += length;
    }
    return false;
}

std::string ReadReducedJpeg(const std::string& bytes, int shiftX, int shiftY,
                            ReducedPicture& picture)
{
    ErrorManager errors;
    Reading reading;
    reading.info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = Fail;
    errors.base.emit_message = Warn;
    volatile bool read = false;
    volatile bool created = false;
    if (setjmp(errors.jump) == 0) {
        jpeg_create_decompress(&reading.info);
        created = true;
        // Past this the decoder would need a backing store, which it has not: it fails.
        reading.info.mem->max_memory_to_use = MaxJpegWorkBytes;
        ReadRows(reading, bytes, shiftX, shiftY, picture);
        read = true;
    }
    if (created) {
        jpeg_destroy_decompress(&reading.info);
    }
    if (read) {
        return std::string();
    }
    if (errors.base.msg_code == JERR_NO_BACKING_STORE) {
        return "the picture needs more than " + std::to_string(MaxJpegWorkBytes >> 20) +
               " MB to decode";
    }
    return errors.reason[0] != '\0' ? std::string(errors.reason) : std::string("corrupt JPEG data");
}

} // namespace Vl::Core::Drawing
