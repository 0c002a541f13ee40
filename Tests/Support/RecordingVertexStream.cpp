/*
 * Holds one element's vertex data in a byte vector sized vertex count × element size, and counts
 * itself among the context's live resources. Lock, Unlock and the other interface calls are
 * recorded on the shared context. The silent lock and unlock change the same state without
 * recording, so the owning buffer can log only its own call.
 */
#include "Support/RecordingVertexStream.h"

#include "Support/DeviceContext.h"

#include <algorithm>
#include <utility>

namespace Vl::TestSupport {

using Vl::Orrel::Rendering::VertexElement;

namespace {
constexpr std::uint8_t DiscardedByte = 0xCD;
}

RecordingVertexStream::RecordingVertexStream(boost::shared_ptr<DeviceContext> context,
                                             const VertexElement& element, int vertexCount)
    : mContext(std::move(context)),
      mElement(element),
      mVertexCount(vertexCount),
      mBytes(std::size_t(std::max(vertexCount, 0)) *
             std::size_t(Vl::Orrel::Rendering::GetElementSize(element.type)))
{
    ++mContext->liveResources;
}

RecordingVertexStream::~RecordingVertexStream()
{
    --mContext->liveResources;
}

void RecordingVertexStream::Hint(int hint)
{
    mContext->Record(DeviceMethod::ResourceHint, this, {hint});
}

int RecordingVertexStream::GetCount() const
{
    mContext->Record(DeviceMethod::ResourceGetCount, this);
    return mVertexCount;
}

void* RecordingVertexStream::Lock(LockMode mode)
{
    mContext->Record(DeviceMethod::VertexStreamLock, this, {mode});
    // Recorded and silent locks share one body, so they behave the same apart from the record.
    return LockSilently(mode);
}

void* RecordingVertexStream::LockSilently(LockMode mode)
{
    mLocked = false;
    if (mode == LockMode::Discard) {
        // Every Discard lock refills the whole vector; other modes keep the earlier contents.
        std::fill(mBytes.begin(), mBytes.end(), DiscardedByte);
    }
    mLocked = true;
    return mBytes.data();
}

void RecordingVertexStream::Unlock()
{
    mContext->Record(DeviceMethod::VertexStreamUnlock, this);
    // An Unlock without a lock is still recorded.
    mLocked = false;
}

const VertexElement& RecordingVertexStream::GetElement() const
{
    mContext->Record(DeviceMethod::VertexStreamGetElement, this);
    return mElement;
}

} // namespace Vl::TestSupport
