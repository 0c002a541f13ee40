#pragma once
// Saving what the device drew as an image file (PNG, TGA or BMP by the extension), for tests
// and for the host.

#include "D3d9/DeviceState.h"

#include <string>

namespace D3d9 {
class Surface;
}

namespace D3d9::Raster {

class SurfaceImage {
public:
    // Writes the pixels (rows pitch bytes apart) as 8-bit RGBA. Formats the rasteriser reads
    // are converted; throws Vl::Core::Debug::Exception for another format or a file that
    // cannot be written.
    static void Save(const BYTE* bits, UINT pitch, UINT width, UINT height, D3DFORMAT format,
                     const std::string& fileName);
    static void Save(const PresentedFrame& frame, const std::string& fileName);
    static void Save(const Surface& surface, const std::string& fileName);
};

} // namespace D3d9::Raster
