/*
 * Tests the IDirect3D9 object: device creation rules, adapter settings changed through
 * Adapter::Config, mode, format, multisample and depth queries, Direct3DCreate9 failures, and
 * loading through the module registry. Direct3D9Test makes a window and an IDirect3D9 but no
 * device, so each test builds devices with its own parameters through Create. Adapter::Reset runs
 * first in setup, before any test changes the configuration, and teardown expects no live object
 * once the IDirect3D9 is released.
 */
#include "DeviceFixture.h"

#include "D3d9/DeviceLog.h"
#include "D3d9/Direct3D9.h"
#include "Win32/Modules.h"

#include <cctype>
#include <cstring>
#include <string>

namespace {

using D3d9::Adapter;
using Win32::ComPtr;

class Direct3D9Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        Adapter::Reset();
        window = Win32::WindowRegistry::Create(640, 480);
        direct3d = ComPtr<IDirect3D9>::Adopt(Direct3DCreate9(D3D_SDK_VERSION));
        ASSERT_TRUE(direct3d);
    }
    void TearDown() override
    {
        direct3d.Reset();
        EXPECT_EQ(0, D3d9::LiveObjects::Total());
    }

    // p is taken by reference because CreateDevice writes the chosen sizes back into it, which the
    // test at 351 checks.
    HRESULT Create(D3DPRESENT_PARAMETERS& p, DWORD flags, ComPtr<IDirect3DDevice9>& device)
    {
        return direct3d->CreateDevice(0, D3DDEVTYPE_HAL, window, flags, &p,
                                      device.ReleaseAndGetAddressOf());
    }

    HWND window = nullptr;
    ComPtr<IDirect3D9> direct3d;
};

TEST_F(Direct3D9Test, WindowedDeviceTakesTheClientSizeAndWritesItBack)
{
    auto p = DeviceFixture::WindowedParameters(window);
    // Width and height are 0 from WindowedParameters and the count is set to 0, so all three are
    // filled in: 640 x 480 from the window and a count of 1.
    p.BackBufferCount = 0;
    ComPtr<IDirect3DDevice9> device;
    ASSERT_EQ(D3D_OK, Create(p, D3DCREATE_HARDWARE_VERTEXPROCESSING, device));
    EXPECT_EQ(640u, p.BackBufferWidth);
    EXPECT_EQ(480u, p.BackBufferHeight);
    EXPECT_EQ(1u, p.BackBufferCount);

    ComPtr<IDirect3DSurface9> back;
    ASSERT_EQ(D3D_OK, device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO,
                                            back.ReleaseAndGetAddressOf()));
    D3DSURFACE_DESC desc{};
    back->GetDesc(&desc);
    EXPECT_EQ(640u, desc.Width);
    EXPECT_EQ(D3DFMT_X8R8G8B8, desc.Format);
    D3DVIEWPORT9 viewport{};
    device->GetViewport(&viewport);
    // A new device's viewport covers the whole back buffer.
    EXPECT_EQ(640u, viewport.Width);
    EXPECT_EQ(480u, viewport.Height);
}

TEST_F(Direct3D9Test, FullScreenDeviceNeedsAnEnumeratedMode)
{
    auto p = DeviceFixture::WindowedParameters(window);
    // Full screen needs an explicit size and refresh rate, and 800 x 600 at 75 Hz is expected
    // among the adapter's modes.
    p.Windowed = FALSE;
    p.BackBufferWidth = 800;
    p.BackBufferHeight = 600;
    p.FullScreen_RefreshRateInHz = 75;
    ComPtr<IDirect3DDevice9> device;
    ASSERT_EQ(D3D_OK, Create(p, D3DCREATE_HARDWARE_VERTEXPROCESSING, device));
    D3DDISPLAYMODE mode{};
    device->GetDisplayMode(0, &mode);
    EXPECT_EQ(800u, mode.Width);
    EXPECT_EQ(75u, mode.RefreshRate);

    // 801 wide matches no mode, so creation is refused and refused stays null.
    p.BackBufferWidth = 801;
    ComPtr<IDirect3DDevice9> refused;
    EXPECT_EQ(D3DERR_INVALIDCALL, Create(p, D3DCREATE_HARDWARE_VERTEXPROCESSING, refused));
    EXPECT_FALSE(refused);
}

TEST_F(Direct3D9Test, WindowedDeviceRejectsARefreshRate)
{
    auto p = DeviceFixture::WindowedParameters(window);
    // A windowed device must leave the refresh rate at 0.
    p.FullScreen_RefreshRateInHz = 60;
    ComPtr<IDirect3DDevice9> device;
    EXPECT_EQ(D3DERR_INVALIDCALL, Create(p, D3DCREATE_HARDWARE_VERTEXPROCESSING, device));
}

TEST_F(Direct3D9Test, RefusedHardwareVertexProcessingLeavesSoftwareProcessing)
{
    // The change applies to devices created after it; Reset in the next SetUp undoes it.
    Adapter::Config().Adapters[0].HardwareVertexProcessing = false;
    auto p = DeviceFixture::WindowedParameters(window);
    ComPtr<IDirect3DDevice9> device;
    // Hardware vertex processing on this adapter answers NOTAVAILABLE, which differs from the
    // INVALIDCALL of bad flag combinations.
    EXPECT_EQ(D3DERR_NOTAVAILABLE,
              Create(p, D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE |
                            D3DCREATE_MULTITHREADED,
                     device));
    ASSERT_EQ(D3D_OK,
              Create(p, D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED, device));
    D3DCAPS9 caps{};
    device->GetDeviceCaps(&caps);
    // The software device still reports vertex shader 3.0.
    EXPECT_EQ(static_cast<DWORD>(D3DVS_VERSION(3, 0)), caps.VertexShaderVersion);
}

TEST_F(Direct3D9Test, BehaviorFlagsNeedExactlyOneVertexProcessing)
{
    auto p = DeviceFixture::WindowedParameters(window);
    ComPtr<IDirect3DDevice9> device;
    // No vertex processing, both kinds at once, and software with PUREDEVICE are each refused.
    for (DWORD flags : {DWORD{0}, DWORD{D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                        D3DCREATE_SOFTWARE_VERTEXPROCESSING},
                        DWORD{D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE}})
        EXPECT_EQ(D3DERR_INVALIDCALL, Create(p, flags, device)) << flags;
}

TEST_F(Direct3D9Test, AutoDepthStencilMustBeADepthFormatMatchingTheBackBuffer)
{
    auto p = DeviceFixture::WindowedParameters(window);
    // With EnableAutoDepthStencil set, an unknown depth format is refused.
    p.AutoDepthStencilFormat = D3DFMT_UNKNOWN;
    ComPtr<IDirect3DDevice9> device;
    EXPECT_EQ(D3DERR_INVALIDCALL, Create(p, D3DCREATE_HARDWARE_VERTEXPROCESSING, device));
    p.AutoDepthStencilFormat = D3DFMT_D32; // not supported by the default adapter
    EXPECT_EQ(D3DERR_INVALIDCALL, Create(p, D3DCREATE_HARDWARE_VERTEXPROCESSING, device));
}

TEST_F(Direct3D9Test, NoAdapterMakesNoDevice)
{
    // With the list empty the count is 0, so adapter 0 is invalid for both CreateDevice and
    // GetDeviceCaps.
    Adapter::Config().Adapters.clear();
    EXPECT_EQ(0u, direct3d->GetAdapterCount());
    auto p = DeviceFixture::WindowedParameters(window);
    ComPtr<IDirect3DDevice9> device;
    EXPECT_EQ(D3DERR_INVALIDCALL, Create(p, D3DCREATE_HARDWARE_VERTEXPROCESSING, device));
    D3DCAPS9 caps{};
    EXPECT_EQ(D3DERR_INVALIDCALL, direct3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps));
}

TEST_F(Direct3D9Test, DeviceKeepsItsDirect3DObjectAndAnswersCountsFromRelease)
{
    auto p = DeviceFixture::WindowedParameters(window);
    // Raw pointers let the test release the device before the texture.
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(D3D_OK, direct3d->CreateDevice(0, D3DDEVTYPE_HAL, window,
                                             D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device));
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(D3D_OK, device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                            &texture, nullptr));
    // The texture holds the device: releasing the device first leaves it alive.
    EXPECT_EQ(1u, device->Release());
    // Releasing the texture drops the last hold on the device, so no device remains.
    EXPECT_EQ(0u, texture->Release());
    EXPECT_EQ(0, D3d9::LiveObjects::Count(D3d9::ObjectKind::Device));
}

TEST_F(Direct3D9Test, DefaultDescriptionNamesNoWorkedAroundVendor)
{
    D3DADAPTER_IDENTIFIER9 id{};
    ASSERT_EQ(D3D_OK, direct3d->GetAdapterIdentifier(0, 0, &id));
    // find is case-sensitive, so only these exact spellings are looked for in the three strings
    // joined.
    std::string text = std::string(id.DeviceName) + id.Description + id.Driver;
    EXPECT_EQ(std::string::npos, text.find("ati"));
    EXPECT_EQ(std::string::npos, text.find("RADEON"));
}

TEST_F(Direct3D9Test, ModeEnumerationFollowsTheConfiguration)
{
    UINT count = direct3d->GetAdapterModeCount(0, D3DFMT_X8R8G8B8);
    // The default adapter lists 8 modes in this format; index count - 1 is the last valid one and
    // count is refused.
    EXPECT_EQ(8u, count);
    D3DDISPLAYMODE mode{};
    EXPECT_EQ(D3D_OK, direct3d->EnumAdapterModes(0, D3DFMT_X8R8G8B8, count - 1, &mode));
    EXPECT_EQ(D3DERR_INVALIDCALL, direct3d->EnumAdapterModes(0, D3DFMT_X8R8G8B8, count, &mode));
    // A format with no modes gives a count of 0.
    EXPECT_EQ(0u, direct3d->GetAdapterModeCount(0, D3DFMT_A2R10G10B10));
}

// One row of the format table: label, adapter format, usage flags, resource type, format asked
// about and expected result.
struct FormatCase {
    const char* name;
    D3DFORMAT adapterFormat;
    DWORD usage;
    D3DRESOURCETYPE type;
    D3DFORMAT format;
    HRESULT expected;
};

TEST_F(Direct3D9Test, CheckDeviceFormatAnswersFromTheSupportTable)
{
    const FormatCase cases[] = {
        {"argb texture", D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, D3D_OK},
        {"argb render-target texture", D3DFMT_X8R8G8B8,
         D3DUSAGE_RENDERTARGET | D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING, D3DRTYPE_TEXTURE,
         D3DFMT_A8R8G8B8, D3D_OK},
        {"dxt1 render target", D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE,
         D3DFMT_DXT1, D3DERR_NOTAVAILABLE},
        {"autogen argb", D3DFMT_X8R8G8B8, D3DUSAGE_AUTOGENMIPMAP, D3DRTYPE_TEXTURE,
         D3DFMT_A8R8G8B8, D3D_OK},
        {"autogen l8", D3DFMT_X8R8G8B8, D3DUSAGE_AUTOGENMIPMAP, D3DRTYPE_TEXTURE, D3DFMT_L8,
         D3DOK_NOAUTOGEN},
        {"d24s8 depth", D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24S8,
         D3D_OK},
        {"d32 depth", D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D32,
         D3DERR_NOTAVAILABLE},
        {"no display format", D3DFMT_A8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8,
         D3DERR_INVALIDCALL},
    };
    // The label streamed on failure names the row.
    for (const FormatCase& c : cases)
        EXPECT_EQ(c.expected, direct3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, c.adapterFormat,
                                                          c.usage, c.type, c.format))
            << c.name;
}

TEST_F(Direct3D9Test, MultiSampleAndDepthMatchChecksFollowTheConfiguration)
{
    DWORD quality = 0;
    // 4 samples are supported and 3 are not; the quality pointer may be null.
    EXPECT_EQ(D3D_OK, direct3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8,
                                                           TRUE, D3DMULTISAMPLE_4_SAMPLES,
                                                           &quality));
    EXPECT_EQ(D3DERR_NOTAVAILABLE,
              direct3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE,
                                                   D3DMULTISAMPLE_3_SAMPLES, nullptr));
    EXPECT_EQ(D3D_OK, direct3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8,
                                                       D3DFMT_A8R8G8B8, D3DFMT_D24S8));
    // Clearing DepthMatches turns the same query to NOTAVAILABLE, so the answer comes from that
    // list.
    Adapter::Config().Adapters[0].DepthMatches.clear();
    EXPECT_EQ(D3DERR_NOTAVAILABLE,
              direct3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8,
                                               D3DFMT_A8R8G8B8, D3DFMT_D24S8));
}

// A plain TEST has no fixture, so it resets the adapter itself.
TEST(Direct3DCreate9Test, FailsForAnotherSdkVersionOrWhenMadeToFail)
{
    Adapter::Reset();
    // 30 is refused as a different SDK version.
    EXPECT_EQ(nullptr, Direct3DCreate9(30));
    Adapter::FailNext(D3d9::Direct3DMethod::Direct3DCreate9, E_FAIL);
    // The injected failure makes this creation answer null; the next succeeds, so the failure was
    // used up.
    EXPECT_EQ(nullptr, Direct3DCreate9(D3D_SDK_VERSION));
    auto direct3d = ComPtr<IDirect3D9>::Adopt(Direct3DCreate9(D3D_SDK_VERSION));
    EXPECT_TRUE(direct3d);
}

// Starts from the whole module as loading the library registers it, and puts it back whole: the
// tests take it apart, and the other tests of the program load it too.
class D3d9ModuleTest : public ::testing::Test {
protected:
    // The constructor and the destructor both register the whole module, so each test starts whole
    // and leaves it whole.
    D3d9ModuleTest() { D3d9::RegisterModule(); }
    ~D3d9ModuleTest() override { D3d9::RegisterModule(); }
};

TEST_F(D3d9ModuleTest, LoadsThroughTheModuleRegistryAndBalancesItsReferences)
{
    // Loaded by the upper-case name, while 564 asks for the lower-case one; both are expected to
    // mean the same module.
    HMODULE module = LoadLibraryA("D3D9.DLL");
    ASSERT_NE(nullptr, module);
    using Create = IDirect3D9* (*)(UINT);
    auto create = reinterpret_cast<Create>(GetProcAddress(module, "Direct3DCreate9"));
    ASSERT_NE(nullptr, create);
    EXPECT_NE(nullptr, GetProcAddress(module, "DebugSetLevel"));
    // Version 31 is accepted here, unlike 30 at 538.
    IDirect3D9* direct3d = create(31);
    ASSERT_NE(nullptr, direct3d);
    // The object is gone before the library is freed.
    EXPECT_EQ(0u, direct3d->Release());
    EXPECT_EQ(1, Win32::Modules::References("d3d9.dll"));
    // One FreeLibrary balances the one load, bringing references from 1 to 0.
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(0, Win32::Modules::References("d3d9.dll"));
}

TEST_F(D3d9ModuleTest, MissingModuleOrEntryPointAnswersNull)
{
    // Only the export goes: the module still loads, but GetProcAddress answers null.
    Win32::Modules::RemoveExport("d3d9.dll", "Direct3DCreate9");
    HMODULE module = LoadLibraryA("d3d9.dll");
    ASSERT_NE(nullptr, module);
    EXPECT_EQ(nullptr, GetProcAddress(module, "Direct3DCreate9"));
    FreeLibrary(module);
    Win32::Modules::Unregister("d3d9.dll");
    // Once unregistered, the module cannot load at all; the destructor registers it again.
    EXPECT_EQ(nullptr, LoadLibraryA("d3d9.dll"));
}

} // namespace
