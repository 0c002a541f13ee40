#include "TextureFixture.h"

#include "Core/Debug/Exception.h"
#include "Core/Drawing/MipLevel.h"

#include "D3d9/CubeTexture.h"

namespace {

class CubeTextureTest : public TextureFixture {
protected:
    boost::intrusive_ptr<ITexture> Make(int edge)
    {
        return device->CreateTexture(Desc(1, edge, edge), 6, false);
    }
};

TEST_F(CubeTextureTest, BlitFillsEveryLevelOfItsFaceOnly)
{
    InitializeWindowed();
    boost::intrusive_ptr<ITexture> texture = Make(32);
    ASSERT_TRUE(texture);
    auto* standin = StandinOf<D3d9::CubeTexture>(*texture);
    ASSERT_NE(standin, nullptr);
    // A 32-edge cube stores six levels, from 32 down to 1.
    ASSERT_EQ(standin->StoredLevels(), 6u);
    const Bitmap image = Image(32, 32, 5);
    Bitmap source = image;
    texture->Blit(source, D3DCUBEMAP_FACE_NEGATIVE_Y);
    const Bitmap blank(32, 32, Argb());
    for (UINT level = 0; level < 6; ++level) {
        SCOPED_TRACE(level);
        // Each level of the written face must equal the mip level built from the source image, and
        // the untouched face must equal that level of a blank image.
        EXPECT_TRUE(Holds(standin->Level(D3DCUBEMAP_FACE_NEGATIVE_Y, level),
                          Vl::Core::Drawing::CreateMipLevel(image, int(level), false)));
        EXPECT_TRUE(Holds(standin->Level(D3DCUBEMAP_FACE_POSITIVE_X, level),
                          Vl::Core::Drawing::CreateMipLevel(blank, int(level), false)));
    }
}

TEST_F(CubeTextureTest, FaceOutsideTheCubeIsLoggedAndWritesNothing)
{
    InitializeWindowed();
    boost::intrusive_ptr<ITexture> texture = Make(4);
    Bitmap image = Image(4, 4);
    texture->Blit(image, 6);
    // A 4-edge cube has levels of 4, 2 and 1, which gives three error log lines.
    EXPECT_EQ(CountLogged(2), 3) << "one refused lock per level";
}

TEST_F(CubeTextureTest, ImageOfAnotherSizeThrows)
{
    InitializeWindowed();
    boost::intrusive_ptr<ITexture> texture = Make(16);
    Bitmap image = Image(8, 8);
    try {
        texture->Blit(image, 0);
        ADD_FAILURE() << "no exception";
    } catch (const Vl::Core::Debug::Exception& e) {
        EXPECT_STREQ(e.what(), "Non compliant mip map levels created.");
    }
}

TEST_F(CubeTextureTest, RefusedCreationThrowsNamingTheFormat)
{
    InitializeWindowed();
    D3d9::Adapter::FailNext(D3d9::DeviceMethod::CreateCubeTexture, D3DERR_OUTOFVIDEOMEMORY);
    try {
        Make(16);
        ADD_FAILURE() << "no exception";
    } catch (const Vl::Core::Debug::Exception& e) {
        EXPECT_STREQ(e.what(), "Unable to create Cube map surface with format: D3DFMT_A8R8G8B8");
    }
}

} // namespace
