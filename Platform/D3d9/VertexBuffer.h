/*
 * Keeps the FVF given at creation and answers GetDesc with it, together with the vertex-data
 * format and the usage, pool and size kept by Buffer.
 */
#pragma once
// A vertex buffer in memory.

#include "D3d9/Buffer.h"

namespace D3d9 {

class VertexBuffer final : public Buffer<IDirect3DVertexBuffer9> {
public:
    VertexBuffer(IDirect3DDevice9* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool)
        : Buffer(ObjectKind::VertexBuffer, device, length, usage, pool), mFvf(fvf)
    {
    }

    D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override
    {
        return Logged(DeviceMethod::GetDesc, [&] {
            if (!desc)
                return D3DERR_INVALIDCALL;
            *desc = {D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, Usage(), Pool(), Size(), mFvf};
            return D3D_OK;
        });
    }

private:
    // Reported back as given; nothing here checks it.
    DWORD mFvf;
};

} // namespace D3d9
