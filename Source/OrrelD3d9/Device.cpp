/*
 * Brings up a Direct3D 9 device. Prepare loads d3d9.dll, creates the Direct3D object and records
 * each adapter's identifier, caps, monitor, desktop mode and display modes. Initialize then picks
 * a display mode, a back-buffer format and a depth format for adapter 0, and creates the device,
 * trying hardware vertex processing first and software after. It then converts the device caps and
 * builds the Cg program back end and the texture manager on the new device. The shared DeviceState
 * carries the display mode, the windowed flag, the back-buffer size and the raw caps between these
 * steps. Prepare must run before the Find and Create helpers, since they read mAdapters and
 * mDirect3D.
 */
#include "OrrelD3d9/Device.h"

#include "OrrelD3d9/Compiler.h"
#include "OrrelD3d9/DxVersion.h"
#include "OrrelD3d9/FormatChecks.h"
#include "OrrelD3d9/Formats.h"
#include "OrrelD3d9/Report.h"
#include "OrrelD3d9/TextureManager.h"

#include "Core/Drawing/PixelFormat.h"

#include <climits>
#include <cstring>

namespace Vl::OrrelD3d9 {
namespace {

using Vl::Core::Drawing::PixelFormat;

constexpr unsigned int LowestDxVersion = 0x90000; // DirectX 9.0
constexpr UINT SdkVersion = 31;                   // the SDK version of Direct3D 9
// These version tokens are compared with the versions in D3DCAPS9. A hardware device must report
// at least VertexShader11, or CreateDevice falls back to software.
constexpr DWORD VertexShader11 = 0xFFFE0101;
constexpr DWORD VertexShader20 = 0xFFFE0200;
constexpr DWORD PixelShader11 = 0xFFFF0101;
constexpr DWORD PixelShader20 = 0xFFFF0200;
// Replaces the driver's MaxVertexIndex whenever IsVendor reports ATI hardware.
constexpr int AtiMaxVertexIndex = 0x10000;
// The hardware flags are tried first, and SoftwareFlags is the fallback. Both sets keep
// D3DCREATE_MULTITHREADED.
constexpr DWORD HardwareFlags =
    D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE | D3DCREATE_MULTITHREADED;
constexpr DWORD SoftwareFlags = D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED;

// Display formats whose modes Prepare enumerates, in this order.
constexpr D3DFORMAT ModeFormats[] = {D3DFMT_X8R8G8B8, D3DFMT_X1R5G5B5, D3DFMT_R5G6B5,
                                     D3DFMT_A2R10G10B10};

using Direct3DCreate9Function = IDirect3D9* (*)(UINT);

// A Direct3D caps value as an int; values past INT_MAX stay at INT_MAX.
int ToInt(DWORD value)
{
    // For example, 0xFFFFFFFF becomes INT_MAX instead of a negative int.
    return value > static_cast<DWORD>(INT_MAX) ? INT_MAX : static_cast<int>(value);
}

// 0 below version 1.1, 1 for 1.x, 2 from 2.0 on (3.0 and later offer everything 2.x does).
int ShaderLevel(DWORD version, DWORD v11, DWORD v20)
{
    // A version between v11 and v20, such as a 1.4 vertex shader version, gives 1.
    if (version < v11) return 0;
    if (version < v20) return 1;
    return 2;
}

// A fixed-size identifier text up to its terminator, never past the array.
template <std::size_t N>
std::string Text(const char (&text)[N])
{
    // An array of N characters with no terminator gives exactly N characters.
    return std::string(text, strnlen(text, N));
}

} // namespace

Device::DeviceType Device::sDeviceType;

Device::Device() : mState(std::make_shared<DeviceState>()) {}

Device::~Device()
{
    // Everything made with the Direct3D 9 library goes before the library itself.
    mTextures.reset();
    mCompiler.reset();
    // Release is called explicitly because mState is a shared pointer: reset alone only drops this
    // reference.
    mState->Release();
    mState.reset();
    mAdapters.clear();
    mCaps = DeviceCaps();
    mDevice.Reset();
    mDirect3D.Reset();
    // Shutdown comes last, after mDevice and mDirect3D are released, so that no Direct3D object
    // outlives the library that holds its code.
    Shutdown();
}

const Vl::Core::Reflection::IType& Device::GetType() const
{
    return IsScripted() ? ScriptWrapper::GetType() : sDeviceType;
}

void Device::Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& /*chunk*/, bool /*reload*/) {}

const Device::DeviceCaps& Device::GetCaps() const { return mCaps; }

bool Device::Initialize(SurfaceDesc& desc, int refreshRate, WinHandle window, bool windowed)
{
    const char* const function = __PRETTY_FUNCTION__;
    Report(1, function, DeviceSource, 598, "Initializing Direct3D9 rendering device.");
    // Prepare fills mAdapters and mDirect3D, which every Find helper and CreateDevice read.
    Prepare();
    // Fail throws, so the adapter-0 lookups that follow never run on an empty list.
    if (mAdapters.empty()) {
        Report(2, function, DeviceSource, 654, "OrrelD3d9: Direct3D reports no adapter.");
        Fail(function, DeviceSource, 654, "Unable to create Direct3D9 device.");
    }
    // Adapter 0 is used throughout. The mode's format chooses the back buffer, and the mode and
    // back buffer together choose the depth format, so the three calls must stay in this order.
    const D3DDISPLAYMODE mode = FindMode(0, desc, refreshRate, desc.multiSample, windowed);
    const D3DFORMAT backBuffer = FindBackbuffer(0, desc, desc.multiSample, windowed, mode.Format);
    const D3DFORMAT depth = FindDepth(0, desc.depthBits, desc.stencilBits, desc.multiSample,
                                      windowed, mode.Format, backBuffer);
    mState->displayMode = mode;
    mState->windowed = windowed;
    Report(1, function, DeviceSource, 636,
           std::string("Frontbuffer Format: ") + GetFormatName(mode.Format));
    Report(1, function, DeviceSource, 638,
           std::string("Backbuffer Format: ") + GetFormatName(backBuffer));
    Report(1, function, DeviceSource, 640,
           std::string("Depth/Stencil Format: ") + GetFormatName(depth));
    // A second Initialize replaces the device: the targets saved on the old one, the program
    // back end and the texture maker go with it.
    mTextures.reset();
    mCompiler.reset();
    mState->Release();
    mDevice.Reset();
    mDevice = CreateDevice(0, window, desc.multiSample, mode, backBuffer, depth, windowed);
    if (!mDevice) {
        Fail(function, DeviceSource, 654, "Unable to create Direct3D9 device.");
    }
    // Must follow CreateDevice, which set the back-buffer size that is copied into mCaps. Must
    // precede the texture manager, which takes the mState->deviceCaps filled here.
    ConvertDeviceCaps();
    // Throws when the device offers no vertex program profile: such a device cannot run the
    // engine's shaders, so the set-up fails here rather than at every later compile.
    mCompiler = std::make_shared<Compiler>(mDevice);
    mTextures = std::make_shared<TextureManager>(mDirect3D, 0, mDevice, windowed, mode.Format,
                                                 backBuffer, depth, mState->deviceCaps);
    // The flag follows the depth format actually chosen, which may be the D24S8 fallback rather
    // than the requested bits.
    mState->backBufferHasStencil = GetStencilBits(depth) > 0;
    // States are set last, on the finished device and caps.
    InitStates();
    // The only value returned is true; failures leave through Fail.
    return true;
}

void Device::Shutdown()
{
    // mLibrary is cleared, so a later call, such as the one from the destructor, does nothing.
    if (mLibrary) {
        FreeLibrary(mLibrary);
        mLibrary = nullptr;
    }
}

void Device::Prepare()
{
    const char* const function = __PRETTY_FUNCTION__;
    std::string versionText;
    // GetDxVersion also fills the text that is logged in the next step.
    if (GetDxVersion(versionText) < LowestDxVersion) {
        Fail(function, DeviceSource, 101, "At least DirectX9 needs to be installed.");
    }
    Report(1, function, DeviceSource, 109, "DirectX Version installed: " + versionText);
    // A second Initialize keeps the library it loaded the first time, so that Shutdown balances
    // the one LoadLibraryA.
    if (!mLibrary) {
        mLibrary = LoadLibraryA("d3d9.dll");
        if (!mLibrary) {
            Fail(function, DeviceSource, 116, "Unable to find d3d9.dll");
        }
    }
    const FARPROC create = GetProcAddress(mLibrary, "Direct3DCreate9");
    GetProcAddress(mLibrary, "DebugSetLevel"); // looked up as Direct3D 9 programs do; not used
    if (!create) {
        Fail(function, DeviceSource, 127, "Unable to find entry point for Direct3D9");
    }
    // Direct3DCreate9 returns null when the SDK version does not match the DLL, and the check that
    // follows turns that into Fail.
    mDirect3D = Win32::ComPtr<IDirect3D9>::Adopt(
        reinterpret_cast<Direct3DCreate9Function>(create)(SdkVersion));
    if (!mDirect3D) {
        Fail(function, DeviceSource, 145,
             "Unable to create Direct3D9 object,maybe DirectX 9 is not correctly installed.");
    }
    // Cleared so that a second Prepare does not append the same adapters again.
    mAdapters.clear();
    const UINT count = mDirect3D->GetAdapterCount();
    for (UINT i = 0; i < count; ++i) {
        // A failing query does not stop the loop, and the adapter is still recorded.
        AdapterRecord record;
        Check(mDirect3D->GetAdapterIdentifier(i, 0, &record.identifier), function, DeviceSource,
              167);
        Check(mDirect3D->GetDeviceCaps(i, D3DDEVTYPE_HAL, &record.caps), function, DeviceSource,
              170);
        record.monitor = mDirect3D->GetAdapterMonitor(i);
        Check(mDirect3D->GetAdapterDisplayMode(i, &record.desktopMode), function, DeviceSource,
              176);
        // The modes of all four formats go into one list, so FindMode sees them in ModeFormats
        // order and takes the first match.
        for (D3DFORMAT format : ModeFormats) {
            const UINT modes = mDirect3D->GetAdapterModeCount(i, format);
            for (UINT j = 0; j < modes; ++j) {
                D3DDISPLAYMODE mode{};
                // A mode that fails to enumerate is left out rather than recorded zeroed.
                if (Check(mDirect3D->EnumAdapterModes(i, format, j, &mode), function, DeviceSource,
                          191)) {
                    record.modes.push_back(mode);
                }
            }
        }
        mAdapters.push_back(record);
    }
}

D3DDISPLAYMODE Device::FindMode(int adapter, SurfaceDesc& desc, int refreshRate,
                                int /*multiSample*/, bool windowed)
{
    // at throws std::out_of_range for an adapter number that Prepare did not record.
    const AdapterRecord& record = mAdapters.at(static_cast<std::size_t>(adapter));
    // A windowed device uses the desktop's format and refresh rate, so no search is made.
    if (windowed) {
        return record.desktopMode;
    }
    const int red = desc.format.GetChannelSize(PixelFormat::Red);
    // Every field must match exactly. For example, a desc of 1024 x 768 with refreshRate 60 takes
    // only a listed 1024 x 768 mode at 60 Hz, and passes over the same size at 75 Hz.
    for (const D3DDISPLAYMODE& mode : record.modes) {
        if (GetRedBits(mode.Format) == red && static_cast<int>(mode.RefreshRate) == refreshRate &&
            static_cast<int>(mode.Width) == desc.width &&
            static_cast<int>(mode.Height) == desc.height) {
            return mode;
        }
    }
    // The desktop mode is the fallback whatever its size, so desc's width and height are not met
    // in that case.
    Report(2, __PRETTY_FUNCTION__, DeviceSource, 258,
           "Unable to find a good fullscreen display mode, switching to fallback mode");
    return record.desktopMode;
}

D3DFORMAT Device::FindBackbuffer(int adapter, SurfaceDesc& desc, int /*multiSample*/,
                                 bool windowed, D3DFORMAT displayFormat)
{
    const int red = desc.format.GetChannelSize(PixelFormat::Red);
    const int alpha = desc.format.GetChannelSize(PixelFormat::Alpha);
    // Candidates come in the order GetSupportedFormats gives them, and the first whose alpha and
    // red bits both equal desc's is taken. multiSample plays no part in the choice.
    for (D3DFORMAT format : GetSupportedFormats(0, *mDirect3D, static_cast<UINT>(adapter),
                                                displayFormat, D3DFMT_UNKNOWN, windowed, 1)) {
        if (GetAlphaBits(format) == alpha && GetRedBits(format) == red) {
            return format;
        }
    }
    Report(2, __PRETTY_FUNCTION__, DeviceSource, 308,
           "Unable to find good back buffer format, switching to fallback");
    // The fallback is returned without checking it against the supported list.
    return D3DFMT_A8R8G8B8;
}

D3DFORMAT Device::FindDepth(int adapter, int depthBits, int stencilBits, int /*multiSample*/,
                            bool windowed, D3DFORMAT displayFormat, D3DFORMAT backBufferFormat)
{
    // Depth and stencil bits must both match: asking for 24 depth and 0 stencil bits passes over a
    // format with 24 depth and 8 stencil bits.
    for (D3DFORMAT format : GetSupportedFormats(6, *mDirect3D, static_cast<UINT>(adapter),
                                                displayFormat, backBufferFormat, windowed, 1)) {
        if (GetDepthBits(format) == depthBits && GetStencilBits(format) == stencilBits) {
            return format;
        }
    }
    Report(2, __PRETTY_FUNCTION__, DeviceSource, 359,
           "Unable to find good depth/stencil format, switching to fallback.");
    return D3DFMT_D24S8;
}

Win32::ComPtr<IDirect3DDevice9> Device::CreateDevice(int adapter, WinHandle window,
                                                     int multiSample, const D3DDISPLAYMODE& mode,
                                                     D3DFORMAT backBuffer,
                                                     D3DFORMAT depthStencil, bool windowed)
{
    const char* const function = __PRETTY_FUNCTION__;
    const HWND hwnd = static_cast<HWND>(window);
    D3DPRESENT_PARAMETERS parameters{};
    // For a windowed device, Direct3D reads a width and height of 0 as the window's client size.
    // Full screen uses the mode's size.
    parameters.BackBufferWidth = windowed ? 0 : mode.Width;
    parameters.BackBufferHeight = windowed ? 0 : mode.Height;
    parameters.BackBufferFormat = backBuffer;
    parameters.BackBufferCount = 1; // Direct3D reads 0 as 1; we write what we mean.
    parameters.MultiSampleType = FindMultiSampleType(*mDirect3D, static_cast<UINT>(adapter),
                                                     backBuffer, windowed, multiSample);
    parameters.MultiSampleQuality = 0;
    // Direct3D 9 requires the discard swap effect for a multisampled back buffer.
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.hDeviceWindow = hwnd;
    parameters.Windowed = windowed ? TRUE : FALSE;
    parameters.EnableAutoDepthStencil = TRUE;
    parameters.AutoDepthStencilFormat = depthStencil;
    parameters.Flags = 0;
    parameters.FullScreen_RefreshRateInHz = windowed ? 0 : mode.RefreshRate;
    // 0 is D3DPRESENT_INTERVAL_DEFAULT, which waits for the vertical retrace.
    parameters.PresentationInterval = 0;

    // mState gets the back-buffer size before the device exists, because ConvertDeviceCaps copies
    // it into mCaps afterwards.
    if (windowed) {
        RECT client{};
        if (!GetClientRect(hwnd, &client)) {
            // Zeroed again so that Resize gets 0 x 0 rather than whatever the failed call left in
            // the rect.
            client = RECT{};
            Report(2, function, DeviceSource, 428,
                   "OrrelD3d9: GetClientRect failed for the device window; back buffer 0 x 0");
        }
        Resize(client.right - client.left, client.bottom - client.top);
    } else {
        mState->backBufferWidth = static_cast<int>(mode.Width);
        mState->backBufferHeight = static_cast<int>(mode.Height);
    }

    const UINT ordinal = static_cast<UINT>(adapter);
    Win32::ComPtr<IDirect3DDevice9> device;
    // Direct3D may write into the present parameters it receives, so each attempt works on its own
    // copy of the untouched set.
    D3DPRESENT_PARAMETERS hardware = parameters;
    if (Check(mDirect3D->CreateDevice(ordinal, D3DDEVTYPE_HAL, hwnd, HardwareFlags, &hardware,
                                      device.ReleaseAndGetAddressOf()),
              function, DeviceSource, 441) &&
        device) {
        D3DCAPS9 caps{};
        Check(device->GetDeviceCaps(&caps), function, DeviceSource, 450);
        // A hardware device without vertex shader 1.1 support is dropped, and software vertex
        // processing is tried instead.
        if (caps.VertexShaderVersion >= VertexShader11) {
            return device;
        }
    }
    // Reached when hardware creation failed or lacked vertex shader 1.1. The result here may be
    // null, and Initialize turns that into Fail.
    device.Reset();
    D3DPRESENT_PARAMETERS software = parameters;
    Check(mDirect3D->CreateDevice(ordinal, D3DDEVTYPE_HAL, hwnd, SoftwareFlags, &software,
                                  device.ReleaseAndGetAddressOf()),
          function, DeviceSource, 492);
    return device;
}

void Device::ConvertDeviceCaps()
{
    const char* const function = __PRETTY_FUNCTION__;
    D3DCAPS9& caps = mState->deviceCaps;
    // Cleared first so that a failed GetDeviceCaps leaves zeros rather than an earlier device's
    // caps.
    caps = D3DCAPS9{};
    Check(mDevice->GetDeviceCaps(&caps), function, DeviceSource, 530);
    mCaps.MaxTextureWidth = ToInt(caps.MaxTextureWidth);
    mCaps.MaxTextureHeight = ToInt(caps.MaxTextureHeight);
    mCaps.MaxVolumeExtent = ToInt(caps.MaxVolumeExtent);
    // The description always comes from the first adapter, the same adapter 0 that Initialize
    // uses.
    const D3DADAPTER_IDENTIFIER9& id = mAdapters.front().identifier;
    mCaps.Description = "[" + Text(id.DeviceName) + "][" + Text(id.Description) + "][" +
                        Text(id.Driver) + "]";
    mCaps.Width = mState->backBufferWidth;
    mCaps.Height = mState->backBufferHeight;
    mCaps.VertexShaderLevel =
        ShaderLevel(caps.VertexShaderVersion, VertexShader11, VertexShader20);
    mCaps.PixelShaderLevel =
        ShaderLevel(caps.PixelShaderVersion, PixelShader11, PixelShader20);
    mCaps.MaxPrimitiveCount = ToInt(caps.MaxPrimitiveCount);
    mCaps.MaxVertexIndex = ToInt(caps.MaxVertexIndex);
    mCaps.MaxStreams = ToInt(caps.MaxStreams);
    // When IsVendor reports ATI, MaxVertexIndex is replaced by AtiMaxVertexIndex whatever the
    // driver reported.
    if (IsVendor(VendorAti, mCaps)) {
        Report(1, function, DeviceSource, 576, "ATI hardware detected, activating index workaround...");
        mCaps.MaxVertexIndex = AtiMaxVertexIndex;
    }
    // Direct3D 9 places texel centres half a pixel away from pixel centres, and callers offset by
    // this value.
    mCaps.TexelOffset = -0.5f;
    // A driver without stream offset support is only logged; no caps change because of it.
    if (!(caps.DevCaps2 & D3DDEVCAPS2_STREAMOFFSET)) {
        Report(2, function, DeviceSource, 586,
               "The installed Direct3D driver is not a native Direct3D 9.0 driver, using "
               "emulation.");
    }
}

void Device::InitStates()
{
    // Init receives the converted caps, so InitStates must run after ConvertDeviceCaps.
    mState->Init(mDevice, mCaps);
    // Set after Init, so this value is the one in force even if Init touched lighting.
    Check(mDevice->SetRenderState(D3DRS_LIGHTING, FALSE), __PRETTY_FUNCTION__, DeviceSource, 514);
}

} // namespace Vl::OrrelD3d9
