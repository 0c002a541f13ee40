#pragma once
// A vertex buffer on the Direct3D 9 device: one vertex stream per element of its declaration,
// element i in stream slot i, each with the buffer's vertex count.

#include "Orrel/Rendering/IVertexBuffer.h"

#include "D3d9/d3d9.h"
#include "Win32/ComPtr.h"

#include <boost/intrusive_ptr.hpp>
#include <memory>
#include <vector>

namespace Vl::OrrelD3d9 {

class DeviceState;

class VertexBuffer : public Vl::Orrel::Rendering::IVertexBuffer {
public:
    // Makes one VertexStream per element, in declaration order; a stream that cannot be made
    // throws its exception. The device state is shared, so the buffer may outlive the device.
    VertexBuffer(const Win32::ComPtr<IDirect3DDevice9>& device,
                 const boost::intrusive_ptr<Vl::Orrel::Rendering::IVertexDecl>& decl,
                 int vertexCount, std::shared_ptr<DeviceState> state);
    ~VertexBuffer() override;

    void Hint(int hint) override;
    int GetCount() const override;
    boost::intrusive_ptr<Vl::Orrel::Rendering::IVertexDecl> GetDecl() const override;
    // Unlocks the stream locked before, then locks the first stream whose element equals
    // element (all six fields); null, with no stream locked, when none does.
    void* Lock(LockMode mode, const Vl::Orrel::Rendering::VertexElement& element) override;
    void Unlock() override;
    // Replaces the first stream that carries the same element; nothing when none does or the
    // stream is null. The new stream's vertex count is not compared with the buffer's.
    void SetStream(boost::intrusive_ptr<Vl::Orrel::Rendering::IVertexStream>& stream) override;
    // Binds the declaration, tells the device state the vertex count and binds every stream at
    // offset 0 with its element's size as stride.
    void Activate() override;

private:
    std::vector<boost::intrusive_ptr<Vl::Orrel::Rendering::IVertexStream>> mStreams;
    boost::intrusive_ptr<Vl::Orrel::Rendering::IVertexStream> mLockedStream;
    boost::intrusive_ptr<Vl::Orrel::Rendering::IVertexDecl> mDecl;
    Win32::ComPtr<IDirect3DDevice9> mDevice;
    int mVertexCount;
    std::shared_ptr<DeviceState> mState;
};

} // namespace Vl::OrrelD3d9
