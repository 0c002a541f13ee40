/*
 * Keeps the bytes in a string and a position that never passes its size.
 */
#include "Core/Io/MemoryStream.h"

#include <algorithm>
#include <cstring>

namespace Vl::Core::Io {

MemoryStream::MemoryStream(std::string bytes, std::string name)
    : mBytes(std::move(bytes)), mName(std::move(name))
{
}

size_t MemoryStream::Read(void* buffer, size_t size)
{
    // The position never exceeds the size, so the subtraction cannot wrap; at the end the count is
    // 0.
    size_t count = std::min(size, mBytes.size() - mPosition);
    if (count != 0) {
        std::memcpy(buffer, mBytes.data() + mPosition, count);
    }
    mPosition += count;
    return count;
}

void MemoryStream::Write(const void* buffer, size_t size)
{
    // Writing past the end grows the bytes: at position 3 of 5 bytes, a 4-byte write resizes to 7
    // and fills indexes 3 to 6.
    if (mPosition + size > mBytes.size()) {
        mBytes.resize(mPosition + size);
    }
    if (size != 0) {
        std::memcpy(&mBytes[mPosition], buffer, size);
    }
    mPosition += size;
}

void MemoryStream::Seek(size_t position)
{
    mPosition = std::min(position, mBytes.size());
}

} // namespace Vl::Core::Io
