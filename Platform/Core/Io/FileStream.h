#pragma once
// A stream over a file on disk.

#include "Core/Io/Stream.h"

#include <cstdio>
#include <string>

namespace Vl::Core::Io {

class FileStream : public Stream {
public:
    // Access modes: ReadAccess (1) opens an existing file; WriteAccess (2) creates or truncates one.
    enum Mode { ReadAccess = 1, WriteAccess = 2 };

    // Opens the file; throws Vl::Core::Debug::Exception "Io: unable to open file '<name>' ..."
    // when it cannot be opened in that mode or names a folder ("... : it is a folder").
    FileStream(const std::string& fileName, int mode);
    ~FileStream() override;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    size_t Read(void* buffer, size_t size) override;
    void Write(const void* buffer, size_t size) override;
    using Stream::Write;
    size_t GetSize() const override;
    size_t GetPosition() const override;
    void Seek(size_t position) override;
    const std::string& GetName() const override { return mName; }

    // Writes buffered bytes to disk; throws when the disk refuses them.
    void Flush();

private:
    std::string mName;
    std::FILE* mFile = nullptr;
};

} // namespace Vl::Core::Io
