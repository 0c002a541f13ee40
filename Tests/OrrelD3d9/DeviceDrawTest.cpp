#include "DeviceFixture.h"

#include "Win32/ComPtr.h"

#include <vector>

using Vl::Orrel::Rendering::IPrimitiveBuffer;
using PrimitiveType = IPrimitiveBuffer::Type;

namespace {

// Vertices and indices bound straight on the stand-in, as the buffers of the plug-in would
// leave them: one position stream of VertexCount vertices and IndexCount 32-bit indices that
// all stay below 3.
class DeviceDrawTest : public DeviceFixture {
protected:
    static constexpr UINT VertexCount = 32;
    static constexpr UINT IndexCount = 300000;

    void Initialize(DWORD maxPrimitiveCount)
    {
        // The cap is written before InitializeWindowed so that the device is created with the
        // lowered limit.
        D3d9::Adapter::Config().Adapters.at(0).Caps.MaxPrimitiveCount = maxPrimitiveCount;
        InitializeWindowed();
        IDirect3DDevice9& d3d = *device->GetD3DDevice();
        const D3DVERTEXELEMENT9 elements[] = {
            {0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
        ASSERT_EQ(d3d.CreateVertexDeclaration(elements, declaration.ReleaseAndGetAddressOf()), D3D_OK);
        ASSERT_EQ(d3d.CreateVertexBuffer(VertexCount * 12, 0, 0, D3DPOOL_MANAGED,
                                         vertices.ReleaseAndGetAddressOf(), nullptr),
                  D3D_OK);
        ASSERT_EQ(d3d.CreateIndexBuffer(IndexCount * 4, 0, D3DFMT_INDEX32, D3DPOOL_MANAGED,
                                        indices.ReleaseAndGetAddressOf(), nullptr),
                  D3D_OK);
        void* data = nullptr;
        ASSERT_EQ(indices->Lock(0, 0, &data, 0), D3D_OK);
        // The indices cycle 0, 1, 2, so every batch uses only the first three vertices, which
        // matches the NumVertices of 3 checked for indexed draws.
        auto* index = static_cast<std::uint32_t*>(data);
        for (UINT i = 0; i < IndexCount; ++i) {
            index[i] = i % 3;
        }
        indices->Unlock();
        d3d.SetVertexDeclaration(declaration.Get());
        d3d.SetStreamSource(0, vertices.Get(), 0, 12);
        d3d.SetIndices(indices.Get());
    }

    // The buffers are released before the fixture's teardown, which expects no live Direct3D
    // object once the device is gone. Left to the member destructors, they would still be alive at
    // that check.
    void TearDown() override
    {
        declaration.Reset();
        vertices.Reset();
        indices.Reset();
        DeviceFixture::TearDown();
    }

    std::vector<D3d9::DrawCall> DrawFrame(PrimitiveType type, int first, int count)
    {
        device->GetState()->primitiveType = type;
        device->GetState()->vertexCount = 3;
        device->Begin();
        device->Draw(first, count);
        device->End();
        return Standin().Draws();
    }

    Win32::ComPtr<IDirect3DVertexDeclaration9> declaration;
    Win32::ComPtr<IDirect3DVertexBuffer9> vertices;
    Win32::ComPtr<IDirect3DIndexBuffer9> indices;
};

struct Batch {
    bool indexed;
    UINT start;
    UINT count;
};

struct DrawCase {
    const char* name;
    PrimitiveType type;
    DWORD maxPrimitives;
    int first;
    int count;
    std::vector<Batch> batches;
};

} // namespace

TEST_F(DeviceDrawTest, DrawsSplitIntoBatchesBelowTheLimit)
{
    const DrawCase cases[] = {
        {"triangle list of 100000 at 65535", PrimitiveType::TriangleList, 65535, 0, 100000,
         {{true, 0, 21844}, {true, 65532, 21844}, {true, 131064, 21844}, {true, 196596, 21844},
          {true, 262128, 12624}}},
        {"triangle list in one batch", PrimitiveType::TriangleList, 65535, 2, 10, {{true, 6, 10}}},
        // Strip batches stay even: 10 - 3 = 7 would flip the winding of every other batch.
        {"triangle strip", PrimitiveType::TriangleStrip, 10, 0, 20,
         {{true, 0, 6}, {true, 6, 6}, {true, 12, 6}, {true, 18, 2}}},
        {"line list", PrimitiveType::LineList, 10, 5, 9, {{true, 10, 4}, {true, 18, 4}, {true, 26, 1}}},
        {"point list", PrimitiveType::PointList, 10, 0, 20,
         {{false, 0, 9}, {false, 9, 9}, {false, 18, 2}}},
        // A limit too small for the margins still draws, one primitive at a time.
        {"tiny limit", PrimitiveType::TriangleList, 2, 0, 3,
         {{true, 0, 1}, {true, 3, 1}, {true, 6, 1}}},
        {"nothing to draw", PrimitiveType::TriangleList, 65535, 0, 0, {}},
        {"negative count", PrimitiveType::TriangleList, 65535, 0, -4, {}},
    };
    for (const DrawCase& c : cases) {
        SCOPED_TRACE(c.name);
        device = new Device();
        Initialize(c.maxPrimitives);
        const std::vector<D3d9::DrawCall> draws = DrawFrame(c.type, c.first, c.count);
        ASSERT_EQ(draws.size(), c.batches.size());
        for (std::size_t i = 0; i < draws.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(draws[i].Indexed, c.batches[i].indexed);
            EXPECT_EQ(draws[i].Start, c.batches[i].start);
            EXPECT_EQ(draws[i].PrimitiveCount, c.batches[i].count);
            if (draws[i].Indexed) {
                EXPECT_EQ(draws[i].NumVertices, 3u);
                EXPECT_EQ(draws[i].BaseVertexIndex, 0);
            }
        }
        EXPECT_EQ(CountLogged(2), 0);
        // Released per case for the same reason as in TearDown.
        declaration.Reset();
        vertices.Reset();
        indices.Reset();
        device.reset();
    }
}

TEST_F(DeviceDrawTest, DrawWithoutAPrimitiveTypeIsRefusedAndLogged)
{
    Initialize(65535);
    // Type 0 maps to no Direct3D primitive type, so the draw is refused with D3DERR_INVALIDCALL
    // and logged.
    DrawFrame(static_cast<PrimitiveType>(0), 0, 3);
    EXPECT_TRUE(Logged(2, "OrrelD3d9\\Device", 878,
                       "DirectX/CG error: Invalid call (D3DERR_INVALIDCALL)."));
}

TEST_F(DeviceDrawTest, RangesPastTheIndexRangeAreRefusedAndLogged)
{
    Initialize(65535);
    const struct {
        PrimitiveType type;
        int first;
        int count;
    } cases[] = {
        // 3 x first overflows an int; 2 x first passes 2^32 indices; a negative first.
        {PrimitiveType::TriangleList, 0x7FFFFFF0, 1},
        {PrimitiveType::TriangleList, 1431655765, 1},
        {PrimitiveType::LineList, 0x7FFFFFFF, 1},
        {PrimitiveType::TriangleStrip, -1, 3},
        {PrimitiveType::PointList, -5, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(c.type) << " " << c.first);
        // Cleared per case so that the count below covers only this draw.
        log.Clear();
        const std::size_t before = Standin().Draws().size();
        // A refused range must add no draw call.
        EXPECT_EQ(DrawFrame(c.type, c.first, c.count).size(), before);
        ASSERT_EQ(CountLogged(2), 1);
        EXPECT_EQ(log.GetEntries().back().line, 852);
        EXPECT_NE(log.GetEntries().back().message.find("outside the index range"),
                  std::string::npos);
    }
}
