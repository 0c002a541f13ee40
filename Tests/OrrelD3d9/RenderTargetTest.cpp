/*
 * Tests render-target textures made through the device's CreateTexture: a single-level A8R8G8B8
 * colour texture in the default pool plus a depth-stencil surface of the same size. The depth
 * format is picked from the adapter's list by the wanted depth and stencil bits. Failures throw
 * Exception with fixed messages built from format names, and no depth surface is requested for a
 * size that is too large. Further tests check that binding a target sets the device's colour and
 * depth surfaces, that clears before and after switching targets log no errors, and that Blit only
 * logs.
 */
#include "TextureFixture.h"

#include "OrrelD3d9/ID3DTargetBase.h"

#include "Core/Debug/Exception.h"

#include "D3d9/Texture.h"

#include <boost/any.hpp>

#include <utility>

namespace {

using Vl::OrrelD3d9::ID3DTargetBase;

class RenderTargetTest : public TextureFixture {
protected:
    // Fails the test when GetDesc does not answer D3D_OK, and returns the zeroed description in
    // that case.
    static D3DSURFACE_DESC DescOf(const Win32::ComPtr<IDirect3DSurface9>& surface)
    {
        D3DSURFACE_DESC desc{};
        EXPECT_EQ(surface->GetDesc(&desc), D3D_OK);
        return desc;
    }
};

TEST_F(RenderTargetTest, TargetWithDepthGetsColourTextureAndLastMatchingDepthFormat)
{
    InitializeWindowed();
    struct Case {
        int depthBits;
        int stencilBits;
        D3DFORMAT depth; // the last format of the adapter's depth list with enough bits
    };
    const Case cases[] = {{24, 8, D3DFMT_D24S8}, {24, 0, D3DFMT_D24X8}, {16, 0, D3DFMT_D16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.depthBits << "/" << c.stencilBits);
        boost::intrusive_ptr<ITexture> texture =
            device->CreateTexture(Desc(7, 512, 512, c.depthBits, c.stencilBits), 1, false);
        auto* target = dynamic_cast<ID3DTargetBase*>(texture.get());
        ASSERT_NE(target, nullptr);
        // The target's Direct3D texture has one level, and its colour surface is that level 0
        // itself.
        auto* colour = dynamic_cast<D3d9::Texture*>(target->GetD3DTexture().Get());
        ASSERT_NE(colour, nullptr);
        EXPECT_EQ(colour->GetLevelCount(), 1u);
        const Win32::ComPtr<IDirect3DSurface9> surface = target->GetColorSurface();
        EXPECT_EQ(surface.Get(), &colour->Level(0));
        const D3DSURFACE_DESC colourDesc = DescOf(surface);
        EXPECT_EQ(colourDesc.Format, D3DFMT_A8R8G8B8);
        EXPECT_EQ(colourDesc.Usage & D3DUSAGE_RENDERTARGET, DWORD(D3DUSAGE_RENDERTARGET));
        EXPECT_EQ(colourDesc.Pool, D3DPOOL_DEFAULT);
        const Win32::ComPtr<IDirect3DSurface9> depth = target->GetDepthStencilSurface();
        ASSERT_TRUE(depth);
        const D3DSURFACE_DESC depthDesc = DescOf(depth);
        EXPECT_EQ(depthDesc.Format, c.depth);
        EXPECT_EQ(depthDesc.Width, 512u);
        EXPECT_EQ(depthDesc.Height, 512u);
    }
}

TEST_F(RenderTargetTest, DepthThatCannotBeMadeThrowsTheDepthStencilMessage)
{
    InitializeWindowed();
    // Both target types need a depth surface of their own: none wanted, or more bits than any
    // format has, leaves no depth-stencil format and the target is refused.
    for (int type : {5, 7}) {
        for (auto [depthBits, stencilBits] :
             {std::pair{0, 0}, std::pair{32, 0}, std::pair{24, 16}}) {
            SCOPED_TRACE(::testing::Message() << type << ": " << depthBits << "/" << stencilBits);
            // The log is cleared for each case so the count below sees only that attempt.
            log.Clear();
            try {
                device->CreateTexture(Desc(type, 64, 64, depthBits, stencilBits), 1, false);
                ADD_FAILURE() << "no exception";
            } catch (const Vl::Core::Debug::Exception& e) {
                EXPECT_STREQ(e.what(),
                             "Unable to create render target surface(depth/stencil) with format: "
                             "D3DFMT_UNKNOWN");
            }
            EXPECT_EQ(CountLogged(2), 1); // the refused depth-stencil surface
        }
    }
}

TEST_F(RenderTargetTest, PlainTargetWithDepthBitsGetsItsOwnDepthSurface)
{
    InitializeWindowed();
    boost::intrusive_ptr<ITexture> texture = device->CreateTexture(Desc(5, 32, 32, 16), 1, false);
    auto* target = dynamic_cast<ID3DTargetBase*>(texture.get());
    ASSERT_NE(target, nullptr);
    EXPECT_TRUE(target->GetDepthStencilSurface());
    // SetState takes the texture inside a boost::any. Binding it sets render target 0 to the
    // colour surface and the depth-stencil to the target's own surface.
    boost::any value = texture;
    device->SetState(Vl::Orrel::Rendering::IDevice::State::RenderTarget, value);
    EXPECT_EQ(Standin().State().RenderTargets[0].Get(), target->GetColorSurface().Get());
    EXPECT_EQ(Standin().State().DepthStencil.Get(), target->GetDepthStencilSurface().Get());
    EXPECT_EQ(CountLogged(2), 0);
}

TEST_F(RenderTargetTest, ClearsInsideATargetTouchOnlyTheBuffersItsDepthSurfaceHas)
{
    InitializeWindowed();
    using State = Vl::Orrel::Rendering::IDevice::State;
    for (auto [depthBits, stencilBits] : {std::pair{24, 0}, std::pair{24, 8}}) {
        SCOPED_TRACE(::testing::Message() << depthBits << "/" << stencilBits);
        log.Clear();
        boost::any target = device->CreateTexture(Desc(7, 64, 64, depthBits, stencilBits), 1, false);
        device->Begin();
        device->SetState(State::RenderTarget, target);
        // Clearing all three buffers inside the 24/0 target must log no error, so that clear must
        // leave out the stencil its depth surface lacks.
        device->Clear(true, true, true);
        // An empty intrusive_ptr in the any unbinds the target, and the back buffer's
        // depth-stencil, checked below as D24S8, is bound again.
        boost::any none = boost::intrusive_ptr<ITexture>();
        device->SetState(State::RenderTarget, none);
        device->Clear(true, true, true); // the back buffer's D24S8 has stencil again
        device->End();
        EXPECT_EQ(CountLogged(2), 0);
        ASSERT_NE(Standin().State().DepthStencil.Get(), nullptr);
        D3DSURFACE_DESC depth{};
        Standin().State().DepthStencil.Get()->GetDesc(&depth);
        EXPECT_EQ(depth.Format, D3DFMT_D24S8);
    }
}

TEST_F(RenderTargetTest, RefusedColourTextureThrowsNamingBothFormats)
{
    InitializeWindowed();
    // The colour texture is refused, and the message joins the colour and depth format names with
    // no space between them.
    D3d9::Adapter::FailNext(D3d9::DeviceMethod::CreateTexture, D3DERR_OUTOFVIDEOMEMORY);
    try {
        device->CreateTexture(Desc(7, 64, 64, 24, 8), 1, false);
        ADD_FAILURE() << "no exception";
    } catch (const Vl::Core::Debug::Exception& e) {
        EXPECT_STREQ(e.what(), "Unable to create render target texture surface(color) with "
                               "format: D3DFMT_A8R8G8B8D3DFMT_D24S8");
    }
}

TEST_F(RenderTargetTest, TargetAboveTheLargestSizeIsRefusedWithoutAskingForItsDepthSurface)
{
    InitializeWindowed();
    const int depthCalls = D3d9::DeviceLog::Calls(D3d9::DeviceMethod::CreateDepthStencilSurface);
    // A side of 70000 in either direction gets the same colour message, and none of the three
    // cases makes a CreateDepthStencilSurface call.
    for (auto [width, height] : {std::pair{70000, 70000}, std::pair{70000, 16},
                                 std::pair{16, 70000}}) {
        SCOPED_TRACE(::testing::Message() << width << " x " << height);
        try {
            device->CreateTexture(Desc(7, width, height, 24, 8), 1, false);
            ADD_FAILURE() << "no exception";
        } catch (const Vl::Core::Debug::Exception& e) {
            EXPECT_STREQ(e.what(), "Unable to create render target texture surface(color) with "
                                   "format: D3DFMT_A8R8G8B8D3DFMT_D24S8");
        }
    }
    EXPECT_EQ(D3d9::DeviceLog::Calls(D3d9::DeviceMethod::CreateDepthStencilSurface), depthCalls);
}

TEST_F(RenderTargetTest, BlitOnlyLogs)
{
    InitializeWindowed();
    boost::intrusive_ptr<ITexture> texture = device->CreateTexture(Desc(7, 8, 8, 16), 1, false);
    Bitmap image = Image(8, 8);
    // Blit logs at level 1 and never locks the texture's surface.
    const int locks = D3d9::DeviceLog::Calls(D3d9::DeviceMethod::LockRect);
    texture->Blit(image, 0);
    EXPECT_TRUE(Logged(1, "OrrelD3d9\\RenderTarget", 148, "Blitting to render targets not supported."));
    EXPECT_EQ(D3d9::DeviceLog::Calls(D3d9::DeviceMethod::LockRect), locks);
}

} // namespace
