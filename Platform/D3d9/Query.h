#pragma once
// An occlusion query. It counts the pixels the device reports as drawn between its begin and its
// end (Device::AddVisiblePixels) and answers as the adapter's query mode says: at once, only after
// a flush, or never.

#include "D3d9/Adapter.h"
#include "D3d9/Resource.h"

namespace D3d9 {

class Device;

class Query final : public Resource<IDirect3DQuery9> {
public:
    Query(Device& device, QueryMode mode);
    ~Query() override;

    D3DQUERYTYPE GetType() override { return D3DQUERYTYPE_OCCLUSION; }
    DWORD GetDataSize() override { return sizeof(DWORD); }
    HRESULT Issue(DWORD flags) override;
    HRESULT GetData(void* data, DWORD size, DWORD flags) override;

    // Called by the device for pixels that passed the depth test while the query is counting.
    void AddPixels(DWORD pixels) { mPixels += pixels; }

private:
    void OnFinalRelease() override;

    enum class State { Idle, Counting, Issued, Signaled };

    Device& mOwner;
    QueryMode mMode;
    State mState = State::Idle;
    DWORD mPixels = 0;
};

} // namespace D3d9
