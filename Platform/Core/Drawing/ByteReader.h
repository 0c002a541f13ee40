#pragma once
// Little-endian fields of a file's bytes, for the image decoders: every read past the end is
// caught, never made.

#include <cstdint>
#include <string>

namespace Vl::Core::Drawing {

class ByteReader {
public:
    explicit ByteReader(const std::string& bytes) : mBytes(bytes) {}

    std::size_t GetSize() const { return mBytes.size(); }
    // True when count bytes from at are in the file.
    bool Has(std::uint64_t at, std::uint64_t count) const
    {
        return at <= mBytes.size() && count <= mBytes.size() - at;
    }
    // The fields at a position; the caller has made sure with Has that they are there.
    std::uint32_t U8(std::size_t at) const { return std::uint8_t(mBytes[at]); }
    std::uint32_t U16(std::size_t at) const { return U8(at) | (U8(at + 1) << 8); }
    std::uint32_t U32(std::size_t at) const { return U16(at) | (U16(at + 2) << 16); }
    const std::uint8_t* At(std::size_t at) const
    {
        return reinterpret_cast<const std::uint8_t*>(mBytes.data()) + at;
    }

private:
    const std::string& mBytes;
};

} // namespace Vl::Core::Drawing
