// Feeds arbitrary bytes to the image file reader (TGA, PNG, BMP and the decoder's other formats),
// at the image's own size and shrunk to a few pixels (a PNG then read row by row).

#include "FuzzSupport.h"

#include "Core/Drawing/Bitmap.h"
#include "Core/Drawing/ImageFile.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    VlFuzz::QuietLog();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    VlFuzz::Guarded([&bytes] { Vl::Core::Drawing::LoadImageMemory(bytes, "fuzz"); });
    VlFuzz::Guarded([&bytes] { Vl::Core::Drawing::LoadImageMemory(bytes, "fuzz", 3, 2); });
    return 0;
}
