// Feeds arbitrary bytes to the image file reader (TGA, PNG, BMP and the decoder's other formats).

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
    return 0;
}
