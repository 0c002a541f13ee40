#pragma once
// An overlay item that draws one line of text: the printable ASCII characters of a TrueType font
// are rendered once into a glyph atlas, and every frame the text is laid out along a baseline with
// one screen quad per character, optionally stretched to a fraction of the screen.

#include "Orrel/Gui/IFont.h"
#include "Orrel/Gui/OverlayItem.h"

#include "Core/Math/Vector2.h"
#include "Core/Math/Vector4.h"

#include <array>
#include <boost/shared_ptr.hpp>
#include <string>

namespace Vl::Core::Drawing {
class Bitmap;
}

namespace Vl::Orrel::Gui {

// Configuration keys: "Text" "Tamsel/Brindlock", "Font" "Arial.ttf" (a font file path), "Height"
// 100 (glyph size in pixels), "TextWidth" 1 and "TextHeight" 1 (the stretched text's extent as
// fractions of the back buffer), "Position" (0, 0) (left end and top edge), "Color" (1, 1, 1, 1),
// "PreserveDimension" true (refit every frame), "Scaling" true (stretch at all); plus those of
// OverlayItem. "Font" and "Height" take effect in Prepare, the others at the next frame.
//
// Characters outside 32..126 have no glyph and are skipped when measuring and drawing.
class VL_DAG_API Font : public OverlayItem, public IFont {
    VL_TYPE_DECLARATION(Font)
public:
    static constexpr int FirstChar = 32;
    static constexpr int CharCount = 95;

    struct Glyph {
        Vl::Core::Math::Vector2<float> uvMin;
        Vl::Core::Math::Vector2<float> uvMax;
        int bearingX = 0; // bitmap_left
        int bearingY = 0; // -bitmap_top: the bitmap's top edge relative to the baseline, y down
        int advance = 0;  // whole pixels
        int width = 0;    // bitmap size in pixels
        int rows = 0;
    };

    Font();
    ~Font() override;

    const Vl::Core::Reflection::IType& GetType() const override;
    // OverlayItem's first; then, in the first Configure, Prepare.
    void Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload) override;
    // Lays the text out and draws it with the item's own rendering device (the argument is not
    // used). Leaves blending on (source alpha).
    void Draw(IDevice2d* device) override;

    // --- IFont
    void SetText(const std::string& text) override;
    void SetPosition(const Vl::Core::Math::Vector2<float>& position) override;
    int GetHeight() override;
    float GetTextHeight() override;
    void DrawOnOwnDevice() override;

    // Renders the 95 glyphs of "Font" at "Height" into the atlas and, when the item has a
    // rendering device, makes the atlas texture. Throws Vl::Core::Debug::Exception for any
    // FreeType failure ("It appears that the font format is unsupported. font: '...'" for a file
    // that is no font, "Font '...' could not be opened or read or is simply broken." for others).
    // When the estimated atlas side leaves glyphs outside, the side is doubled until all fit.
    // An atlas larger than 2048 or than the rendering device's largest texture (4096 without a
    // device) is not built: the glyphs are packed tallest first into that side and rendered
    // smaller until they fit, their layout staying that of "Height".
    void Prepare();

    // The text's drawn extent in glyph pixels, x from the pen's start, y down from the baseline:
    // the ink of every glyph placed by the advances before it, a blank counting as its advance
    // wide and not at all in height. All 0 for a text without glyphs.
    struct TextExtent {
        int left = 0;
        int right = 0;
        int top = 0;
        int bottom = 0;
    };
    TextExtent MeasureText() const;

    const Glyph& GetGlyph(char c) const { return mGlyphs[static_cast<unsigned char>(c) - FirstChar]; }
    int GetAtlasSide() const { return mSide; }
    const boost::shared_ptr<Vl::Core::Drawing::Bitmap>& GetAtlas() const { return mAtlas; }
    float GetScaleX() const { return mScaleX; }
    float GetScaleY() const { return mScaleY; }
    const std::string& GetText() const { return mText; }
    const Vl::Core::Math::Vector2<float>& GetTextPosition() const { return mPosition; }

private:
    // The largest atlas side worth building: the largest square texture of the rendering device,
    // and no more than the atlas budget.
    int LargestAtlasSide() const;

    std::string mText = "Tamsel/Brindlock";
    std::string mFontFile = "Arial.ttf";
    int mHeight = 100;
    float mTextWidth = 1.0f;
    float mTextHeight = 1.0f;
    Vl::Core::Math::Vector2<float> mPosition{0.0f, 0.0f};
    Vl::Core::Math::Vector4<float> mColor{1.0f, 1.0f, 1.0f, 1.0f};
    bool mPreserveDimension = true;
    bool mScaling = true;

    std::array<Glyph, CharCount> mGlyphs{};
    int mSide = 0;
    float mScaleX = 0.0f;
    float mScaleY = 0.0f;
    boost::shared_ptr<Vl::Core::Drawing::Bitmap> mAtlas;
};

class Font::FontType : public Vl::Core::Reflection::ClassType<Font, OverlayItem> {
public:
    FontType()
    {
        AddProperty("Text", &Font::mText);
        AddProperty("Font", &Font::mFontFile);
        AddProperty("Height", &Font::mHeight);
        AddProperty("TextWidth", &Font::mTextWidth);
        AddProperty("TextHeight", &Font::mTextHeight);
        AddProperty("Position", &Font::mPosition);
        AddProperty("Color", &Font::mColor);
        AddProperty("PreserveDimension", &Font::mPreserveDimension);
        AddProperty("Scaling", &Font::mScaling);
        AddInterface<IFont>();
    }
};

} // namespace Vl::Orrel::Gui
