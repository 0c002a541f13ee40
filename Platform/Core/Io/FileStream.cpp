/*
 * Wraps a C stdio file, opened in binary mode for reading or writing, as a Stream. The constructor
 * refuses unknown modes and folders before opening, and failures to open, write or flush throw
 * with the file name. The size is measured by seeking to the end and back, and Seek clamps to that
 * size.
 */
#include "Core/Io/FileStream.h"

#include "Core/Debug/Exception.h"
#include "Core/Io/Files.h"

#include <cerrno>
#include <cstring>

namespace Vl::Core::Io {

FileStream::FileStream(const std::string& fileName, int mode) : mName(fileName)
{
    // Binary mode keeps the bytes as stored; the mode is checked just below, so this choice only
    // counts for the two known values.
    const char* how = mode == WriteAccess ? "wb" : "rb";
    if (mode != ReadAccess && mode != WriteAccess) {
        VL_THROW("Io: unknown access mode " + std::to_string(mode) + " for file '" + fileName + "'");
    }
    // A folder opens for reading like a file, and then reads as a file of the largest size.
    if (IsFolder(fileName)) {
        VL_THROW("Io: unable to open file '" + fileName + "' for "
                 + (mode == WriteAccess ? "writing" : "reading") + ": it is a folder");
    }
    mFile = std::fopen(fileName.c_str(), how);
    if (!mFile) {
        // errno from the failed fopen supplies the reason text, such as no such file.
        VL_THROW("Io: unable to open file '" + fileName + "' for "
                 + (mode == WriteAccess ? "writing" : "reading") + ": " + std::strerror(errno));
    }
}

FileStream::~FileStream()
{
    // mFile is never null here, because the constructor throws whenever fopen fails.
    std::fclose(mFile);
}

size_t FileStream::Read(void* buffer, size_t size)
{
    // With an element size of 1, fread answers a byte count, which is short at the end of the file
    // or on an error; nothing is thrown.
    return std::fread(buffer, 1, size, mFile);
}

void FileStream::Write(const void* buffer, size_t size)
{
    // A zero-byte write skips fwrite; a short count means the disk refused part of the bytes.
    if (size != 0 && std::fwrite(buffer, 1, size, mFile) != size) {
        VL_THROW("Io: unable to write to file '" + mName + "'");
    }
}

size_t FileStream::GetSize() const
{
    // The position is kept so that measuring leaves the stream where it was; an ftell failure (-1)
    // is answered as 0.
    long position = std::ftell(mFile);
    std::fseek(mFile, 0, SEEK_END);
    long size = std::ftell(mFile);
    std::fseek(mFile, position, SEEK_SET);
    return size < 0 ? 0 : size_t(size);
}

size_t FileStream::GetPosition() const
{
    long position = std::ftell(mFile);
    return position < 0 ? 0 : size_t(position);
}

void FileStream::Seek(size_t position)
{
    // Clamping: in a 10-byte file, Seek(25) lands at 10.
    size_t size = GetSize();
    std::fseek(mFile, long(position < size ? position : size), SEEK_SET);
}

void FileStream::Flush()
{
    if (std::fflush(mFile) != 0) {
        VL_THROW("Io: unable to write to file '" + mName + "'");
    }
}

} // namespace Vl::Core::Io
