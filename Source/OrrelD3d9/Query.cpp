/*
 * Wraps one Direct3D occlusion query: Start and End issue its markers, IsReady polls for the pixel
 * count and stores it, and GetResult hands back the stored count.
 */
#include "OrrelD3d9/Query.h"

#include "OrrelD3d9/Report.h"

namespace Vl::OrrelD3d9 {
namespace {

constexpr const char* QuerySource = "OrrelD3d9\\Query";

} // namespace

Query::Query(const Win32::ComPtr<IDirect3DDevice9>& device)
{
    const char* const function = __PRETTY_FUNCTION__;
    if (!device) {
        return;
    }
    // A null result pointer only asks whether occlusion queries exist; any other failure reaches
    // the real creation below and is logged there.
    if (device->CreateQuery(D3DQUERYTYPE_OCCLUSION, nullptr) == D3DERR_NOTAVAILABLE) {
        Report(1, function, QuerySource, 107, "Occlusion culling not available!");
        return;
    }
    Check(device->CreateQuery(D3DQUERYTYPE_OCCLUSION, mQuery.ReleaseAndGetAddressOf()), function,
          QuerySource, 100);
}

Query::~Query() = default;

void Query::Start()
{
    if (mQuery) {
        Check(mQuery->Issue(D3DISSUE_BEGIN), __PRETTY_FUNCTION__, QuerySource, 35);
    }
}

void Query::End()
{
    if (mQuery) {
        Check(mQuery->Issue(D3DISSUE_END), __PRETTY_FUNCTION__, QuerySource, 50);
    }
}

bool Query::Read(DWORD flags)
{
    DWORD pixels = 0;
    if (mQuery->GetData(&pixels, sizeof(pixels), flags) != S_OK) {
        return false;
    }
    mResult = static_cast<unsigned int>(pixels);
    return true;
}

bool Query::IsReady()
{
    if (!mQuery) {
        return false;
    }
    // Polling without a flush first leaves the command buffer alone when the count has already
    // arrived.
    return Read(0) || Read(D3DGETDATA_FLUSH);
}

boost::any Query::GetResult() { return boost::any(mResult); }

} // namespace Vl::OrrelD3d9
