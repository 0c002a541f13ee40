/*
 * Writes a surface's pixels to an image file. Each pixel in a format Texel::Read handles is read
 * as four floats, clamped to 0..1, rounded to 8 bits and stored in a 32-bit bitmap, which
 * SaveImageFile then writes. The PresentedFrame and Surface overloads only pass their pixels,
 * pitch, size and format on to the raw overload.
 */
#include "D3d9/Raster/SurfaceImage.h"

#include "D3d9/Raster/Texel.h"
#include "D3d9/Surface.h"

#include "Core/Debug/Exception.h"
#include "Core/Drawing/Bitmap.h"
#include "Core/Drawing/ImageFile.h"

#include <algorithm>

namespace D3d9::Raster {

void SurfaceImage::Save(const BYTE* bits, UINT pitch, UINT width, UINT height, D3DFORMAT format,
                        const std::string& fileName)
{
    // Checked before the bitmap is made, so an unreadable format fails with the file name and the
    // format number.
    if (!Texel::CanRead(format))
        VL_THROW("D3d9: cannot save '" + fileName + "': surface format " +
                 std::to_string(int(format)) + " is not readable");
    using namespace Vl::Core::Drawing;
    Bitmap image(int(width), int(height),
                 PixelFormat(32, 0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u, PixelFormat::IntegerFlag));
    for (UINT y = 0; y < height; ++y) {
        std::uint8_t* row = image.GetRow(int(y));
        for (UINT x = 0; x < width; ++x) {
            float rgba[4];
            Texel::Read(bits, pitch, format, int(x), int(y), rgba);
            // Adding 0.5 before the cast rounds to nearest, so 0.5 becomes 127.5 + 0.5 = 128. The
            // bytes go blue, green, red, alpha: the order the masks above give for a little-endian
            // 32-bit pixel.
            const std::uint8_t bgra[4] = {
                std::uint8_t(std::clamp(rgba[2], 0.0f, 1.0f) * 255.0f + 0.5f),
                std::uint8_t(std::clamp(rgba[1], 0.0f, 1.0f) * 255.0f + 0.5f),
                std::uint8_t(std::clamp(rgba[0], 0.0f, 1.0f) * 255.0f + 0.5f),
                std::uint8_t(std::clamp(rgba[3], 0.0f, 1.0f) * 255.0f + 0.5f)};
            std::copy(bgra, bgra + 4, row + 4 * x);
        }
    }
    SaveImageFile(image, fileName);
}

void SurfaceImage::Save(const PresentedFrame& frame, const std::string& fileName)
{
    Save(frame.Pixels.data(), frame.Pitch, frame.Width, frame.Height, frame.Format, fileName);
}

void SurfaceImage::Save(const Surface& surface, const std::string& fileName)
{
    Save(surface.Bits(), surface.Pitch(), surface.Desc().Width, surface.Desc().Height,
         surface.Desc().Format, fileName);
}

} // namespace D3d9::Raster
