/*
 * Wraps pixel memory owned by the caller as a checked surface, copies one surface onto another
 * with clipping and format conversion, and writes a surface to an image file. Assign checks
 * everything before it stores anything, so a throw leaves the fields as they were.
 */
#include "Core/Drawing/Surface.h"

#include "Core/Drawing/ImageFile.h"
#include "Core/Drawing/PixelCodec.h"
#include "Core/Debug/Exception.h"

#include <algorithm>
#include <cstring>

namespace Vl::Core::Drawing {

Surface::Surface(int width, int height, int pitch, const PixelFormat& format, void* pixels)
{
    Assign(width, height, pitch, format, static_cast<std::uint8_t*>(pixels));
}

void Surface::Assign(int width, int height, int pitch, const PixelFormat& format,
                     std::uint8_t* pixels)
{
    // Computed in 64 bits so that a huge width cannot overflow when it is checked against the
    // pitch.
    std::int64_t rowBytes = std::int64_t(width) * (format.GetBitsPerPixel() / 8);
    if (width < 0 || height < 0 || pitch < rowBytes) {
        VL_THROW("Drawing: invalid surface " + std::to_string(width) + " x " + std::to_string(height)
                 + " with pitch " + std::to_string(pitch));
    }
    if (!pixels && width > 0 && height > 0) {
        VL_THROW("Drawing: surface " + std::to_string(width) + " x " + std::to_string(height)
                 + " has no pixels");
    }
    mWidth = width;
    mHeight = height;
    mPitch = pitch;
    mFormat = format;
    mPixels = pixels;
}

void Surface::BlitImage(int x, int y, const Surface& source)
{
    // The rectangle of source pixels that lands inside this surface.
    int left = std::max(0, -x);
    // Example: x = -3, source width 10 and target width 5 give left 3 and right 8, so source
    // columns 3 to 7 land at target columns 0 to 4.
    int top = std::max(0, -y);
    std::int64_t right = std::min<std::int64_t>(source.mWidth, std::int64_t(mWidth) - x);
    std::int64_t bottom = std::min<std::int64_t>(source.mHeight, std::int64_t(mHeight) - y);
    if (left >= right || top >= bottom) {
        return;
    }
    int columns = int(right - left);
    if (source.mFormat == mFormat) {
        size_t bytes = size_t(GetBytesPerPixel());
        for (int row = top; row < bottom; ++row) {
            // memmove allows the source and target rows to overlap, as when both views share the
            // same memory.
            std::memmove(GetRow(y + row) + size_t(x + left) * bytes,
                         source.GetRow(row) + size_t(left) * bytes, size_t(columns) * bytes);
        }
        return;
    }
    PixelCodec from(source.mFormat);
    PixelCodec to(mFormat);
    for (int row = top; row < bottom; ++row) {
        const std::uint8_t* in = source.GetRow(row) + size_t(left) * from.GetBytesPerPixel();
        std::uint8_t* out = GetRow(y + row) + size_t(x + left) * to.GetBytesPerPixel();
        for (int column = 0; column < columns; ++column) {
            // Different formats go through Argb, one pixel at a time.
            to.Write(out, from.Read(in));
            in += from.GetBytesPerPixel();
            out += to.GetBytesPerPixel();
        }
    }
}

void Surface::SaveImage(const std::string& fileName, float /*quality*/) const
{
    // quality is not passed on to the file writer.
    SaveImageFile(*this, fileName);
}

} // namespace Vl::Core::Drawing
