// Feeds arbitrary bytes to the image file reader (PNG, JPEG, BMP and TGA, and anything else it
// must refuse), within the largest texture of the device as a file texture reads them, and
// shrunk to a few pixels. scripts/fuzz runs it with a limit of time and memory per input, so
// that a hang or a swell counts as a finding. A PNG is also fed with its chunks' check words
// made right: the reader refuses a chunk that does not match its own, and mutated files would
// otherwise rarely reach the decoder.

#include "FuzzSupport.h"

#include "Core/Drawing/Bitmap.h"
#include "Core/Drawing/ImageFile.h"

#include <zlib.h>

#include <cstdint>
#include <string>

namespace {

// The bytes with every whole chunk's check word set to match its type and data; other files are
// left as they are.
std::string WithRightCheckWords(std::string bytes)
{
    if (bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) {
        return bytes;
    }
    std::size_t at = 8;
    while (bytes.size() - at >= 12) {
        const auto byte = [&bytes](std::size_t i) { return std::uint32_t(std::uint8_t(bytes[i])); };
        const std::uint64_t length =
            byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
        if (length > bytes.size() - at - 12) {
            break;
        }
        const std::size_t end = at + 8 + std::size_t(length);
        const uLong check =
            crc32(0, reinterpret_cast<const Bytef*>(bytes.data() + at + 4), uInt(length + 4));
        for (int k = 0; k < 4; ++k) {
            bytes[end + std::size_t(k)] = char((check >> (24 - 8 * k)) & 0xFF);
        }
        at = end + 4;
    }
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    VlFuzz::QuietLog();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    VlFuzz::Guarded([&bytes] { Vl::Core::Drawing::LoadImageMemory(bytes, "fuzz", 4096, 4096); });
    VlFuzz::Guarded([&bytes] { Vl::Core::Drawing::LoadImageMemory(bytes, "fuzz", 3, 2); });
    const std::string checked = WithRightCheckWords(bytes);
    if (checked != bytes) {
        VlFuzz::Guarded([&checked] { Vl::Core::Drawing::LoadImageMemory(checked, "fuzz", 4096, 4096); });
        VlFuzz::Guarded([&checked] { Vl::Core::Drawing::LoadImageMemory(checked, "fuzz", 3, 2); });
    }
    return 0;
}
