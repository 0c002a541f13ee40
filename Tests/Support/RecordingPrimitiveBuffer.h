#pragma once
// A primitive buffer of the recording device: 16- or 32-bit indices in real memory.

#include "Orrel/Rendering/IPrimitiveBuffer.h"

#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <vector>

namespace Vl::TestSupport {

struct DeviceContext;

class RecordingPrimitiveBuffer : public Vl::Orrel::Rendering::IPrimitiveBuffer {
public:
    // indexBits is 16 or 32 (the device checks); indices are zero-filled.
    RecordingPrimitiveBuffer(boost::shared_ptr<DeviceContext> context, Type type,
                             int primitiveCount, int indexBits, bool dynamic);
    ~RecordingPrimitiveBuffer() override;

    void Hint(int hint) override;
    int GetCount() const override;
    // Hands out a 32-bit copy of the indices; Discard fills the copy with 0xCDCDCDCD.
    void* Lock(LockMode mode) override;
    // Writes the copy back; a 16-bit buffer narrows each index and logs at code 2 the first
    // index that does not fit in 16 bits.
    void Unlock() override;
    const Type& GetType() const override;
    void Activate() override;

    // For tests, not recorded: the stored indices widened to 32 bits, the index width, the
    // dynamic flag and whether the buffer is locked now.
    std::vector<std::uint32_t> GetIndices() const;
    int GetIndexBits() const { return mIndexBits; }
    bool IsDynamic() const { return mDynamic; }
    bool IsLocked() const { return mLocked; }
    int PeekCount() const { return mPrimitiveCount; }
    Type PeekType() const { return mType; }

private:
    void WriteBack();

    boost::shared_ptr<DeviceContext> mContext;
    Type mType;
    int mPrimitiveCount;
    int mIndexBits;
    bool mDynamic;
    std::vector<std::uint16_t> mIndices16;
    std::vector<std::uint32_t> mIndices32;
    std::vector<std::uint32_t> mLockCopy;
    bool mLocked = false;
};

} // namespace Vl::TestSupport
