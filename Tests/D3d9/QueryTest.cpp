/*
 * Tests occlusion queries on the D3d9 device. Run writes a query mode into adapter 0's
 * configuration, creates an occlusion query, issues BEGIN, adds 250 visible pixels on the concrete
 * device and issues END. Each test then checks what CreateQuery or GetData reports.
 */
#include "DeviceFixture.h"

#include "D3d9/Device.h"

namespace {

using D3d9::QueryMode;
using Win32::ComPtr;

class QueryTest : public DeviceFixture {
protected:
    // A query made under the mode, started, given 250 pixels and ended.
    ComPtr<IDirect3DQuery9> Run(QueryMode mode)
    {
        // The mode is written before CreateQuery, so the query made next is tested under it; each
        // Run call overwrites the mode left by the last one.
        D3d9::Adapter::Config().Adapters[0].Queries = mode;
        ComPtr<IDirect3DQuery9> query;
        EXPECT_EQ(D3D_OK, device->CreateQuery(D3DQUERYTYPE_OCCLUSION,
                                              query.ReleaseAndGetAddressOf()));
        query->Issue(D3DISSUE_BEGIN);
        // AddVisiblePixels is not part of IDirect3DDevice9, so the device is cast to the concrete
        // class. Only pixels added between the two Issue calls should reach the query.
        dynamic_cast<D3d9::Device*>(device.Get())->AddVisiblePixels(250);
        query->Issue(D3DISSUE_END);
        return query;
    }
};

TEST_F(QueryTest, NullOutPointerProbesSupport)
{
    // A null out pointer only asks whether the query type is supported. The check at the end shows
    // that no query object stays alive from either call.
    EXPECT_EQ(D3D_OK, device->CreateQuery(D3DQUERYTYPE_OCCLUSION, nullptr));
    D3d9::Adapter::Config().Adapters[0].Queries = QueryMode::None;
    EXPECT_EQ(D3DERR_NOTAVAILABLE, device->CreateQuery(D3DQUERYTYPE_OCCLUSION, nullptr));
    EXPECT_EQ(0, D3d9::LiveObjects::Count(D3d9::ObjectKind::Query));
}

struct ModeCase {
    const char* name;
    QueryMode mode;
    HRESULT withoutFlush;
    HRESULT withFlush;
};

TEST_F(QueryTest, GetDataTellsPendingFromDoneByMode)
{
    // AtOnce reports the result on both calls. AfterFlush reports S_FALSE until GetData carries
    // D3DGETDATA_FLUSH. Never reports S_FALSE even with the flag.
    const ModeCase cases[] = {
        {"at once", QueryMode::AtOnce, S_OK, S_OK},
        {"after a flush", QueryMode::AfterFlush, S_FALSE, S_OK},
        {"never", QueryMode::Never, S_FALSE, S_FALSE},
    };
    for (const ModeCase& c : cases) {
        auto query = Run(c.mode);
        DWORD pixels = 0;
        EXPECT_EQ(c.withoutFlush, query->GetData(&pixels, sizeof(pixels), 0)) << c.name;
        EXPECT_EQ(c.withFlush, query->GetData(&pixels, sizeof(pixels), D3DGETDATA_FLUSH))
            << c.name;
        // The count is checked only when the flushed call reported a result.
        if (c.withFlush == S_OK) {
            EXPECT_EQ(250u, pixels) << c.name;
        }
    }
}

TEST_F(QueryTest, PixelsCountOnlyBetweenBeginAndEnd)
{
    auto query = Run(QueryMode::AtOnce);
    // These 1000 pixels come after END, so the result must stay at 250.
    dynamic_cast<D3d9::Device*>(device.Get())->AddVisiblePixels(1000);
    DWORD pixels = 0;
    ASSERT_EQ(S_OK, query->GetData(&pixels, sizeof(pixels), 0));
    EXPECT_EQ(250u, pixels);
}

TEST_F(QueryTest, GetDataBeforeTheEndAndWithASmallBufferIsRefused)
{
    ComPtr<IDirect3DQuery9> query;
    device->CreateQuery(D3DQUERYTYPE_OCCLUSION, query.ReleaseAndGetAddressOf());
    DWORD pixels = 0;
    // GetData is refused before any Issue and after BEGIN alone. After END it is still refused for
    // a 2-byte buffer, which is smaller than the DWORD result.
    EXPECT_EQ(D3DERR_INVALIDCALL, query->GetData(&pixels, sizeof(pixels), 0));
    query->Issue(D3DISSUE_BEGIN);
    EXPECT_EQ(D3DERR_INVALIDCALL, query->GetData(&pixels, sizeof(pixels), 0));
    query->Issue(D3DISSUE_END);
    EXPECT_EQ(D3DERR_INVALIDCALL, query->GetData(&pixels, 2, 0));
    // Event queries are reported as unavailable.
    EXPECT_EQ(D3DERR_NOTAVAILABLE, device->CreateQuery(D3DQUERYTYPE_EVENT, nullptr));
}

} // namespace
