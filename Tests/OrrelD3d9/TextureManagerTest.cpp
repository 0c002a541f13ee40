/*
 * Checks how the device's CreateTexture picks a texture class from the surface type and the kind
 * argument, and how it refuses. In the table test an unsupported pair gives a null result, not a
 * throw. A pixel format with no accepted Direct3D counterpart throws, and so does any creation
 * before the device is initialized.
 */
#include "TextureFixture.h"

#include "OrrelD3d9/CubeTexture.h"
#include "OrrelD3d9/RenderTarget.h"
#include "OrrelD3d9/Texture2d.h"

#include "Core/Debug/Exception.h"

#include <algorithm>

namespace {

using TextureManagerTest = TextureFixture;

TEST_F(TextureManagerTest, SurfaceTypeAndKindChooseTheTexture)
{
    InitializeWindowed();
    enum Made { None, Plain, Cube, Target };
    struct Case {
        int type;
        int kind;
        Made made;
    };
    // In this table only type 1 with kind 1 or 6 and type 5 with kind 1 or 6 make a texture; every
    // other pair answers null without logging a failure.
    const Case cases[] = {
        {1, 1, Plain}, {1, 6, Cube},  {1, 3, None},   {1, 0, None},   {5, 1, Target},
        {5, 6, Target}, {2, 1, None}, {0, 1, None},   {6, 1, None},   {8, 1, None},
        {3, 1, None},  {-1, 1, None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << c.type << ", kind " << c.kind);
        // Render targets ask for depth: one without depth bits is refused.
        boost::intrusive_ptr<ITexture> texture =
            device->CreateTexture(Desc(c.type, 16, 16, c.type == 5 ? 16 : 0), c.kind, false);
        EXPECT_EQ(texture != nullptr, c.made != None);
        EXPECT_EQ(dynamic_cast<Vl::OrrelD3d9::Texture2d*>(texture.get()) != nullptr, c.made == Plain);
        EXPECT_EQ(dynamic_cast<Vl::OrrelD3d9::CubeTexture*>(texture.get()) != nullptr, c.made == Cube);
        EXPECT_EQ(dynamic_cast<Vl::OrrelD3d9::RenderTarget*>(texture.get()) != nullptr,
                  c.made == Target);
        // A texture that is made keeps the requested type and format and starts with a count of 0.
        if (texture) {
            EXPECT_EQ(texture->GetDesc().type, c.type);
            EXPECT_EQ(texture->GetDesc().format, Argb());
            EXPECT_EQ(texture->GetCount(), 0);
        }
    }
    EXPECT_EQ(CountLogged(2), 0);
}

TEST_F(TextureManagerTest, PixelFormatWithoutAcceptedDirect3DFormatThrows)
{
    InitializeWindowed();
    SurfaceDesc swapped = Desc(1, 16, 16);
    swapped.format = PixelFormat(32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000, 0x80000000);
    SurfaceDesc refused = Desc(1, 16, 16);
    // The adapter takes no textures of this format at all.
    auto& formats = D3d9::Adapter::Config().Adapters.at(0).Formats;
    // Erase-remove drops only the ARGB cube-texture entry, so kind 6 finds no Direct3D format
    // while kind 1 of the same description still does.
    formats.erase(std::remove_if(formats.begin(), formats.end(),
                                 [](const D3d9::FormatSupport& f) {
                                     return f.Format == D3DFMT_A8R8G8B8 &&
                                            f.Type == D3DRTYPE_CUBETEXTURE;
                                 }),
                  formats.end());
    struct Case {
        SurfaceDesc desc;
        int kind;
    };
    // Both refusals throw the same message: a channel layout that no Direct3D format matches, and
    // a format the adapter lacks for cube textures.
    for (const Case& c : {Case{swapped, 1}, Case{refused, 6}}) {
        SCOPED_TRACE(c.kind);
        try {
            device->CreateTexture(c.desc, c.kind, false);
            ADD_FAILURE() << "no exception";
        } catch (const Vl::Core::Debug::Exception& e) {
            EXPECT_STREQ(e.what(), "Pixel format(color) not supported for the desired surface type");
        }
    }
    // The 2D kind of the same format is still accepted.
    EXPECT_TRUE(device->CreateTexture(refused, 1, false));
}

TEST_F(TextureManagerTest, CreatingBeforeInitializeThrows)
{
    // Unlike the other tests, this one skips InitializeWindowed, so the throw comes from the
    // device not being initialized.
    EXPECT_THROW(device->CreateTexture(Desc(1, 16, 16), 1, false), Vl::Core::Debug::Exception);
}

} // namespace
