#pragma once
// Stands in for the indices of a point list: the device draws points straight from the active
// vertex buffer, so the indices a caller writes are kept in memory and never reach Direct3D.

#include "Orrel/Rendering/IPrimitiveBuffer.h"

#include "D3d9/d3d9.h"
#include "Win32/ComPtr.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Vl::OrrelD3d9 {

class DeviceState;

class PointBuffer : public Vl::Orrel::Rendering::IPrimitiveBuffer {
public:
    // count points (below 1 counts as none).
    PointBuffer(const Win32::ComPtr<IDirect3DDevice9>& device, int count,
                std::shared_ptr<DeviceState> state);

    void Hint(int hint) override;
    int GetCount() const override;
    // The same writable memory of count 32-bit indices every time, whatever the mode; null for
    // a buffer of no points.
    void* Lock(LockMode mode) override;
    void Unlock() override;
    const Type& GetType() const override;
    // Sets the device state's primitive type to PointList.
    void Activate() override;

private:
    Win32::ComPtr<IDirect3DDevice9> mDevice;
    int mCount;
    Type mType = Type::PointList;
    std::vector<std::uint32_t> mIndices;
    std::shared_ptr<DeviceState> mState;
};

} // namespace Vl::OrrelD3d9
