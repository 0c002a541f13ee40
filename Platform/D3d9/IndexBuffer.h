#pragma once
// An index buffer in memory, of 16- or 32-bit indices.

#include "D3d9/Buffer.h"

#include <cstring>

namespace D3d9 {

class IndexBuffer final : public Buffer<IDirect3DIndexBuffer9> {
public:
    IndexBuffer(IDirect3DDevice9* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool)
        : Buffer(ObjectKind::IndexBuffer, device, length, usage, pool), mFormat(format)
    {
    }

    D3DRESOURCETYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
    HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override
    {
        return Logged(DeviceMethod::GetDesc, [&] {
            if (!desc)
                return D3DERR_INVALIDCALL;
            *desc = {mFormat, D3DRTYPE_INDEXBUFFER, Usage(), Pool(), Size()};
            return D3D_OK;
        });
    }

    D3DFORMAT Format() const { return mFormat; }
    UINT IndexSize() const { return mFormat == D3DFMT_INDEX32 ? 4 : 2; }
    UINT IndexCount() const { return Size() / IndexSize(); }
    // The index at position i (i below IndexCount()).
    DWORD Index(UINT i) const
    {
        const BYTE* p = Memory().data() + static_cast<std::size_t>(i) * IndexSize();
        return IndexSize() == 4 ? DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 |
                                      DWORD(p[3]) << 24
                                : DWORD(p[0]) | DWORD(p[1]) << 8;
    }

    // The smallest and the largest of count indices from position start (start + count at most
    // IndexCount()). The last answer is kept for the buffer's version, so drawing the same
    // indices again does not read them all again.
    void Range(UINT start, UINT count, DWORD& lowest, DWORD& highest) const
    {
        if (!mRange.Valid || mRange.Version != Version() || mRange.Start != start ||
            mRange.Count != count) {
            const BYTE* at = Memory().data() + static_cast<std::size_t>(start) * IndexSize();
            DWORD low, high;
            if (IndexSize() == 4)
                Scan<DWORD>(at, count, low, high);
            else
                Scan<WORD>(at, count, low, high);
            mRange = {true, Version(), start, count, low, high};
        }
        lowest = mRange.Lowest;
        highest = mRange.Highest;
    }

private:
    // The smallest and the largest of count indices of type T (little-endian, any alignment) at.
    template <class T>
    static void Scan(const BYTE* at, UINT count, DWORD& lowest, DWORD& highest)
    {
        T low = T(~T(0)), high = 0;
        for (UINT i = 0; i < count; ++i) {
            T index;
            std::memcpy(&index, at + std::size_t{i} * sizeof(T), sizeof(T));
            low = std::min(low, index);
            high = std::max(high, index);
        }
        lowest = low;
        highest = high;
    }

    struct KeptRange {
        bool Valid;
        std::uint64_t Version;
        UINT Start, Count;
        DWORD Lowest, Highest;
    };

    D3DFORMAT mFormat;
    mutable KeptRange mRange{false, 0, 0, 0, 0xFFFFFFFF, 0};
};

} // namespace D3d9
