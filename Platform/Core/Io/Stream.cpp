#include "Core/Io/Stream.h"

namespace Vl::Core::Io {

std::string Stream::ReadAll()
{
    std::string result;
    // Reads 64 KiB chunks until Read answers 0, appending each one to the text.
    char buffer[65536];
    for (;;) {
        size_t count = Read(buffer, sizeof buffer);
        if (count == 0) {
            break;
        }
        result.append(buffer, count);
    }
    return result;
}

} // namespace Vl::Core::Io
