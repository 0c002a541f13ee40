/*
 * Fills a locked Direct3D 9 texture level from a drawing surface, row by row, and checks that a
 * level's dimensions match the surface.
 */
#include "OrrelD3d9/TextureUpload.h"

#include "Core/Drawing/Surface.h"

#include <cstring>

namespace Vl::OrrelD3d9 {

void CopyRows(const Vl::Core::Drawing::Surface& image, const D3DLOCKED_RECT& locked)
{
    if (!locked.pBits) {
        return;
    }
    // Computed in size_t so a wide image cannot overflow int; for example, 100 pixels at 24 bits
    // give 300 bytes.
    const std::size_t rowBytes =
        static_cast<std::size_t>(image.GetWidth()) * static_cast<std::size_t>(image.GetBitsPerPixel()) / 8;
    auto* target = static_cast<unsigned char*>(locked.pBits);
    for (int y = 0; y < image.GetHeight(); ++y) {
        // Destination rows step by Pitch, which can be larger than rowBytes because of padding at
        // the end of each row.
        std::memcpy(target + static_cast<std::ptrdiff_t>(y) * locked.Pitch, image.GetRow(y),
                    rowBytes);
    }
}

bool SameSize(const D3DSURFACE_DESC& level, const Vl::Core::Drawing::Surface& image)
{
    return static_cast<int>(level.Width) == image.GetWidth() &&
           static_cast<int>(level.Height) == image.GetHeight();
}

} // namespace Vl::OrrelD3d9
