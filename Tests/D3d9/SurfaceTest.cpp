/*
 * Tests the device's depth-stencil and render-target surfaces: which formats and sizes creation
 * accepts, which surfaces LockRect allows, and what Clear writes into depth memory. Sizes are
 * judged against the texture limits from GetDeviceCaps. Each clear test binds its depth surface
 * with SetDepthStencilSurface before calling Clear, then reads the bytes back.
 */
#include "DeviceFixture.h"

#include "D3d9/Surface.h"

#include <cstring>

namespace {

using Win32::ComPtr;

using SurfaceTest = DeviceFixture;

struct DepthCase {
    const char* name;
    D3DFORMAT format;
    HRESULT expected;
};

TEST_F(SurfaceTest, DepthStencilSurfacesNeedASupportedDepthFormat)
{
    // Only D24S8 and D16 are accepted here. D32 is a depth format this device refuses, like the
    // unknown and colour formats.
    const DepthCase cases[] = {
        {"unknown", D3DFMT_UNKNOWN, D3DERR_INVALIDCALL},
        {"colour format", D3DFMT_A8R8G8B8, D3DERR_INVALIDCALL},
        {"unsupported depth", D3DFMT_D32, D3DERR_INVALIDCALL},
        {"d24s8", D3DFMT_D24S8, D3D_OK},
        {"d16", D3DFMT_D16, D3D_OK},
    };
    for (const DepthCase& c : cases) {
        ComPtr<IDirect3DSurface9> surface;
        EXPECT_EQ(c.expected, device->CreateDepthStencilSurface(
                                  64, 64, c.format, D3DMULTISAMPLE_NONE, 0, TRUE,
                                  surface.ReleaseAndGetAddressOf(), nullptr))
            << c.name;
        // A failed creation must leave the out pointer null, and a successful one must set it.
        EXPECT_EQ(c.expected == D3D_OK, static_cast<bool>(surface)) << c.name;
    }
}

TEST_F(SurfaceTest, SurfacesLargerThanTheLargestTextureAreOutOfVideoMemory)
{
    D3DCAPS9 caps{};
    ASSERT_EQ(D3D_OK, device->GetDeviceCaps(&caps));
    // One pixel past either cap fails with D3DERR_OUTOFVIDEOMEMORY rather than D3DERR_INVALIDCALL.
    // 70000 x 70000 is 4,900,000,000 pixels, more than a 32-bit count can hold (4,294,967,295),
    // and it must still get the same error.
    const UINT wide = caps.MaxTextureWidth;
    const UINT high = caps.MaxTextureHeight;
    const struct {
        UINT width;
        UINT height;
        HRESULT expected;
    } sizes[] = {{wide, 1, D3D_OK},
                 {1, high, D3D_OK},
                 {wide + 1, 1, D3DERR_OUTOFVIDEOMEMORY},
                 {1, high + 1, D3DERR_OUTOFVIDEOMEMORY},
                 {70000, 70000, D3DERR_OUTOFVIDEOMEMORY},
                 {0xFFFFFFFFu, 0xFFFFFFFFu, D3DERR_OUTOFVIDEOMEMORY}};
    for (const auto& size : sizes) {
        // Tags each failure with the size being tried.
        SCOPED_TRACE(::testing::Message() << size.width << " x " << size.height);
        ComPtr<IDirect3DSurface9> depth;
        EXPECT_EQ(size.expected, device->CreateDepthStencilSurface(
                                     size.width, size.height, D3DFMT_D24S8, D3DMULTISAMPLE_NONE,
                                     0, TRUE, depth.ReleaseAndGetAddressOf(), nullptr));
        EXPECT_EQ(size.expected == D3D_OK, static_cast<bool>(depth));
        ComPtr<IDirect3DSurface9> target;
        // Render targets must follow the same size limits as depth surfaces.
        EXPECT_EQ(size.expected, device->CreateRenderTarget(
                                     size.width, size.height, D3DFMT_A8R8G8B8,
                                     D3DMULTISAMPLE_NONE, 0, FALSE,
                                     target.ReleaseAndGetAddressOf(), nullptr));
        EXPECT_EQ(size.expected == D3D_OK, static_cast<bool>(target));
    }
}

TEST_F(SurfaceTest, OnlyLockableSurfacesLock)
{
    ComPtr<IDirect3DSurface9> depth;
    device->CreateDepthStencilSurface(8, 8, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, TRUE,
                                      depth.ReleaseAndGetAddressOf(), nullptr);
    ComPtr<IDirect3DSurface9> lockableDepth;
    device->CreateDepthStencilSurface(8, 8, D3DFMT_D16_LOCKABLE, D3DMULTISAMPLE_NONE, 0, TRUE,
                                      lockableDepth.ReleaseAndGetAddressOf(), nullptr);
    ComPtr<IDirect3DSurface9> target;
    // The sixth argument, TRUE, asks for a lockable render target. The D24S8 surface above was
    // also given TRUE and still must not lock, because its format decides.
    device->CreateRenderTarget(8, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE,
                               target.ReleaseAndGetAddressOf(), nullptr);
    ComPtr<IDirect3DSurface9> back;
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, back.ReleaseAndGetAddressOf());

    D3DLOCKED_RECT locked{};
    EXPECT_EQ(D3DERR_INVALIDCALL, depth->LockRect(&locked, nullptr, 0));
    // The back buffer must refuse to lock.
    EXPECT_EQ(D3DERR_INVALIDCALL, back->LockRect(&locked, nullptr, 0));
    ASSERT_EQ(D3D_OK, lockableDepth->LockRect(&locked, nullptr, 0));
    lockableDepth->UnlockRect();
    ASSERT_EQ(D3D_OK, target->LockRect(&locked, nullptr, 0));
    ASSERT_EQ(D3D_OK, target->UnlockRect());
    // The right edge of 9 passes the 8-pixel width, so the lock is refused.
    RECT outside{0, 0, 9, 8};
    EXPECT_EQ(D3DERR_INVALIDCALL, target->LockRect(&locked, &outside, 0));
}

TEST_F(SurfaceTest, DepthClearWritesTheDepthFormat)
{
    ComPtr<IDirect3DSurface9> depth;
    ASSERT_EQ(D3D_OK, device->CreateDepthStencilSurface(640, 480, D3DFMT_D16_LOCKABLE,
                                                        D3DMULTISAMPLE_NONE, 0, TRUE,
                                                        depth.ReleaseAndGetAddressOf(), nullptr));
    ASSERT_EQ(D3D_OK, device->SetDepthStencilSurface(depth.Get()));
    // A depth clear to 1.0 on a D16 surface must store 0xFFFF, the largest 16-bit value.
    ASSERT_EQ(D3D_OK, device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0));
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(D3D_OK, depth->LockRect(&locked, nullptr, D3DLOCK_READONLY));
    WORD value = 0;
    // This reads the last pixel, (639, 479), at 2 bytes per pixel. The row offset uses Pitch, not
    // width times 2, so padded rows are read correctly.
    std::memcpy(&value, static_cast<BYTE*>(locked.pBits) + 479 * locked.Pitch + 639 * 2, 2);
    EXPECT_EQ(0xFFFF, value);
    depth->UnlockRect();
}

TEST_F(SurfaceTest, DepthAloneClearKeepsTheStencilOfEveryRowItCovers)
{
    // Tall enough that the rows are cleared in several bands.
    constexpr UINT Width = 40, Height = 150;
    ComPtr<IDirect3DSurface9> depth;
    // The FALSE lockable argument rules out LockRect, which is why the bytes are read through Bits
    // and Pitch below.
    ASSERT_EQ(D3D_OK, device->CreateDepthStencilSurface(Width, Height, D3DFMT_D24S8,
                                                        D3DMULTISAMPLE_NONE, 0, FALSE,
                                                        depth.ReleaseAndGetAddressOf(), nullptr));
    ASSERT_EQ(D3D_OK, device->SetDepthStencilSurface(depth.Get()));
    D3DVIEWPORT9 viewport{0, 0, Width, Height, 0, 1};
    ASSERT_EQ(D3D_OK, device->SetViewport(&viewport));
    // The first clear sets depth 0 and stencil 0x5A everywhere.
    ASSERT_EQ(D3D_OK,
              device->Clear(0, nullptr, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 0.0f, 0x5A));
    const D3DRECT lower{0, 50, LONG(Width), LONG(Height)};
    // The second clear covers rows 50 to 149 and asks for depth only.
    ASSERT_EQ(D3D_OK, device->Clear(1, &lower, D3DCLEAR_ZBUFFER, 0, 1.0f, 0));
    // The surface cannot be locked: its memory is read through the stand-in.
    const auto& surface = dynamic_cast<const D3d9::Surface&>(*depth.Get());
    for (UINT y = 0; y < Height; ++y)
        for (UINT x = 0; x < Width; ++x) {
            DWORD value = 0;
            // D24S8 pixels are 4 bytes. Each row starts at y * Pitch.
            std::memcpy(&value, surface.Bits() + y * surface.Pitch() + x * 4, 4);
            // Stencil is the low byte and depth the upper 24 bits. Rows below 50 read 0x0000005A,
            // and rows from 50 read 0xFFFFFF5A: new depth, with the 0x5A stencil kept in every
            // row.
            ASSERT_EQ(y < 50 ? 0x0000005Au : 0xFFFFFF5Au, value) << x << ", " << y;
        }
}

} // namespace
