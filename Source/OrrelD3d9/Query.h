#pragma once
// An occlusion query on the Direct3D 9 device. On hardware without occlusion queries the object
// still exists, never becomes ready and reports 100000 pixels, so that every object it tests
// stays visible.

#include "Orrel/Rendering/IQuery.h"

#include "D3d9/d3d9.h"
#include "Win32/ComPtr.h"

namespace Vl::OrrelD3d9 {

class Query : public Vl::Orrel::Rendering::IQuery {
public:
    // The count a query answers before any read succeeded, and always without hardware queries.
    static constexpr unsigned int NoResult = 100000;

    // Creates the Direct3D occlusion query on device. Without hardware queries it logs
    // "Occlusion culling not available!" (code 1) and keeps none; a failed creation is logged
    // (code 2) and behaves the same way. A null device makes a query without hardware.
    explicit Query(const Win32::ComPtr<IDirect3DDevice9>& device);
    ~Query() override;
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    void Start() override;
    void End() override;
    // Reads the count without flushing first; when it is not there yet, flushes the device's
    // command buffer once and reads again. Always false without a Direct3D query.
    bool IsReady() override;
    // The last count read, as unsigned int: Start does not reset it.
    boost::any GetResult() override;

    bool HasHardwareQuery() const { return static_cast<bool>(mQuery); }

private:
    // One GetData; the count is kept only when the read succeeds.
    bool Read(DWORD flags);

    Win32::ComPtr<IDirect3DQuery9> mQuery;
    unsigned int mResult = NoResult;
};

} // namespace Vl::OrrelD3d9
