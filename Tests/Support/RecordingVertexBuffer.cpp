/*
 * Implements a vertex buffer for the recording device that logs each interface call on the shared
 * DeviceContext and keeps one stream per element of its declaration. Lock, Unlock and SetStream
 * find a stream by comparing elements, and mLocked holds the index of the one stream the buffer
 * has locked. Streams the device made are read, locked and unlocked through their silent methods,
 * so the record holds the buffer's call and not a second stream call. Streams from other sources
 * are used through their interface. Construction and destruction keep the context's live resource
 * count balanced.
 */
#include "Support/RecordingVertexBuffer.h"

#include "Support/DeviceContext.h"
#include "Support/RecordingVertexDecl.h"
#include "Support/RecordingVertexStream.h"

#include <utility>

namespace Vl::TestSupport {

using Vl::Orrel::Rendering::IVertexDecl;
using Vl::Orrel::Rendering::IVertexStream;
using Vl::Orrel::Rendering::VertexElement;

namespace {

// Locks or unlocks a stream without recording when it is the device's own, through its
// interface otherwise.
void* LockStream(IVertexStream& stream, IVertexStream::LockMode mode)
{
    // The dynamic_cast tells the device's own streams from ones handed in through SetStream; only
    // the latter are locked through the interface.
    if (auto* own = dynamic_cast<RecordingVertexStream*>(&stream)) {
        return own->LockSilently(mode);
    }
    return stream.Lock(mode);
}

// The element of a stream; read without recording when the stream is the device's own.
VertexElement ElementOf(const IVertexStream& stream)
{
    if (auto* own = dynamic_cast<const RecordingVertexStream*>(&stream)) {
        return own->PeekElement();
    }
    return stream.GetElement();
}

void UnlockStream(IVertexStream& stream)
{
    if (auto* own = dynamic_cast<RecordingVertexStream*>(&stream)) {
        own->UnlockSilently();
    } else {
        stream.Unlock();
    }
}

} // namespace

RecordingVertexBuffer::RecordingVertexBuffer(boost::shared_ptr<DeviceContext> context,
                                             boost::intrusive_ptr<IVertexDecl> decl,
                                             int vertexCount)
    : mContext(std::move(context)), mDecl(std::move(decl)), mVertexCount(vertexCount)
{
    // The destructor takes this back off, so a test can check that every resource was freed.
    ++mContext->liveResources;
    const auto* own = dynamic_cast<const RecordingVertexDecl*>(mDecl.get());
    // PeekElements keeps construction out of the record for a declaration the device made. Each
    // element gets its own stream of vertexCount values. A duplicated element gives two streams,
    // of which lookups only ever find the first.
    for (const VertexElement& element : own ? own->PeekElements() : mDecl->GetElements()) {
        mStreams.emplace_back(new RecordingVertexStream(mContext, element, vertexCount));
    }
}

RecordingVertexBuffer::~RecordingVertexBuffer()
{
    // Without this the context would keep pointing at a destroyed buffer.
    if (mContext->activeVertices == this) {
        mContext->activeVertices = nullptr;
    }
    --mContext->liveResources;
}

void RecordingVertexBuffer::Hint(int hint)
{
    mContext->Record(DeviceMethod::ResourceHint, this, {hint});
}

int RecordingVertexBuffer::GetCount() const
{
    mContext->Record(DeviceMethod::ResourceGetCount, this);
    return mVertexCount;
}

boost::intrusive_ptr<IVertexDecl> RecordingVertexBuffer::GetDecl() const
{
    mContext->Record(DeviceMethod::VertexBufferGetDecl, this);
    return mDecl;
}

void* RecordingVertexBuffer::Lock(LockMode mode, const VertexElement& element)
{
    // The call is recorded before any checks, so a lock of an element the buffer does not carry
    // still appears in the record.
    mContext->Record(DeviceMethod::VertexBufferLock, this, {mode, element});
    // At most one stream is locked through the buffer. For example, locking element A and then
    // element B unlocks A silently before B is locked.
    if (mLocked >= 0) {
        UnlockStream(*mStreams[std::size_t(mLocked)]);
        mLocked = -1;
    }
    for (std::size_t i = 0; i < mStreams.size(); ++i) {
        if (ElementOf(*mStreams[i]) == element) {
            mLocked = int(i);
            return LockStream(*mStreams[i], mode);
        }
    }
    // No stream carries the element, so nothing is locked and mLocked stays -1.
    return nullptr;
}

void RecordingVertexBuffer::Unlock()
{
    mContext->Record(DeviceMethod::VertexBufferUnlock, this);
    // An Unlock with nothing locked is recorded and otherwise changes nothing.
    if (mLocked >= 0) {
        UnlockStream(*mStreams[std::size_t(mLocked)]);
        mLocked = -1;
    }
}

void RecordingVertexBuffer::SetStream(boost::intrusive_ptr<IVertexStream>& stream)
{
    // The call is recorded even when it is then rejected.
    mContext->Record(DeviceMethod::VertexBufferSetStream, this, {stream});
    if (!stream) {
        DeviceContext::Fail(__PRETTY_FUNCTION__, "SetStream with a null stream");
        return;
    }
    const VertexElement element = ElementOf(*stream);
    for (std::size_t i = 0; i < mStreams.size(); ++i) {
        if (ElementOf(*mStreams[i]) == element) {
            // A locked stream is unlocked before it is replaced. Otherwise mLocked would name the
            // new stream, which the buffer never locked.
            if (mLocked == int(i)) {
                UnlockStream(*mStreams[i]);
                mLocked = -1;
            }
            // The buffer now shares the caller's stream and releases its reference to the old one.
            mStreams[i] = stream;
            return;
        }
    }
    DeviceContext::Fail(__PRETTY_FUNCTION__, "SetStream with an element the buffer does not carry");
}

void RecordingVertexBuffer::Activate()
{
    mContext->Record(DeviceMethod::VertexBufferActivate, this);
    // This replaces any buffer that was active before.
    mContext->activeVertices = this;
}

boost::intrusive_ptr<IVertexStream> RecordingVertexBuffer::FindStream(const VertexElement& element) const
{
    // Not recorded on the context. A foreign stream is still asked through GetElement, which may
    // record on its own side.
    for (const auto& stream : mStreams) {
        if (ElementOf(*stream) == element) {
            return stream;
        }
    }
    return nullptr;
}

std::vector<std::uint8_t> RecordingVertexBuffer::GetBytes(const VertexElement& element) const
{
    const boost::intrusive_ptr<IVertexStream> stream = FindStream(element);
    // Only the device's own streams expose their bytes; a foreign stream gives an empty vector,
    // the same as a missing one.
    if (auto* own = dynamic_cast<RecordingVertexStream*>(stream.get())) {
        return own->GetBytes();
    }
    return {};
}

bool RecordingVertexBuffer::IsLocked() const
{
    return mLocked >= 0;
}

} // namespace Vl::TestSupport
