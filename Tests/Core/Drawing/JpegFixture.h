/*
 * Builds a JPEG entirely in memory with libjpeg and returns its bytes as a string. The encoder is
 * set up with a memory destination, default settings, quality 95 and optionally progressive scans.
 * Rows are then fed one at a time until next_scanline reaches the height.
 */
#pragma once
// JPEG files of smooth colours written with libjpeg, for the image tests and the fuzz seeds:
// red rises across, green down, blue stays at 128.

#include <jpeglib.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace Vl::Tests {

inline std::string MakeJpeg(int width, int height, bool progressive)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // jpeg_set_defaults reads in_color_space, so it must come after the colour space is set.
    // Quality and progression then override those defaults.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    if (progressive) {
        jpeg_simple_progression(&info);
    }
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(std::size_t(width) * 3);
    while (info.next_scanline < info.image_height) {
        const int y = int(info.next_scanline);
        for (int x = 0; x < width; ++x) {
            // Integer division keeps every channel below 255. With width 4, for example, x = 3
            // gives 3 * 255 / 4 = 191.
            row[std::size_t(x) * 3] = JSAMPLE(x * 255 / width);
            row[std::size_t(x) * 3 + 1] = JSAMPLE(y * 255 / height);
            row[std::size_t(x) * 3 + 2] = JSAMPLE(128);
        }
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&info, &pointer, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // libjpeg filled buffer and size during jpeg_finish_compress. The bytes are copied into the
    // string before the buffer is freed.
    std::string bytes(reinterpret_cast<char*>(buffer), size);
    std::free(buffer);
    return bytes;
}

} // namespace Vl::Tests
