#pragma once
// One element's data for every vertex, in a Direct3D 9 vertex buffer of its own in the default
// pool: vertex count x element size bytes, packed without gaps.

#include "Orrel/Rendering/IVertexStream.h"

#include "D3d9/d3d9.h"
#include "Win32/ComPtr.h"

namespace Vl::OrrelD3d9 {

class VertexStream : public Vl::Orrel::Rendering::IVertexStream {
public:
    // A dynamic element gets a dynamic, write-only buffer, any other a write-only one. More than
    // 65536 vertices are logged (code 2) as too many for 16-bit indices and made all the same.
    // Throws Vl::Core::Debug::Exception "Unable to create Direct3D9 Vertex buffer" when Direct3D
    // makes no buffer (a zero-sized element or count among the reasons).
    VertexStream(const Win32::ComPtr<IDirect3DDevice9>& device,
                 const Vl::Orrel::Rendering::VertexElement& element, int vertexCount);
    ~VertexStream() override;

    void Hint(int hint) override;
    int GetCount() const override;
    // Unlocks first, then locks the whole buffer (Discard with D3DLOCK_DISCARD, any other mode
    // without flags). Null when Direct3D refuses the lock (logged).
    void* Lock(LockMode mode) override;
    void Unlock() override;
    const Vl::Orrel::Rendering::VertexElement& GetElement() const override;

    const Win32::ComPtr<IDirect3DVertexBuffer9>& GetD3DBuffer() const { return mBuffer; }
    // Bytes of one vertex's value: the stride the stream is bound with.
    UINT GetStride() const;

private:
    Win32::ComPtr<IDirect3DDevice9> mDevice;
    int mVertexCount;
    Vl::Orrel::Rendering::VertexElement mElement;
    Win32::ComPtr<IDirect3DVertexBuffer9> mBuffer;
    void* mLocked = nullptr;
};

} // namespace Vl::OrrelD3d9
