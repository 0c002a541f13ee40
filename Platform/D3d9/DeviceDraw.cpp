// The device's frame calls: scenes, clearing, drawing and presenting. Draws are checked against
// the bound declaration, streams and indices, recorded, and drawn at once by the rasteriser
// (Raster/Renderer.h) from the device state; the pixels they make visible go to the counting
// occlusion queries.

#include "D3d9/Device.h"

#include "D3d9/DeviceLog.h"
#include "D3d9/Formats.h"
#include "D3d9/IndexBuffer.h"
#include "D3d9/Raster/Renderer.h"
#include "D3d9/Raster/TileScheduler.h"
#include "D3d9/VertexBuffer.h"
#include "D3d9/VertexDeclaration.h"

#include <algorithm>
#include <cstring>

namespace D3d9 {
namespace {

// The only flags Clear accepts. Any other bit makes the call fail.
constexpr DWORD ClearFlags = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL;
// Rows of a clear one worker fills at a time.
constexpr LONG ClearBandRows = 32;

// Runs fill(from, to) over bands of the rows [top, bottom) on the rasteriser's workers.
template <class Fill>
void ForRowBands(LONG top, LONG bottom, const Fill& fill)
{
    // The band count rounds up. Rows 0..100 give (100 + 31) / 32 = 4 bands: 0-32, 32-64, 64-96 and
    // 96-100, with the last clipped to bottom by the min below.
    const int bands = int((bottom - top + ClearBandRows - 1) / ClearBandRows);
    Raster::TileScheduler::Shared().Run(bands, [&](int band, int) {
        const LONG from = top + LONG(band) * ClearBandRows;
        fill(from, std::min<LONG>(bottom, from + ClearBandRows));
    });
}

RECT Intersect(const RECT& a, const RECT& b)
{
    // The result can be empty or inverted when the rectangles do not overlap. FillRect checks for
    // that before writing.
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

} // namespace

HRESULT Device::BeginScene()
{
    return Logged(DeviceMethod::BeginScene, [&] {
        // Scenes do not nest. A second BeginScene fails until EndScene. Draws need a scene to be
        // open, and Present needs none to be.
        if (mState.InScene)
            return D3DERR_INVALIDCALL;
        mState.InScene = true;
        return D3D_OK;
    });
}

HRESULT Device::EndScene()
{
    return Logged(DeviceMethod::EndScene, [&] {
        if (!mState.InScene)
            return D3DERR_INVALIDCALL;
        mState.InScene = false;
        return D3D_OK;
    });
}

void Device::FillRect(Surface& surface, const RECT& area, DWORD flags, D3DCOLOR color, float z,
                      DWORD stencil)
{
    const D3DSURFACE_DESC& desc = surface.Desc();
    RECT rect = Intersect(area, {0, 0, static_cast<LONG>(desc.Width),
                                 static_cast<LONG>(desc.Height)});
    // Formats with no whole bytes per pixel, or block-compressed ones, are left unchanged with no
    // error to the caller.
    UINT bytes = Formats::Layout(desc.Format).BitsPerPixel / 8;
    if (bytes == 0 || Formats::Layout(desc.Format).BlockSize != 1)
        return;
    if (rect.left >= rect.right || rect.top >= rect.bottom)
        return;
    // A depth format routes every write to the depth-stencil writer, which follows the Z and
    // stencil flags. Any other format takes the clear colour.
    bool depth = Formats::IsDepth(desc.Format);
    auto write = [&](BYTE* pixel) {
        return depth ? Formats::WriteDepthStencil(pixel, desc.Format, flags & D3DCLEAR_ZBUFFER, z,
                                                  flags & D3DCLEAR_STENCIL, stencil)
                     : Formats::WriteColor(pixel, desc.Format, color);
    };
    auto at = [&](LONG x, LONG y) {
        return surface.Bits() + static_cast<std::size_t>(y) * surface.Pitch() +
               static_cast<std::size_t>(x) * bytes;
    };
    // Where the clear decides every bit of a pixel (colour formats; depth formats whose every
    // bit the flags cover), one written pixel is copied over the rectangle.
    const bool whole =
        !depth ||
        ((flags & D3DCLEAR_ZBUFFER) &&
         (desc.Format == D3DFMT_D16 || desc.Format == D3DFMT_D16_LOCKABLE ||
          desc.Format == D3DFMT_D32 || desc.Format == D3DFMT_D32F_LOCKABLE ||
          ((flags & D3DCLEAR_STENCIL) && (desc.Format == D3DFMT_D24S8 ||
                                          desc.Format == D3DFMT_D24FS8 ||
                                          desc.Format == D3DFMT_D15S1))));
    // Fills the first pixel once, copies it across the first row, then copies that row to every
    // later row in bands. The first row must be complete before the bands start, since they read
    // from it.
    if (whole && bytes <= 16) {
        BYTE* first = at(rect.left, rect.top);
        // A false result from the format writer stops the clear with nothing written.
        if (!write(first))
            return;
        BYTE* row = first;
        for (LONG x = rect.left + 1; x < rect.right; ++x)
            std::memcpy(at(x, rect.top), first, bytes);
        const std::size_t rowBytes = static_cast<std::size_t>(rect.right - rect.left) * bytes;
        ForRowBands(rect.top + 1, rect.bottom, [&](LONG from, LONG to) {
            for (LONG y = from; y < to; ++y)
                std::memcpy(at(rect.left, y), row, rowBytes);
        });
        return;
    }
    // Depth alone in a 24-bit depth format: the new depth bits are the same for every pixel, the
    // low byte (stencil or unused) stays.
    const bool depth24 = desc.Format == D3DFMT_D24S8 || desc.Format == D3DFMT_D24X8 ||
                         desc.Format == D3DFMT_D24X4S4 || desc.Format == D3DFMT_D24FS8;
    // Z alone on a 24-bit depth format takes this path. For D24S8 it keeps each pixel's stencil
    // byte while every depth bit gets the new value.
    if (depth24 && (flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) == D3DCLEAR_ZBUFFER) {
        BYTE scratch[4] = {};
        // The depth bits are built once in a scratch pixel whose low byte starts at zero. OR-ing
        // them with each pixel's kept low byte below forms the new value.
        Formats::WriteDepthStencil(scratch, desc.Format, true, z, false, 0);
        DWORD bits;
        std::memcpy(&bits, scratch, 4);
        const std::size_t pixels = static_cast<std::size_t>(rect.right - rect.left);
        ForRowBands(rect.top, rect.bottom, [&](LONG from, LONG to) {
            // The depth bits and the row length as values of the loop's own: read through the
            // captures, every store to the row could change them, and each pixel would wait on
            // the one before.
            const DWORD newBits = bits;
            const std::size_t count = pixels;
            for (LONG y = from; y < to; ++y) {
                BYTE* const row = at(rect.left, y);
                for (std::size_t x = 0; x < count; ++x) {
                    DWORD value;
                    std::memcpy(&value, row + 4 * x, 4);
                    // Keeps the low byte of the stored pixel and replaces the upper 24 bits with
                    // the precomputed depth.
                    value = (value & 0xFF) | newBits;
                    std::memcpy(row + 4 * x, &value, 4);
                }
            }
        });
        return;
    }
    // Every other case writes each pixel through the format writer, for example a stencil-only
    // clear or Z with stencil on D24X4S4. Fields the flags leave out are left to the writer.
    ForRowBands(rect.top, rect.bottom, [&](LONG from, LONG to) {
        for (LONG y = from; y < to; ++y)
            for (LONG x = rect.left; x < rect.right; ++x)
                write(at(x, y));
    });
}

HRESULT Device::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                      DWORD stencil)
{
    return Logged(DeviceMethod::Clear, [&] {
        Surface* depth = Depth();
        // A nonzero count needs a rectangle array, and flags must be nonzero and within
        // ClearFlags.
        if ((count > 0 && !rects) || flags == 0 || (flags & ~ClearFlags))
            return D3DERR_INVALIDCALL;
        // Z or stencil clears need a bound depth surface. This check also keeps depth from being
        // null in the stencil test that follows.
        if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !depth)
            return D3DERR_INVALIDCALL;
        // A stencil clear is refused when the depth format has no stencil bits.
        if ((flags & D3DCLEAR_STENCIL) && Formats::Layout(depth->Desc().Format).StencilBits == 0)
            return D3DERR_INVALIDCALL;
        // The negated range test also refuses a NaN depth.
        if ((flags & D3DCLEAR_ZBUFFER) && !(z >= 0.0f && z <= 1.0f))
            return D3DERR_INVALIDCALL;

        const D3DVIEWPORT9& v = mState.Viewport;
        RECT viewport{static_cast<LONG>(v.X), static_cast<LONG>(v.Y),
                      static_cast<LONG>(v.X + v.Width), static_cast<LONG>(v.Y + v.Height)};
        std::vector<RECT> areas;
        // With no rectangles, the whole viewport is cleared.
        if (count == 0 || !rects)
            areas.push_back(viewport);
        for (DWORD i = 0; rects && i < count; ++i)
            areas.push_back(Intersect(viewport, {rects[i].x1, rects[i].y1, rects[i].x2,
                                                 rects[i].y2}));
        for (const RECT& area : areas) {
            // A target clear reaches every bound render target, not only target 0.
            if (flags & D3DCLEAR_TARGET)
                for (DWORD index = 0; index < RenderTargetCount; ++index)
                    if (Surface* target = Target(index))
                        FillRect(*target, area, flags, color, z, stencil);
            if (flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL))
                FillRect(*depth, area, flags, color, z, stencil);
        }
        return D3D_OK;
    });
}

HRESULT Device::CheckDraw(D3DPRIMITIVETYPE type, UINT primitiveCount, UINT firstVertex,
                          UINT vertexCount) const
{
    // The type must be one of the six primitive types. A draw of zero primitives, or more than the
    // caps allow, is refused.
    if (!mState.InScene || type < D3DPT_POINTLIST || type > D3DPT_TRIANGLEFAN ||
        primitiveCount == 0 || primitiveCount > mCaps.MaxPrimitiveCount || vertexCount == 0)
        return D3DERR_INVALIDCALL;
    auto* declaration = static_cast<VertexDeclaration*>(mState.Declaration.Get());
    Surface* target = Target(0);
    if (!declaration || !target)
        return D3DERR_INVALIDCALL;
    // The depth buffer in use must cover the render target.
    Surface* depth = Depth();
    // The depth surface must be at least as large as target 0, but only while Z is enabled.
    if (depth && mState.RenderStates[D3DRS_ZENABLE] != D3DZB_FALSE &&
        (depth->Desc().Width < target->Desc().Width ||
         depth->Desc().Height < target->Desc().Height))
        return D3DERR_INVALIDCALL;
    // Every element must be readable for every vertex the draw uses.
    for (const D3DVERTEXELEMENT9& element : declaration->Elements()) {
        const StreamBinding& binding = mState.Streams[element.Stream];
        auto* buffer = static_cast<VertexBuffer*>(binding.Buffer.Get());
        if (!buffer || buffer->IsLocked())
            return D3DERR_INVALIDCALL;
        // The end offset is computed in 64 bits so large strides cannot wrap. For example, offset
        // 0, stride 32, vertices 10..12 and a 12-byte element at offset 12 give 0 + 12*32 + 12 +
        // 12 = 408, which the buffer size must reach.
        std::uint64_t last = std::uint64_t{firstVertex} + vertexCount - 1;
        std::uint64_t end = binding.Offset + last * binding.Stride + element.Offset +
                            DeclTypeSize(element.Type);
        if (end > buffer->Size())
            return D3DERR_INVALIDCALL;
    }
    return D3D_OK;
}

HRESULT Device::CheckIndices(INT baseVertexIndex, UINT minVertexIndex, UINT numVertices,
                             UINT startIndex, UINT indexCount) const
{
    auto* indices = static_cast<IndexBuffer*>(mState.Indices.Get());
    // The index range must lie inside the buffer, computed in 64 bits. A locked index buffer is
    // refused.
    if (!indices || indices->IsLocked() ||
        std::uint64_t{startIndex} + indexCount > indices->IndexCount())
        return D3DERR_INVALIDCALL;
    // Every index must fall in the range the call announced, as the debug runtime checks: the
    // smallest and the largest of them do.
    DWORD lowest = 0xFFFFFFFF, highest = 0;
    indices->Range(startIndex, indexCount, lowest, highest);
    // With minVertexIndex 5 and numVertices 10, indices 5..14 pass and an index of 15 is refused.
    if (indexCount > 0 && (lowest < minVertexIndex ||
                           std::uint64_t{highest} >= std::uint64_t{minVertexIndex} + numVertices))
        return D3DERR_INVALIDCALL;
    (void)baseVertexIndex;
    return D3D_OK;
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount)
{
    return Logged(DeviceMethod::DrawPrimitive, [&] {
        // The vertex count follows from the type. An unknown type gives 0 and is then refused by
        // CheckDraw.
        UINT vertices = VertexCountOf(type, primitiveCount);
        HRESULT check = CheckDraw(type, primitiveCount, startVertex, vertices);
        if (FAILED(check))
            return check;
        // The record is stored first, then drawn from mState. The returned count of visible pixels
        // feeds the counting queries.
        mDraws.push_back({type, false, 0, 0, vertices, startVertex, primitiveCount});
        AddVisiblePixels(Raster::Renderer::Draw(mState, mDraws.back()));
        return D3D_OK;
    });
}

HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex,
                                     UINT minVertexIndex, UINT numVertices, UINT startIndex,
                                     UINT primitiveCount)
{
    return Logged(DeviceMethod::DrawIndexedPrimitive, [&] {
        // The first vertex read is baseVertexIndex + minVertexIndex, taken in 64 bits. Base -2
        // with min 5 gives 3, while base -10 with min 5 gives -5 and is refused.
        std::int64_t first = std::int64_t{baseVertexIndex} + minVertexIndex;
        if (first < 0 || first > 0xFFFFFFFF)
            return D3DERR_INVALIDCALL;
        HRESULT check = CheckDraw(type, primitiveCount, static_cast<UINT>(first), numVertices);
        if (FAILED(check))
            return check;
        // The number of indices read follows from the type and primitive count, as VertexCountOf
        // gives for vertices.
        check = CheckIndices(baseVertexIndex, minVertexIndex, numVertices, startIndex,
                             VertexCountOf(type, primitiveCount));
        if (FAILED(check))
            return check;
        mDraws.push_back(
            {type, true, baseVertexIndex, minVertexIndex, numVertices, startIndex, primitiveCount});
        AddVisiblePixels(Raster::Renderer::Draw(mState, mDraws.back()));
        return D3D_OK;
    });
}

// The rectangles, window and dirty region are not used. Only the first back buffer is copied.
HRESULT Device::Present(const RECT*, const RECT*, HWND, const void*)
{
    return Logged(DeviceMethod::Present, [&] {
        if (mState.InScene)
            return D3DERR_INVALIDCALL;
        const Surface& back = *mBackBuffers.front();
        mPresented.Width = back.Desc().Width;
        mPresented.Height = back.Desc().Height;
        mPresented.Format = back.Desc().Format;
        mPresented.Pitch = back.Pitch();
        const BYTE* bits = back.Bits();
        // Copies pitch times the format's row count, so the saved bytes keep the surface's own row
        // layout.
        mPresented.Pixels.assign(bits, bits + static_cast<std::size_t>(back.Pitch()) *
                                                  Formats::RowCount(back.Desc().Format,
                                                                    back.Desc().Height));
        ++mPresented.Number;
        // Clearing here keeps Draws limited to the draws since this Present.
        mDraws.clear();
        return D3D_OK;
    });
}

} // namespace D3d9
