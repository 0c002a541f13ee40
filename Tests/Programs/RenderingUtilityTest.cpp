/*
 * Tests the rendering utility's texture preparation and the reflection support for
 * IDevice::BlendMode. FixDimensions and ResizeTexture are checked against a device whose maximum
 * texture size SetMaximum replaces, and ResizeTexture also against the level of detail and pixel
 * format conversion. CreateTexture is checked through the recorded device calls and log lines:
 * which texture kind it makes for a given number of images, what it uploads, and when it throws.
 * The last tests convert blend modes to and from text and query the mode's registered type.
 */
#include "Orrel/Rendering/RenderingUtility.h"

#include "Programs/ProgramsFixture.h"

#include "Core/Debug/Exception.h"
#include "Core/Drawing/Bitmap.h"
#include "Core/Reflection/Convert.h"
#include "Core/Reflection/TypeOf.h"
#include "Orrel/Rendering/BlendModeType.h"
#include "Orrel/Rendering/ITexture.h"

using namespace Vl::Orrel::Rendering;
using Vl::Core::Drawing::Bitmap;
using Vl::Core::Drawing::PixelFormat;
using BlendMode = IDevice::BlendMode;

namespace {

// The 24-bit RGB format that ResizeTexture converts; the tests compare against it or build bitmaps
// in it.
PixelFormat Rgb24()
{
    return PixelFormat(24, 0xff0000, 0xff00, 0xff, 0, PixelFormat::IntegerFlag);
}

// The 32-bit format that converted bitmaps and created textures are expected to have.
PixelFormat Argb32()
{
    return PixelFormat(32, 0xff0000, 0xff00, 0xff, 0xff000000, PixelFormat::IntegerFlag);
}

// Answers the message of a thrown Vl exception, or "(nothing thrown)" if the action returns. Any
// other exception type propagates out of the test.
std::string ThrownBy(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Vl::Core::Debug::Exception& e) {
        return e.what();
    }
    return "(nothing thrown)";
}

} // namespace

class RenderingUtilityTest : public ProgramsFixture {
protected:
    // Starts from the default caps so that every other capability keeps its usual value, and only
    // the maximum texture size changes.
    void SetMaximum(int width, int height)
    {
        DeviceCaps caps = RecordingDevice::DefaultCaps();
        caps.MaxTextureWidth = width;
        caps.MaxTextureHeight = height;
        mDevice->SetCaps(caps);
    }
};

// Traced cases with a maximum of 512: 600 halves to 300 and then rounds up to 512; 513 halves to
// 256; 1025 halves to 512; 2048 halves twice to 512, while 100 rounds up to 128. A zero side
// becomes 1 and 7 becomes 8.
TEST_F(RenderingUtilityTest, FixDimensionsHalvesToTheMaximumThenRoundsUpToAPowerOfTwo)
{
    SetMaximum(512, 512);
    struct Case {
        int width, height, fixedWidth, fixedHeight;
    };
    const Case cases[] = {{600, 300, 512, 512}, {513, 512, 256, 512}, {1, 3, 1, 4},
                          {256, 1025, 256, 512}, {2048, 100, 512, 128}, {0, 7, 1, 8}};
    for (const Case& c : cases) {
        int width = c.width;
        int height = c.height;
        FixDimensions(width, height, mDeviceRef);
        EXPECT_EQ(width, c.fixedWidth) << c.width << " x " << c.height;
        EXPECT_EQ(height, c.fixedHeight) << c.width << " x " << c.height;
    }
}

// After the dimensions are fixed, each side is halved once per level of detail, with 2 as the
// smallest side. For example, 64 x 16 at lod 3 gives 8 x 2, and 1 x 1 at lod 0 is raised to 2 x 2.
TEST_F(RenderingUtilityTest, ResizeTextureAppliesTheLevelOfDetailAndMinimumSide)
{
    SetMaximum(512, 512);
    struct Case {
        int lod, width, height, resultWidth, resultHeight;
    };
    const Case cases[] = {{0, 600, 300, 512, 512}, {0, 1, 1, 2, 2}, {3, 64, 16, 8, 2},
                          {1, 64, 64, 32, 32}, {0, 32, 32, 32, 32},
                          // Past the sides' halvings every level of detail gives the minimum.
                          {31, 512, 256, 2, 2}, {2147483647, 512, 256, 2, 2}};
    for (const Case& c : cases) {
        SetTextureLod(c.lod);
        Bitmap bitmap(c.width, c.height, Argb32());
        ResizeTexture(bitmap, mDeviceRef);
        EXPECT_EQ(bitmap.GetWidth(), c.resultWidth) << "lod " << c.lod << ", " << c.width;
        EXPECT_EQ(bitmap.GetHeight(), c.resultHeight) << "lod " << c.lod << ", " << c.width;
    }
}

// A 24-bit RGB bitmap is converted to Argb32, keeping each colour byte and setting the fourth byte
// to 0xff. A bitmap in any other format, such as 8-bit luminance, keeps its format.
TEST_F(RenderingUtilityTest, OnlyTwentyFourBitRgbBecomesThirtyTwoBitArgb)
{
    Bitmap rgb(4, 4, Rgb24());
    rgb.GetPixels()[0] = 0x30; // blue of the first pixel
    rgb.GetPixels()[2] = 0x10; // red
    ResizeTexture(rgb, mDeviceRef);
    EXPECT_TRUE(rgb.GetFormat() == Argb32());
    const std::uint8_t* first = rgb.GetPixels();
    EXPECT_EQ(first[0], 0x30);
    EXPECT_EQ(first[2], 0x10);
    EXPECT_EQ(first[3], 0xff); // opaque

    const PixelFormat luminance(8, 0xff, 0, PixelFormat::IntegerFlag);
    Bitmap grey(4, 4, luminance);
    ResizeTexture(grey, mDeviceRef);
    EXPECT_TRUE(grey.GetFormat() == luminance);
}

// A single 3 x 5 RGB image becomes one 2D texture of 4 x 8 in Argb32, created with 1 and false as
// its remaining arguments and filled by one blit to index 0. An empty image list answers null
// instead of throwing.
TEST_F(RenderingUtilityTest, CreateTextureUploadsEveryPreparedImage)
{
    Bitmap image(3, 5, Rgb24());
    std::vector<Bitmap*> images = {&image};

    boost::intrusive_ptr<ITexture> texture = CreateTexture(images, mDeviceRef);

    ASSERT_TRUE(texture);
    EXPECT_TRUE(mLog.Contains(1, "Creating 2D texture."));
    const auto creates = mDevice->GetCalls(DeviceMethod::CreateTexture);
    ASSERT_EQ(creates.size(), 1u);
    const SurfaceDesc& desc = creates[0].Arg<SurfaceDesc>(0);
    EXPECT_EQ(desc.type, SurfaceType::Texture);
    EXPECT_EQ(desc.width, 4);
    EXPECT_EQ(desc.height, 8);
    EXPECT_TRUE(desc.format == Argb32());
    EXPECT_EQ(creates[0].Arg<int>(1), 1);
    EXPECT_FALSE(creates[0].Arg<bool>(2));
    const auto blits = mDevice->GetCalls(DeviceMethod::TextureBlit);
    ASSERT_EQ(blits.size(), 1u);
    EXPECT_EQ(blits[0].Arg<int>(0), 0);

    EXPECT_FALSE(CreateTexture({}, mDeviceRef));
}

// Six images make a cube map with one blit per image. Only the first image must be square: the 16
// x 8 second image passes, while a 256 x 128 first image throws.
TEST_F(RenderingUtilityTest, CubeMapNeedsASquareFirstImage)
{
    std::vector<Bitmap> bitmaps(6, Bitmap(16, 16, Argb32()));
    bitmaps[1] = Bitmap(16, 8, Argb32());
    std::vector<Bitmap*> images;
    for (Bitmap& bitmap : bitmaps) {
        images.push_back(&bitmap);
    }
    auto texture = CreateTexture(images, mDeviceRef); // the second image's shape is not checked
    EXPECT_TRUE(mLog.Contains(1, "Creating cube map"));
    EXPECT_EQ(mDevice->CountCalls(DeviceMethod::TextureBlit), 6u);

    bitmaps[0] = Bitmap(256, 128, Argb32());
    EXPECT_EQ(ThrownBy([&] { CreateTexture(images, mDeviceRef); }),
              "Unable to create cube map from non square texture images.");
}

// Two images are taken as a volume texture; the log line is written before the device's failure
// turns into the exception.
TEST_F(RenderingUtilityTest, TextureTheDeviceCannotMakeThrows)
{
    Bitmap a(4, 4, Argb32());
    Bitmap b(4, 4, Argb32());
    std::vector<Bitmap*> volume = {&a, &b};
    EXPECT_EQ(ThrownBy([&] { CreateTexture(volume, mDeviceRef); }),
              "Unable to create texture from given bitmap.");
    EXPECT_TRUE(mLog.Contains(1, "Creating volume texture."));
}

// Each of the fifteen modes converts to its name and back again.
TEST_F(RenderingUtilityTest, BlendModesConvertToAndFromTheirTexts)
{
    const std::pair<BlendMode, const char*> table[] = {
        {BlendMode::Zero, "Zero"},
        {BlendMode::One, "One"},
        {BlendMode::SrcColor, "SrcColor"},
        {BlendMode::InvSrcColor, "InvSrcColor"},
        {BlendMode::SrcAlpha, "SrcAlpha"},
        {BlendMode::InvSrcAlpha, "InvSrcAlpha"},
        {BlendMode::DestAlpha, "DestAlpha"},
        {BlendMode::InvDestAlpha, "InvDestAlpha"},
        {BlendMode::DestColor, "DestColor"},
        {BlendMode::InvDestColor, "InvDestColor"},
        {BlendMode::SrcAlphaSat, "SrcAlphaSat"},
        {BlendMode::BothSrcAlpha, "BothSrcAlpha"},
        {BlendMode::BothInvSrcAlpha, "BothInvSrcAlpha"},
        {BlendMode::BlendFactor, "BlendFactor"},
        {BlendMode::InvBlendFactor, "InvBlendFactor"}};
    const auto& modeType = Vl::Core::Reflection::GetTypeOf<BlendMode>();
    const auto& textType = Vl::Core::Reflection::GetTypeOf<std::string>();
    for (const auto& [mode, text] : table) {
        EXPECT_EQ(boost::any_cast<std::string>(Vl::Core::Reflection::Convert(boost::any(mode), textType)),
                  text);
        EXPECT_EQ(boost::any_cast<BlendMode>(
                      Vl::Core::Reflection::Convert(boost::any(std::string(text)), modeType)),
                  mode);
    }
    // Any text that matches no name exactly, whether empty, lower case or mis-cased, converts to
    // One.
    for (const char* text : {"", "one", "Default", "srcalpha"}) {
        EXPECT_EQ(boost::any_cast<BlendMode>(
                      Vl::Core::Reflection::Convert(boost::any(std::string(text)), modeType)),
                  BlendMode::One)
            << text;
    }
    // A value outside the table converts to the empty text.
    EXPECT_EQ(boost::any_cast<std::string>(
                  Vl::Core::Reflection::Convert(boost::any(static_cast<BlendMode>(0)), textType)),
              "");
}

// The mode's type is registered with no parent, properties or interfaces. CreateInstance returns a
// heap-allocated mode holding One, which the test owns and deletes.
TEST_F(RenderingUtilityTest, BlendModeTypeIsRegisteredWithoutParentOrInterfaces)
{
    const auto& type = Vl::Core::Reflection::GetTypeOf<BlendMode>();
    ASSERT_FALSE(type.Equals(Vl::Core::Reflection::NullType()));
    EXPECT_TRUE(type.GetParent().Equals(Vl::Core::Reflection::NullType()));
    EXPECT_TRUE(type.GetProperties().empty());
    EXPECT_EQ(type.QueryInterface(boost::any(), "Anything"), nullptr);
    boost::any created = type.CreateInstance();
    BlendMode* mode = boost::any_cast<BlendMode*>(created);
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(*mode, BlendMode::One);
    delete mode;
}
