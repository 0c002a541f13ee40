/*
 * Tests the Direct3D format queries against a simulated adapter whose format, back-buffer and
 * depth-match tables SetUp writes before the Direct3D object is created. The tests cover which
 * formats each surface type gets from GetSupportedFormats, that only a result of exactly D3D_OK
 * passes a check, how FindMultiSampleType steps down from its start, and how IsVendor reads the
 * adapter description. TearDown releases the Direct3D object and then expects no live objects to
 * remain.
 */
#include "OrrelD3d9/FormatChecks.h"

#include "Orrel/Rendering/DeviceCaps.h"

#include "D3d9/Adapter.h"
#include "D3d9/LiveObjects.h"
#include "Win32/ComPtr.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Vl::OrrelD3d9;
using D3d9::Adapter;
using D3d9::Direct3DMethod;

namespace {

// A Direct3D object on one adapter whose format support the test writes itself.
class FormatChecksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The adapter is reset before its first entry is edited, so each test starts from the same
        // configuration.
        Adapter::Reset();
        D3d9::AdapterDesc& adapter = Adapter::Config().Adapters.at(0);
        // Every colour surface and the ARGB texture report render-target use plus
        // post-pixel-shader blending. DXT1 and the cube and volume entries report no usage bits,
        // and L8 reports only displacement-map use.
        const DWORD target = D3DUSAGE_RENDERTARGET | D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING;
        adapter.Formats = {
            {D3DRTYPE_SURFACE, D3DFMT_A8R8G8B8, target},
            {D3DRTYPE_SURFACE, D3DFMT_X8R8G8B8, target},
            {D3DRTYPE_SURFACE, D3DFMT_R5G6B5, target},
            {D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, target},
            {D3DRTYPE_TEXTURE, D3DFMT_DXT1, 0},
            {D3DRTYPE_TEXTURE, D3DFMT_L8, D3DUSAGE_DMAP},
            {D3DRTYPE_CUBETEXTURE, D3DFMT_X8R8G8B8, 0},
            {D3DRTYPE_VOLUMETEXTURE, D3DFMT_A4R4G4B4, 0},
            {D3DRTYPE_SURFACE, D3DFMT_D16, D3DUSAGE_DEPTHSTENCIL},
            {D3DRTYPE_SURFACE, D3DFMT_D24S8, D3DUSAGE_DEPTHSTENCIL},
            {D3DRTYPE_SURFACE, D3DFMT_D24X8, D3DUSAGE_DEPTHSTENCIL},
        };
        // Both back-buffer pairs have an X8R8G8B8 display, and neither holds R5G6B5, which is why
        // surface type 0 leaves R5G6B5 out.
        adapter.BackBuffers = {{D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8},
                               {D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8}};
        // Only D24S8 and D16 are listed as matching an A8R8G8B8 target, so D24X8 fails the match
        // even though it is a depth format.
        adapter.DepthMatches = {{D3DFMT_A8R8G8B8, D3DFMT_D24S8}, {D3DFMT_A8R8G8B8, D3DFMT_D16}};
        direct3d = Win32::ComPtr<IDirect3D9>::Adopt(Direct3DCreate9(D3D_SDK_VERSION));
        ASSERT_TRUE(direct3d);
    }

    void TearDown() override
    {
        // The object is released before counting; otherwise its own reference would keep the live
        // total above zero.
        direct3d.Reset();
        EXPECT_EQ(D3d9::LiveObjects::Total(), 0);
    }

    // Queries adapter 0 with an X8R8G8B8 display and an A8R8G8B8 back buffer. kind defaults to 1
    // and only changes the texture answers below.
    std::vector<D3DFORMAT> Supported(int surfaceType, int kind = 1)
    {
        return GetSupportedFormats(surfaceType, *direct3d, 0, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8,
                                   true, kind);
    }

    Win32::ComPtr<IDirect3D9> direct3d;
};

} // namespace

TEST_F(FormatChecksTest, EachSurfaceTypeGetsTheFormatsItsChecksAccept)
{
    using Formats = std::vector<D3DFORMAT>;
    // Type 0 keeps the formats that both render and appear in a back-buffer pair, in the order
    // A8R8G8B8 then X8R8G8B8.
    EXPECT_EQ(Supported(0), (Formats{D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8}))
        << "R5G6B5 renders but the display cannot present it";
    // With kind 1 the order is A8R8G8B8, L8, DXT1, not the order of the adapter's table. Kind 6
    // answers the cube entry and kind 4 the volume entry.
    EXPECT_EQ(Supported(1, 1), (Formats{D3DFMT_A8R8G8B8, D3DFMT_L8, D3DFMT_DXT1}));
    EXPECT_EQ(Supported(8, 1), Supported(1, 1));
    EXPECT_EQ(Supported(1, 6), (Formats{D3DFMT_X8R8G8B8}));
    EXPECT_EQ(Supported(1, 4), (Formats{D3DFMT_A4R4G4B4}));
    // Type 2 keeps only the format with displacement-map use, and type 5 keeps only the
    // render-target texture.
    EXPECT_EQ(Supported(2), (Formats{D3DFMT_L8}));
    EXPECT_EQ(Supported(5), (Formats{D3DFMT_A8R8G8B8}));
    EXPECT_EQ(Supported(6), (Formats{D3DFMT_D24S8, D3DFMT_D16}))
        << "D24X8 is a depth format but does not match the render target";
    EXPECT_EQ(Supported(7), Supported(6));
    // Types 3, 4, 9 and -1 get an empty list rather than an error.
    for (int unused : {3, 4, 9, -1}) {
        EXPECT_TRUE(Supported(unused).empty()) << "surface type " << unused;
    }
}

TEST_F(FormatChecksTest, OnlyAnExactOkPassesAFormat)
{
    // A success code other than D3D_OK for the first two checks (R8G8B8, A8R8G8B8) leaves out
    // A8R8G8B8.
    Adapter::FailNext(Direct3DMethod::CheckDeviceFormat, D3DOK_NOAUTOGEN, 2);
    // X8R8G8B8 still passes because its check comes after the two replaced answers and gets the
    // adapter's real result.
    EXPECT_EQ(Supported(0), (std::vector<D3DFORMAT>{D3DFMT_X8R8G8B8}));
}

TEST_F(FormatChecksTest, MultisampleSearchStepsDownFromAClampedStart)
{
    // start is an index into GetMultiSampleTypes and is clamped to 15 at the top. The search
    // checks each index from there down to 1 and answers NONE, with no check, when none passes.
    // For 1000 it checks indices 15 down to 3 (16 down to 4 samples), which is 13 calls. For 5
    // with nothing supported it checks 5 to 1 and answers NONE, and 0 or -7 make no call at all.
    const struct {
        int start;
        std::vector<D3DMULTISAMPLE_TYPE> supported;
        D3DMULTISAMPLE_TYPE expected;
        int checks;
    } cases[] = {
        {3, {D3DMULTISAMPLE_2_SAMPLES}, D3DMULTISAMPLE_2_SAMPLES, 3},
        {1, {D3DMULTISAMPLE_2_SAMPLES}, D3DMULTISAMPLE_2_SAMPLES, 1},
        {3, {D3DMULTISAMPLE_4_SAMPLES}, D3DMULTISAMPLE_4_SAMPLES, 1},
        {5, {}, D3DMULTISAMPLE_NONE, 5},
        {0, {D3DMULTISAMPLE_2_SAMPLES}, D3DMULTISAMPLE_NONE, 0},
        {15, {D3DMULTISAMPLE_16_SAMPLES}, D3DMULTISAMPLE_16_SAMPLES, 1},
        {16, {D3DMULTISAMPLE_16_SAMPLES}, D3DMULTISAMPLE_16_SAMPLES, 1},
        {1000, {D3DMULTISAMPLE_4_SAMPLES}, D3DMULTISAMPLE_4_SAMPLES, 13},
        {-7, {D3DMULTISAMPLE_2_SAMPLES}, D3DMULTISAMPLE_NONE, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        Adapter::Config().Adapters.at(0).MultiSampleTypes = c.supported;
        // Calls are measured as a difference because the log keeps counting across cases.
        const int before = D3d9::DeviceLog::Calls(Direct3DMethod::CheckDeviceMultiSampleType);
        EXPECT_EQ(FindMultiSampleType(*direct3d, 0, D3DFMT_A8R8G8B8, true, c.start), c.expected);
        EXPECT_EQ(D3d9::DeviceLog::Calls(Direct3DMethod::CheckDeviceMultiSampleType) - before,
                  c.checks);
    }
}

// The cases show ATI matching on ATI or RADEON in any case, even when a number follows as in
// Radeon9700. The letters inside Emulation and Corporation do not match, and Nvidiana does not
// count as NVIDIA.
TEST(VendorTest, VendorNamesMatchAsWholeWordsInAnyCase)
{
    const struct {
        const char* description;
        bool ati;
        bool nvidia;
    } cases[] = {
        {"[\\\\.\\DISPLAY1][RADEON 9800 PRO][ati2dvag.dll]", true, false},
        {"[\\\\.\\DISPLAY1][ATI Technologies Inc.][driver.dll]", true, false},
        {"[x][Radeon9700][y]", true, false},
        {"[x][Mobility radeon X600][y]", true, false},
        {"[x][NVIDIA GeForce FX 5900][nv4_disp.dll]", false, true},
        {"[x][Software Emulation Corporation][vld3d9.dll]", false, false},
        {"[x][Vl Software Device][vld3d9.dll]", false, false},
        {"[x][Nvidiana][y]", false, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        Vl::Orrel::Rendering::DeviceCaps caps;
        caps.Description = c.description;
        EXPECT_EQ(IsVendor(VendorAti, caps), c.ati) << c.description;
        EXPECT_EQ(IsVendor(VendorNvidia, caps), c.nvidia) << c.description;
        // A vendor number of 2 matches no description, not even an empty one.
        EXPECT_FALSE(IsVendor(2, caps));
    }
}
