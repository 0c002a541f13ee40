/*
 * DeviceState keeps the render state that the device and its resources share: the clear values,
 * the cull and fill modes, and the Direct3D device and caps that Init hands it. SetState either
 * stores a value for later use, as with the clear colour, depth and stencil that the device's
 * Clear reads, or passes it straight to Direct3D as a render state, with each failure going
 * through Check. Redirecting to a texture target saves the back buffer's colour surface,
 * depth-stencil surface and viewport the first time, and setting a null texture puts them back.
 * Release drops the saved surfaces and the device, and any state that reaches Direct3D needs Init
 * first.
 */
#include "OrrelD3d9/DeviceState.h"

#include "OrrelD3d9/Formats.h"
#include "OrrelD3d9/ID3DTargetBase.h"
#include "OrrelD3d9/Report.h"

#include "Orrel/Rendering/ITexture.h"
#include "Orrel/Rendering/SurfaceDesc.h"

#include "Core/Math/Plane.h"
#include "Core/Math/Vector4.h"

#include <boost/intrusive_ptr.hpp>
#include <algorithm>
#include <vector>

namespace Vl::OrrelD3d9 {
namespace {

using Vl::Orrel::Rendering::IDevice;

// Enable bits of D3DRS_CLIPPLANEENABLE: planes at or past this index have no bit.
constexpr std::size_t MaxClipPlaneBits = 32;

// One colour channel: clamped to 0..1 (NaN counts as 0), times 255, truncated.
DWORD ColorChannel(float value)
{
    // Negatives and NaN both fail the test and give 0, since every comparison with NaN is false.
    // Example: 0.5 gives 127.5, truncated to 127.
    if (!(value > 0.0f)) return 0;
    if (value > 1.0f) return 255;
    return static_cast<DWORD>(value * 255.0f) & 0xFF;
}

// Packs the channels as ARGB: w goes to the top byte as alpha, then x, y and z as red, green and
// blue. Example: (1, 0.5, 0, 1) gives 0xFFFF7F00.
D3DCOLOR ConvertColor(const Vl::Core::Math::Vector4<float>& color)
{
    return (ColorChannel(color.w) << 24) | (ColorChannel(color.x) << 16) |
           (ColorChannel(color.y) << 8) | ColorChannel(color.z);
}

// The enumerator's integer value reaches Direct3D as it stands, with no table in between.
template <class T>
DWORD Number(T value)
{
    return static_cast<DWORD>(value);
}

} // namespace

// Only stores the device and the caps; nothing is sent to Direct3D here.
void DeviceState::Init(const Win32::ComPtr<IDirect3DDevice9>& device,
                       const Vl::Orrel::Rendering::DeviceCaps& caps)
{
    mDevice = device;
    mCaps = caps;
}

// Clears the saved surfaces and the redirect flag along with the device, so the next redirect
// saves the back buffer afresh rather than restoring stale surfaces.
void DeviceState::Release()
{
    mSavedColor.Reset();
    mSavedDepthStencil.Reset();
    mRedirected = false;
    mDevice.Reset();
}

// Every state that calls Direct3D comes through here, so those states fail before Init while the
// stored-only clear values do not.
IDirect3DDevice9& DeviceState::Direct3D(const char* function)
{
    if (!mDevice) {
        Fail(function, StatesSource, 545,
             "Render states that reach Direct3D need an initialised D3D9 device.");
    }
    return *mDevice;
}

// Answers what Check reports for the Direct3D call, so callers can tell whether the state took.
bool DeviceState::SetRenderState(D3DRENDERSTATETYPE state, DWORD value, const char* function,
                                 int line)
{
    return Check(Direct3D(function).SetRenderState(state, value), function, StatesSource, line);
}

// Each state expects one exact type in the boost::any, and any other type makes any_cast throw
// boost::bad_any_cast. The three clear states are only stored. A State value with no case leaves
// the switch and reaches the Fail at the end.
void DeviceState::SetState(State state, boost::any& value)
{
    const char* const function = __PRETTY_FUNCTION__;
    switch (state) {
    case State::ClearColor:
        clearColor = ConvertColor(boost::any_cast<Vl::Core::Math::Vector4<float>>(value));
        return;
    case State::ClearStencil:
        clearStencil = boost::any_cast<int>(value);
        return;
    case State::ClearDepth:
        clearDepth = boost::any_cast<float>(value);
        return;
    case State::ColorWrite: {
        const bool on = boost::any_cast<bool>(value);
        // 0xF turns on all four channel bits (red, green, blue, alpha), and 0 masks every channel.
        SetRenderState(D3DRS_COLORWRITEENABLE, on ? 0xF : 0, function, on ? 130 : 134);
        return;
    }
    case State::DepthWrite: {
        const bool on = boost::any_cast<bool>(value);
        SetRenderState(D3DRS_ZWRITEENABLE, on ? TRUE : FALSE, function, on ? 153 : 157);
        return;
    }
    // The masks are always all ones: the value is not read, whatever it holds.
    case State::StencilMask:
        SetRenderState(D3DRS_STENCILMASK, 0xFFFFFFFF, function, 415);
        return;
    case State::StencilWriteMask:
        SetRenderState(D3DRS_STENCILWRITEMASK, 0xFFFFFFFF, function, 392);
        return;
    case State::RenderTarget:
        SetRenderTarget(value, function);
        return;
    case State::CullMode: {
        const auto mode = boost::any_cast<IDevice::CullMode>(value);
        // The mode is recorded before Direct3D is called, so the record keeps it even when the
        // render state is refused. A value outside the three cases is recorded but sends nothing.
        cullMode = mode;
        switch (mode) {
        case IDevice::CullMode::Clockwise:
            SetRenderState(D3DRS_CULLMODE, D3DCULL_CW, function, 89);
            break;
        case IDevice::CullMode::CounterClockwise:
            SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW, function, 89);
            break;
        case IDevice::CullMode::None:
            SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE, function, 89);
            break;
        }
        return;
    }
    case State::Wireframe:
        // Stored first as well, so the record holds the request whatever Direct3D answers.
        wireframe = boost::any_cast<bool>(value);
        SetRenderState(D3DRS_FILLMODE, wireframe ? D3DFILL_WIREFRAME : D3DFILL_SOLID, function,
                       109);
        return;
    case State::DepthMode:
        switch (boost::any_cast<IDevice::DepthMode>(value)) {
        case IDevice::DepthMode::WBuffer:
            SetRenderState(D3DRS_ZENABLE, D3DZB_USEW, function, 184);
            break;
        case IDevice::DepthMode::ZBuffer:
            SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE, function, 180);
            break;
        case IDevice::DepthMode::Off:
            SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE, function, 176);
            break;
        }
        return;
    case State::DepthFunc:
        SetRenderState(D3DRS_ZFUNC, Number(boost::any_cast<IDevice::CompareFunc>(value)),
                       function, 493);
        return;
    case State::StencilEnable:
        SetRenderState(D3DRS_STENCILENABLE, boost::any_cast<bool>(value) ? TRUE : FALSE,
                       function, 465);
        return;
    case State::StencilCompare:
        SetRenderState(D3DRS_STENCILFUNC, Number(boost::any_cast<IDevice::CompareFunc>(value)),
                       function, 426);
        return;
    case State::StencilFail:
        SetRenderState(D3DRS_STENCILFAIL, Number(boost::any_cast<IDevice::StencilFunc>(value)),
                       function, 455);
        return;
    case State::StencilDepthFail:
        SetRenderState(D3DRS_STENCILZFAIL, Number(boost::any_cast<IDevice::StencilFunc>(value)),
                       function, 449);
        return;
    case State::StencilPass:
        SetRenderState(D3DRS_STENCILPASS, Number(boost::any_cast<IDevice::StencilFunc>(value)),
                       function, 443);
        return;
    case State::StencilRef:
        SetRenderState(D3DRS_STENCILREF, Number(boost::any_cast<int>(value)), function, 436);
        return;
    case State::AlphaBlend: {
        const bool on = boost::any_cast<bool>(value);
        SetRenderState(D3DRS_ALPHABLENDENABLE, on ? TRUE : FALSE, function, on ? 202 : 206);
        return;
    }
    case State::SrcBlend:
        SetRenderState(D3DRS_SRCBLEND, Number(boost::any_cast<IDevice::BlendMode>(value)),
                       function, 224);
        return;
    case State::DestBlend:
        SetRenderState(D3DRS_DESTBLEND, Number(boost::any_cast<IDevice::BlendMode>(value)),
                       function, 240);
        return;
    case State::BlendOp:
        SetRenderState(D3DRS_BLENDOP, Number(boost::any_cast<IDevice::BlendOp>(value)), function,
                       256);
        return;
    case State::AlphaTest: {
        const bool on = boost::any_cast<bool>(value);
        SetRenderState(D3DRS_ALPHATESTENABLE, on ? TRUE : FALSE, function, on ? 272 : 276);
        return;
    }
    case State::AlphaFunc:
        SetRenderState(D3DRS_ALPHAFUNC, Number(boost::any_cast<IDevice::CompareFunc>(value)),
                       function, 478);
        return;
    case State::AlphaRef:
        // The any must hold an unsigned char: an int of the same value makes any_cast throw.
        SetRenderState(D3DRS_ALPHAREF, Number(boost::any_cast<unsigned char>(value)), function,
                       297);
        return;
    case State::ClipPlanes:
        SetClipPlanes(value, function);
        return;
    }
    // Reached only by State values that have no case above.
    Fail(function, StatesSource, 545, "Unsupported render state for the D3D9 driver.");
}

void DeviceState::SetRenderTarget(boost::any& value, const char* function)
{
    using TexturePtr = boost::intrusive_ptr<Vl::Orrel::Rendering::ITexture>;
    const TexturePtr texture = boost::any_cast<TexturePtr>(value);
    IDirect3DDevice9& device = Direct3D(function);
    // The back buffer's surfaces and viewport are saved only while not redirected, so moving from
    // one target straight to another still keeps the original back buffer for the restore.
    if (!mRedirected) {
        Check(device.GetRenderTarget(0, mSavedColor.ReleaseAndGetAddressOf()), function,
              StatesSource, 313);
        Check(device.GetDepthStencilSurface(mSavedDepthStencil.ReleaseAndGetAddressOf()), function,
              StatesSource, 316);
        mSavedViewport = D3DVIEWPORT9{};
        Check(device.GetViewport(&mSavedViewport), function, StatesSource, 323);
    }
    if (texture) {
        const Vl::Orrel::Rendering::SurfaceDesc& desc = texture->GetDesc();
        auto* target = dynamic_cast<ID3DTargetBase*>(texture.get());
        // A texture whose descriptor type is neither 5 nor 7, or one without the target interface,
        // returns here and changes nothing. The save above may already have run by then, but
        // mRedirected stays false.
        if ((desc.type != 5 && desc.type != 7) || !target) {
            return;
        }
        mRedirected = true;
        const Win32::ComPtr<IDirect3DSurface9> color = target->GetColorSurface();
        const Win32::ComPtr<IDirect3DSurface9> depth = target->GetDepthStencilSurface();
        Check(device.SetRenderTarget(0, color.Get()), function, StatesSource, 355);
        Check(device.SetDepthStencilSurface(depth.Get()), function, StatesSource, 356);
        D3DSURFACE_DESC depthDesc{};
        // A target with no depth surface, or one whose description cannot be read, counts as
        // having no stencil.
        mTargetHasStencil = depth && SUCCEEDED(depth->GetDesc(&depthDesc)) &&
                            GetStencilBits(depthDesc.Format) > 0;
        // The viewport comes after the target: a viewport larger than the target it replaces
        // would be refused.
        D3DVIEWPORT9 viewport{0, 0, static_cast<DWORD>(std::max(desc.width, 0)),
                              static_cast<DWORD>(std::max(desc.height, 0)), 0.0f, 1.0f};
        Check(device.SetViewport(&viewport), function, StatesSource, 346);
        return;
    }
    // A null texture ends the redirect. The restore runs only when both saved surfaces exist, and
    // if the depth-stencil surface could not be saved, the target stays as it is while the flag
    // still clears.
    mRedirected = false;
    if (mSavedColor && mSavedDepthStencil) {
        Check(device.SetRenderTarget(0, mSavedColor.Get()), function, StatesSource, 367);
        Check(device.SetDepthStencilSurface(mSavedDepthStencil.Get()), function, StatesSource, 368);
        Check(device.SetViewport(&mSavedViewport), function, StatesSource, 369);
    }
}

void DeviceState::SetClipPlanes(boost::any& value, const char* function)
{
    // Resets the planes, then sets the new ones. Every device plane is zeroed and clipping is
    // disabled, then each given plane up to the 32nd is loaded and enabled. Example: three planes
    // give mask 0b111, which is 7.
    const auto planes = boost::any_cast<std::vector<Vl::Core::Math::Plane<float>>>(value);
    IDirect3DDevice9& device = Direct3D(function);
    const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (DWORD i = 0; i < deviceCaps.MaxUserClipPlanes; ++i) {
        Check(device.SetClipPlane(i, zero), function, StatesSource, 515);
    }
    SetRenderState(D3DRS_CLIPPLANEENABLE, 0, function, 520);
    DWORD mask = 0;
    // The enable mask has one bit per plane: planes past the 32nd are ignored.
    for (std::size_t i = 0; i < planes.size() && i < MaxClipPlaneBits; ++i) {
        const Vl::Core::Math::Plane<float>& plane = planes[i];
        // Direct3D takes the plane as a, b, c, d: the normal's components, then d.
        const float coefficients[4] = {plane.normal.x, plane.normal.y, plane.normal.z, plane.d};
        Check(device.SetClipPlane(static_cast<DWORD>(i), coefficients), function, StatesSource,
              532);
        mask |= DWORD(1) << i;
    }
    SetRenderState(D3DRS_CLIPPLANEENABLE, mask, function, 538);
}

} // namespace Vl::OrrelD3d9
