#pragma once
// Memory and locking shared by vertex and index buffers. Locks nest (each Lock needs its Unlock);
// a Normal lock keeps the contents; a Discard lock of a dynamic buffer answers memory whose old
// contents are gone (filled with 0xCD), as the platform promises nothing about it.

#include "D3d9/DeviceLog.h"
#include "D3d9/Resource.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace D3d9 {

template <class Interface>
class Buffer : public Resource<Interface> {
public:
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override
    {
        return Logged(DeviceMethod::Lock, [&] {
            if (!data)
                return D3DERR_INVALIDCALL;
            *data = nullptr;
            if (offset > mMemory.size() || size > mMemory.size() - offset)
                return D3DERR_INVALIDCALL;
            if ((flags & D3DLOCK_DISCARD) && (mUsage & D3DUSAGE_DYNAMIC) && mLocks == 0)
                std::fill(mMemory.begin(), mMemory.end(), BYTE{0xCD});
            ++mLocks;
            ++mVersion;
            *data = mMemory.data() + offset;
            return D3D_OK;
        });
    }
    HRESULT Unlock() override
    {
        return Logged(DeviceMethod::Unlock, [&] {
            if (mLocks == 0)
                return D3DERR_INVALIDCALL;
            --mLocks;
            ++mVersion;
            return D3D_OK;
        });
    }

    const std::vector<BYTE>& Memory() const { return mMemory; }
    UINT Size() const { return static_cast<UINT>(mMemory.size()); }
    DWORD Usage() const { return mUsage; }
    D3DPOOL Pool() const { return mPool; }
    bool IsLocked() const { return mLocks > 0; }
    // Changes at every lock and unlock: the memory is written only through a lock, so what was
    // learnt of it at one version holds while the version stays.
    std::uint64_t Version() const { return mVersion; }

protected:
    Buffer(ObjectKind kind, IDirect3DDevice9* device, UINT length, DWORD usage, D3DPOOL pool)
        : Resource<Interface>(kind, device), mMemory(length), mUsage(usage), mPool(pool)
    {
    }

private:
    std::vector<BYTE> mMemory;
    DWORD mUsage;
    D3DPOOL mPool;
    int mLocks = 0;
    std::uint64_t mVersion = 0;
};

} // namespace D3d9
