#include "OrrelD3d9/PrimitiveBuffer.h"

#include "OrrelD3d9/DeviceState.h"
#include "OrrelD3d9/Report.h"

#include <algorithm>
#include <cstring>

namespace Vl::OrrelD3d9 {
namespace {

constexpr const char* Source = "OrrelD3d9\\PrimitiveBuffer";
// Most primitives one buffer takes: three indices each still fit an int and a 32-bit byte length.
constexpr int MaxPrimitives = 0x3FFFFFFF / 3 - 2;

// Indices of count primitives of the type (the engine library's table; this library does not
// link it): 0 for no primitives or an unknown type.
int IndicesOf(Vl::Orrel::Rendering::IPrimitiveBuffer::Type type, int count)
{
    using Type = Vl::Orrel::Rendering::IPrimitiveBuffer::Type;
    if (count < 1) {
        return 0;
    }
    switch (type) {
    case Type::PointList: return count;
    case Type::LineList: return 2 * count;
    case Type::TriangleList: return 3 * count;
    case Type::TriangleStrip: return count + 2;
    }
    return 0;
}

} // namespace

PrimitiveBuffer::PrimitiveBuffer(const Win32::ComPtr<IDirect3DDevice9>& device, Type type,
                                 int primitiveCount, int indexBits, bool dynamic,
                                 std::shared_ptr<DeviceState> state)
    : mDevice(device), mPrimitiveCount(primitiveCount), mIndexBits(indexBits), mDynamic(dynamic),
      mType(type), mState(std::move(state))
{
    const char* const function = __PRETTY_FUNCTION__;
    // No Direct3D index format exists for other widths.
    if (indexBits != 16 && indexBits != 32) {
        Fail(function, Source, 100,
             "OrrelD3d9: primitive buffers take 16 or 32 bit indices, not " +
                 std::to_string(indexBits));
    }
    // A negative count or a type without indices makes no buffer; a count of 0 makes one that
    // draws nothing.
    if (primitiveCount > MaxPrimitives || primitiveCount < 0 || IndicesOf(type, 1) == 0) {
        Fail(function, Source, 113, "Unable to create D3D9 Index buffer");
    }
    const int count = IndexCount();
    if (indexBits == 16) {
        mShadow.assign(static_cast<std::size_t>(count), 0u);
    }
    // A buffer of no primitive still gets room for one index: Direct3D makes no empty buffer,
    // and a list that makes no primitive is drawn as nothing rather than refused.
    const UINT length = static_cast<UINT>(std::max(count, 1)) * static_cast<UINT>(indexBits / 8);
    if (mDevice) {
        Check(
            mDevice->CreateIndexBuffer(length, 0, indexBits == 16 ? D3DFMT_INDEX16 : D3DFMT_INDEX32,
                                       D3DPOOL_MANAGED, mIndices.ReleaseAndGetAddressOf(), nullptr),
            function, Source, 109);
    }
    if (!mIndices) {
        Fail(function, Source, 113, "Unable to create D3D9 Index buffer");
    }
}

PrimitiveBuffer::~PrimitiveBuffer() { Unlock(); }

int PrimitiveBuffer::IndexCount() const
{
    return IndicesOf(mType, mPrimitiveCount);
}

void PrimitiveBuffer::Hint(int /*hint*/) {}

int PrimitiveBuffer::GetCount() const { return mPrimitiveCount; }

void* PrimitiveBuffer::Lock(LockMode /*mode*/)
{
    Unlock();
    void* data = nullptr;
    if (!Check(mIndices->Lock(0, 0, &data, 0), __PRETTY_FUNCTION__, Source, 133) || !data) {
        // Nothing was locked: there is nothing to read the indices from or to write them to.
        return nullptr;
    }
    mLocked = data;
    if (mIndexBits == 32) {
        return mLocked;
    }
    const auto* indices = static_cast<const std::uint16_t*>(mLocked);
    std::copy(indices, indices + mShadow.size(), mShadow.begin());
    return mShadow.data();
}

void PrimitiveBuffer::Unlock()
{
    if (!mLocked) {
        return;
    }
    if (mIndexBits == 16) {
        auto* indices = static_cast<std::uint16_t*>(mLocked);
        for (std::size_t i = 0; i < mShadow.size(); ++i) {
            indices[i] = static_cast<std::uint16_t>(mShadow[i]);
        }
    }
    Check(mIndices->Unlock(), __PRETTY_FUNCTION__, Source, 165);
    mLocked = nullptr;
}

const PrimitiveBuffer::Type& PrimitiveBuffer::GetType() const { return mType; }

void PrimitiveBuffer::Activate()
{
    if (mState) {
        mState->primitiveType = mType;
    }
    if (mDevice) {
        Check(mDevice->SetIndices(mIndices.Get()), __PRETTY_FUNCTION__, Source, 180);
    }
}

} // namespace Vl::OrrelD3d9
