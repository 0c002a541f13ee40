#pragma once
// A stream over bytes held in memory; writing appends or overwrites at the position.

#include "Core/Io/Stream.h"

#include <string>

namespace Vl::Core::Io {

class MemoryStream : public Stream {
public:
    explicit MemoryStream(std::string bytes = std::string(), std::string name = "memory");

    size_t Read(void* buffer, size_t size) override;
    void Write(const void* buffer, size_t size) override;
    using Stream::Write;
    size_t GetSize() const override { return mBytes.size(); }
    size_t GetPosition() const override { return mPosition; }
    void Seek(size_t position) override;
    const std::string& GetName() const override { return mName; }

    const std::string& GetBytes() const { return mBytes; }

private:
    std::string mBytes;
    std::string mName;
    size_t mPosition = 0;
};

} // namespace Vl::Core::Io
