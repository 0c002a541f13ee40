#pragma once
// An index buffer in memory, of 16- or 32-bit indices.

#include "D3d9/Buffer.h"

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

private:
    D3DFORMAT mFormat;
};

} // namespace D3d9
