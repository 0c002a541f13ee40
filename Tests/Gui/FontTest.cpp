#include "Gui/GuiFixture.h"

#include "Orrel/Gui/Font.h"
#include "Support/TempFiles.h"

#include "Core/Debug/Exception.h"
#include "Core/Drawing/Bitmap.h"

#include <cmath>
#include <cstdint>
#include <fstream>

using Vl::Orrel::Gui::Font;

namespace {

const char* const TestFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

} // namespace

class FontTest : public GuiFixture {
protected:
    boost::intrusive_ptr<Font> MakeFont(Properties properties, int height = 16)
    {
        properties.emplace_back("Font", boost::any(std::string(TestFont)));
        properties.emplace_back("Device2d", Id("Device2d"));
        properties.emplace_back("Height", boost::any(height));
        return Make<Font>("Font", properties);
    }

    // Every glyph lies inside the atlas and no two overlap.
    static void ExpectGlyphsInsideAndApart(const Font& font)
    {
        for (int a = Font::FirstChar; a < Font::FirstChar + Font::CharCount; ++a) {
            const Font::Glyph& ga = font.GetGlyph(char(a));
            EXPECT_GE(ga.uvMin.x, 0.0f);
            EXPECT_GE(ga.uvMin.y, 0.0f);
            EXPECT_LE(ga.uvMax.x, 1.0f);
            EXPECT_LE(ga.uvMax.y, 1.0f);
            for (int b = a + 1; b < Font::FirstChar + Font::CharCount; ++b) {
                const Font::Glyph& gb = font.GetGlyph(char(b));
                const bool apart = ga.uvMax.x <= gb.uvMin.x || gb.uvMax.x <= ga.uvMin.x ||
                                   ga.uvMax.y <= gb.uvMin.y || gb.uvMax.y <= ga.uvMin.y;
                EXPECT_TRUE(apart) << char(a) << " overlaps " << char(b);
            }
        }
    }
};

TEST_F(FontTest, AtlasHoldsEveryGlyphAsWhiteCoverageInAlpha)
{
    auto font = MakeFont({});
    const int side = font->GetAtlasSide();
    ASSERT_GT(side, 0);
    EXPECT_EQ(side & (side - 1), 0); // a power of two
    ASSERT_TRUE(font->GetTexture());
    EXPECT_EQ(font->GetTexture()->GetDesc().width, side);

    const Font::Glyph& space = font->GetGlyph(' ');
    EXPECT_EQ(space.uvMin, space.uvMax);
    EXPECT_GT(space.advance, 0);

    ExpectGlyphsInsideAndApart(*font);

    // The 'I' glyph: a solid bar, so its middle texel is white and well covered.
    const Font::Glyph& bar = font->GetGlyph('I');
    EXPECT_LT(bar.bearingY, 0);
    const int x = int((bar.uvMin.x + bar.uvMax.x) / 2 * side);
    const int y = int((bar.uvMin.y + bar.uvMax.y) / 2 * side);
    const std::uint32_t texel = reinterpret_cast<const std::uint32_t*>(font->GetAtlas()->GetRow(y))[x];
    EXPECT_EQ(texel & 0xffffffu, 0xffffffu);
    EXPECT_GT(texel >> 24, 128u);
    // Outside every glyph the atlas is transparent.
    EXPECT_EQ(reinterpret_cast<const std::uint32_t*>(font->GetAtlas()->GetRow(side - 1))[side - 1], 0u);
}

// A "Height" whose atlas would pass the device's largest texture (4096 here) renders its glyphs
// smaller into an atlas that fits, and lays the text out as "Height" says.
TEST_F(FontTest, AtlasPastTheLargestTextureIsRenderedSmallerWithTheSameLayout)
{
    auto big = MakeFont({}, 1000);
    auto reference = MakeFont({}, 200);
    ASSERT_LE(big->GetAtlasSide(), 4096);
    ASSERT_TRUE(big->GetTexture());
    EXPECT_EQ(big->GetTexture()->GetDesc().width, big->GetAtlasSide());
    ASSERT_EQ(reference->GetAtlasSide(), reference->GetTexture()->GetDesc().width);
    for (char c : {'I', 'W', 'g'}) {
        SCOPED_TRACE(c);
        const Font::Glyph& large = big->GetGlyph(c);
        const Font::Glyph& small = reference->GetGlyph(c);
        EXPECT_NEAR(large.advance, 5 * small.advance, 6);
        EXPECT_NEAR(large.width, 5 * small.width, 12);
        EXPECT_NEAR(large.rows, 5 * small.rows, 12);
        EXPECT_NEAR(large.bearingY, 5 * small.bearingY, 12);
        // Its texels: fewer than its pixels, but more than a tenth of them.
        const float texels = (large.uvMax.y - large.uvMin.y) * float(big->GetAtlasSide());
        EXPECT_LT(texels, float(large.rows));
        EXPECT_GT(texels, float(large.rows) / 10);
    }
}

// A mistyped "Height" of tens of thousands of pixels costs what the screen can show: its glyphs
// are rendered no taller than the back buffer (600 here), and the text keeps the layout of the
// "Height" given.
TEST_F(FontTest, HugeHeightIsRenderedNoTallerThanTheScreen)
{
    auto huge = MakeFont({}, 30000);
    auto reference = MakeFont({}, 300);
    ASSERT_TRUE(huge->GetTexture());
    EXPECT_LE(huge->GetAtlasSide(), 4096);
    for (char c : {'I', 'W', 'g'}) {
        SCOPED_TRACE(c);
        const Font::Glyph& large = huge->GetGlyph(c);
        const Font::Glyph& small = reference->GetGlyph(c);
        EXPECT_NEAR(large.advance, 100 * small.advance, 100);
        EXPECT_NEAR(large.rows, 100 * small.rows, 200);
        const float texels = (large.uvMax.y - large.uvMin.y) * float(huge->GetAtlasSide());
        EXPECT_LE(texels, 1.1f * 600.0f) << "about an em of the screen's height at most";
        EXPECT_GT(texels, 0.0f);
    }
}

// Glyphs of 300 and 500 pixels once made an atlas of 4096 x 4096 (64 MB, and seconds to upload
// with its mip chain). The atlas stays within 2048 x 2048: the glyphs are packed tallest first
// and rendered as large as then fits, every one inside and apart, with the layout of "Height".
TEST_F(FontTest, LargeHeightsKeepTheAtlasWithinItsBudgetAndTheirLayout)
{
    auto reference = MakeFont({}, 100);
    for (const int height : {300, 500}) {
        SCOPED_TRACE(height);
        auto large = MakeFont({}, height);
        EXPECT_LE(large->GetAtlasSide(), 2048);
        ASSERT_TRUE(large->GetTexture());
        EXPECT_EQ(large->GetTexture()->GetDesc().width, large->GetAtlasSide());
        ExpectGlyphsInsideAndApart(*large);
        const int scale = height / 100;
        for (char c : {'I', 'W', 'g', '|'}) {
            SCOPED_TRACE(c);
            const Font::Glyph& glyph = large->GetGlyph(c);
            const Font::Glyph& small = reference->GetGlyph(c);
            EXPECT_NEAR(glyph.advance, scale * small.advance, 2 * scale);
            EXPECT_NEAR(glyph.rows, scale * small.rows, 2 * scale);
            // Rendered as large as the budget allows: far more than the 100-pixel glyph's texels.
            const float texels = (glyph.uvMax.y - glyph.uvMin.y) * float(large->GetAtlasSide());
            EXPECT_LE(texels, float(glyph.rows));
            EXPECT_GT(texels, 2.0f * float(small.rows));
        }
    }
}

TEST_F(FontTest, BadFontFilesThrowTheirMessages)
{
    const std::string notAFont = Vl::Tests::TempPath("notafont.ttf");
    std::ofstream(notAFont) << "this is not a font";
    const std::string missing = Vl::Tests::TempPath("missing.ttf");
    const struct {
        std::string file;
        std::string message;
        int line;
    } cases[] = {
        {notAFont, "It appears that the font format is unsupported. font: '" + notAFont + "'", 150},
        {missing, "Font '" + missing + "' could not be opened or read or is simply broken.", 156}};
    for (const auto& c : cases) {
        try {
            Make<Font>("Bad", {{"Font", boost::any(c.file)}, {"Device2d", Id("Device2d")}});
            ADD_FAILURE() << "no exception for " << c.file;
        } catch (const Vl::Core::Debug::Exception& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
            EXPECT_EQ(error.GetFile(), "Orrel\\Gui\\Font");
            EXPECT_EQ(error.GetLine(), c.line);
        }
    }
}

TEST_F(FontTest, TextDrawsOneQuadPerCharacterAtPixelSizeWithoutScaling)
{
    auto font = MakeFont({{"Text", boost::any(std::string("Hi ab\x01"))},
                          {"Scaling", boost::any(false)},
                          {"Position", boost::any(Vector2(0.5f, 0.25f))}});
    mDevice2d->Render(); // builds the screen quad set
    mDevice->ClearCalls();
    mDevice2d->Render();

    // The control character has no glyph and is skipped; the blank draws a zero-size quad.
    EXPECT_EQ(mDevice->CountCalls(DeviceMethod::Draw), 5u);
    EXPECT_FLOAT_EQ(font->GetScaleX(), 1.0f);
    EXPECT_FALSE(boost::any_cast<bool>(font->GetType().GetProperty(
        boost::any(static_cast<Vl::Core::Reflection::IObject*>(font.get())), "PreserveDimension")));
    const Font::Glyph& h = font->GetGlyph('H');
    const auto sizes = SentValues("screenSize");
    ASSERT_FALSE(sizes.empty());
    EXPECT_FLOAT_EQ(sizes[0].GetVector().x, float(h.width) / 800);
    EXPECT_FLOAT_EQ(sizes[0].GetVector().y, float(h.rows) / 600);
    EXPECT_EQ(SentValues("diffuseTexture").back().texture, font->GetTexture());
}

TEST_F(FontTest, ScalingFitsTheTextToTextWidthEveryFrameOnlyWhilePreserving)
{
    auto preserved = MakeFont({{"Text", boost::any(std::string("ab"))}});
    auto fixed = MakeFont({{"Text", boost::any(std::string("ab"))},
                           {"PreserveDimension", boost::any(false)}});
    mDevice2d->Render();
    const float first = preserved->GetScaleX();
    ASSERT_GT(first, 0.0f);
    EXPECT_FLOAT_EQ(fixed->GetScaleX(), first);
    // The drawn width: from the ink of 'a' to the ink of 'b' placed by the advance of 'a'.
    const Font::Glyph& a = preserved->GetGlyph('a');
    const Font::Glyph& b = preserved->GetGlyph('b');
    const int inkWidth = a.advance + b.bearingX + b.width - a.bearingX;
    EXPECT_FLOAT_EQ(first, 800.0f / float(inkWidth));

    preserved->SetText("abab");
    fixed->SetText("abab");
    mDevice2d->Render();
    EXPECT_NEAR(preserved->GetScaleX(), first / 2, 1e-4f);
    EXPECT_FLOAT_EQ(fixed->GetScaleX(), first);

    // A text without extent keeps the factors rather than dividing by zero.
    preserved->SetText("  ");
    mDevice2d->Render();
    EXPECT_NEAR(preserved->GetScaleX(), first / 2, 1e-4f);
}

// A "Height" of 0 or less would render an empty atlas and an invisible text, and one past 65535
// is refused by FreeType as if the file were broken: both refused by name, with the value.
TEST_F(FontTest, HeightOutsideTheGlyphSizesIsRefusedNamingTheItem)
{
    const auto tooLarge = [](int height) {
        return "Font \"Font\" ('" + std::string(TestFont) + "'): its \"Height\" " +
               std::to_string(height) + " is beyond the largest glyph size, 65535 pixels.";
    };
    const struct {
        int height;
        std::string message;
    } cases[] = {
        {0, "Font \"Font\": its \"Height\" 0 is not a glyph size; give 1 pixel or more."},
        {-5, "Font \"Font\": its \"Height\" -5 is not a glyph size; give 1 pixel or more."},
        {65536, tooLarge(65536)},
        {70000, tooLarge(70000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        try {
            MakeFont({}, c.height);
            ADD_FAILURE() << "accepted";
        } catch (const Vl::Core::Debug::Exception& error) {
            EXPECT_EQ(error.GetMessage(), c.message);
        }
    }
}

// A text placed at a NaN or infinite position would vanish: it is refused, as a camera is.
TEST_F(FontTest, NonFinitePositionIsRefusedNamingTheItem)
{
    const float nan = std::nanf("");
    struct Case {
        Vector2 position;
        const char* message;
    };
    const Case cases[] = {
        {Vector2(nan, 0.05f), "Font 'Font': \"Position\" (nan;0.05) is not a finite vector"},
        {Vector2(0.0f, -INFINITY), "Font 'Font': \"Position\" (0;-inf) is not a finite vector"},
    };
    for (const Case& c : cases) {
        try {
            MakeFont({{"Position", boost::any(c.position)}});
            ADD_FAILURE() << "accepted " << c.message;
        } catch (const Vl::Core::Debug::Exception& error) {
            EXPECT_EQ(error.GetMessage(), c.message);
        }
    }
}
