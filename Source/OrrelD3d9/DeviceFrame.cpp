// The frame operations of the device: begin, end, viewport, clear, present, render states and
// drawing with the active buffers.
#include "OrrelD3d9/Device.h"

#include "OrrelD3d9/Declarations.h"
#include "OrrelD3d9/Report.h"

#include <algorithm>

namespace Vl::OrrelD3d9 {
namespace {

using PrimitiveType = Vl::Orrel::Rendering::IPrimitiveBuffer::Type;

// A fraction of a back-buffer side in whole pixels, truncated toward zero; negative gives 0.
DWORD Pixels(float fraction, int side)
{
    const float pixels = fraction * static_cast<float>(side);
    return pixels > 0.0f ? static_cast<DWORD>(pixels) : 0;
}

// Primitives per hardware draw for the device's MaxPrimitiveCount, with the margins each
// primitive type keeps below it. Strip batches are even so that each starts on an even
// primitive; every batch holds at least one primitive (two for strips).
int BatchSize(D3DPRIMITIVETYPE type, int maxPrimitives)
{
    int size = 0;
    switch (type) {
    case D3DPT_TRIANGLESTRIP:
        size = maxPrimitives - 3;
        size -= size % 2;
        return std::max(size, 2);
    case D3DPT_POINTLIST: size = maxPrimitives - 1; break;
    case D3DPT_LINELIST: size = maxPrimitives / 2 - 1; break;
    default: size = maxPrimitives / 3 - 1; break;
    }
    return std::max(size, 1);
}

} // namespace

IDirect3DDevice9& Device::Direct3D(const char* function) const
{
    if (!mDevice) {
        Fail(function, DeviceSource, 654, "OrrelD3d9: the device is used before Initialize.");
    }
    return *mDevice;
}

void Device::Begin()
{
    const char* const function = __PRETTY_FUNCTION__;
    Check(Direct3D(function).BeginScene(), "IDirect3DDevice9::BeginScene", function,
          DeviceSource, 698);
}

void Device::End()
{
    const char* const function = __PRETTY_FUNCTION__;
    Check(Direct3D(function).EndScene(), "IDirect3DDevice9::EndScene", function, DeviceSource,
          712);
}

void Device::Resize(int width, int height)
{
    if (!mState->windowed) {
        return;
    }
    mState->backBufferWidth = width;
    mState->backBufferHeight = height;
    mCaps.Width = width;
    mCaps.Height = height;
}

void Device::SetViewport(float x, float y, float width, float height)
{
    const char* const function = __PRETTY_FUNCTION__;
    const int w = mState->backBufferWidth;
    const int h = mState->backBufferHeight;
    const D3DVIEWPORT9 viewport{Pixels(x, w), Pixels(y, h), Pixels(width, w), Pixels(height, h),
                                0.0f, 1.0f};
    Check(Direct3D(function).SetViewport(&viewport), "IDirect3DDevice9::SetViewport", function,
          DeviceSource, 765);
}

void Device::Clear(bool color, bool depth, bool stencil)
{
    const char* const function = __PRETTY_FUNCTION__;
    const DWORD flags = (color ? D3DCLEAR_TARGET : 0) | (depth ? D3DCLEAR_ZBUFFER : 0) |
                        (stencil ? D3DCLEAR_STENCIL : 0);
    Check(Direct3D(function).Clear(0, nullptr, flags, mState->clearColor, mState->clearDepth,
                                   static_cast<DWORD>(mState->clearStencil)),
          "IDirect3DDevice9::Clear", function, DeviceSource, 791);
}

void Device::Flip(bool /*flag*/)
{
    const char* const function = __PRETTY_FUNCTION__;
    Check(Direct3D(function).Present(nullptr, nullptr, nullptr, nullptr),
          "IDirect3DDevice9::Present", function, DeviceSource, 806);
}

void Device::SetState(State state, boost::any& value) { mState->SetState(state, value); }

void Device::Draw(int firstPrimitive, int primitiveCount)
{
    if (primitiveCount <= 0) {
        return;
    }
    const char* const function = __PRETTY_FUNCTION__;
    Direct3D(function);
    const D3DPRIMITIVETYPE type = ConvertPrimitiveType(mState->primitiveType);
    const int batch = BatchSize(type, mCaps.MaxPrimitiveCount);
    int first = firstPrimitive;
    for (int full = primitiveCount / batch; full > 0; --full) {
        DrawBatch(type, first, batch, false, function);
        first += batch;
    }
    if (const int rest = primitiveCount % batch; rest >= 1) {
        DrawBatch(type, first, rest, true, function);
    }
}

void Device::DrawBatch(D3DPRIMITIVETYPE type, int first, int count, bool last,
                       const char* function)
{
    if (type == D3DPT_POINTLIST || type == D3DPT_FORCE_DWORD) {
        Check(mDevice->DrawPrimitive(type, static_cast<UINT>(first), static_cast<UINT>(count)),
              "IDirect3DDevice9::DrawPrimitive", function, DeviceSource, last ? 878 : 861);
        return;
    }
    const int start = type == D3DPT_LINELIST       ? 2 * first
                      : type == D3DPT_TRIANGLELIST ? 3 * first
                                                   : first;
    Check(mDevice->DrawIndexedPrimitive(type, 0, 0, static_cast<UINT>(mState->vertexCount),
                                        static_cast<UINT>(start), static_cast<UINT>(count)),
          "IDirect3DDevice9::DrawIndexedPrimitive", function, DeviceSource, last ? 874 : 852);
}

} // namespace Vl::OrrelD3d9
