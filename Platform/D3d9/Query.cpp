/*
 * Runs the occlusion query as a state machine: Idle, then Counting after a begin, then Issued or
 * Signaled after an end, depending on the mode. While counting, the query is registered with its
 * owning device through StartCounting and receives pixels through AddPixels. An end or the final
 * release unregisters it.
 */
#include "D3d9/Query.h"

#include "D3d9/Device.h"

#include <cstring>

namespace D3d9 {

Query::Query(Device& device, QueryMode mode)
    : Resource(ObjectKind::Query, &device), mOwner(device), mMode(mode)
{
}

Query::~Query() = default;

void Query::OnFinalRelease()
{
    // Before the device reference goes: it may be the device's last one.
    mOwner.StopCounting(this);
    Resource::OnFinalRelease();
}

HRESULT Query::Issue(DWORD flags)
{
    return Logged(DeviceMethod::Issue, [&] {
        if (flags == D3DISSUE_BEGIN) {
            // A second begin restarts the count from zero.
            mPixels = 0;
            mState = State::Counting;
            mOwner.StartCounting(this);
            return D3D_OK;
        }
        if (flags == D3DISSUE_END) {
            // An end without a begin ends an empty query, as on the platform.
            if (mState != State::Counting)
                mPixels = 0;
            mOwner.StopCounting(this);
            // AtOnce answers immediately. AfterFlush becomes Signaled only when GetData is called
            // with D3DGETDATA_FLUSH. Any other mode stays Issued, so GetData keeps returning
            // S_FALSE.
            mState = mMode == QueryMode::AtOnce ? State::Signaled : State::Issued;
            return D3D_OK;
        }
        return D3DERR_INVALIDCALL;
    });
}

HRESULT Query::GetData(void* data, DWORD size, DWORD flags)
{
    return Logged(DeviceMethod::GetData, [&] {
        // Accepts either a buffer of at least one DWORD, or null with size 0 to poll without
        // reading.
        if ((data && size < sizeof(DWORD)) || (!data && size != 0))
            return D3DERR_INVALIDCALL;
        // Asking before any end is an invalid call, not a pending one.
        if (mState == State::Idle || mState == State::Counting)
            return D3DERR_INVALIDCALL;
        if (mState == State::Issued && mMode == QueryMode::AfterFlush &&
            (flags & D3DGETDATA_FLUSH))
            mState = State::Signaled;
        if (mState != State::Signaled)
            return S_FALSE;
        if (data)
            std::memcpy(data, &mPixels, sizeof(DWORD));
        return S_OK;
    });
}

} // namespace D3d9
