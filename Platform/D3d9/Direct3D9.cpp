/*
 * Implements the Direct3D object: adapter enumeration, capability and format checks, and device
 * creation, all answered from the adapter descriptions Adapter provides. Methods that answer an
 * HRESULT go through Logged, and those that answer a count or a handle go through ValueCall.
 * Either way every call is counted, logged and open to injected failure. CreateDevice checks and
 * normalises the presentation parameters in CreateDeviceChecked, writes them back, and builds a
 * Device with caps adjusted to the chosen vertex processing. A static initialiser registers the
 * module's exports at load time, and Direct3DCreate9 hands out the object.
 */
#include "D3d9/Direct3D9.h"

#include "D3d9/Device.h"
#include "D3d9/Formats.h"
#include "Win32/Modules.h"

#include <algorithm>

namespace D3d9 {
namespace {

// At most three back buffers are allowed; CreateDeviceChecked turns a requested 0 into 1.
constexpr UINT MaxBackBuffers = 3;
// A device must set exactly one of these three bits, which CreateDeviceChecked checks after
// masking.
constexpr DWORD VertexProcessingFlags = D3DCREATE_SOFTWARE_VERTEXPROCESSING |
                                        D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                        D3DCREATE_MIXED_VERTEXPROCESSING;

// A call that answers a value instead of a result code: an injected failure answers fallback.
template <class T, class Body>
T ValueCall(Direct3DMethod method, T fallback, Body&& body)
{
    // The body never runs when a failure is injected, and the caller gets fallback instead.
    HRESULT injected = DeviceLog::Enter(method);
    // The log records the injected code, or S_OK for a normal call, never the value the body
    // answers.
    DeviceLog::Leave(method, injected);
    return injected != S_OK ? fallback : body();
}

// An adapter format counts as a display format when some back-buffer pairing names it as its
// display side.
bool IsDisplayFormat(const AdapterDesc& adapter, D3DFORMAT format)
{
    for (const BackBufferMatch& match : adapter.BackBuffers)
        if (match.Display == format)
            return true;
    return false;
}

bool Contains(const std::vector<D3DFORMAT>& formats, D3DFORMAT format)
{
    for (D3DFORMAT f : formats)
        if (f == format)
            return true;
    return false;
}

} // namespace

Direct3D9::Direct3D9() : ComObject(ObjectKind::Direct3D) {}

UINT Direct3D9::GetAdapterCount()
{
    return ValueCall(Direct3DMethod::GetAdapterCount, 0u,
                   [] { return static_cast<UINT>(Adapter::Config().Adapters.size()); });
}

HRESULT Direct3D9::GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER9* identifier)
{
    return Logged(Direct3DMethod::GetAdapterIdentifier, [&] {
        const AdapterDesc* desc = Adapter::At(adapter);
        if (!desc || !identifier)
            return D3DERR_INVALIDCALL;
        *identifier = desc->Identifier;
        return D3D_OK;
    });
}

UINT Direct3D9::GetAdapterModeCount(UINT adapter, D3DFORMAT format)
{
    // Counts only modes of the asked format, and an unknown adapter counts 0.
    return ValueCall(Direct3DMethod::GetAdapterModeCount, 0u, [&] {
        const AdapterDesc* desc = Adapter::At(adapter);
        UINT count = 0;
        if (desc)
            for (const D3DDISPLAYMODE& mode : desc->Modes)
                count += mode.Format == format;
        return count;
    });
}

HRESULT Direct3D9::EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT index,
                                    D3DDISPLAYMODE* displayMode)
{
    return Logged(Direct3DMethod::EnumAdapterModes, [&] {
        const AdapterDesc* desc = Adapter::At(adapter);
        if (!desc || !displayMode)
            return D3DERR_INVALIDCALL;
        // index counts down only on matching modes because && short-circuits. With modes in
        // formats X, Y, X, index 1 skips the first X, ignores Y and answers the second X.
        for (const D3DDISPLAYMODE& mode : desc->Modes)
            if (mode.Format == format && index-- == 0) {
                *displayMode = mode;
                return D3D_OK;
            }
        // An index past the last matching mode is refused.
        return D3DERR_INVALIDCALL;
    });
}

HRESULT Direct3D9::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* displayMode)
{
    return Logged(Direct3DMethod::GetAdapterDisplayMode, [&] {
        const AdapterDesc* desc = Adapter::At(adapter);
        if (!desc || !displayMode)
            return D3DERR_INVALIDCALL;
        *displayMode = desc->DesktopMode;
        return D3D_OK;
    });
}

HRESULT Direct3D9::CheckDeviceType(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                                   D3DFORMAT backBufferFormat, BOOL windowed)
{
    return Logged(Direct3DMethod::CheckDeviceType, [&] {
        const AdapterDesc* desc = Adapter::At(adapter);
        // An unknown adapter is refused before the device type is looked at, so it answers
        // D3DERR_INVALIDCALL rather than D3DERR_NOTAVAILABLE.
        if (!desc)
            return D3DERR_INVALIDCALL;
        if (deviceType != D3DDEVTYPE_HAL)
            return D3DERR_NOTAVAILABLE;
        // A window presents in the desktop's format.
        if (windowed && adapterFormat != desc->DesktopMode.Format)
            return D3DERR_NOTAVAILABLE;
        // In a window an unknown back-buffer format means the desktop format, which was already
        // checked to equal adapterFormat.
        if (windowed && backBufferFormat == D3DFMT_UNKNOWN)
            backBufferFormat = adapterFormat;
        return Adapter::PresentsBackBuffer(*desc, adapterFormat, backBufferFormat)
                   ? D3D_OK
                   : D3DERR_NOTAVAILABLE;
    });
}

HRESULT Direct3D9::CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                                     DWORD usage, D3DRESOURCETYPE resourceType,
                                     D3DFORMAT checkFormat)
{
    return Logged(Direct3DMethod::CheckDeviceFormat, [&] {
        const AdapterDesc* desc = Adapter::At(adapter);
        // The adapter format must be one the adapter can display. Otherwise the call is invalid,
        // not merely unavailable.
        if (!desc || !IsDisplayFormat(*desc, adapterFormat))
            return D3DERR_INVALIDCALL;
        if (deviceType != D3DDEVTYPE_HAL)
            return D3DERR_NOTAVAILABLE;
        // Support is checked without the autogen bit, so a format that cannot generate levels
        // still passes and reports D3DOK_NOAUTOGEN below.
        if (!Adapter::Supports(*desc, resourceType, checkFormat, usage & ~D3DUSAGE_AUTOGENMIPMAP))
            return D3DERR_NOTAVAILABLE;
        if ((usage & D3DUSAGE_AUTOGENMIPMAP) && !Contains(desc->AutoGenMipFormats, checkFormat))
            return D3DOK_NOAUTOGEN;
        return D3D_OK;
    });
}

HRESULT Direct3D9::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE deviceType,
                                              D3DFORMAT surfaceFormat, BOOL,
                                              D3DMULTISAMPLE_TYPE type, DWORD* qualityLevels)
{
    return Logged(Direct3DMethod::CheckDeviceMultiSampleType, [&] {
        const AdapterDesc* desc = Adapter::At(adapter);
        if (!desc || type > D3DMULTISAMPLE_16_SAMPLES)
            return D3DERR_INVALIDCALL;
        if (deviceType != D3DDEVTYPE_HAL)
            return D3DERR_NOTAVAILABLE;
        // The format counts if the adapter takes it either as a render target or as a depth
        // stencil.
        bool surface = Adapter::Supports(*desc, D3DRTYPE_SURFACE, surfaceFormat,
                                         D3DUSAGE_RENDERTARGET) ||
                       Adapter::Supports(*desc, D3DRTYPE_SURFACE, surfaceFormat,
                                         D3DUSAGE_DEPTHSTENCIL);
        bool supported = type == D3DMULTISAMPLE_NONE ||
                         (type == D3DMULTISAMPLE_NONMASKABLE && !desc->MultiSampleTypes.empty()) ||
                         Adapter::SupportsMultiSample(*desc, type);
        if (!surface || !supported)
            return D3DERR_NOTAVAILABLE;
        // NONMASKABLE reports one quality level per listed multisample type. For example, an
        // adapter listing 2 and 4 samples reports 2. Every other type reports 1.
        if (qualityLevels)
            *qualityLevels = type == D3DMULTISAMPLE_NONMASKABLE
                                 ? static_cast<DWORD>(desc->MultiSampleTypes.size())
                                 : 1;
        return D3D_OK;
    });
}

HRESULT Direct3D9::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE deviceType,
                                          D3DFORMAT adapterFormat, D3DFORMAT renderTargetFormat,
                                          D3DFORMAT depthStencilFormat)
{
    return Logged(Direct3DMethod::CheckDepthStencilMatch, [&] {
        const AdapterDesc* desc = Adapter::At(adapter);
        if (!desc || !IsDisplayFormat(*desc, adapterFormat))
            return D3DERR_INVALIDCALL;
        if (deviceType != D3DDEVTYPE_HAL)
            return D3DERR_NOTAVAILABLE;
        return Adapter::DepthMatches(*desc, renderTargetFormat, depthStencilFormat)
                   ? D3D_OK
                   : D3DERR_NOTAVAILABLE;
    });
}

HRESULT Direct3D9::GetDeviceCaps(UINT adapter, D3DDEVTYPE deviceType, D3DCAPS9* caps)
{
    return Logged(Direct3DMethod::GetDeviceCaps, [&] {
        const AdapterDesc* desc = Adapter::At(adapter);
        if (!desc || !caps)
            return D3DERR_INVALIDCALL;
        if (deviceType != D3DDEVTYPE_HAL)
            return D3DERR_NOTAVAILABLE;
        *caps = desc->Caps;
        // The copied caps always carry the ordinal that was asked for.
        caps->AdapterOrdinal = adapter;
        return D3D_OK;
    });
}

HMONITOR Direct3D9::GetAdapterMonitor(UINT adapter)
{
    return ValueCall(Direct3DMethod::GetAdapterMonitor, HMONITOR{}, [&] {
        const AdapterDesc* desc = Adapter::At(adapter);
        return desc ? desc->Monitor : HMONITOR{};
    });
}

HRESULT Direct3D9::CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow,
                                DWORD behaviorFlags, D3DPRESENT_PARAMETERS* parameters,
                                IDirect3DDevice9** device)
{
    // Cleared before logging, so an injected failure also leaves it null.
    if (device)
        *device = nullptr;
    return Logged(Direct3DMethod::CreateDevice, [&] {
        return CreateDeviceChecked(adapter, deviceType, focusWindow, behaviorFlags, parameters,
                                   device);
    });
}

HRESULT Direct3D9::CreateDeviceChecked(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow,
                                       DWORD behaviorFlags, D3DPRESENT_PARAMETERS* parameters,
                                       IDirect3DDevice9** device)
{
    const AdapterDesc* desc = Adapter::At(adapter);
    if (!device || !parameters || !desc)
        return D3DERR_INVALIDCALL;
    if (deviceType != D3DDEVTYPE_HAL)
        return D3DERR_NOTAVAILABLE;

    // Requires exactly one of the three bits. SOFTWARE together with HARDWARE, for example,
    // matches none of them and is refused.
    DWORD processing = behaviorFlags & VertexProcessingFlags;
    if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING &&
        processing != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
        processing != D3DCREATE_MIXED_VERTEXPROCESSING)
        return D3DERR_INVALIDCALL;
    if ((behaviorFlags & D3DCREATE_PUREDEVICE) &&
        processing != D3DCREATE_HARDWARE_VERTEXPROCESSING)
        return D3DERR_INVALIDCALL;
    // Hardware and mixed processing need an adapter that offers hardware vertex processing.
    if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && !desc->HardwareVertexProcessing)
        return D3DERR_NOTAVAILABLE;

    // Work on a copy, so the caller's parameters change only when creation succeeds.
    D3DPRESENT_PARAMETERS p = *parameters;
    // The device window falls back to the focus window, and one of them must be set.
    HWND window = p.hDeviceWindow ? p.hDeviceWindow : focusWindow;
    if (!window || p.BackBufferCount > MaxBackBuffers || p.SwapEffect < D3DSWAPEFFECT_DISCARD ||
        p.SwapEffect > D3DSWAPEFFECT_COPY)
        return D3DERR_INVALIDCALL;
    if (p.BackBufferCount == 0)
        p.BackBufferCount = 1;

    D3DDISPLAYMODE mode = desc->DesktopMode;
    if (p.Windowed) {
        // A windowed device has no refresh rate of its own.
        if (p.FullScreen_RefreshRateInHz != 0)
            return D3DERR_INVALIDCALL;
        if (p.BackBufferFormat == D3DFMT_UNKNOWN)
            p.BackBufferFormat = mode.Format;
        if (!Adapter::PresentsBackBuffer(*desc, mode.Format, p.BackBufferFormat))
            return D3DERR_INVALIDCALL;
        // A zero size takes the size of the window's client area.
        if (p.BackBufferWidth == 0 || p.BackBufferHeight == 0) {
            RECT client{};
            if (!GetClientRect(window, &client))
                return D3DERR_INVALIDCALL;
            if (p.BackBufferWidth == 0)
                p.BackBufferWidth = static_cast<UINT>(std::max<LONG>(client.right - client.left, 1));
            if (p.BackBufferHeight == 0)
                p.BackBufferHeight =
                    static_cast<UINT>(std::max<LONG>(client.bottom - client.top, 1));
        }
    } else {
        bool found = false;
        // The first listed mode with the asked size, a refresh rate that matches (0 accepts any),
        // and a format that can present the back buffer becomes the display mode.
        for (const D3DDISPLAYMODE& candidate : desc->Modes)
            if (candidate.Width == p.BackBufferWidth && candidate.Height == p.BackBufferHeight &&
                (p.FullScreen_RefreshRateInHz == 0 ||
                 candidate.RefreshRate == p.FullScreen_RefreshRateInHz) &&
                Adapter::PresentsBackBuffer(*desc, candidate.Format, p.BackBufferFormat)) {
                mode = candidate;
                found = true;
                break;
            }
        if (!found)
            return D3DERR_INVALIDCALL;
    }
    // Multisampling needs the DISCARD swap effect, and the quality must be 0.
    if (!Adapter::SupportsMultiSample(*desc, p.MultiSampleType) || p.MultiSampleQuality != 0 ||
        (p.MultiSampleType != D3DMULTISAMPLE_NONE && p.SwapEffect != D3DSWAPEFFECT_DISCARD))
        return D3DERR_INVALIDCALL;
    // An automatic depth buffer needs a depth format the adapter supports that also pairs with the
    // back-buffer format.
    if (p.EnableAutoDepthStencil &&
        (!Formats::IsDepth(p.AutoDepthStencilFormat) ||
         !Adapter::Supports(*desc, D3DRTYPE_SURFACE, p.AutoDepthStencilFormat,
                            D3DUSAGE_DEPTHSTENCIL) ||
         !Adapter::DepthMatches(*desc, p.BackBufferFormat, p.AutoDepthStencilFormat)))
        return D3DERR_INVALIDCALL;

    D3DCAPS9 caps = desc->Caps;
    caps.AdapterOrdinal = adapter;
    // Software vertex processing reports the adapter's software vertex shader version instead of
    // the hardware one.
    if (processing == D3DCREATE_SOFTWARE_VERTEXPROCESSING)
        caps.VertexShaderVersion = desc->SoftwareVertexShaderVersion;

    // The runtime writes back what it chose (back-buffer count, size and format).
    *parameters = p;
    *device = new Device(this, adapter, window, behaviorFlags, p, caps, mode);
    return D3D_OK;
}

} // namespace D3d9

namespace {

// Exported under the name DebugSetLevel so that lookups of it succeed; it does nothing.
void DebugSetLevel() {}

// Loading this library makes "d3d9.dll" available to LoadLibraryA.
[[maybe_unused]] const bool Registered = [] {
    // Runs during static initialisation, before any LoadLibraryA call can look for the module.
    D3d9::RegisterModule();
    return true;
}();

} // namespace

void D3d9::RegisterModule()
{
    Win32::Modules::Register(
        "d3d9.dll",
        {{"Direct3DCreate9", reinterpret_cast<FARPROC>(&Direct3DCreate9)},
         {"DebugSetLevel", reinterpret_cast<FARPROC>(&DebugSetLevel)}});
}

IDirect3D9* Direct3DCreate9(UINT sdkVersion)
{
    using D3d9::DeviceLog;
    using D3d9::Direct3DMethod;
    HRESULT injected = DeviceLog::Enter(Direct3DMethod::Direct3DCreate9);
    // Only SDK versions 31 and 32 are accepted, and an injected failure overrides even those.
    bool accepted = injected == S_OK && (sdkVersion == 31 || sdkVersion == 32);
    // A refused version is logged as D3DERR_INVALIDCALL, and an injected one as its own code. The
    // caller receives only null in either case.
    DeviceLog::Leave(Direct3DMethod::Direct3DCreate9,
                     accepted ? S_OK : (injected != S_OK ? injected : D3DERR_INVALIDCALL));
    return accepted ? new D3d9::Direct3D9 : nullptr;
}
