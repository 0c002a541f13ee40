#include "DeviceFixture.h"

#include "OrrelD3d9/ID3DTargetBase.h"

#include "Orrel/Rendering/IDevice.h"

#include "Core/Debug/Exception.h"
#include "Core/Math/Plane.h"
#include "Core/Math/Vector3.h"
#include "Core/Math/Vector4.h"

#include "Win32/ComPtr.h"

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

using Vl::Orrel::Rendering::IDevice;
using Vl::Orrel::Rendering::ITexture;
using State = IDevice::State;
using Planes = std::vector<Vl::Core::Math::Plane<float>>;

namespace {

// Marks rows whose state writes no render state; no D3DRENDERSTATETYPE has the value 0.
constexpr DWORD NoRenderState = 0;

// A render target of the plug-in's kind over surfaces made on the stand-in.
class FakeTarget : public Vl::OrrelD3d9::ID3DTargetBase {
public:
    // Makes a size x size A8R8G8B8 colour target and a D24S8 depth surface on the given device,
    // and a failed creation leaves its pointer empty. The type only goes into the desc: the tests
    // take 7 and 5 as render targets and 1 as a plain texture.
    FakeTarget(IDirect3DDevice9& device, int type, UINT size)
    {
        mDesc.type = type;
        mDesc.width = static_cast<int>(size);
        mDesc.height = static_cast<int>(size);
        device.CreateRenderTarget(size, size, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE,
                                  mColor.ReleaseAndGetAddressOf(), nullptr);
        device.CreateDepthStencilSurface(size, size, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, TRUE,
                                         mDepth.ReleaseAndGetAddressOf(), nullptr);
    }
    // The tests read only the desc and the two surfaces; the other overrides do nothing.
    void Hint(int) override {}
    int GetCount() const override { return 0; }
    const Vl::Orrel::Rendering::SurfaceDesc& GetDesc() const override { return mDesc; }
    void Blit(Vl::Core::Drawing::Surface&, int) override {}
    Win32::ComPtr<IDirect3DBaseTexture9> GetD3DTexture() override { return {}; }
    Win32::ComPtr<IDirect3DSurface9> GetColorSurface() override { return mColor; }
    Win32::ComPtr<IDirect3DSurface9> GetDepthStencilSurface() override { return mDepth; }

    IDirect3DSurface9* Color() const { return mColor.Get(); }
    IDirect3DSurface9* Depth() const { return mDepth.Get(); }

private:
    Vl::Orrel::Rendering::SurfaceDesc mDesc;
    Win32::ComPtr<IDirect3DSurface9> mColor;
    Win32::ComPtr<IDirect3DSurface9> mDepth;
};

class DeviceStateTest : public DeviceFixture {
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        InitializeWindowed();
    }

    void Set(State state, boost::any value) { device->SetState(state, value); }
    DWORD RenderState(D3DRENDERSTATETYPE state) { return Standin().State().RenderStates[state]; }
};

struct StateCase {
    const char* name;
    State state;
    boost::any value;
    D3DRENDERSTATETYPE renderState;
    DWORD expected;
    // The source line the plug-in logs when this row's SetRenderState fails, or 0 for rows that
    // write no render state.
    int line;
    boost::any wrong; // a near-miss type a careless caller would pass; empty: any type is taken
};

std::vector<StateCase> StateCases()
{
    using C = IDevice::CompareFunc;
    using S = IDevice::StencilFunc;
    using B = IDevice::BlendMode;
    // Most wrong values differ from the right one only in type, such as int 1 for bool true or 3u
    // for int 3, so a loose cast would let them through. The stencil masks write 0xFFFFFFFF
    // whatever they hold, so their wrong value is empty.
    return {
        {"ColorWrite on", State::ColorWrite, true, D3DRS_COLORWRITEENABLE, 0xF, 130, 1},
        {"ColorWrite off", State::ColorWrite, false, D3DRS_COLORWRITEENABLE, 0, 134, 0},
        {"DepthWrite on", State::DepthWrite, true, D3DRS_ZWRITEENABLE, TRUE, 153, 1},
        {"DepthWrite off", State::DepthWrite, false, D3DRS_ZWRITEENABLE, FALSE, 157, 0},
        {"StencilMask", State::StencilMask, 0x0Fu, D3DRS_STENCILMASK, 0xFFFFFFFF, 415, {}},
        {"StencilWriteMask", State::StencilWriteMask, 0u, D3DRS_STENCILWRITEMASK, 0xFFFFFFFF, 392,
         {}},
        {"CullMode clockwise", State::CullMode, IDevice::CullMode::Clockwise, D3DRS_CULLMODE,
         D3DCULL_CW, 89, 0},
        {"CullMode counter-clockwise", State::CullMode, IDevice::CullMode::CounterClockwise,
         D3DRS_CULLMODE, D3DCULL_CCW, 89, 1},
        {"CullMode none", State::CullMode, IDevice::CullMode::None, D3DRS_CULLMODE, D3DCULL_NONE,
         89, 2},
        {"Wireframe on", State::Wireframe, true, D3DRS_FILLMODE, D3DFILL_WIREFRAME, 109, 1},
        {"Wireframe off", State::Wireframe, false, D3DRS_FILLMODE, D3DFILL_SOLID, 109, 0},
        {"DepthMode w", State::DepthMode, IDevice::DepthMode::WBuffer, D3DRS_ZENABLE, D3DZB_USEW,
         184, 0},
        {"DepthMode z", State::DepthMode, IDevice::DepthMode::ZBuffer, D3DRS_ZENABLE, D3DZB_TRUE,
         180, 1},
        {"DepthMode off", State::DepthMode, IDevice::DepthMode::Off, D3DRS_ZENABLE, D3DZB_FALSE,
         176, 2},
        {"DepthFunc", State::DepthFunc, C::Greater, D3DRS_ZFUNC, D3DCMP_GREATER, 493, 5},
        {"StencilEnable", State::StencilEnable, true, D3DRS_STENCILENABLE, TRUE, 465, 1},
        {"StencilCompare", State::StencilCompare, C::NotEqual, D3DRS_STENCILFUNC,
         D3DCMP_NOTEQUAL, 426, 6},
        {"StencilFail", State::StencilFail, S::Invert, D3DRS_STENCILFAIL, D3DSTENCILOP_INVERT,
         455, 6},
        {"StencilDepthFail", State::StencilDepthFail, S::Increment, D3DRS_STENCILZFAIL,
         D3DSTENCILOP_INCR, 449, 7},
        {"StencilPass", State::StencilPass, S::Replace, D3DRS_STENCILPASS,
         D3DSTENCILOP_REPLACE, 443, 3},
        {"StencilRef", State::StencilRef, 3, D3DRS_STENCILREF, 3, 436, 3u},
        {"AlphaBlend on", State::AlphaBlend, true, D3DRS_ALPHABLENDENABLE, TRUE, 202, 1},
        {"AlphaBlend off", State::AlphaBlend, false, D3DRS_ALPHABLENDENABLE, FALSE, 206, 0},
        {"SrcBlend", State::SrcBlend, B::SrcAlpha, D3DRS_SRCBLEND, D3DBLEND_SRCALPHA, 224, 5},
        {"DestBlend", State::DestBlend, B::InvBlendFactor, D3DRS_DESTBLEND,
         D3DBLEND_INVBLENDFACTOR, 240, 15},
        {"BlendOp", State::BlendOp, IDevice::BlendOp::Max, D3DRS_BLENDOP, D3DBLENDOP_MAX, 256, 5},
        {"AlphaTest on", State::AlphaTest, true, D3DRS_ALPHATESTENABLE, TRUE, 272, 1},
        {"AlphaTest off", State::AlphaTest, false, D3DRS_ALPHATESTENABLE, FALSE, 276, 0},
        {"AlphaFunc", State::AlphaFunc, C::GreaterEqual, D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL,
         478, 7},
        {"AlphaRef", State::AlphaRef, static_cast<unsigned char>(200), D3DRS_ALPHAREF, 200, 297,
         200},
        {"ClearColor", State::ClearColor, Vl::Core::Math::Vector4<float>(0, 0, 0, 1),
         static_cast<D3DRENDERSTATETYPE>(NoRenderState), 0, 0,
         Vl::Core::Math::Vector3<float>(0, 0, 0)},
        {"ClearStencil", State::ClearStencil, 0, static_cast<D3DRENDERSTATETYPE>(NoRenderState),
         0, 0, 0u},
        {"ClearDepth", State::ClearDepth, 1.0f, static_cast<D3DRENDERSTATETYPE>(NoRenderState), 0,
         0, 1.0},
        {"RenderTarget", State::RenderTarget, boost::intrusive_ptr<ITexture>(),
         static_cast<D3DRENDERSTATETYPE>(NoRenderState), 0, 0, static_cast<ITexture*>(nullptr)},
        {"ClipPlanes", State::ClipPlanes, Planes(), D3DRS_CLIPPLANEENABLE, 0, 538,
         Vl::Core::Math::Plane<float>()},
    };
}

} // namespace

TEST_F(DeviceStateTest, EveryStateSetsItsDirect3DValue)
{
    for (StateCase& c : StateCases()) {
        SCOPED_TRACE(c.name);
        // Start from a value no row expects, so the row's own write shows.
        if (c.renderState != NoRenderState) {
            Standin().SetRenderState(c.renderState, 0xDEAD);
        }
        device->SetState(c.state, c.value);
        // Rows without a render state are only set, and they must neither throw nor log.
        if (c.renderState != NoRenderState) {
            EXPECT_EQ(RenderState(c.renderState), c.expected);
        }
    }
    EXPECT_EQ(CountLogged(2), 0);
}

TEST_F(DeviceStateTest, AValueOfAnotherTypeThrowsAndChangesNothing)
{
    for (StateCase& c : StateCases()) {
        if (c.wrong.empty()) continue;
        SCOPED_TRACE(c.name);
        if (c.renderState != NoRenderState) {
            Standin().SetRenderState(c.renderState, 0xDEAD);
        }
        // The seeded 0xDEAD must survive, so the cast has to fail before any render state is
        // written.
        EXPECT_THROW(device->SetState(c.state, c.wrong), boost::bad_any_cast);
        if (c.renderState != NoRenderState) {
            EXPECT_EQ(RenderState(c.renderState), 0xDEADu);
        }
    }
    // The ClearDepth row's double 1.0 was refused, so clearDepth still holds 1.0f.
    EXPECT_EQ(device->GetState()->clearDepth, 1.0f);
}

TEST_F(DeviceStateTest, StencilMasksReadNoValueAndAlwaysSetAllBits)
{
    // An empty any, an unsigned, an int, a string and a float must all give the same 0xFFFFFFFF.
    const boost::any values[] = {boost::any(), boost::any(0x0Fu), boost::any(5),
                                 boost::any(std::string("mask")), boost::any(1.0f)};
    for (const auto& [state, renderState] : {std::pair{State::StencilMask, D3DRS_STENCILMASK},
                                             std::pair{State::StencilWriteMask,
                                                       D3DRS_STENCILWRITEMASK}}) {
        for (const boost::any& value : values) {
            SCOPED_TRACE(::testing::Message()
                         << static_cast<int>(state) << " holding " << value.type().name());
            // Seeding 0 lets the all-bits write show.
            Standin().SetRenderState(renderState, 0);
            Set(state, value);
            EXPECT_EQ(RenderState(renderState), 0xFFFFFFFFu);
        }
    }
    EXPECT_EQ(CountLogged(2), 0);
}

TEST_F(DeviceStateTest, FailedRenderStatesAreLoggedAtTheirLines)
{
    for (StateCase& c : StateCases()) {
        // Skips the rows without a render state and the ClipPlanes row.
        if (c.renderState == NoRenderState || c.state == State::ClipPlanes) continue;
        SCOPED_TRACE(c.name);
        log.Clear();
        D3d9::Adapter::FailNext(D3d9::DeviceMethod::SetRenderState, D3DERR_INVALIDCALL);
        device->SetState(c.state, c.value);
        EXPECT_TRUE(Logged(2, "OrrelD3d9\\States", c.line,
                           "DirectX/CG error: Invalid call (D3DERR_INVALIDCALL)."));
    }
}

TEST_F(DeviceStateTest, StatesOutsideTheTableThrow)
{
    // 26, 40 and -1 are passed as states outside the ones the plug-in handles, and each throws
    // from the same place.
    for (int number : {26, 40, -1}) {
        boost::any value = 0;
        try {
            device->SetState(static_cast<State>(number), value);
            ADD_FAILURE() << "no exception for " << number;
        } catch (const Vl::Core::Debug::Exception& e) {
            EXPECT_STREQ(e.what(), "Unsupported render state for the D3D9 driver.");
            EXPECT_EQ(e.GetFile(), "OrrelD3d9\\States");
            EXPECT_EQ(e.GetLine(), 545);
        }
    }
}

TEST_F(DeviceStateTest, ClearValuesAreKeptAndTheColourIsClampedAndConverted)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each channel is clamped to 0..1 and scaled by 255 with the fraction dropped: 0.5 gives 127
    // (0x7F), 0.25 gives 63 (0x3F), -1 gives 0 and 2 gives 255. NaN channels come out as 0, and
    // the bytes are packed alpha, red, green, blue from high to low.
    const struct {
        Vl::Core::Math::Vector4<float> color;
        D3DCOLOR expected;
    } cases[] = {
        {{1.0f, 0.5f, 0.0f, 1.0f}, 0xFFFF7F00},
        {{1.5f, 0.0f, 0.0f, 1.0f}, 0xFFFF0000},
        {{-1.0f, 2.0f, 0.25f, 0.5f}, 0x7F00FF3F},
        {{nan, nan, 1.0f, 1.0f}, 0xFF0000FF},
        {{0.0f, 0.0f, 0.0f, 0.0f}, 0x00000000},
    };
    for (const auto& c : cases) {
        Set(State::ClearColor, c.color);
        EXPECT_EQ(device->GetState()->clearColor, c.expected);
    }
    // Depth and stencil are stored as given, without conversion.
    Set(State::ClearDepth, 0.25f);
    Set(State::ClearStencil, 7);
    EXPECT_EQ(device->GetState()->clearDepth, 0.25f);
    EXPECT_EQ(device->GetState()->clearStencil, 7);
}

TEST_F(DeviceStateTest, ClipPlanesReplaceEveryEarlierPlane)
{
    // Two planes set bits 0 and 1, and the second plane, (0, 0, 2, -4), is stored scaled to a unit
    // normal as (0, 0, 1, -2).
    Set(State::ClipPlanes, Planes{Vl::Core::Math::Plane<float>(0, 1, 0, 0),
                                  Vl::Core::Math::Plane<float>(0, 0, 2, -4)});
    const auto& planes = Standin().State().ClipPlanes;
    EXPECT_EQ(RenderState(D3DRS_CLIPPLANEENABLE), 0x3u);
    ASSERT_GE(planes.size(), 2u);
    EXPECT_EQ(planes[0], (std::array<float, 4>{0, 1, 0, 0}));
    EXPECT_EQ(planes[1], (std::array<float, 4>{0, 0, 1, -2}));

    // A shorter list clears the mask bit and zeroes the stored plane of each slot it no longer
    // uses.
    Set(State::ClipPlanes, Planes{Vl::Core::Math::Plane<float>(1, 0, 0, 3)});
    EXPECT_EQ(RenderState(D3DRS_CLIPPLANEENABLE), 0x1u);
    EXPECT_EQ(Standin().State().ClipPlanes[1], (std::array<float, 4>{0, 0, 0, 0}));

    // An empty list clears every bit and zeroes plane 0 as well.
    Set(State::ClipPlanes, Planes());
    EXPECT_EQ(RenderState(D3DRS_CLIPPLANEENABLE), 0u);
    EXPECT_EQ(Standin().State().ClipPlanes[0], (std::array<float, 4>{0, 0, 0, 0}));
    EXPECT_EQ(CountLogged(2), 0);
}

TEST_F(DeviceStateTest, ClipPlanesPastTheHardwareAreLoggedAndPastBit31Ignored)
{
    // The adapter has 6 user clip planes.
    Set(State::ClipPlanes, Planes(8, Vl::Core::Math::Plane<float>(0, 1, 0, 0)));
    // All eight bits are still set, and two error lines are logged, matching the two planes past
    // the sixth.
    EXPECT_EQ(RenderState(D3DRS_CLIPPLANEENABLE), 0xFFu);
    EXPECT_EQ(CountLogged(2), 2);
    EXPECT_EQ(log.GetEntries().back().line, 532);

    log.Clear();
    const int before = D3d9::DeviceLog::Calls(D3d9::DeviceMethod::SetClipPlane);
    // Forty planes set all 32 mask bits, and the eight planes past bit 31 set none; 38
    // SetClipPlane calls are expected.
    Set(State::ClipPlanes, Planes(40, Vl::Core::Math::Plane<float>(0, 1, 0, 0)));
    EXPECT_EQ(RenderState(D3DRS_CLIPPLANEENABLE), 0xFFFFFFFFu);
    EXPECT_EQ(D3d9::DeviceLog::Calls(D3d9::DeviceMethod::SetClipPlane) - before, 6 + 32);
}

TEST_F(DeviceStateTest, RenderTargetRedirectsAndNullRestoresTheSavedTargets)
{
    // The back buffer and its depth surface are taken first so they can be compared after the
    // restore. The extra references are dropped at the end, before the fixture checks for live
    // objects.
    IDirect3DDevice9& d3d = *device->GetD3DDevice();
    Win32::ComPtr<IDirect3DSurface9> backBuffer, backDepth;
    d3d.GetRenderTarget(0, backBuffer.ReleaseAndGetAddressOf());
    d3d.GetDepthStencilSurface(backDepth.ReleaseAndGetAddressOf());
    {
        boost::intrusive_ptr<FakeTarget> first(new FakeTarget(d3d, 7, 512));
        boost::intrusive_ptr<FakeTarget> second(new FakeTarget(d3d, 5, 256));
        ASSERT_TRUE(first->Color() && first->Depth());

        // Redirecting saves the current targets, binds the target's surfaces and sets the viewport
        // to its 512 x 512 size.
        Set(State::RenderTarget, boost::intrusive_ptr<ITexture>(first));
        EXPECT_TRUE(device->GetState()->IsRedirected());
        EXPECT_EQ(Standin().State().RenderTargets[0].Get(), first->Color());
        EXPECT_EQ(Standin().State().DepthStencil.Get(), first->Depth());
        EXPECT_EQ(Standin().State().Viewport.Width, 512u);
        EXPECT_EQ(Standin().State().Viewport.Height, 512u);

        // A second target while redirected saves nothing again.
        Set(State::RenderTarget, boost::intrusive_ptr<ITexture>(second));
        EXPECT_EQ(Standin().State().RenderTargets[0].Get(), second->Color());
        EXPECT_EQ(Standin().State().Viewport.Width, 256u);

        // Null restores what the first redirect saved, which is the 640 x 480 back buffer and not
        // the first target.
        Set(State::RenderTarget, boost::intrusive_ptr<ITexture>());
        EXPECT_FALSE(device->GetState()->IsRedirected());
        EXPECT_EQ(Standin().State().RenderTargets[0].Get(), backBuffer.Get());
        EXPECT_EQ(Standin().State().DepthStencil.Get(), backDepth.Get());
        EXPECT_EQ(Standin().State().Viewport.Width, 640u);
        EXPECT_EQ(Standin().State().Viewport.Height, 480u);
    }
    EXPECT_EQ(CountLogged(2), 0);
    backBuffer.Reset();
    backDepth.Reset();
}

TEST_F(DeviceStateTest, NullTargetWithNothingSavedAndNonTargetTexturesChangeNoTarget)
{
    using D3d9::DeviceMethod;
    IDirect3DDevice9& d3d = *device->GetD3DDevice();
    // Counts the three calls that change targets; equal counts before and after mean no target was
    // touched.
    const auto targetCalls = [] {
        return std::array<int, 3>{D3d9::DeviceLog::Calls(DeviceMethod::SetRenderTarget),
                                  D3d9::DeviceLog::Calls(DeviceMethod::SetDepthStencilSurface),
                                  D3d9::DeviceLog::Calls(DeviceMethod::SetViewport)};
    };
    boost::intrusive_ptr<FakeTarget> plain(new FakeTarget(d3d, 1, 64));
    std::array<int, 3> before = targetCalls();
    // A type-1 texture is not treated as a target, so no call is made and the device stays
    // unredirected.
    Set(State::RenderTarget, boost::intrusive_ptr<ITexture>(plain));
    EXPECT_FALSE(device->GetState()->IsRedirected());
    EXPECT_EQ(targetCalls(), before) << "a plain texture is no target";

    // The back buffer could not be saved when the target came in: the target stays in place,
    // only the redirected flag goes.
    boost::intrusive_ptr<FakeTarget> target(new FakeTarget(d3d, 7, 64));
    // GetRenderTarget fails while the targets are being saved and the failure is logged, yet the
    // target is bound and the device is marked redirected.
    D3d9::Adapter::FailNext(DeviceMethod::GetRenderTarget, D3DERR_INVALIDCALL);
    Set(State::RenderTarget, boost::intrusive_ptr<ITexture>(target));
    ASSERT_TRUE(device->GetState()->IsRedirected());
    EXPECT_TRUE(Logged(2, "OrrelD3d9\\States", 313,
                       "DirectX/CG error: Invalid call (D3DERR_INVALIDCALL)."));
    before = targetCalls();
    // With nothing saved, null only clears the flag and makes no target call, leaving the 64 x 64
    // target bound.
    Set(State::RenderTarget, boost::intrusive_ptr<ITexture>());
    EXPECT_FALSE(device->GetState()->IsRedirected());
    EXPECT_EQ(targetCalls(), before);
    EXPECT_EQ(Standin().State().RenderTargets[0].Get(), target->Color());
    EXPECT_EQ(Standin().State().DepthStencil.Get(), target->Depth());
    EXPECT_EQ(Standin().State().Viewport.Width, 64u);
}
