/*
 * Tests the device's state handling on the fixture's 640 x 480 windowed device: render targets and
 * the viewport, references added by Get calls and held by bindings, range checks on setters,
 * starting defaults and read-back, and refusal of objects made by another device. Several tests
 * rely on the fixture's teardown, which releases the device and then expects no live object at
 * all.
 */
#include "DeviceFixture.h"

#include "D3d9/Device.h"

namespace {

using Win32::ComPtr;

using DeviceTest = DeviceFixture;

TEST_F(DeviceTest, SetRenderTargetResetsTheViewportToTheWholeTarget)
{
    // The fields are X, Y, Width, Height, MinZ and MaxZ; every one differs from the whole target,
    // so the reset shows in each field checked.
    D3DVIEWPORT9 small{10, 10, 100, 100, 0.2f, 0.8f};
    ASSERT_EQ(D3D_OK, device->SetViewport(&small));
    ComPtr<IDirect3DTexture9> texture;
    // A render-target texture is created in D3DPOOL_DEFAULT, and 256 x 128 differs from the 640 x
    // 480 back buffer.
    ASSERT_EQ(D3D_OK, device->CreateTexture(256, 128, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                            D3DPOOL_DEFAULT, texture.ReleaseAndGetAddressOf(),
                                            nullptr));
    ComPtr<IDirect3DSurface9> level;
    texture->GetSurfaceLevel(0, level.ReleaseAndGetAddressOf());
    ASSERT_EQ(D3D_OK, device->SetRenderTarget(0, level.Get()));
    D3DVIEWPORT9 viewport{};
    device->GetViewport(&viewport);
    // After the reset: X 0, width and height from the texture, depth 0 to 1.
    EXPECT_EQ(0u, viewport.X);
    EXPECT_EQ(256u, viewport.Width);
    EXPECT_EQ(128u, viewport.Height);
    EXPECT_EQ(0.0f, viewport.MinZ);
    EXPECT_EQ(1.0f, viewport.MaxZ);

    ComPtr<IDirect3DSurface9> back;
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, back.ReleaseAndGetAddressOf());
    // Setting the back buffer again resets the viewport to its 640 width.
    ASSERT_EQ(D3D_OK, device->SetRenderTarget(0, back.Get()));
    device->GetViewport(&viewport);
    EXPECT_EQ(640u, viewport.Width);
}

TEST_F(DeviceTest, RenderTargetsMustBeRenderTargetSurfaces)
{
    ComPtr<IDirect3DTexture9> texture;
    // Usage 0 in the managed pool gives a level that is not a render-target surface.
    device->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                          texture.ReleaseAndGetAddressOf(), nullptr);
    ComPtr<IDirect3DSurface9> level;
    texture->GetSurfaceLevel(0, level.ReleaseAndGetAddressOf());
    EXPECT_EQ(D3DERR_INVALIDCALL, device->SetRenderTarget(0, level.Get()));
    // Target 0 may not be null, unlike the depth slot, which accepts null at 187.
    EXPECT_EQ(D3DERR_INVALIDCALL, device->SetRenderTarget(0, nullptr));
    EXPECT_EQ(D3DERR_INVALIDCALL, device->SetDepthStencilSurface(level.Get()));
}

TEST_F(DeviceTest, GetCallsAddAReference)
{
    ComPtr<IDirect3DSurface9> target;
    ASSERT_EQ(D3D_OK, device->GetRenderTarget(0, target.ReleaseAndGetAddressOf()));
    ComPtr<IDirect3DSurface9> depth;
    ASSERT_EQ(D3D_OK, device->GetDepthStencilSurface(depth.ReleaseAndGetAddressOf()));
    // The back buffer and the depth buffer share the device's count: two more than before.
    EXPECT_EQ(4u, device->AddRef());
    // Undoes the AddRef; the expected 4 is the fixture's reference, one each for target and depth,
    // and the AddRef.
    device->Release();

    ComPtr<IDirect3DTexture9> texture;
    device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                          texture.ReleaseAndGetAddressOf(), nullptr);
    ASSERT_EQ(D3D_OK, device->SetTexture(3, texture.Get()));
    IDirect3DBaseTexture9* bound = nullptr;
    // GetTexture adds a reference, so after it the count is 2 and bound->Release answers 1, the
    // reference still held by texture.
    ASSERT_EQ(D3D_OK, device->GetTexture(3, &bound));
    EXPECT_EQ(static_cast<IDirect3DBaseTexture9*>(texture.Get()), bound);
    EXPECT_EQ(1u, bound->Release());
}

TEST_F(DeviceTest, GetOfAnEmptySlotAnswersNotFoundOrNull)
{
    ASSERT_EQ(D3D_OK, device->SetDepthStencilSurface(nullptr));
    // The out pointers start non-null so the test shows that each Get writes null.
    IDirect3DSurface9* depth = reinterpret_cast<IDirect3DSurface9*>(1);
    // An empty depth slot answers NOTFOUND, while an empty index slot answers D3D_OK with null.
    EXPECT_EQ(D3DERR_NOTFOUND, device->GetDepthStencilSurface(&depth));
    EXPECT_EQ(nullptr, depth);
    IDirect3DIndexBuffer9* indices = reinterpret_cast<IDirect3DIndexBuffer9*>(1);
    EXPECT_EQ(D3D_OK, device->GetIndices(&indices));
    EXPECT_EQ(nullptr, indices);
}

TEST_F(DeviceTest, BoundObjectsLiveUntilUnboundButReleaseAnswersTheCallersCount)
{
    IDirect3DTexture9* texture = nullptr;
    device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr);
    device->SetTexture(0, texture);
    // Release answers 0 although the binding keeps the texture alive: the binding's hold is not
    // part of the count Release answers.
    EXPECT_EQ(0u, texture->Release());
    EXPECT_EQ(1, D3d9::LiveObjects::Count(D3d9::ObjectKind::Texture));
    device->SetTexture(0, nullptr);
    // Unbinding drops the last hold, so the texture is gone.
    EXPECT_EQ(0, D3d9::LiveObjects::Count(D3d9::ObjectKind::Texture));
}

TEST_F(DeviceTest, ObjectsStillBoundAtTheEndAreReleasedWithTheDevice)
{
    ComPtr<IDirect3DVertexBuffer9> buffer;
    device->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, buffer.ReleaseAndGetAddressOf(),
                               nullptr);
    // The ComPtr lets go when the test body ends, before TearDown, so only the device's binding
    // holds the buffer when the device is released.
    ASSERT_EQ(D3D_OK, device->SetStreamSource(0, buffer.Get(), 0, 16));
    // Teardown checks that nothing is left.
}

TEST_F(DeviceTest, ClipPlanesStopAtTheHardwareLimit)
{
    D3DCAPS9 caps{};
    device->GetDeviceCaps(&caps);
    const float plane[4] = {1, 2, 3, 4};
    // The last valid index is MaxUserClipPlanes - 1; one past it is refused.
    EXPECT_EQ(D3D_OK, device->SetClipPlane(caps.MaxUserClipPlanes - 1, plane));
    EXPECT_EQ(D3DERR_INVALIDCALL, device->SetClipPlane(caps.MaxUserClipPlanes, plane));
    float read[4] = {};
    ASSERT_EQ(D3D_OK, device->GetClipPlane(caps.MaxUserClipPlanes - 1, read));
    // The third value read back, 3, shows the plane kept what was set.
    EXPECT_EQ(3.0f, read[2]);
}

// One row of the range table: a label streamed on failure, a captureless lambda stored as a
// function pointer, and the expected result.
struct StateCase {
    const char* name;
    HRESULT (*call)(IDirect3DDevice9&);
    HRESULT expected;
};

TEST_F(DeviceTest, StateCallsCheckTheirRanges)
{
    // Zero-filled: 1200 floats are 300 four-float registers, enough for the largest count used,
    // 256.
    static const float values[4 * 300] = {};
    const StateCase cases[] = {
        {"render state past the last", [](IDirect3DDevice9& d) {
             return d.SetRenderState(static_cast<D3DRENDERSTATETYPE>(D3DRS_COUNT), 0); },
         D3DERR_INVALIDCALL},
        {"sampler 16", [](IDirect3DDevice9& d) {
             return d.SetSamplerState(16, D3DSAMP_MINFILTER, D3DTEXF_LINEAR); },
         D3DERR_INVALIDCALL},
        {"vertex texture sampler", [](IDirect3DDevice9& d) {
             // The vertex texture sampler index lies above 15 yet is accepted, unlike sampler 16.
             return d.SetSamplerState(D3DVERTEXTEXTURESAMPLER0, D3DSAMP_MINFILTER, 1); },
         D3D_OK},
        {"all 256 vertex constants", [](IDirect3DDevice9& d) {
             return d.SetVertexShaderConstantF(0, values, 256); },
         D3D_OK},
        {"vertex constant 256", [](IDirect3DDevice9& d) {
             // Registers 255 and 256 are written; 256 is one past the 256 registers 0 to 255.
             return d.SetVertexShaderConstantF(255, values, 2); },
         D3DERR_INVALIDCALL},
        {"32 pixel constants of shader 2.0", [](IDirect3DDevice9& d) {
             return d.SetPixelShaderConstantF(0, values, 32); },
         D3D_OK},
        {"pixel constant 32", [](IDirect3DDevice9& d) {
             // Shader 2.0 gives 32 pixel constants, 0 to 31, so starting at 32 is refused.
             return d.SetPixelShaderConstantF(32, values, 1); },
         D3DERR_INVALIDCALL},
        {"stream 16", [](IDirect3DDevice9& d) { return d.SetStreamSource(16, nullptr, 0, 0); },
         D3DERR_INVALIDCALL},
        {"viewport past the target", [](IDirect3DDevice9& d) {
             // 600 + 41 = 641, one past the 640-wide back buffer.
             D3DVIEWPORT9 v{600, 0, 41, 10, 0, 1};
             return d.SetViewport(&v); },
         D3DERR_INVALIDCALL},
        {"viewport depth past 1", [](IDirect3DDevice9& d) {
             // MaxZ must stay within 0 to 1.
             D3DVIEWPORT9 v{0, 0, 10, 10, 0, 1.5f};
             return d.SetViewport(&v); },
         D3DERR_INVALIDCALL},
        {"end without begin", [](IDirect3DDevice9& d) { return d.EndScene(); },
         D3DERR_INVALIDCALL},
    };
    // All rows run in order on the same device; the label names the row that fails.
    for (const StateCase& c : cases)
        EXPECT_EQ(c.expected, c.call(*device)) << c.name;
}

TEST_F(DeviceTest, StatesReadBackWhatWasSetAndStartAtThePlatformDefaults)
{
    DWORD value = 0;
    device->GetRenderState(D3DRS_CULLMODE, &value);
    EXPECT_EQ(static_cast<DWORD>(D3DCULL_CCW), value);
    device->GetRenderState(D3DRS_ZENABLE, &value);
    // ZENABLE starts TRUE because the fixture asks for an auto depth stencil.
    EXPECT_EQ(static_cast<DWORD>(D3DZB_TRUE), value);
    device->GetRenderState(D3DRS_COLORWRITEENABLE, &value);
    // 0xF enables all four color channels.
    EXPECT_EQ(0xFu, value);
    ASSERT_EQ(D3D_OK, device->SetRenderState(D3DRS_STENCILREF, 7));
    device->GetRenderState(D3DRS_STENCILREF, &value);
    EXPECT_EQ(7u, value);

    const float constants[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Two registers from 10: register 10 takes 1 to 4 and register 11 takes 5 to 8, so reading 11
    // gives 5 first.
    device->SetVertexShaderConstantF(10, constants, 2);
    float read[4] = {};
    device->GetVertexShaderConstantF(11, read, 1);
    EXPECT_EQ(5.0f, read[0]);
}

TEST_F(DeviceTest, ObjectsOfAnotherDeviceAreRefused)
{
    // Same window and parameters; the second device comes from the same IDirect3D9 object.
    auto p = WindowedParameters(window);
    ComPtr<IDirect3DDevice9> other;
    ASSERT_EQ(D3D_OK, direct3d->CreateDevice(0, D3DDEVTYPE_HAL, window,
                                             D3DCREATE_HARDWARE_VERTEXPROCESSING, &p,
                                             other.ReleaseAndGetAddressOf()));
    ComPtr<IDirect3DTexture9> texture;
    other->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                         texture.ReleaseAndGetAddressOf(), nullptr);
    // The texture belongs to other, so device refuses it; both are released before teardown's
    // check.
    EXPECT_EQ(D3DERR_INVALIDCALL, device->SetTexture(0, texture.Get()));
}

} // namespace
