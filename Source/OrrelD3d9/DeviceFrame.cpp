// The frame operations of the device: begin, end, viewport, clear, present, render states and
// drawing with the active buffers.
#include "OrrelD3d9/Device.h"

#include "OrrelD3d9/Declarations.h"
#include "OrrelD3d9/Report.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace Vl::OrrelD3d9 {
namespace {

using PrimitiveType = Vl::Orrel::Rendering::IPrimitiveBuffer::Type;

constexpr double LargestDword = 4294967295.0;

// A fraction of a back-buffer side in whole pixels, truncated toward zero; negative gives 0.
// False (and nothing written) when the product is not a number or has no DWORD value.
bool Pixels(float fraction, int side, DWORD& pixels)
{
    const double product = static_cast<double>(fraction * static_cast<float>(side));
    if (std::isnan(product) || product > LargestDword) {
        return false;
    }
    pixels = product > 0.0 ? static_cast<DWORD>(product) : 0;
    return true;
}

// Indices (or vertices, for unindexed lists) one primitive of the type takes in a draw.
long long IndicesPerPrimitive(D3DPRIMITIVETYPE type)
{
    switch (type) {
    case D3DPT_LINELIST: return 2;
    case D3DPT_TRIANGLELIST: return 3;
    default: return 1;
    }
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
    Check(Direct3D(function).BeginScene(), function, DeviceSource, 698);
}

void Device::End()
{
    const char* const function = __PRETTY_FUNCTION__;
    Check(Direct3D(function).EndScene(), function, DeviceSource, 712);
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
    D3DVIEWPORT9 viewport{0, 0, 0, 0, 0.0f, 1.0f};
    if (!Pixels(x, w, viewport.X) || !Pixels(y, h, viewport.Y) ||
        !Pixels(width, w, viewport.Width) || !Pixels(height, h, viewport.Height)) {
        // Not a number, or more pixels than a viewport can hold: the viewport stays as it was.
        std::ostringstream text;
        text << "OrrelD3d9: viewport (" << x << ", " << y << ", " << width << ", " << height
             << ") of the back buffer is not a pixel rectangle; the viewport is not changed.";
        Report(2, function, DeviceSource, 765, text.str());
        return;
    }
    Check(Direct3D(function).SetViewport(&viewport), function, DeviceSource, 765);
}

void Device::Clear(bool color, bool depth, bool stencil)
{
    const char* const function = __PRETTY_FUNCTION__;
    // Only the buffers the surfaces have: Direct3D refuses the whole clear when it names a
    // stencil buffer the depth format lacks (D24X8, D16), and then nothing is cleared. A
    // stencil-only clear of such a surface has nothing left to do.
    const bool clearStencil = stencil && mState->HasStencil();
    const DWORD flags = (color ? D3DCLEAR_TARGET : 0) | (depth ? D3DCLEAR_ZBUFFER : 0) |
                        (clearStencil ? D3DCLEAR_STENCIL : 0);
    if (flags == 0 && stencil) {
        return;
    }
    Check(Direct3D(function).Clear(0, nullptr, flags, mState->clearColor, mState->clearDepth,
                                   static_cast<DWORD>(mState->clearStencil)),
          function, DeviceSource, 791);
}

void Device::Flip(bool /*flag*/)
{
    const char* const function = __PRETTY_FUNCTION__;
    Check(Direct3D(function).Present(nullptr, nullptr, nullptr, nullptr), function, DeviceSource,
          806);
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
    // The last index the draw reads must be one Direct3D can address: a negative first primitive
    // or a range past 2^32 indices is refused rather than wrapped around.
    const long long end =
        (static_cast<long long>(firstPrimitive) + primitiveCount) * IndicesPerPrimitive(type);
    if (firstPrimitive < 0 || end > static_cast<long long>(LargestDword)) {
        std::ostringstream text;
        text << "OrrelD3d9: primitives " << firstPrimitive << " to " << firstPrimitive << " + "
             << primitiveCount << " lie outside the index range; nothing is drawn.";
        Report(2, function, DeviceSource, 852, text.str());
        return;
    }
    const int batch = BatchSize(type, mCaps.MaxPrimitiveCount);
    long long first = firstPrimitive;
    for (int full = primitiveCount / batch; full > 0; --full) {
        DrawBatch(type, first, batch, false, function);
        first += batch;
    }
    if (const int rest = primitiveCount % batch; rest >= 1) {
        DrawBatch(type, first, rest, true, function);
    }
}

void Device::DrawBatch(D3DPRIMITIVETYPE type, long long first, int count, bool last,
                       const char* function)
{
    if (type == D3DPT_POINTLIST || type == D3DPT_FORCE_DWORD) {
        Check(mDevice->DrawPrimitive(type, static_cast<UINT>(first), static_cast<UINT>(count)),
              function, DeviceSource, last ? 878 : 861);
        return;
    }
    const long long start = IndicesPerPrimitive(type) * first;
    Check(mDevice->DrawIndexedPrimitive(type, 0, 0, static_cast<UINT>(mState->vertexCount),
                                        static_cast<UINT>(start), static_cast<UINT>(count)),
          function, DeviceSource, last ? 874 : 852);
}

} // namespace Vl::OrrelD3d9
