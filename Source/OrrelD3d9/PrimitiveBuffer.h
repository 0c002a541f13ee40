#pragma once
// The indices of line lists, triangle lists and triangle strips in a Direct3D 9 index buffer of
// the managed pool. Callers always see 32-bit indices: a 16-bit buffer hands out a 32-bit copy
// on Lock and narrows it back on Unlock.

#include "Orrel/Rendering/IPrimitiveBuffer.h"

#include "D3d9/d3d9.h"
#include "Win32/ComPtr.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Vl::OrrelD3d9 {

class DeviceState;

class PrimitiveBuffer : public Vl::Orrel::Rendering::IPrimitiveBuffer {
public:
    // indexBits is 16 or 32; other widths throw Vl::Core::Debug::Exception before anything is
    // made. Throws "Unable to create D3D9 Index buffer" when Direct3D makes no buffer (a type or
    // count that holds no index among the reasons). dynamic is kept and has no effect.
    PrimitiveBuffer(const Win32::ComPtr<IDirect3DDevice9>& device, Type type, int primitiveCount,
                    int indexBits, bool dynamic, std::shared_ptr<DeviceState> state);
    ~PrimitiveBuffer() override;

    void Hint(int hint) override;
    // The primitive count (not the index count).
    int GetCount() const override;
    // Unlocks first, then locks the whole index buffer (the mode has no effect) and answers its
    // indices as 32-bit values; null when Direct3D refuses the lock (logged).
    void* Lock(LockMode mode) override;
    // Writes a 16-bit buffer's copy back (low 16 bits of each index) and unlocks; nothing when
    // not locked.
    void Unlock() override;
    const Type& GetType() const override;
    // Sets the device state's primitive type and binds the indices.
    void Activate() override;

    int GetIndexBits() const { return mIndexBits; }
    bool IsDynamic() const { return mDynamic; }

private:
    int IndexCount() const;

    Win32::ComPtr<IDirect3DDevice9> mDevice;
    int mPrimitiveCount;
    int mIndexBits;
    bool mDynamic;
    Type mType;
    std::vector<std::uint32_t> mShadow; // 16-bit buffers only
    Win32::ComPtr<IDirect3DIndexBuffer9> mIndices;
    void* mLocked = nullptr;
    std::shared_ptr<DeviceState> mState;
};

} // namespace Vl::OrrelD3d9
