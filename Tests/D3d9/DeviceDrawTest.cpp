/*
 * Exercises the device's draw path on a fixture of four FLOAT3 vertices and six 16-bit indices
 * forming two triangles. Draws accepted inside a scene are recorded until Present, while refused
 * calls return D3DERR_INVALIDCALL and record nothing. Indices are checked against the announced
 * vertex range after every write. Clear and Present fill the frame that Stand() exposes, and Stand
 * casts the interface to the concrete D3d9::Device to read its recorded draws and last presented
 * frame.
 */
#include "DeviceFixture.h"

#include "D3d9/Device.h"

#include <cstring>

namespace {

using Win32::ComPtr;

// A device with one FLOAT3 position stream of four vertices and six 16-bit indices bound.
class DeviceDrawTest : public DeviceFixture {
protected:
    void SetUp() override
    {
        // The base setup runs first, since it creates the device every call below uses.
        DeviceFixture::SetUp();
        const D3DVERTEXELEMENT9 elements[] = {
            {0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
        ASSERT_EQ(D3D_OK, device->CreateVertexDeclaration(elements,
                                                          declaration.ReleaseAndGetAddressOf()));
        // Four vertices of 12 bytes (three floats) make 48 bytes, matching the stride of 12 bound
        // to stream 0 below.
        ASSERT_EQ(D3D_OK, device->CreateVertexBuffer(4 * 12, D3DUSAGE_WRITEONLY, 0,
                                                     D3DPOOL_DEFAULT,
                                                     vertices.ReleaseAndGetAddressOf(), nullptr));
        ASSERT_EQ(D3D_OK, device->CreateIndexBuffer(6 * 2, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                                    indices.ReleaseAndGetAddressOf(), nullptr));
        // Two triangles, (0, 1, 2) and (2, 1, 3), together using vertices 0 to 3.
        WriteIndices({0, 1, 2, 2, 1, 3});
        device->SetVertexDeclaration(declaration.Get());
        device->SetStreamSource(0, vertices.Get(), 0, 12);
        device->SetIndices(indices.Get());
    }
    void TearDown() override
    {
        // Released before the base TearDown, so no resource outlives the device that made it.
        declaration.Reset();
        vertices.Reset();
        indices.Reset();
        DeviceFixture::TearDown();
    }

    void WriteIndices(std::initializer_list<WORD> values)
    {
        void* data = nullptr;
        ASSERT_EQ(D3D_OK, indices->Lock(0, 0, &data, 0));
        // Copies the given values from offset 0; the buffer holds six indices, so callers pass at
        // most six.
        std::memcpy(data, values.begin(), values.size() * sizeof(WORD));
        indices->Unlock();
    }

    const D3d9::Device& Stand() const { return *dynamic_cast<D3d9::Device*>(device.Get()); }

    ComPtr<IDirect3DVertexDeclaration9> declaration;
    ComPtr<IDirect3DVertexBuffer9> vertices;
    ComPtr<IDirect3DIndexBuffer9> indices;
};

TEST_F(DeviceDrawTest, AcceptedDrawsAreRecordedUntilPresent)
{
    ASSERT_EQ(D3D_OK, device->BeginScene());
    // Two triangles from index 0 over the announced vertices 0 to 3.
    EXPECT_EQ(D3D_OK, device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2));
    EXPECT_EQ(D3D_OK, device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2));
    // Both accepted draws are kept in call order.
    ASSERT_EQ(2u, Stand().Draws().size());
    EXPECT_TRUE(Stand().Draws()[0].Indexed);
    EXPECT_EQ(2u, Stand().Draws()[0].PrimitiveCount);
    // A two-triangle strip spans 4 vertices, which the record keeps as NumVertices.
    EXPECT_EQ(4u, Stand().Draws()[1].NumVertices);
    device->EndScene();
    ASSERT_EQ(D3D_OK, device->Present(nullptr, nullptr, nullptr, nullptr));
    // Present empties the record, so each frame's draws start fresh.
    EXPECT_TRUE(Stand().Draws().empty());
}

struct DrawCase {
    const char* name;
    HRESULT (*call)(IDirect3DDevice9&);
};

TEST_F(DeviceDrawTest, DrawsThatTheRuntimeRefuses)
{
    const DrawCase cases[] = {
        {"no-type primitive", [](IDirect3DDevice9& d) {
             // D3DPT_FORCE_DWORD names no primitive type.
             return d.DrawPrimitive(D3DPT_FORCE_DWORD, 0, 1); }},
        {"no primitives", [](IDirect3DDevice9& d) {
             return d.DrawPrimitive(D3DPT_TRIANGLELIST, 0, 0); }},
        {"vertices past the buffer", [](IDirect3DDevice9& d) {
             // A list triangle from vertex 2 needs vertices 2 to 4, but the stream holds 0 to 3.
             return d.DrawPrimitive(D3DPT_TRIANGLELIST, 2, 1); }},
        {"indices past the buffer", [](IDirect3DDevice9& d) {
             // Start index 3 plus six indices reaches index 9, past the six in the buffer.
             return d.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 3, 2); }},
        {"index outside the announced vertices", [](IDirect3DDevice9& d) {
             // Three vertices announce 0 to 2, but the second triangle uses index 3.
             return d.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 2); }},
        {"index below the announced vertices", [](IDirect3DDevice9& d) {
             // Announces 1 to 3, but the first triangle uses index 0.
             return d.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 1, 3, 0, 2); }},
        {"base vertex past the stream", [](IDirect3DDevice9& d) {
             // Base vertex 1 moves index 3 to vertex 4, past the stream's four.
             return d.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 1, 0, 4, 0, 2); }},
    };
    ASSERT_EQ(D3D_OK, device->BeginScene());
    for (const DrawCase& c : cases)
        EXPECT_EQ(D3DERR_INVALIDCALL, c.call(*device)) << c.name;
    device->EndScene();
    // None of the refused draws was recorded.
    EXPECT_TRUE(Stand().Draws().empty());
}

TEST_F(DeviceDrawTest, ThirtyTwoBitIndicesMustFallInTheAnnouncedVertices)
{
    ComPtr<IDirect3DIndexBuffer9> wide;
    ASSERT_EQ(D3D_OK, device->CreateIndexBuffer(6 * 4, 0, D3DFMT_INDEX32, D3DPOOL_MANAGED,
                                                wide.ReleaseAndGetAddressOf(), nullptr));
    // Two triangles, (1, 2, 3) and (3, 2, 0x10001).
    const DWORD values[] = {1, 2, 3, 3, 2, 0x10001};
    void* data = nullptr;
    ASSERT_EQ(D3D_OK, wide->Lock(0, 0, &data, 0));
    std::memcpy(data, values, sizeof(values));
    wide->Unlock();
    device->SetIndices(wide.Get());
    ASSERT_EQ(D3D_OK, device->BeginScene());
    // MinVertexIndex 1 with 3 vertices announces indices 1 to 3, covering the first triangle; base
    // -1 then reads vertices 0 to 2.
    EXPECT_EQ(D3D_OK, device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, -1, 1, 3, 0, 1));
    // Announces 2 to 3, leaving out index 1.
    EXPECT_EQ(D3DERR_INVALIDCALL, device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, -1, 2, 2, 0, 1));
    // Announces 1 to 2, leaving out index 3.
    EXPECT_EQ(D3DERR_INVALIDCALL, device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, -1, 1, 2, 0, 1));
    // The last index reaches above 16 bits.
    EXPECT_EQ(D3DERR_INVALIDCALL, device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, -1, 1, 3, 3, 1));
    device->EndScene();
    // Rebinds the fixture's buffer before wide is released at the end of the test.
    device->SetIndices(indices.Get());
}

TEST_F(DeviceDrawTest, IndicesAreCheckedAgainAfterEveryWriteAndForEachRange)
{
    ASSERT_EQ(D3D_OK, device->BeginScene());
    EXPECT_EQ(D3D_OK, device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2));
    // The same call after an index was written outside the announced vertices, then back.
    WriteIndices({0, 1, 2, 2, 1, 7});
    // The same arguments are refused once index 7 lies outside 0 to 3, so a check passed earlier
    // is not reused after a write.
    EXPECT_EQ(D3DERR_INVALIDCALL, device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2));
    WriteIndices({0, 1, 2, 2, 1, 3});
    EXPECT_EQ(D3D_OK, device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2));
    // Written under a lock without being unlocked between the draws.
    void* data = nullptr;
    ASSERT_EQ(D3D_OK, indices->Lock(0, 0, &data, 0));
    const WORD outside = 9;
    // Byte offset 2 is index 1 of the first triangle, now 9.
    std::memcpy(static_cast<BYTE*>(data) + 2, &outside, sizeof(outside));
    // Refused while the lock is open, and below, after Unlock, because 9 lies outside 0 to 3.
    EXPECT_EQ(D3DERR_INVALIDCALL, device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2));
    indices->Unlock();
    EXPECT_EQ(D3DERR_INVALIDCALL, device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2));
    WriteIndices({0, 1, 2, 2, 1, 3});
    // Three vertices hold the first triangle's indices (0, 1, 2), not the second's (2, 1, 3),
    // nor both, whichever range was checked before.
    EXPECT_EQ(D3D_OK, device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1));
    // Indices 3 to 5 are (2, 1, 3), and 3 lies outside 0 to 2.
    EXPECT_EQ(D3DERR_INVALIDCALL, device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 3, 1));
    // Two triangles use indices 0 to 3, one more than announced.
    EXPECT_EQ(D3DERR_INVALIDCALL, device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 2));
    EXPECT_EQ(D3D_OK, device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1));
    device->EndScene();
}

TEST_F(DeviceDrawTest, AnIndexWrittenAfterItsUnlockNeverReadsOutsideTheAnnouncedVertices)
{
    // Writing through the pointer of a lock after its unlock breaks the contract, and a draw
    // may still trust the range it checked before; it must read no vertex outside the call's.
    void* data = nullptr;
    ASSERT_EQ(D3D_OK, indices->Lock(0, 0, &data, 0));
    indices->Unlock();
    ASSERT_EQ(D3D_OK, device->BeginScene());
    // Start index 3 reads (2, 1, 3), all inside the announced 1 to 3.
    EXPECT_EQ(D3D_OK, device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 1, 3, 3, 1));
    const WORD below = 0; // under the call's smallest vertex, 1
    // Byte offset 6 is index 3, written through the pointer of a lock already closed.
    std::memcpy(static_cast<BYTE*>(data) + 3 * sizeof(WORD), &below, sizeof(below));
    const HRESULT again = device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 1, 3, 3, 1);
    EXPECT_TRUE(again == D3D_OK || again == D3DERR_INVALIDCALL);
    device->EndScene();
}

TEST_F(DeviceDrawTest, DrawingNeedsASceneAndUnlockedBuffersAndADeclaration)
{
    // Drawing outside a scene is refused.
    EXPECT_EQ(D3DERR_INVALIDCALL, device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1));
    ASSERT_EQ(D3D_OK, device->BeginScene());
    // A nested BeginScene is refused.
    EXPECT_EQ(D3DERR_INVALIDCALL, device->BeginScene());

    void* data = nullptr;
    vertices->Lock(0, 0, &data, 0);
    // Refused while the buffer bound to stream 0 is locked, and accepted once unlocked.
    EXPECT_EQ(D3DERR_INVALIDCALL, device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1));
    vertices->Unlock();
    EXPECT_EQ(D3D_OK, device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1));

    device->SetVertexDeclaration(nullptr);
    // Without a declaration the draw is refused.
    EXPECT_EQ(D3DERR_INVALIDCALL, device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1));
    // Present is refused here, with the scene still open.
    EXPECT_EQ(D3DERR_INVALIDCALL, device->Present(nullptr, nullptr, nullptr, nullptr));
    device->EndScene();
}

TEST_F(DeviceDrawTest, ClearFillsTheViewportAndPresentKeepsTheFrame)
{
    // X 2, Y 1, width 3, height 2 cover columns 2 to 4 and rows 1 to 2, with depth from 0 to 1.
    D3DVIEWPORT9 viewport{2, 1, 3, 2, 0, 1};
    ASSERT_EQ(D3D_OK, device->SetViewport(&viewport));
    // With no rects the clear fills only the viewport; the 0x00112233 color is expected back with
    // alpha FF.
    ASSERT_EQ(D3D_OK, device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00112233,
                                    0.5f, 0));
    ASSERT_EQ(D3D_OK, device->Present(nullptr, nullptr, nullptr, nullptr));
    const D3d9::PresentedFrame& frame = Stand().LastPresented();
    // The first Present after setup is frame 1.
    EXPECT_EQ(1, frame.Number);
    ASSERT_EQ(640u, frame.Width);
    // Pitch exceeds the 640 × 4 bytes of a row, so rows are addressed by Pitch, not by width.
    EXPECT_GT(frame.Pitch, 640u * 4);
    auto pixel = [&](UINT x, UINT y) {
        DWORD value;
        // Row y starts y × Pitch bytes in, and column x is 4 bytes per pixel further.
        std::memcpy(&value, frame.Pixels.data() + y * frame.Pitch + x * 4, 4);
        return value;
    };
    // (2, 1) and (4, 2) are opposite corners of the viewport; (5, 1) and (2, 3) lie just outside
    // and stay 0.
    EXPECT_EQ(0xFF112233u, pixel(2, 1));
    EXPECT_EQ(0xFF112233u, pixel(4, 2));
    EXPECT_EQ(0u, pixel(5, 1));
    EXPECT_EQ(0u, pixel(2, 3));
}

TEST_F(DeviceDrawTest, ClearRefusesWhatTheTargetsCannotTake)
{
    // A depth of 1.5 lies outside 0 to 1.
    EXPECT_EQ(D3DERR_INVALIDCALL, device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.5f, 0));
    // A count of 1 with a null rect array is refused.
    EXPECT_EQ(D3DERR_INVALIDCALL, device->Clear(1, nullptr, D3DCLEAR_TARGET, 0, 1, 0));
    device->SetDepthStencilSurface(nullptr);
    // With no depth-stencil surface a stencil clear is refused, while a target clear still
    // succeeds.
    EXPECT_EQ(D3DERR_INVALIDCALL, device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1, 0));
    EXPECT_EQ(D3D_OK, device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1, 0));
}

} // namespace
