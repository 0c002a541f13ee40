// Feeds arbitrary bytes to the image file reader (PNG, JPEG, BMP and TGA, and anything else it
// must refuse), within the largest texture of the device as a file texture reads them, and
// shrunk to a few pixels. scripts/fuzz runs it with a limit of time and memory per input, so
// that a hang or a swell counts as a finding.

#include "FuzzSupport.h"

#include "Core/Drawing/Bitmap.h"
#include "Core/Drawing/ImageFile.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    VlFuzz::QuietLog();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    VlFuzz::Guarded([&bytes] { Vl::Core::Drawing::LoadImageMemory(bytes, "fuzz", 4096, 4096); });
    VlFuzz::Guarded([&bytes] { Vl::Core::Drawing::LoadImageMemory(bytes, "fuzz", 3, 2); });
    return 0;
}
