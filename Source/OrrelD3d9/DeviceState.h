#pragma once
// The state record of the Direct3D 9 device: the render states the engine sets through
// IDevice::SetState, turned into Direct3D render states and calls, and the values the device's
// other operations read between calls (clear values, the active primitive type and vertex count,
// the back-buffer size, the targets saved while drawing into a render target).

#include "Orrel/Rendering/DeviceCaps.h"
#include "Orrel/Rendering/IDevice.h"
#include "Orrel/Rendering/IPrimitiveBuffer.h"

#include "D3d9/d3d9.h"
#include "Win32/ComPtr.h"

#include <boost/any.hpp>

namespace Vl::OrrelD3d9 {

class DeviceState {
public:
    using State = Vl::Orrel::Rendering::IDevice::State;

    DeviceState() = default;
    DeviceState(const DeviceState&) = delete;
    DeviceState& operator=(const DeviceState&) = delete;

    // Takes the Direct3D device and a copy of the capability record; from then on SetState
    // reaches Direct3D.
    void Init(const Win32::ComPtr<IDirect3DDevice9>& device,
              const Vl::Orrel::Rendering::DeviceCaps& caps);

    // Takes the value as the state's type (boost::bad_any_cast for another held type, and
    // nothing changes) and applies it. ClearColor, ClearStencil and ClearDepth are only kept;
    // StencilMask and StencilWriteMask apply all ones whatever unsigned value they get. A state
    // outside the table throws Vl::Core::Debug::Exception "Unsupported render state for the D3D9
    // driver."; a state that reaches Direct3D before Init throws too. Failed Direct3D calls are
    // logged with code 2 and the call goes on or ends; nothing is retried.
    void SetState(State state, boost::any& value);

    // Releases the Direct3D device and the saved surfaces.
    void Release();

    // Values that Clear uses: ARGB colour (each channel clamped to 0..1, times 255, truncated),
    // depth and stencil.
    D3DCOLOR clearColor = 0;
    float clearDepth = 1.0f;
    int clearStencil = 0;

    // The last CullMode and Wireframe values set.
    Vl::Orrel::Rendering::IDevice::CullMode cullMode =
        Vl::Orrel::Rendering::IDevice::CullMode::CounterClockwise;
    bool wireframe = false;

    // Written by the device's set-up: the chosen display mode, the windowed flag, the back-buffer
    // size in pixels (which SetViewport scales by) and the Direct3D device's caps.
    D3DDISPLAYMODE displayMode{};
    bool windowed = false;
    int backBufferWidth = 0;
    int backBufferHeight = 0;
    D3DCAPS9 deviceCaps{};

    // Written by the buffers when they are activated: the primitive type and the vertex count
    // that IDevice::Draw draws with.
    Vl::Orrel::Rendering::IPrimitiveBuffer::Type primitiveType =
        Vl::Orrel::Rendering::IPrimitiveBuffer::Type::TriangleList;
    int vertexCount = 0;

    // Whether the depth-stencil surface drawn into now has stencil bits: the device's own one
    // (written by the device's set-up) or, while a render target replaces the back buffer, the
    // target's. Clear leaves the stencil alone without them, as Direct3D refuses the whole clear.
    bool HasStencil() const { return mRedirected ? mTargetHasStencil : backBufferHasStencil; }
    bool backBufferHasStencil = true;

    // True while a render target replaces the back buffer.
    bool IsRedirected() const { return mRedirected; }
    const Win32::ComPtr<IDirect3DDevice9>& GetDevice() const { return mDevice; }
    const Vl::Orrel::Rendering::DeviceCaps& GetCaps() const { return mCaps; }

private:
    void SetRenderTarget(boost::any& value, const char* function);
    void SetClipPlanes(boost::any& value, const char* function);
    // SetRenderState with its result checked and logged at the line.
    bool SetRenderState(D3DRENDERSTATETYPE state, DWORD value, const char* function, int line);
    IDirect3DDevice9& Direct3D(const char* function);

    Win32::ComPtr<IDirect3DDevice9> mDevice;
    Vl::Orrel::Rendering::DeviceCaps mCaps;
    bool mRedirected = false;
    bool mTargetHasStencil = false;
    Win32::ComPtr<IDirect3DSurface9> mSavedColor;
    Win32::ComPtr<IDirect3DSurface9> mSavedDepthStencil;
    D3DVIEWPORT9 mSavedViewport{};
};

} // namespace Vl::OrrelD3d9
