/*
 * Keeps a point list's indices in host memory only: Lock hands out the same vector each time, and
 * Activate records PointList in the shared device state without touching the device's index
 * binding.
 */
#include "OrrelD3d9/PointBuffer.h"

#include "OrrelD3d9/DeviceState.h"

#include <algorithm>

namespace Vl::OrrelD3d9 {

PointBuffer::PointBuffer(const Win32::ComPtr<IDirect3DDevice9>& device, int count,
                         std::shared_ptr<DeviceState> state)
    : mDevice(device), mCount(count),
      mIndices(static_cast<std::size_t>(std::max(count, 0)), 0u), mState(std::move(state))
{
}

void PointBuffer::Hint(int /*hint*/) {}

int PointBuffer::GetCount() const { return mCount; }

void* PointBuffer::Lock(LockMode /*mode*/) { return mIndices.empty() ? nullptr : mIndices.data(); }

void PointBuffer::Unlock() {}

const PointBuffer::Type& PointBuffer::GetType() const { return mType; }

void PointBuffer::Activate()
{
    // Without a shared device state, activation does nothing at all.
    if (mState) {
        mState->primitiveType = Type::PointList;
    }
}

} // namespace Vl::OrrelD3d9
