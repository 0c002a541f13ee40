#pragma once
// A sequence of bytes that can be read and written from a current position.

#include <cstddef>
#include <string>

namespace Vl::Core::Io {

class Stream {
public:
    virtual ~Stream() = default;

    // Reads up to size bytes into buffer; answers the number read (0 at the end).
    virtual size_t Read(void* buffer, size_t size) = 0;
    // Writes size bytes; throws Vl::Core::Debug::Exception when the stream cannot take them.
    virtual void Write(const void* buffer, size_t size) = 0;
    // Total size in bytes.
    virtual size_t GetSize() const = 0;
    virtual size_t GetPosition() const = 0;
    // Moves the position; a position past the end is clamped to the end.
    virtual void Seek(size_t position) = 0;
    // Name shown in messages (the file name for files).
    virtual const std::string& GetName() const = 0;

    // Everything from the current position to the end.
    std::string ReadAll();
    void Write(const std::string& text) { Write(text.data(), text.size()); }
};

} // namespace Vl::Core::Io
