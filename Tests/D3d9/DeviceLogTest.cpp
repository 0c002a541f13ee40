/*
 * Tests the device's call log and failure injection. Adapter::FailNext makes the next calls of a
 * named method answer a chosen error, and DeviceLog records each call with its result, counts
 * calls per method and names each method. Each test runs on the fixture's fresh device.
 */
#include "DeviceFixture.h"

#include "D3d9/DeviceLog.h"

namespace {

using D3d9::DeviceLog;
using D3d9::DeviceMethod;
using Win32::ComPtr;

using DeviceLogTest = DeviceFixture;

TEST_F(DeviceLogTest, InjectedFailureAnswersForTheNextCallsOnly)
{
    // The count 2 makes only the first two CreateTexture calls fail; the third, at 79, goes
    // through.
    D3d9::Adapter::FailNext(DeviceMethod::CreateTexture, D3DERR_OUTOFVIDEOMEMORY, 2);
    ComPtr<IDirect3DTexture9> texture;
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(D3DERR_OUTOFVIDEOMEMORY,
                  device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                        texture.ReleaseAndGetAddressOf(), nullptr));
        // A failed create must leave the out pointer null, which ReleaseAndGetAddressOf cleared
        // before each call.
        EXPECT_FALSE(texture);
    }
    EXPECT_EQ(D3D_OK, device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                            texture.ReleaseAndGetAddressOf(), nullptr));
    // Failed calls count too: two injected failures plus one success give 3.
    EXPECT_EQ(3, DeviceLog::Calls(DeviceMethod::CreateTexture));
}

TEST_F(DeviceLogTest, LogRecordsEachCallWithItsResult)
{
    device->BeginScene();
    // This second BeginScene comes inside an open scene, so it is expected to answer INVALIDCALL
    // and still be logged.
    device->BeginScene();
    auto entries = DeviceLog::Entries();
    // The log may hold calls from before these two, so only the last two entries are checked.
    ASSERT_GE(entries.size(), 2u);
    EXPECT_TRUE(entries[entries.size() - 2].Is(DeviceMethod::BeginScene));
    EXPECT_EQ(D3D_OK, entries[entries.size() - 2].result);
    EXPECT_EQ(D3DERR_INVALIDCALL, entries.back().result);
    EXPECT_STREQ("BeginScene", entries.back().Name());
    device->EndScene();
}

TEST_F(DeviceLogTest, InjectedFailureOfAResourceCall)
{
    ComPtr<IDirect3DVertexBuffer9> buffer;
    device->CreateVertexBuffer(16, 0, 0, D3DPOOL_MANAGED, buffer.ReleaseAndGetAddressOf(),
                               nullptr);
    // Lock is the buffer's method, not the device's, so injection also reaches resource calls.
    D3d9::Adapter::FailNext(DeviceMethod::Lock, D3DERR_INVALIDCALL);
    void* data = reinterpret_cast<void*>(1);
    EXPECT_EQ(D3DERR_INVALIDCALL, buffer->Lock(0, 0, &data, 0));
    // Unlock answering INVALIDCALL shows the failed Lock left the buffer unlocked.
    EXPECT_EQ(D3DERR_INVALIDCALL, buffer->Unlock()) << "the failed lock left nothing locked";
}

TEST_F(DeviceLogTest, EveryMethodHasAName)
{
    // Walks every enumerator below Count, so a method added without a name fails here.
    for (int i = 0; i < static_cast<int>(DeviceMethod::Count); ++i)
        EXPECT_STRNE("", DeviceLog::Name(static_cast<DeviceMethod>(i)));
    EXPECT_STREQ("DrawIndexedPrimitive", DeviceLog::Name(DeviceMethod::DrawIndexedPrimitive));
}

} // namespace
