/*
 * Checks how a 2D texture of the plug-in uploads a bitmap into the D3d9 texture object behind it,
 * which TextureFixture's StandinOf reaches. Without hardware mip generation, Blit writes every
 * level from a CreateMipLevel reduction of the image. With hardware generation it locks only the
 * top level and asks for generation once. A bitmap of another pixel format is dropped with no lock
 * and no log, a bitmap of another size throws without leaving a level locked, and the dynamic flag
 * picks the pool. Each test initializes the device before it makes a texture.
 */
#include "TextureFixture.h"

#include "OrrelD3d9/Texture2d.h"

#include "Core/Debug/Exception.h"
#include "Core/Drawing/MipLevel.h"

#include "D3d9/Texture.h"

using D3d9::DeviceLog;
using D3d9::DeviceMethod;

namespace {

class Texture2dTest : public TextureFixture {
protected:
    // A square, non-dynamic texture of surface type 1 and kind 1 in the fixture's 32-bit ARGB
    // format, with no depth or stencil bits.
    boost::intrusive_ptr<ITexture> Make(int size)
    {
        return device->CreateTexture(Desc(1, size, size), 1, false);
    }
};

TEST_F(Texture2dTest, UploadWithoutHardwareMipsFillsEveryLevelFromTheImage)
{
    // With no format left for hardware mip generation, Blit has to fill every level of the chain
    // itself.
    D3d9::Adapter::Config().Adapters.at(0).AutoGenMipFormats.clear();
    InitializeWindowed();
    boost::intrusive_ptr<ITexture> texture = Make(256);
    ASSERT_TRUE(texture);
    auto* standin = StandinOf<D3d9::Texture>(*texture);
    ASSERT_NE(standin, nullptr);
    const Bitmap image = Image(256, 256);
    const int locksBefore = DeviceLog::Calls(DeviceMethod::LockRect);
    // Blit gets a copy, so the expected levels below are reduced from the image as it was before
    // the upload.
    Bitmap source = image;
    texture->Blit(source, 0);
    // A 256 x 256 texture has a full chain of 9 levels (256, 128, 64, 32, 16, 8, 4, 2, 1), and
    // Blit locks each of them once.
    EXPECT_EQ(DeviceLog::Calls(DeviceMethod::LockRect) - locksBefore, 9);
    ASSERT_EQ(standin->StoredLevels(), 9u);
    for (UINT level = 0; level < 9; ++level) {
        SCOPED_TRACE(level);
        EXPECT_EQ(standin->Level(level).Desc().Width, 256u >> level);
        EXPECT_TRUE(Holds(standin->Level(level),
                          Vl::Core::Drawing::CreateMipLevel(image, int(level), false)));
        // Every lock taken during the upload is released again.
        EXPECT_FALSE(standin->Level(level).IsLocked());
    }
    EXPECT_EQ(standin->Generations(), 0);
    EXPECT_EQ(texture->GetCount(), 0);
}

TEST_F(Texture2dTest, UploadWithHardwareMipsWritesTheTopLevelAndGeneratesTheRest)
{
    // Hardware generation is asked for with the back-buffer format as adapter format, which
    // only a display format (no alpha) passes.
    SurfaceDesc backBuffer = BackBuffer();
    // The back buffer gets the 32-bit layout with no alpha mask, so the adapter-format check for
    // hardware generation passes.
    backBuffer.format = PixelFormat(32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0, 0);
    ASSERT_TRUE(device->Initialize(backBuffer, 60, window, true));
    boost::intrusive_ptr<ITexture> texture = Make(64);
    ASSERT_TRUE(texture);
    auto* standin = StandinOf<D3d9::Texture>(*texture);
    ASSERT_NE(standin, nullptr);
    Bitmap image = Image(64, 64);
    const int locksBefore = DeviceLog::Calls(DeviceMethod::LockRect);
    texture->Blit(image, 0);
    // Only level 0 is written, and the texture reports a single level. The rest is left to one
    // generation request with a linear filter.
    EXPECT_EQ(DeviceLog::Calls(DeviceMethod::LockRect) - locksBefore, 1);
    EXPECT_EQ(standin->GetLevelCount(), 1u);
    EXPECT_TRUE(Holds(standin->Level(0), image));
    EXPECT_EQ(standin->Generations(), 1);
    EXPECT_EQ(standin->GetAutoGenFilterType(), D3DTEXF_LINEAR);
}

TEST_F(Texture2dTest, ImageOfAnotherPixelFormatIsIgnoredSilently)
{
    InitializeWindowed();
    boost::intrusive_ptr<ITexture> texture = Make(16);
    // A 24-bit image against the texture's 32-bit ARGB format: Blit returns without locking any
    // level and without logging a failure.
    Bitmap image = Image(16, 16, 0, PixelFormat(24, 0xFF0000, 0xFF00, 0xFF, 0, 0));
    const int locksBefore = DeviceLog::Calls(DeviceMethod::LockRect);
    texture->Blit(image, 0);
    EXPECT_EQ(DeviceLog::Calls(DeviceMethod::LockRect), locksBefore);
    EXPECT_EQ(CountLogged(2), 0);
}

TEST_F(Texture2dTest, ImageOfAnotherSizeThrowsAndLeavesNoLevelLocked)
{
    D3d9::Adapter::Config().Adapters.at(0).AutoGenMipFormats.clear();
    InitializeWindowed();
    boost::intrusive_ptr<ITexture> texture = Make(32);
    auto* standin = StandinOf<D3d9::Texture>(*texture);
    ASSERT_NE(standin, nullptr);
    // Images smaller than, non-square to and larger than the 32 x 32 texture are all refused with
    // the same message.
    for (auto [width, height] : {std::pair{16, 16}, std::pair{32, 16}, std::pair{64, 64}}) {
        SCOPED_TRACE(::testing::Message() << width << " x " << height);
        Bitmap wrong = Image(width, height);
        try {
            texture->Blit(wrong, 0);
            ADD_FAILURE() << "no exception";
        } catch (const Vl::Core::Debug::Exception& e) {
            EXPECT_STREQ(e.what(), "Non compliant mip map levels created.");
        }
        // Whatever Blit locked before the throw, no level may stay locked once the exception has
        // left it.
        for (UINT level = 0; level < standin->StoredLevels(); ++level) {
            EXPECT_FALSE(standin->Level(level).IsLocked());
        }
    }
    // After the refusals, the same texture still accepts an image of its own size.
    Bitmap right = Image(32, 32);
    texture->Blit(right, 0);
    EXPECT_TRUE(Holds(standin->Level(0), right));
}

TEST_F(Texture2dTest, DynamicTextureIsMadeInTheDefaultPool)
{
    // Direct3D refuses dynamic textures in the managed pool.
    InitializeWindowed();
    boost::intrusive_ptr<ITexture> texture = device->CreateTexture(Desc(1, 8, 8), 1, true);
    auto* standin = StandinOf<D3d9::Texture>(*texture);
    ASSERT_NE(standin, nullptr);
    D3DSURFACE_DESC level{};
    ASSERT_EQ(standin->GetLevelDesc(0, &level), D3D_OK);
    EXPECT_EQ(level.Usage & D3DUSAGE_DYNAMIC, DWORD(D3DUSAGE_DYNAMIC));
    EXPECT_EQ(level.Pool, D3DPOOL_DEFAULT);
    // The same description without the dynamic flag goes to the managed pool.
    boost::intrusive_ptr<ITexture> fixed = device->CreateTexture(Desc(1, 8, 8), 1, false);
    ASSERT_EQ(StandinOf<D3d9::Texture>(*fixed)->GetLevelDesc(0, &level), D3D_OK);
    EXPECT_EQ(level.Pool, D3DPOOL_MANAGED);
}

TEST_F(Texture2dTest, RefusedCreationLogsAndThrowsNamingTheFormat)
{
    InitializeWindowed();
    // The next CreateTexture on the adapter fails with out-of-video-memory. The thrown message
    // names the Direct3D format the ARGB description maps to, and exactly one failure (code 2) is
    // logged.
    D3d9::Adapter::FailNext(DeviceMethod::CreateTexture, D3DERR_OUTOFVIDEOMEMORY);
    try {
        Make(16);
        ADD_FAILURE() << "no exception";
    } catch (const Vl::Core::Debug::Exception& e) {
        EXPECT_STREQ(e.what(), "Unable to create 2d texture surface with format: D3DFMT_A8R8G8B8");
    }
    EXPECT_EQ(CountLogged(2), 1);
}

} // namespace
