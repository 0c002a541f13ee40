/*
 * Checks the device's buffer and declaration creation. Zero sizes, non-index formats and dynamic
 * managed buffers are refused. A normal lock keeps written contents, while a discard lock of a
 * dynamic buffer need not. Index buffers report their format, size and pool. Declaration counts
 * include the end marker, and invalid declarations are refused. DeviceFixture supplies the device.
 */
#include "DeviceFixture.h"

#include <cstring>

namespace {

using Win32::ComPtr;

using BufferTest = DeviceFixture;

TEST_F(BufferTest, ZeroLengthAndBadFormatsAreRefused)
{
    // Preloaded with a non-null value so the test can see a refused call write null to the output.
    IDirect3DVertexBuffer9* vertices = reinterpret_cast<IDirect3DVertexBuffer9*>(1);
    EXPECT_EQ(D3DERR_INVALIDCALL,
              device->CreateVertexBuffer(0, 0, 0, D3DPOOL_MANAGED, &vertices, nullptr));
    EXPECT_EQ(nullptr, vertices);
    IDirect3DIndexBuffer9* indices = nullptr;
    EXPECT_EQ(D3DERR_INVALIDCALL,
              device->CreateIndexBuffer(0, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices, nullptr));
    EXPECT_EQ(D3DERR_INVALIDCALL,
              device->CreateIndexBuffer(8, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &indices, nullptr));
    // Dynamic usage is refused in the managed pool even with a valid size.
    EXPECT_EQ(D3DERR_INVALIDCALL, device->CreateVertexBuffer(8, D3DUSAGE_DYNAMIC, 0,
                                                             D3DPOOL_MANAGED, &vertices, nullptr));
}

TEST_F(BufferTest, NormalLocksKeepTheContentsAndDiscardLocksOfDynamicBuffersDoNot)
{
    ComPtr<IDirect3DVertexBuffer9> buffer;
    ASSERT_EQ(D3D_OK, device->CreateVertexBuffer(16, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0,
                                                 D3DPOOL_DEFAULT, buffer.ReleaseAndGetAddressOf(),
                                                 nullptr));
    void* data = nullptr;
    ASSERT_EQ(D3D_OK, buffer->Lock(0, 0, &data, 0));
    std::memset(data, 7, 16);
    buffer->Unlock();
    // Offset 8 with length 4 maps bytes 8 to 11, so element 3 is byte 11, still holding the 7
    // written above.
    ASSERT_EQ(D3D_OK, buffer->Lock(8, 4, &data, 0));
    EXPECT_EQ(7, static_cast<BYTE*>(data)[3]);
    buffer->Unlock();
    ASSERT_EQ(D3D_OK, buffer->Lock(0, 0, &data, D3DLOCK_DISCARD));
    // A discard lock hands back memory whose old contents are not kept; the fill is expected not
    // to show.
    EXPECT_NE(7, static_cast<BYTE*>(data)[0]);
    buffer->Unlock();
    // A second Unlock with no lock open is refused.
    EXPECT_EQ(D3DERR_INVALIDCALL, buffer->Unlock());
    // Offset 12 plus 8 bytes passes the 16-byte end.
    EXPECT_EQ(D3DERR_INVALIDCALL, buffer->Lock(12, 8, &data, 0));
}

TEST_F(BufferTest, IndexBuffersKeepTheirFormatAndSize)
{
    ComPtr<IDirect3DIndexBuffer9> buffer;
    ASSERT_EQ(D3D_OK, device->CreateIndexBuffer(12, 0, D3DFMT_INDEX32, D3DPOOL_MANAGED,
                                                buffer.ReleaseAndGetAddressOf(), nullptr));
    D3DINDEXBUFFER_DESC desc{};
    ASSERT_EQ(D3D_OK, buffer->GetDesc(&desc));
    EXPECT_EQ(D3DFMT_INDEX32, desc.Format);
    EXPECT_EQ(12u, desc.Size);
    EXPECT_EQ(D3DPOOL_MANAGED, desc.Pool);
}

TEST_F(BufferTest, DeclarationsAreCheckedAndReadBack)
{
    const D3DVERTEXELEMENT9 good[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                      {1, 0, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                      D3DDECL_END()};
    ComPtr<IDirect3DVertexDeclaration9> declaration;
    ASSERT_EQ(D3D_OK, device->CreateVertexDeclaration(good, declaration.ReleaseAndGetAddressOf()));
    UINT count = 0;
    ASSERT_EQ(D3D_OK, declaration->GetDeclaration(nullptr, &count));
    // Two elements plus the end marker give 3.
    EXPECT_EQ(3u, count);

    const D3DVERTEXELEMENT9 twice[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                       {1, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                       D3DDECL_END()};
    const D3DVERTEXELEMENT9 unused[] = {{0, 0, D3DDECLTYPE_UNUSED, 0, D3DDECLUSAGE_POSITION, 0},
                                        D3DDECL_END()};
    const D3DVERTEXELEMENT9 farStream[] = {
        {16, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
    // Each is refused: two elements both with position usage index 0, an element of the unused
    // type, and stream 16, past the last stream a declaration may name.
    for (const D3DVERTEXELEMENT9* bad : {twice, unused, farStream})
        EXPECT_EQ(D3DERR_INVALIDCALL,
                  device->CreateVertexDeclaration(bad, declaration.ReleaseAndGetAddressOf()));
}

} // namespace
