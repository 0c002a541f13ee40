/*
 * Keeps a primitive buffer's indices in a 16- or 32-bit vector sized from the type and primitive
 * count, and shares a DeviceContext with the other resources, where its interface calls are
 * recorded, the live count is kept and the active buffer is held. Lock hands out a 32-bit working
 * copy of the indices; Unlock, or a second Lock, writes that copy back through WriteBack, which
 * narrows it for a 16-bit buffer. Activate makes the buffer the context's active one.
 */
#include "Support/RecordingPrimitiveBuffer.h"

#include "Support/DeviceContext.h"

#include <algorithm>
#include <string>
#include <utility>

namespace Vl::TestSupport {

namespace {
constexpr std::uint32_t DiscardedIndex = 0xCDCDCDCDu;
constexpr std::uint32_t Max16BitIndex = 0xFFFFu;
}

RecordingPrimitiveBuffer::RecordingPrimitiveBuffer(boost::shared_ptr<DeviceContext> context,
                                                   Type type, int primitiveCount, int indexBits,
                                                   bool dynamic)
    : mContext(std::move(context)),
      mType(type),
      mPrimitiveCount(primitiveCount),
      mIndexBits(indexBits),
      mDynamic(dynamic)
{
    // Only the vector matching the index width is filled and the other stays empty, so GetIndices
    // and WriteBack must branch on mIndexBits the same way.
    const std::size_t count = std::size_t(Vl::Orrel::Rendering::GetIndexCount(type, primitiveCount));
    if (indexBits == 16) {
        mIndices16.assign(count, 0);
    } else {
        mIndices32.assign(count, 0);
    }
    ++mContext->liveResources;
}

RecordingPrimitiveBuffer::~RecordingPrimitiveBuffer()
{
    // Clearing the active pointer keeps the context from holding a destroyed buffer.
    if (mContext->activePrimitives == this) {
        mContext->activePrimitives = nullptr;
    }
    --mContext->liveResources;
}

void RecordingPrimitiveBuffer::Hint(int hint)
{
    mContext->Record(DeviceMethod::ResourceHint, this, {hint});
}

int RecordingPrimitiveBuffer::GetCount() const
{
    mContext->Record(DeviceMethod::ResourceGetCount, this);
    return mPrimitiveCount;
}

void* RecordingPrimitiveBuffer::Lock(LockMode mode)
{
    mContext->Record(DeviceMethod::PrimitiveBufferLock, this, {mode});
    // A Lock while already locked first commits the previous copy, so edits made through the
    // earlier pointer are kept.
    if (mLocked) {
        WriteBack();
    }
    mLockCopy = GetIndices();
    if (mode == LockMode::Discard) {
        std::fill(mLockCopy.begin(), mLockCopy.end(), DiscardedIndex);
    }
    mLocked = true;
    return mLockCopy.data();
}

void RecordingPrimitiveBuffer::Unlock()
{
    mContext->Record(DeviceMethod::PrimitiveBufferUnlock, this);
    // An Unlock without a Lock is still recorded but changes nothing.
    if (mLocked) {
        WriteBack();
    }
}

void RecordingPrimitiveBuffer::WriteBack()
{
    if (mIndexBits == 16) {
        bool reported = false;
        // Every index is narrowed even after the first error is logged, so an index of 70000 is
        // stored as 4464.
        for (std::size_t i = 0; i < mLockCopy.size(); ++i) {
            if (mLockCopy[i] > Max16BitIndex && !reported) {
                DeviceContext::Fail(__PRETTY_FUNCTION__,
                                    "index " + std::to_string(mLockCopy[i]) + " at position " +
                                        std::to_string(i) + " does not fit a 16-bit buffer");
                reported = true;
            }
            mIndices16[i] = std::uint16_t(mLockCopy[i]);
        }
    } else {
        mIndices32 = mLockCopy;
    }
    mLocked = false;
}

const RecordingPrimitiveBuffer::Type& RecordingPrimitiveBuffer::GetType() const
{
    mContext->Record(DeviceMethod::PrimitiveBufferGetType, this);
    return mType;
}

void RecordingPrimitiveBuffer::Activate()
{
    mContext->Record(DeviceMethod::PrimitiveBufferActivate, this);
    mContext->activePrimitives = this;
}

std::vector<std::uint32_t> RecordingPrimitiveBuffer::GetIndices() const
{
    if (mIndexBits == 16) {
        return std::vector<std::uint32_t>(mIndices16.begin(), mIndices16.end());
    }
    return mIndices32;
}

} // namespace Vl::TestSupport
