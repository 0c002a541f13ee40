// Primitive setup on its own: projecting the vertex stage's vertices and making screen
// triangles of them.

#include "D3d9/Raster/Setup.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using D3d9::Raster::ScreenPrimitive;
using D3d9::Raster::ScreenVertex;
using PrimitiveSetup = D3d9::Raster::Setup;

namespace {

constexpr int Floats = 8; // position and one varying
constexpr int Stride = Floats + 1;

// Packed vertices of the given clip-space positions, a varying and point size after each.
std::vector<float> Packed(const std::vector<std::array<float, 4>>& positions)
{
    std::vector<float> packed;
    for (const auto& p : positions) {
        packed.insert(packed.end(), p.begin(), p.end());
        packed.insert(packed.end(), {0.5f, 0.25f, 0.0f, 1.0f, 1.0f});
    }
    return packed;
}

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof(float)) == 0; }

} // namespace

// Vertices are projected several at a time where they can be; a range of any length must give
// each vertex what projecting it alone gives: its screen position bit for bit, whether it is
// inside the view volume (on a plane is inside, a NaN is not), and the triangles it makes.
TEST(SetupTest, ProjectingARangeGivesWhatProjectingEachVertexAloneGives)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<std::array<float, 4>> positions = {
        {0.1f, 0.2f, 0.3f, 1.0f},     {1.0f, -1.0f, 0.0f, 1.0f},   {-2.0f, 2.0f, 2.0f, 2.0f},
        {1.0001f, 0.0f, 0.5f, 1.0f},  {0.0f, -1.0001f, 0.5f, 1.0f}, {0.0f, 0.0f, -1e-7f, 1.0f},
        {0.0f, 0.0f, 1.0001f, 1.0f},  {0.0f, 0.0f, 0.0f, 1e-5f},   {0.0f, 0.0f, 0.0f, 9e-6f},
        {nan, 0.0f, 0.5f, 1.0f},      {0.0f, 0.0f, nan, 1.0f},     {0.0f, 0.0f, 0.5f, inf},
        {0.3f, -0.7f, 0.9f, 3.0f},    {-0.33f, 0.77f, 0.12f, 0.5f}, {0.9f, 0.9f, 0.1f, 1.0f}};
    // Small triangles all over the view, some a little beyond it.
    unsigned seed = 5;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return float((seed >> 8) & 0xFFFF) / 65535.0f;
    };
    for (int i = 0; i < 60; ++i) {
        const float w = 0.5f + 2.0f * next();
        positions.push_back({(next() * 2.2f - 1.1f) * w, (next() * 2.2f - 1.1f) * w,
                             (next() * 1.1f - 0.05f) * w, w});
    }
    const std::vector<float> source = Packed(positions);
    const int count = int(positions.size()); // not a multiple of four
    const D3DVIEWPORT9 viewport{3, 2, 97, 61, 0.25f, 0.75f};

    PrimitiveSetup whole, single;
    for (PrimitiveSetup* setup : {&whole, &single})
        setup->Begin(source.data(), count, viewport, D3DCULL_NONE, D3DFILL_SOLID, Floats, 128,
                     80);
    for (int first : {0, 5})
        whole.ProjectRange(first, first == 0 ? 5 : count);
    for (int i = 0; i < count; ++i)
        single.ProjectRange(i, i + 1);
    for (PrimitiveSetup* setup : {&whole, &single})
        for (int i = 0; i + 2 < count; ++i)
            setup->AddTriangle(0, i, i + 1, i + 2);
    for (PrimitiveSetup* setup : {&whole, &single})
        setup->PrepareJoin();

    for (int i = 0; i < count; ++i) {
        const ScreenVertex& a = whole.Vertices()[size_t(i)];
        const ScreenVertex& b = single.Vertices()[size_t(i)];
        EXPECT_TRUE(SameBits(a.X, b.X) && SameBits(a.Y, b.Y) && SameBits(a.Z, b.Z) &&
                    SameBits(a.InvW, b.InvW) && a.Clip == b.Clip)
            << "vertex " << i;
    }
    const std::vector<ScreenPrimitive>& made = whole.PartPrimitives(0);
    const std::vector<ScreenPrimitive>& expected = single.PartPrimitives(0);
    ASSERT_EQ(expected.size(), made.size());
    EXPECT_GT(made.size(), 20u);
    for (size_t k = 0; k < made.size(); ++k) {
        const ScreenPrimitive& a = made[k];
        const ScreenPrimitive& b = expected[k];
        bool same = a.Front == b.Front && a.Area == b.Area && a.MinX == b.MinX &&
                    a.MaxX == b.MaxX && a.MinY == b.MinY && a.MaxY == b.MaxY;
        for (int j = 0; j < 3; ++j)
            same = same && a.V[j] == b.V[j] && a.FX[j] == b.FX[j] && a.FY[j] == b.FY[j] &&
                   a.TopLeft[j] == b.TopLeft[j];
        EXPECT_TRUE(same) << "primitive " << k;
    }
    // The clipped vertices each setup made are the same too.
    ASSERT_EQ(single.Vertices().size(), whole.Vertices().size());
    for (size_t i = size_t(count); i < whole.Vertices().size(); ++i)
        EXPECT_TRUE(SameBits(whole.Vertices()[i].X, single.Vertices()[i].X) &&
                    SameBits(whole.Vertices()[i].Y, single.Vertices()[i].Y))
            << "clipped vertex " << i;
}
