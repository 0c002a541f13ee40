/*
 * Drives the Direct3D 9 Device through DeviceFixture against a scripted D3d9 adapter and Win32
 * layer. The tests cover its reflection registration, windowed and full-screen set-up, set-up
 * fallbacks and failures, the capability record, viewports, frame calls and factory limits. Most
 * tests edit Adapter::Config(), DxDiag or Win32::Faults before calling Initialize. They then read
 * back the present parameters, render state or presented pixels of the created Direct3D device
 * through Standin(), along with the log entries matched by Logged and counted by CountLogged(2).
 * Set-up failures arrive as Vl::Core::Debug::Exception carrying a text, the Source file and a line
 * number, which are the same fields the log entries are matched on.
 */
#include "DeviceFixture.h"

#include "OrrelD3d9/TextureManager.h"

#include "Orrel/Rendering/IDevice.h"
#include "Orrel/Rendering/IProgram.h"
#include "Orrel/Rendering/IVertexBuffer.h"
#include "Orrel/Rendering/IVertexDecl.h"
#include "Orrel/Rendering/IVertexStream.h"

#include "Core/Debug/Exception.h"
#include "Core/Math/Vector4.h"
#include "Core/Reflection/IObject.h"
#include "Core/Reflection/Registry.h"
#include "Core/Reflection/TypeOf.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

using Vl::Orrel::Rendering::IDevice;
using D3d9::Adapter;
using D3d9::DeviceMethod;
using D3d9::Direct3DMethod;

namespace {

// File name that the device reports in its log entries and exceptions; every Logged check and
// every GetFile comparison uses it.
const std::string Source = "OrrelD3d9\\Device";

// First adapter of the configuration the device enumerates, returned by reference so that tests
// can change its caps, modes and identifier before Initialize; at() throws if a test has emptied
// the list.
D3d9::AdapterDesc& DefaultAdapter() { return Adapter::Config().Adapters.at(0); }

} // namespace

TEST_F(DeviceFixture, RegisteredByNameAndOfferingIDevice)
{
    const Vl::Core::Reflection::IType& type = Vl::Core::Reflection::GetType("Vl::OrrelD3d9::Device");
    EXPECT_EQ(type.GetName(), "Vl::OrrelD3d9::Device");
    EXPECT_TRUE(type.SupportsInterface(Vl::Core::Reflection::GetTypeName<IDevice>()));
    EXPECT_TRUE(device->GetType().Equals(type));
    // CreateInstance hands back a raw IObject* inside the any, and the intrusive_ptr takes it over
    // so the instance is released when the test ends.
    boost::any created = type.CreateInstance();
    boost::intrusive_ptr<Vl::Core::Reflection::IObject> object(
        boost::any_cast<Vl::Core::Reflection::IObject*>(created));
    ASSERT_TRUE(object);
    EXPECT_NE(dynamic_cast<IDevice*>(object.get()), nullptr);
    // On a fresh instance that was never initialized, the reflected "Null" property reads as int
    // 0.
    EXPECT_EQ(boost::any_cast<int>(type.GetProperty(boost::any(object.get()), "Null")), 0);
}

TEST_F(DeviceFixture, WindowedInitializeTakesTheClientSizeAndDesktopMode)
{
    InitializeWindowed();
    const auto& caps = device->GetCaps();
    // The size comes from the window's client rectangle, because windowed set-up takes the client
    // size rather than the size in the request.
    EXPECT_EQ(caps.Width, 640);
    EXPECT_EQ(caps.Height, 480);
    EXPECT_EQ(caps.Description, "[\\\\.\\DISPLAY1][Vl Software Device][vld3d9.dll]");
    EXPECT_EQ(caps.TexelOffset, -0.5f);
    EXPECT_EQ(caps.VertexShaderLevel, 2);
    EXPECT_EQ(caps.PixelShaderLevel, 2);
    EXPECT_EQ(caps.MaxTextureWidth, 4096);
    EXPECT_EQ(caps.MaxVolumeExtent, 256);
    EXPECT_EQ(caps.MaxPrimitiveCount, 0xFFFFF);
    EXPECT_EQ(caps.MaxVertexIndex, 0xFFFFFF);
    EXPECT_EQ(caps.MaxStreams, 16);

    // Windowed mode keeps the desktop's refresh rate, so the refresh field is 0. The back buffer
    // gets an alpha format, while the front buffer stays X8R8G8B8, as the log lines below show.
    const D3DPRESENT_PARAMETERS& p = Standin().PresentParameters();
    EXPECT_EQ(p.Windowed, TRUE);
    EXPECT_EQ(p.BackBufferFormat, D3DFMT_A8R8G8B8);
    EXPECT_EQ(p.AutoDepthStencilFormat, D3DFMT_D24S8);
    EXPECT_EQ(p.EnableAutoDepthStencil, TRUE);
    EXPECT_EQ(p.FullScreen_RefreshRateInHz, 0u);
    EXPECT_EQ(p.MultiSampleType, D3DMULTISAMPLE_NONE);
    EXPECT_EQ(p.SwapEffect, D3DSWAPEFFECT_DISCARD);
    // 0x54 is expected when the first CreateDevice succeeds; the refused-hardware and
    // low-vertex-shader tests below expect 0x24 instead.
    EXPECT_EQ(Standin().BehaviorFlags(), DWORD(0x54));
    EXPECT_EQ(Standin().State().RenderStates[D3DRS_LIGHTING], DWORD(FALSE));

    EXPECT_TRUE(Logged(1, Source, 598, "Initializing Direct3D9 rendering device."));
    EXPECT_TRUE(Logged(1, Source, 109, "DirectX Version installed: 9.0c"));
    EXPECT_TRUE(Logged(1, Source, 636, "Frontbuffer Format: D3DFMT_X8R8G8B8"));
    EXPECT_TRUE(Logged(1, Source, 638, "Backbuffer Format: D3DFMT_A8R8G8B8"));
    EXPECT_TRUE(Logged(1, Source, 640, "Depth/Stencil Format: D3DFMT_D24S8"));
    // Level 2 is the level used for fallbacks and DirectX errors in the other tests, and a clean
    // windowed set-up writes none.
    EXPECT_EQ(CountLogged(2), 0);
    EXPECT_EQ(device->GetAdapters().size(), 1u);
    // The device lists one entry for each mode configured on the adapter.
    EXPECT_EQ(device->GetAdapters()[0].modes.size(), DefaultAdapter().Modes.size())
        << "the adapter's X8R8G8B8 and R5G6B5 modes";
}

TEST_F(DeviceFixture, SecondInitializeReplacesTheDeviceAndKeepsOneLibraryReference)
{
    InitializeWindowed();
    // Asks for 24 depth bits, 8 stencil bits and multisample level 99, which is far past the list
    // of sample counts.
    SurfaceDesc desc = BackBuffer(640, 480, 24, 8, 99);
    ASSERT_TRUE(device->Initialize(desc, 60, window, true));
    // Initializing again releases the old device and Direct3D object without loading d3d9.dll a
    // second time, so each count stays at one.
    EXPECT_EQ(Win32::Modules::References("d3d9.dll"), 1);
    EXPECT_EQ(D3d9::LiveObjects::Count(D3d9::ObjectKind::Device), 1);
    EXPECT_EQ(D3d9::LiveObjects::Count(D3d9::ObjectKind::Direct3D), 1);
    EXPECT_EQ(Standin().PresentParameters().MultiSampleType, D3DMULTISAMPLE_4_SAMPLES)
        << "a multisample level past the list starts at its last entry";
}

TEST_F(DeviceFixture, FullScreenInitializeTakesTheMatchingMode)
{
    // Asks for 800 x 600 at 75 Hz with 16 depth bits, no stencil and multisample level 1. The
    // adapter has a matching mode, so no fallback warning appears.
    SurfaceDesc desc = BackBuffer(800, 600, 16, 0, 1);
    ASSERT_TRUE(device->Initialize(desc, 75, window, false));
    const D3DPRESENT_PARAMETERS& p = Standin().PresentParameters();
    EXPECT_EQ(p.Windowed, FALSE);
    EXPECT_EQ(p.BackBufferWidth, 800u);
    EXPECT_EQ(p.BackBufferHeight, 600u);
    EXPECT_EQ(p.FullScreen_RefreshRateInHz, 75u);
    EXPECT_EQ(p.AutoDepthStencilFormat, D3DFMT_D16_LOCKABLE) << "the first 16-bit depth format";
    EXPECT_EQ(p.MultiSampleType, D3DMULTISAMPLE_2_SAMPLES) << "multisample 1 asks for two samples";
    EXPECT_EQ(device->GetCaps().Width, 800);
    EXPECT_EQ(device->GetCaps().Height, 600);
    EXPECT_EQ(CountLogged(2), 0);

    // Resize on a full-screen device leaves the caps at the size of the mode.
    device->Resize(320, 200);
    EXPECT_EQ(device->GetCaps().Width, 800) << "full-screen devices ignore Resize";
}

TEST_F(DeviceFixture, UnmatchedRequestsFallBackWithOneLogLineEach)
{
    // No 1000 x 700 mode, no back buffer with 5-bit red, no 32-bit depth without stencil.
    SurfaceDesc desc = BackBuffer(1000, 700, 32, 0);
    // Replaces the colour format with one the adapter offers no back buffer for, so the back
    // buffer format has to fall back as well.
    desc.format = Vl::Core::Drawing::PixelFormat(16, 0x7C00, 0x3E0, 0x1F, 0, 0x80000000);
    ASSERT_TRUE(device->Initialize(desc, 60, window, false));
    // Each unmatched request falls back on its own and logs exactly one warning, which gives three
    // in all.
    EXPECT_TRUE(Logged(2, Source, 258,
                       "Unable to find a good fullscreen display mode, switching to fallback mode"));
    EXPECT_TRUE(Logged(2, Source, 308, "Unable to find good back buffer format, switching to fallback"));
    EXPECT_TRUE(Logged(2, Source, 359, "Unable to find good depth/stencil format, switching to fallback."));
    EXPECT_EQ(CountLogged(2), 3);
    const D3DPRESENT_PARAMETERS& p = Standin().PresentParameters();
    // The mode falls back to the desktop mode of 1024 x 768. The format and depth/stencil fall
    // back to the windowed defaults A8R8G8B8 and D24S8.
    EXPECT_EQ(p.BackBufferWidth, 1024u) << "the desktop mode";
    EXPECT_EQ(p.BackBufferHeight, 768u);
    EXPECT_EQ(p.BackBufferFormat, D3DFMT_A8R8G8B8);
    EXPECT_EQ(p.AutoDepthStencilFormat, D3DFMT_D24S8);
}

TEST_F(DeviceFixture, SetUpFailuresThrowTheirTextsAndReleaseEverythingLater)
{
    // Each case gives the expected exception text and line, a setup that breaks one step of
    // Initialize, and whether d3d9.dll is still loaded while the failing device lives. The
    // CreateDevice case fails twice, so the software retry shown in a later test fails as well. An
    // empty adapter list ends at that same text and line.
    const struct {
        const char* text;
        int line;
        std::function<void()> setup;
        // False for the cases that fail at the version check or at LoadLibraryA; true once the
        // library has been loaded.
        bool libraryLoaded;
    } cases[] = {
        {"At least DirectX9 needs to be installed.", 101,
         [] {
             // Reporting DirectX 8 through the diagnostics makes the version check refuse before
             // d3d9.dll is ever loaded.
             Win32::DxDiag::SetUInt("DxDiag_SystemInfo", "dwDirectXVersionMajor", 8);
             Win32::DxDiag::SetString("DxDiag_SystemInfo", "szDirectXVersionLetter", L"b");
         },
         false},
        {"Unable to find d3d9.dll", 116,
         [] { Win32::Faults::FailNext(Win32::Call::LoadLibraryA); }, false},
        {"Unable to find entry point for Direct3D9", 127,
         [] { Win32::Modules::RemoveExport("d3d9.dll", "Direct3DCreate9"); }, true},
        {"Unable to create Direct3D9 object,maybe DirectX 9 is not correctly installed.", 145,
         [] { Adapter::FailNext(Direct3DMethod::Direct3DCreate9, E_FAIL); }, true},
        {"Unable to create Direct3D9 device.", 654,
         [] { Adapter::FailNext(Direct3DMethod::CreateDevice, D3DERR_NOTAVAILABLE, 2); }, true},
        {"Unable to create Direct3D9 device.", 654,
         [] { Adapter::Config().Adapters.clear(); }, true},
    };
    // Every case starts from a reset adapter, diagnostics, fault list and log, so one case's setup
    // cannot leak into the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Adapter::Reset();
        Win32::DxDiag::Reset();
        Win32::Faults::Reset();
        log.Clear();
        // Loading the stand-in registers d3d9.dll; each case starts from a whole module.
        Win32::Modules::Register("d3d9.dll", {{"Direct3DCreate9",
                                               reinterpret_cast<FARPROC>(&Direct3DCreate9)}});
        c.setup();
        boost::intrusive_ptr<Device> failing(new Device());
        SurfaceDesc desc = BackBuffer();
        try {
            // Initialize must throw; reaching the next line fails the case.
            failing->Initialize(desc, 60, window, true);
            ADD_FAILURE() << "no exception";
        } catch (const Vl::Core::Debug::Exception& e) {
            EXPECT_STREQ(e.what(), c.text);
            EXPECT_EQ(e.GetFile(), Source);
            EXPECT_EQ(e.GetLine(), c.line);
        }
        // A device that loaded the library still holds its reference after the failed Initialize.
        EXPECT_EQ(Win32::Modules::References("d3d9.dll"), c.libraryLoaded ? 1 : 0);
        failing.reset();
        // Destroying the failing device drops the library reference and leaves no Direct3D or
        // device object alive, whichever step failed.
        EXPECT_EQ(Win32::Modules::References("d3d9.dll"), 0);
        EXPECT_EQ(D3d9::LiveObjects::Total(), 0);
    }
}

TEST_F(DeviceFixture, RefusedHardwareDeviceIsLoggedAndMadeWithSoftwareProcessing)
{
    // One refused CreateDevice makes Initialize retry with different flags (0x24). The refusal's
    // HRESULT is logged as a warning, with its name.
    Adapter::FailNext(Direct3DMethod::CreateDevice, D3DERR_NOTAVAILABLE);
    InitializeWindowed();
    EXPECT_EQ(Standin().BehaviorFlags(), DWORD(0x24));
    EXPECT_TRUE(Logged(2, Source, 441,
                       "DirectX/CG error: The requested format or feature is not available "
                       "(D3DERR_NOTAVAILABLE)."));
}

TEST_F(DeviceFixture, ShaderLevelsFollowTheDeviceVersions)
{
    // Each row sets the adapter's vertex and pixel shader versions and gives the levels and
    // creation flags expected. Level 2 is the highest, even for 3.0, and pixel 1.4 beside vertex
    // 1.1 still gives level 1. Below vertex 1.1, the device is made with the same 0x24 flags as
    // after a refused hardware device.
    const struct {
        DWORD vertex, pixel;
        int vertexLevel, pixelLevel;
        DWORD behavior;
    } cases[] = {
        {D3DVS_VERSION(1, 0), D3DPS_VERSION(1, 0), 0, 0, 0x24},
        {D3DVS_VERSION(1, 1), D3DPS_VERSION(1, 1), 1, 1, 0x54},
        {D3DVS_VERSION(1, 1), D3DPS_VERSION(1, 4), 1, 1, 0x54},
        {D3DVS_VERSION(2, 0), D3DPS_VERSION(2, 0), 2, 2, 0x54},
        {D3DVS_VERSION(3, 0), D3DPS_VERSION(3, 0), 2, 2, 0x54},
        {0, 0, 0, 0, 0x24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.vertex << " " << c.pixel);
        DefaultAdapter().Caps.VertexShaderVersion = c.vertex;
        DefaultAdapter().Caps.PixelShaderVersion = c.pixel;
        // Software vertex processing reports the hardware's own vertex version here.
        DefaultAdapter().SoftwareVertexShaderVersion = c.vertex;
        boost::intrusive_ptr<Device> made(new Device());
        SurfaceDesc desc = BackBuffer();
        // Without vertex shader 1.1 the device offers no vertex program profile: the set-up
        // fails (after the capability record is filled) instead of every later compile.
        if (c.vertexLevel == 0) {
            EXPECT_THROW(made->Initialize(desc, 60, window, true), Vl::Core::Debug::Exception);
        } else {
            EXPECT_TRUE(made->Initialize(desc, 60, window, true));
        }
        // The levels are checked on the throwing rows too, because the capability record is filled
        // before the set-up fails.
        EXPECT_EQ(made->GetCaps().VertexShaderLevel, c.vertexLevel);
        EXPECT_EQ(made->GetCaps().PixelShaderLevel, c.pixelLevel);
        // GetD3DDevice yields the Direct3D device the adapter created; casting it back gives
        // access to the flags it was created with.
        auto* standin = dynamic_cast<D3d9::Device*>(made->GetD3DDevice().Get());
        ASSERT_NE(standin, nullptr);
        EXPECT_EQ(standin->BehaviorFlags(), c.behavior);
    }
}

TEST_F(DeviceFixture, SoftwareVersion3GivesTheHighestLevel)
{
    // With hardware vertex processing off, the software version decides the level, and 3.0 is
    // capped at 2, like the hardware 3.0 row above.
    DefaultAdapter().HardwareVertexProcessing = false;
    DefaultAdapter().SoftwareVertexShaderVersion = D3DVS_VERSION(3, 0);
    InitializeWindowed();
    EXPECT_EQ(device->GetCaps().VertexShaderLevel, 2);
}

TEST_F(DeviceFixture, AtiIndexWorkaroundNeedsTheVendorAsAWord)
{
    // "ATI" inside another word, as in "Corporation", does not count, while the "RADEON"
    // description does.
    const struct {
        const char* description;
        bool ati;
    } cases[] = {
        {"RADEON 9800 PRO", true},
        {"ATI Technologies Inc.", true},
        {"Software Emulation Corporation", false},
        {"NVIDIA GeForce", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        log.Clear();
        // snprintf writes into the fixed-size Description buffer and truncates any longer text.
        std::snprintf(DefaultAdapter().Identifier.Description,
                      sizeof(DefaultAdapter().Identifier.Description), "%s", c.description);
        boost::intrusive_ptr<Device> made(new Device());
        SurfaceDesc desc = BackBuffer();
        // The return value is not checked; only the index limit and the info line matter here.
        made->Initialize(desc, 60, window, true);
        // With the workaround, the vertex index limit drops from 0xFFFFFF to 0x10000.
        EXPECT_EQ(made->GetCaps().MaxVertexIndex, c.ati ? 0x10000 : 0xFFFFFF);
        EXPECT_EQ(Logged(1, Source, 576, "ATI hardware detected, activating index workaround..."),
                  c.ati);
    }
}

TEST_F(DeviceFixture, DriverWithoutStreamOffsetsIsReportedAsEmulation)
{
    // With no DevCaps2 bits, stream offsets included, set-up still succeeds but warns that the
    // driver is not native.
    DefaultAdapter().Caps.DevCaps2 = 0;
    InitializeWindowed();
    EXPECT_TRUE(Logged(2, Source, 586,
                       "The installed Direct3D driver is not a native Direct3D 9.0 driver, using "
                       "emulation."));
}

TEST_F(DeviceFixture, UnreadableClientRectangleGivesAnEmptyBackBufferAndALogLine)
{
    // A failing GetClientRect leaves the client size at 0 x 0, and Initialize still goes on,
    // logging exactly one warning.
    Win32::Faults::FailNext(Win32::Call::GetClientRect);
    InitializeWindowed();
    EXPECT_EQ(device->GetCaps().Width, 0);
    EXPECT_EQ(device->GetCaps().Height, 0);
    EXPECT_EQ(CountLogged(2), 1);
}

TEST_F(DeviceFixture, WindowedResizeRecordsTheSize)
{
    InitializeWindowed();
    // On a windowed device, Resize records the new size in the caps, and SetViewport later scales
    // its fractions by that size.
    device->Resize(320, 200);
    EXPECT_EQ(device->GetCaps().Width, 320);
    EXPECT_EQ(device->GetCaps().Height, 200);
    // Fractions of 320 x 200: X is 0.25 * 320 = 80, Y is 0.5 * 200 = 100, width is 0.5 * 320 = 160
    // and height is 0.5 * 200 = 100, while the depth range stays 0..1.
    device->SetViewport(0.25f, 0.5f, 0.5f, 0.5f);
    const D3DVIEWPORT9& viewport = Standin().State().Viewport;
    EXPECT_EQ(viewport.X, 80u);
    EXPECT_EQ(viewport.Y, 100u);
    EXPECT_EQ(viewport.Width, 160u);
    EXPECT_EQ(viewport.Height, 100u);
    EXPECT_EQ(viewport.MinZ, 0.0f);
    EXPECT_EQ(viewport.MaxZ, 1.0f);
}

TEST_F(DeviceFixture, ViewportsThatAreNoPixelRectangleAreRefusedAndLogged)
{
    InitializeWindowed();
    // A valid viewport first: half of 640 x 480 gives 320 x 240 at the origin, which every refused
    // call below must leave in place.
    device->SetViewport(0.0f, 0.0f, 0.5f, 0.5f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // NaN, infinity, or fractions so large that no pixel rectangle results; each of these is
    // refused.
    const float cases[][4] = {{nan, 0, 1, 1},  {0, 0, 1e10f, 1}, {0, 0, 1, inf},
                              {0, 1e10f, 1, 1}, {0, 0, nan, nan}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c[0] << " " << c[1] << " " << c[2] << " " << c[3]);
        log.Clear();
        device->SetViewport(c[0], c[1], c[2], c[3]);
        const D3DVIEWPORT9& viewport = Standin().State().Viewport;
        EXPECT_EQ(viewport.X, 0u);
        EXPECT_EQ(viewport.Y, 0u);
        EXPECT_EQ(viewport.Width, 320u);
        EXPECT_EQ(viewport.Height, 240u);
        ASSERT_EQ(CountLogged(2), 1);
        EXPECT_EQ(log.GetEntries().back().line, 765);
    }
    // Negative fractions still give 0 pixels.
    device->SetViewport(-1.0f, 0.0f, 1.0f, 1.0f);
    // -1 * 640 clamps to X = 0, while a width of 1 * 640 gives 640.
    EXPECT_EQ(Standin().State().Viewport.X, 0u);
    EXPECT_EQ(Standin().State().Viewport.Width, 640u);
}

TEST_F(DeviceFixture, CapabilityRecordKeepsAnUnfilledIntBeforeTheShaderLevels)
{
    InitializeWindowed();
    const Vl::Orrel::Rendering::DeviceCaps& caps = device->GetCaps();
    // Reserved is addressed through a char pointer, so the checks below measure byte offsets
    // inside the record.
    const auto* reserved = reinterpret_cast<const char*>(&caps.Reserved);
    EXPECT_GT(static_cast<const void*>(reserved), static_cast<const void*>(&caps.Description));
    // Reserved lies after Description and exactly one int before PixelShaderLevel, and Initialize
    // leaves it at 0.
    EXPECT_EQ(reinterpret_cast<const char*>(&caps.PixelShaderLevel) - reserved,
              static_cast<std::ptrdiff_t>(sizeof(int)));
    EXPECT_EQ(caps.Reserved, 0);
}

TEST_F(DeviceFixture, OneTextureManagerPerDeviceMadeByInitialize)
{
    // Initialize makes the manager, so before it there is none and CreateTexture throws.
    EXPECT_FALSE(device->GetTextureManager());
    SurfaceDesc texture = BackBuffer(8, 8, 0, 0);
    texture.type = 1;
    EXPECT_THROW(device->CreateTexture(texture, 1, false), Vl::Core::Debug::Exception);
    InitializeWindowed();
    const std::shared_ptr<Vl::OrrelD3d9::TextureManager> manager = device->GetTextureManager();
    ASSERT_TRUE(manager);
    // Textures made on one device share its single manager, and making more of them does not
    // replace it.
    EXPECT_TRUE(device->CreateTexture(texture, 1, false));
    EXPECT_TRUE(device->CreateTexture(texture, 1, false));
    EXPECT_EQ(device->GetTextureManager(), manager);
    // A second Initialize makes a new Direct3D device and a manager for it.
    InitializeWindowed();
    // The old manager is kept alive by the local shared_ptr and differs from the one made by the
    // new Initialize.
    EXPECT_NE(device->GetTextureManager(), manager);
}

TEST_F(DeviceFixture, FramesClearWithTheClearStatesAndPresent)
{
    InitializeWindowed();
    // Each frame's clear colour and the pixel read after Present, with alpha in the top byte. For
    // the first frame, 1.0 gives FF, and 0.5 gives 7F because 0.5 * 255 = 127.5 is taken down to
    // 127.
    const struct {
        Vl::Core::Math::Vector4<float> color;
        std::uint32_t pixel;
    } frames[] = {
        {{1.0f, 0.5f, 0.0f, 1.0f}, 0xFFFF7F00},
        // Components outside 0..1 are clamped before conversion.
        {{1.5f, -0.25f, 0.2f, 3.0f}, 0xFFFF0033},
    };
    for (const auto& frame : frames) {
        device->Begin();
        boost::any color = frame.color, depth = 1.0f, stencil = 0;
        device->SetState(IDevice::State::ClearColor, color);
        device->SetState(IDevice::State::ClearDepth, depth);
        device->SetState(IDevice::State::ClearStencil, stencil);
        device->Clear(true, true, true);
        device->End();
        device->Flip(false);
        const D3d9::PresentedFrame& presented = Standin().LastPresented();
        ASSERT_EQ(presented.Width, 640u);
        std::uint32_t pixel = 0;
        // Reads the bottom-right pixel: row 479 at Pitch bytes per row and column 639 at 4 bytes
        // per pixel. For the second frame this is FF, FF (1.5 clamped), 00 (-0.25 clamped) and 0.2
        // * 255 = 51 = 0x33.
        std::memcpy(&pixel, presented.Pixels.data() + presented.Pitch * 479 + 4 * 639, 4);
        EXPECT_EQ(pixel, frame.pixel);
    }
    // One BeginScene and one Present for each of the two passes.
    EXPECT_EQ(D3d9::DeviceLog::Calls(DeviceMethod::BeginScene), 2);
    EXPECT_EQ(D3d9::DeviceLog::Calls(DeviceMethod::Present), 2);
    EXPECT_EQ(CountLogged(2), 0);
}

TEST_F(DeviceFixture, DepthFormatsWithoutStencilClearTheBuffersTheyHave)
{
    const struct {
        int depthBits;
        const char* format;
    } cases[] = {{24, "D3DFMT_D24X8"}, {16, "D3DFMT_D16_LOCKABLE"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        log.Clear();
        SurfaceDesc desc = BackBuffer(640, 480, c.depthBits, 0);
        // Initializes the fixture's device again for each case, replacing the previous one.
        ASSERT_TRUE(device->Initialize(desc, 60, window, true));
        ASSERT_TRUE(Logged(1, Source, 640, std::string("Depth/Stencil Format: ") + c.format));
        boost::any color = Vl::Core::Math::Vector4<float>(0.0f, 0.0f, 1.0f, 1.0f);
        boost::any depth = 0.25f;
        device->SetState(IDevice::State::ClearColor, color);
        device->SetState(IDevice::State::ClearDepth, depth);
        device->Begin();
        device->Clear(true, true, true);
        device->Clear(false, false, true); // nothing to clear: no call at all
        device->End();
        device->Flip(false);
        EXPECT_EQ(CountLogged(2), 0);
        const D3d9::PresentedFrame& presented = Standin().LastPresented();
        std::uint32_t pixel = 0;
        // Reads the centre pixel at row 240 and column 320, expecting the blue clear colour.
        std::memcpy(&pixel, presented.Pixels.data() + presented.Pitch * 240 + 4 * 320, 4);
        EXPECT_EQ(pixel, 0xFF0000FFu) << "the colour was cleared";
        // Asking for stencil on a format without stencil neither fails nor logs, and the full
        // Clear reaches Direct3D once.
        EXPECT_EQ(D3d9::DeviceLog::Calls(DeviceMethod::Clear), 1);
        // Resets the per-method call counts so that the next case counts from 0.
        D3d9::DeviceLog::Reset();
    }
}

TEST_F(DeviceFixture, FailedFrameCallsAreLoggedAndTheNextFrameRuns)
{
    InitializeWindowed();
    // BeginScene fails once with device lost; Begin logs the error and returns instead of
    // throwing.
    Adapter::FailNext(DeviceMethod::BeginScene, D3DERR_DEVICELOST);
    device->Begin();
    EXPECT_TRUE(Logged(2, Source, 698,
                       "DirectX/CG error: The device is lost (D3DERR_DEVICELOST)."));
    device->End(); // no scene was begun: Direct3D refuses it

    // End after the failed Begin is refused by Direct3D with invalid call, and this is logged too.
    EXPECT_TRUE(Logged(2, Source, 712,
                       "DirectX/CG error: Invalid call (D3DERR_INVALIDCALL)."));
    Adapter::FailNext(DeviceMethod::Present, D3DERR_DEVICELOST);
    device->Flip(true);
    EXPECT_EQ(CountLogged(2), 3);
    EXPECT_EQ(log.GetEntries().back().line, 806);

    // Each failure was a single one, so the next full frame runs without a warning.
    log.Clear();
    device->Begin();
    device->Clear(true, true, true);
    device->End();
    device->Flip(false);
    EXPECT_EQ(CountLogged(2), 0);
}

TEST_F(DeviceFixture, FrameOperationsBeforeInitializeThrow)
{
    // Calls that need the Direct3D device throw before Initialize; setting the clear colour needs
    // no device and does not throw.
    EXPECT_THROW(device->Begin(), Vl::Core::Debug::Exception);
    EXPECT_THROW(device->Clear(true, true, true), Vl::Core::Debug::Exception);
    EXPECT_THROW(device->Flip(false), Vl::Core::Debug::Exception);
    boost::any cull = IDevice::CullMode::None;
    EXPECT_THROW(device->SetState(IDevice::State::CullMode, cull), Vl::Core::Debug::Exception);
    boost::any color = Vl::Core::Math::Vector4<float>(0, 0, 0, 1);
    EXPECT_NO_THROW(device->SetState(IDevice::State::ClearColor, color));
}

TEST_F(DeviceFixture, FactoryLimitsThrowTheirTexts)
{
    // The adapter allows only 2 streams and vertex index 100, so small numbers reach the limits.
    DefaultAdapter().Caps.MaxStreams = 2;
    DefaultAdapter().Caps.MaxVertexIndex = 100;
    InitializeWindowed();
    using Vl::Orrel::Rendering::VertexElement;
    std::vector<VertexElement> elements(2);
    // Real elements now that the device makes declarations: a position and a normal.
    elements[0].type = elements[1].type = 2;
    elements[1].usage = 3;
    boost::intrusive_ptr<Vl::Orrel::Rendering::IVertexDecl> decl;
    EXPECT_NO_THROW(decl = device->Compile(elements));
    elements.resize(3);
    try {
        device->Compile(elements);
        ADD_FAILURE() << "no exception";
    } catch (const Vl::Core::Debug::Exception& e) {
        EXPECT_STREQ(e.what(), "To many elements in vertex declaration, not enough hardware streams.");
        EXPECT_EQ(e.GetLine(), 913);
    }
    // Vertex counts up to MaxVertexIndex (100) are accepted and 101 throws, for buffers and
    // streams alike.
    EXPECT_NO_THROW(device->CreateVertexBuffer(decl, 100));
    EXPECT_THROW(device->CreateVertexBuffer(decl, 101), Vl::Core::Debug::Exception);
    EXPECT_NO_THROW(device->CreateVertexStream(elements[0], 100));
    EXPECT_THROW(device->CreateVertexStream(elements[0], 101), Vl::Core::Debug::Exception);

    std::vector<std::string> errors;
    // For an unsupported shader language, Compile returns false and appends one error text instead
    // of throwing.
    EXPECT_FALSE(device->Compile("void main() {}", "HLSL", errors));
    EXPECT_EQ(errors, std::vector<std::string>{"Shader compilation backend: HLSL not supported."});
}
