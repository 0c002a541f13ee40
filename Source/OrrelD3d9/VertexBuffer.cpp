/*
 * Groups one vertex stream per declared element behind a single buffer. Lock and Unlock are routed
 * to the stream that matches an element, and at most one stream is locked at a time. SetStream
 * swaps in a stream from outside. Activate binds the declaration and every slot to the device
 * before a draw. mLockedStream is the state that Lock, SetStream, Unlock and the destructor keep
 * consistent.
 */
#include "OrrelD3d9/VertexBuffer.h"

#include "OrrelD3d9/DeviceState.h"
#include "OrrelD3d9/Report.h"
#include "OrrelD3d9/VertexDecl.h"
#include "OrrelD3d9/VertexStream.h"

namespace Vl::OrrelD3d9 {
namespace {

constexpr const char* Source = "OrrelD3d9\\VertexBuffer";

} // namespace

using Vl::Orrel::Rendering::IVertexStream;
using Vl::Orrel::Rendering::VertexElement;

VertexBuffer::VertexBuffer(const Win32::ComPtr<IDirect3DDevice9>& device,
                           const boost::intrusive_ptr<Vl::Orrel::Rendering::IVertexDecl>& decl,
                           int vertexCount, std::shared_ptr<DeviceState> state)
    : mDecl(decl), mDevice(device), mVertexCount(vertexCount), mState(std::move(state))
{
    // A null declaration is reported through Fail before its elements are read.
    if (!mDecl) {
        Fail(__PRETTY_FUNCTION__, Source, 40, "OrrelD3d9: a vertex buffer needs a declaration.");
    }
    // Slots follow the declaration's order, which is also the hardware stream each element is
    // read from (see VertexDecl), so no element's own stream number is used as an index.
    const std::vector<VertexElement>& elements = mDecl->GetElements();
    mStreams.reserve(elements.size());
    for (const VertexElement& element : elements) {
        mStreams.push_back(new VertexStream(mDevice, element, vertexCount));
    }
}

// Releasing a held lock here keeps a stream from staying locked after the buffer goes.
VertexBuffer::~VertexBuffer() { Unlock(); }

void VertexBuffer::Hint(int /*hint*/) {}

int VertexBuffer::GetCount() const { return mVertexCount; }

boost::intrusive_ptr<Vl::Orrel::Rendering::IVertexDecl> VertexBuffer::GetDecl() const
{
    return mDecl;
}

void* VertexBuffer::Lock(LockMode mode, const VertexElement& element)
{
    // The earlier lock is released even when no element matches below.
    Unlock();
    for (const boost::intrusive_ptr<IVertexStream>& stream : mStreams) {
        if (stream->GetElement() == element) {
            mLockedStream = stream;
            return stream->Lock(mode);
        }
    }
    return nullptr;
}

void VertexBuffer::Unlock()
{
    if (mLockedStream) {
        mLockedStream->Unlock();
        mLockedStream.reset();
    }
}

void VertexBuffer::SetStream(boost::intrusive_ptr<IVertexStream>& stream)
{
    if (!stream) {
        return;
    }
    for (boost::intrusive_ptr<IVertexStream>& slot : mStreams) {
        // Streams are matched by element rather than by index, so the replacement takes over that
        // element's slot and stream number.
        if (slot->GetElement() == stream->GetElement()) {
            // A locked slot is unlocked before it is replaced, so mLockedStream never refers to a
            // stream the buffer no longer holds.
            if (slot == mLockedStream) {
                Unlock();
            }
            slot = stream;
            return;
        }
    }
}

void VertexBuffer::Activate()
{
    const char* const function = __PRETTY_FUNCTION__;
    if (!mDevice) {
        return;
    }
    // A declaration from another implementation has no Direct3D object, so null is bound in its
    // place.
    const auto* decl = dynamic_cast<const VertexDecl*>(mDecl.get());
    Check(mDevice->SetVertexDeclaration(decl ? decl->GetD3DDeclaration().Get() : nullptr), function,
          Source, 127);
    if (mState) {
        mState->vertexCount = mVertexCount;
    }
    // Slot index i is the stream number, which matches the Stream field that VertexDecl writes for
    // element i.
    for (std::size_t i = 0; i < mStreams.size(); ++i) {
        // A stream of another device has no Direct3D buffer here: its slot is left unbound.
        const auto* stream = dynamic_cast<const VertexStream*>(mStreams[i].get());
        Check(mDevice->SetStreamSource(static_cast<UINT>(i),
                                       stream ? stream->GetD3DBuffer().Get() : nullptr, 0,
                                       stream ? stream->GetStride() : 0),
              function, Source, 142);
    }
}

} // namespace Vl::OrrelD3d9
