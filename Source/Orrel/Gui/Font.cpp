#include "Orrel/Gui/Font.h"

#include "Orrel/Dag/RequireFinite.h"
#include "Orrel/Gui/ScreenQuad.h"
#include "Orrel/Rendering/RenderingUtility.h"

#include "Core/Debug/Report.h"
#include "Core/Debug/Exception.h"
#include "Core/Drawing/Bitmap.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace Vl::Orrel::Gui {

using Vl::Core::Math::Vector2;
using Vl::Orrel::Rendering::IDevice;

namespace {

// FreeType's error for a file in no format it knows.
constexpr FT_Error UnknownFileFormat = 2;
// The largest atlas side without a rendering device to ask: the usual largest texture.
constexpr int FallbackAtlasSide = 4096;
// The largest atlas side built at all, whatever the device holds: 16 MB of texels. A larger one
// (glyphs of 250 pixels and more) costs seconds to build and upload with its mip chain for glyphs
// drawn no larger than the screen; they are rendered smaller to fit this side instead.
constexpr int AtlasBudgetSide = 2048;
// The largest character size FreeType sets, in pixels.
constexpr int LargestHeight = 65535;

// Library and face released on every way out of Prepare.
struct FreeTypeFace {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~FreeTypeFace()
    {
        if (face) {
            FT_Done_Face(face);
        }
        if (library) {
            FT_Done_FreeType(library);
        }
    }
};

// The smallest power of two strictly greater than value; 0 for 0.
int NextPowerOfTwoAbove(long long value)
{
    if (value <= 0) {
        return 0;
    }
    long long side = 1;
    while (side <= value) {
        side *= 2;
    }
    return static_cast<int>(side);
}

struct Placement {
    int x = 0;
    int y = 0;
};

// Rows of glyphs left to right, a new row when the next one would reach the right edge. False when
// some glyph would reach past the side.
bool Pack(const std::array<Font::Glyph, Font::CharCount>& glyphs, int side,
          std::array<Placement, Font::CharCount>& placements)
{
    int x = 0;
    int y = 0;
    int rowBottom = 0;
    bool fits = true;
    for (int i = 0; i < Font::CharCount; ++i) {
        const Font::Glyph& glyph = glyphs[i];
        if (x + glyph.width >= side) {
            x = 0;
            y = rowBottom;
        }
        rowBottom = std::max(rowBottom, y + glyph.rows);
        if (x + glyph.width > side || y + glyph.rows > side) {
            fits = false;
        }
        placements[i] = Placement{x, y};
        x += glyph.width;
    }
    return fits;
}

// The glyphs' pixel sizes, bearings and advances at the face's current character size, with the
// largest bitmap width and row count. False when a glyph cannot be loaded. Nothing is rendered:
// loading a glyph sets the size its bitmap will have, so measuring costs the same at any size.
bool MeasureGlyphs(FT_Face face, std::array<Font::Glyph, Font::CharCount>& glyphs,
                   int& largestWidth, int& largestRows)
{
    largestWidth = 0;
    largestRows = 0;
    for (int i = 0; i < Font::CharCount; ++i) {
        if (FT_Load_Char(face, static_cast<FT_ULong>(Font::FirstChar + i), FT_LOAD_DEFAULT) != 0) {
            return false;
        }
        const FT_GlyphSlot slot = face->glyph;
        Font::Glyph& glyph = glyphs[i];
        glyph.bearingX = slot->bitmap_left;
        glyph.bearingY = -slot->bitmap_top;
        glyph.advance = static_cast<int>(slot->metrics.horiAdvance >> 6);
        glyph.width = static_cast<int>(slot->bitmap.width);
        glyph.rows = static_cast<int>(slot->bitmap.rows);
        largestWidth = std::max(largestWidth, glyph.width);
        largestRows = std::max(largestRows, glyph.rows);
    }
    return true;
}

// The atlas side for the glyphs and their places in it: an estimate from the largest glyph,
// doubled until every glyph fits.
int AtlasSide(const std::array<Font::Glyph, Font::CharCount>& glyphs, int largestWidth,
              int largestRows, std::array<Placement, Font::CharCount>& placements)
{
    const double area = static_cast<double>(largestRows) * largestWidth * Font::CharCount;
    int side = NextPowerOfTwoAbove(static_cast<long long>(std::floor(std::sqrt(area))));
    while (side > 0 && !Pack(glyphs, side, placements)) {
        side *= 2;
    }
    return side;
}

// Rows of glyphs, tallest first, within a width of side: far less room lost than in character
// order, where a row is as tall as its tallest glyph. Answers the height the rows take, or for a
// glyph wider than side the height that would need as much shrinking; all fit when it is at most
// side.
long long PackTallestFirst(const std::array<Font::Glyph, Font::CharCount>& glyphs, int side,
                           std::array<Placement, Font::CharCount>& placements)
{
    std::array<int, Font::CharCount> order{};
    for (int i = 0; i < Font::CharCount; ++i) {
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(),
                     [&glyphs](int a, int b) { return glyphs[a].rows > glyphs[b].rows; });
    int x = 0;
    int y = 0;
    int rowBottom = 0;
    long long needed = 0;
    for (const int i : order) {
        const Font::Glyph& glyph = glyphs[i];
        if (x + glyph.width > side) {
            x = 0;
            y = rowBottom;
        }
        rowBottom = std::max(rowBottom, y + glyph.rows);
        placements[i] = Placement{x, y};
        x += glyph.width;
        if (glyph.width > side) {
            needed = std::max(needed, static_cast<long long>(glyph.width) * glyph.width / side + 1);
        }
    }
    return std::max<long long>(needed, rowBottom);
}

} // namespace

Font::FontType Font::sFontType;

const Vl::Core::Reflection::IType& Font::GetType() const
{
    return IsScripted() ? ScriptWrapper::GetType() : sFontType;
}

Font::Font() = default;
Font::~Font() = default;

void Font::Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload)
{
    if (!reload) {
        Vl::Orrel::Dag::RequireFinite("Font '" + GetId().GetText() + "'", "Position", mPosition);
    }
    OverlayItem::Configure(chunk, reload);
    if (!reload) {
        Prepare();
    }
}

namespace {

constexpr const char* FontSource = "Orrel\\Gui\\Font";

} // namespace

void Font::Prepare()
{
    // A glyph size of 0 or less renders nothing: a mistyped "Height" is refused by name rather
    // than giving an empty atlas and an invisible text.
    if (mHeight < 1) {
        VL_THROW("Font \"" + GetId().GetText() + "\": its \"Height\" " + std::to_string(mHeight) +
                 " is not a glyph size; give 1 pixel or more.");
    }
    // FreeType renders glyphs of at most 65535 pixels and refuses a larger size as it would a
    // broken file: said here, with the value and the limit.
    if (mHeight > LargestHeight) {
        VL_THROW("Font \"" + GetId().GetText() + "\" ('" + mFontFile + "'): its \"Height\" " +
                 std::to_string(mHeight) + " is beyond the largest glyph size, " +
                 std::to_string(LargestHeight) + " pixels.");
    }
    FreeTypeFace ft;
    if (FT_Init_FreeType(&ft.library) != 0) {
        ft.library = nullptr;
        VL_THROW_AT(FontSource, 139, "Font error");
    }
    const FT_Error opened = FT_New_Face(ft.library, mFontFile.c_str(), 0, &ft.face);
    if (opened != 0) {
        ft.face = nullptr;
        if (opened == UnknownFileFormat) {
            VL_THROW_AT(FontSource, 150,
                        "It appears that the font format is unsupported. font: '" + mFontFile + "'");
        }
        VL_THROW_AT(FontSource, 156,
                    "Font '" + mFontFile + "' could not be opened or read or is simply broken.");
    }
    if (FT_Set_Char_Size(ft.face, 0, static_cast<FT_F26Dot6>(mHeight) * 64, 72, 72) != 0) {
        VL_THROW_AT(FontSource, 156,
                    "Font '" + mFontFile + "' could not be opened or read or is simply broken.");
    }

    // Metrics pass: the glyphs as the text is laid out, in pixels of "Height".
    std::array<Glyph, CharCount> glyphs{};
    int largestWidth = 0;
    int largestRows = 0;
    if (!MeasureGlyphs(ft.face, glyphs, largestWidth, largestRows)) {
        VL_THROW_AT(FontSource, 174, "BLAAAR");
    }
    std::array<Placement, CharCount> placements{};
    int side = AtlasSide(glyphs, largestWidth, largestRows, placements);

    // Glyphs taller than the screen, or whose atlas would pass the largest texture the device
    // can hold or the atlas budget, would show no more detail than the screen or the texture
    // has: they are rendered smaller instead (at most as tall as the back buffer, and so that
    // their atlas fits) and keep the layout of "Height" (the texture has less detail, the text
    // the same size). So the rendering costs no more for a large or mistyped "Height" than for
    // an atlas of the budget.
    std::array<Glyph, CharCount> rendered = glyphs;
    const int largestSide = LargestAtlasSide();
    FT_F26Dot6 size = static_cast<FT_F26Dot6>(mHeight) * 64;
    const int screenHeight = GetDeviceCaps().Height;
    if (screenHeight > 0 && mHeight > screenHeight) {
        size = static_cast<FT_F26Dot6>(screenHeight) * 64;
        if (FT_Set_Char_Size(ft.face, 0, size, 72, 72) != 0 ||
            !MeasureGlyphs(ft.face, rendered, largestWidth, largestRows)) {
            VL_THROW_AT(FontSource, 174, "BLAAAR");
        }
        side = AtlasSide(rendered, largestWidth, largestRows, placements);
    }
    if (side > largestSide) {
        // Packed tallest first into the largest side, rendered as large as fits: the glyphs'
        // size is cut by the square root of the room they lack, a little more each round.
        side = largestSide;
        for (long long used = PackTallestFirst(rendered, side, placements); used > side;
             used = PackTallestFirst(rendered, side, placements)) {
            const double shrink = std::min(0.98, std::sqrt(static_cast<double>(side) / used));
            size = std::min(size - 1, static_cast<FT_F26Dot6>(static_cast<double>(size) * shrink));
            if (size <= 0 || FT_Set_Char_Size(ft.face, 0, size, 72, 72) != 0 ||
                !MeasureGlyphs(ft.face, rendered, largestWidth, largestRows)) {
                VL_THROW_AT(FontSource, 174, "BLAAAR");
            }
        }
    }

    const Vl::Core::Drawing::PixelFormat argb(32, 0xff0000, 0xff00, 0xff, 0xff000000,
                                              Vl::Core::Drawing::PixelFormat::IntegerFlag);
    auto atlas = boost::make_shared<Vl::Core::Drawing::Bitmap>(side, side, argb);
    for (int y = 0; y < side; ++y) {
        std::fill_n(reinterpret_cast<std::uint32_t*>(atlas->GetRow(y)), side, 0u);
    }

    // Packing pass: every glyph rendered again and copied to its place. The coverage becomes the
    // alpha of white texels.
    for (int i = 0; i < CharCount; ++i) {
        if (FT_Load_Char(ft.face, static_cast<FT_ULong>(FirstChar + i), FT_LOAD_RENDER) != 0) {
            VL_THROW_AT(FontSource, 207, "Unable to load font character.");
        }
        const FT_Bitmap& bitmap = ft.face->glyph->bitmap;
        const Glyph& drawn = rendered[i];
        const Placement place = placements[i];
        const int width = std::min(drawn.width, static_cast<int>(bitmap.width));
        const int rows = std::min(drawn.rows, static_cast<int>(bitmap.rows));
        if (bitmap.buffer && bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
            for (int row = 0; row < rows; ++row) {
                const unsigned char* source = bitmap.pitch >= 0
                    ? bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch
                    : bitmap.buffer + static_cast<std::ptrdiff_t>(rows - 1 - row) * -bitmap.pitch;
                auto* target = reinterpret_cast<std::uint32_t*>(atlas->GetRow(place.y + row)) + place.x;
                for (int column = 0; column < width; ++column) {
                    const std::uint32_t coverage = source[column];
                    target[column] = coverage == 0 ? 0u : (coverage << 24) | 0x00ffffffu;
                }
            }
        }
        const float size = side > 0 ? static_cast<float>(side) : 1.0f;
        Glyph& glyph = glyphs[i];
        glyph.uvMin = Vector2<float>(static_cast<float>(place.x) / size,
                                     static_cast<float>(place.y) / size);
        glyph.uvMax = Vector2<float>(static_cast<float>(place.x + drawn.width) / size,
                                     static_cast<float>(place.y + drawn.rows) / size);
    }

    mGlyphs = glyphs;
    mSide = side;
    mAtlas = atlas;
    boost::intrusive_ptr<IDevice> device = GetRenderingDevice();
    if (device && side > 0) {
        std::vector<Vl::Core::Drawing::Bitmap*> images{mAtlas.get()};
        SetTexture(Vl::Orrel::Rendering::CreateTexture(images, device));
    }
}

int Font::LargestAtlasSide() const
{
    boost::intrusive_ptr<IDevice> device = GetRenderingDevice();
    if (!device) {
        return std::min(FallbackAtlasSide, AtlasBudgetSide);
    }
    const Vl::Orrel::Rendering::DeviceCaps& caps = device->GetCaps();
    const int largest = std::min(caps.MaxTextureWidth, caps.MaxTextureHeight);
    return std::min(largest > 0 ? largest : FallbackAtlasSide, AtlasBudgetSide);
}

void Font::Draw(IDevice2d* /*device*/)
{
    boost::intrusive_ptr<IDevice> device = GetRenderingDevice();
    const Vl::Orrel::Rendering::DeviceCaps caps = GetDeviceCaps();
    if (!device || caps.Width <= 0 || caps.Height <= 0) {
        return;
    }
    const float W = static_cast<float>(caps.Width);
    const float H = static_cast<float>(caps.Height);

    // Measure what is drawn, in glyph pixels from the pen's start on the baseline: the ink of
    // every glyph where the pen's advances place it, and a blank as wide as its advance (blanks at
    // either end belong to the text). The stretched text then fills "TextWidth" x "TextHeight"
    // from "Position", however far the advances, bearings, ascenders and descenders reach.
    const TextExtent extent = MeasureText();

    if (mScaleX == 0.0f || mPreserveDimension) {
        if (mScaling) {
            // A text without extent (empty, blanks only) keeps the factors it had.
            if (extent.right > extent.left && extent.bottom > extent.top) {
                mScaleX = W * mTextWidth / static_cast<float>(extent.right - extent.left);
                mScaleY = H * mTextHeight / static_cast<float>(extent.bottom - extent.top);
            }
        } else {
            mScaleX = 1.0f;
            mScaleY = 1.0f;
            mPreserveDimension = false;
        }
    }

    // The extent's left and top edges land on "Position".
    const float baseline = mPosition.y - static_cast<float>(extent.top) / H * mScaleY;
    float pen = mPosition.x - static_cast<float>(extent.left) / W * mScaleX;
    AlphaBlend(IDevice::BlendMode::SrcAlpha, IDevice::BlendMode::InvSrcAlpha, IDevice::BlendOp::Add,
               true, device);
    for (char c : mText) {
        const int code = static_cast<unsigned char>(c);
        if (code < FirstChar || code >= FirstChar + CharCount) {
            continue;
        }
        const Glyph& glyph = mGlyphs[code - FirstChar];
        const Vector2<float> size(static_cast<float>(glyph.width) / W * mScaleX,
                                  static_cast<float>(glyph.rows) / H * mScaleY);
        const Vector2<float> position(pen + static_cast<float>(glyph.bearingX) / W * mScaleX,
                                      baseline + static_cast<float>(glyph.bearingY) / H * mScaleY);
        DrawQuad(position, size, 0.0f, mColor, glyph.uvMin, glyph.uvMax, GetTexture(), device, true,
                 true);
        pen += static_cast<float>(glyph.advance) / W * mScaleX;
    }
}

Font::TextExtent Font::MeasureText() const
{
    TextExtent extent;
    bool horizontal = false;
    bool vertical = false;
    int pen = 0;
    for (char c : mText) {
        const int code = static_cast<unsigned char>(c);
        if (code < FirstChar || code >= FirstChar + CharCount) {
            continue;
        }
        const Glyph& glyph = mGlyphs[code - FirstChar];
        const bool inked = glyph.width > 0 && glyph.rows > 0;
        const int left = inked ? pen + glyph.bearingX : pen;
        const int right = inked ? left + glyph.width : pen + glyph.advance;
        extent.left = horizontal ? std::min(extent.left, left) : left;
        extent.right = horizontal ? std::max(extent.right, right) : right;
        horizontal = true;
        if (inked) {
            const int bottom = glyph.bearingY + glyph.rows;
            extent.top = vertical ? std::min(extent.top, glyph.bearingY) : glyph.bearingY;
            extent.bottom = vertical ? std::max(extent.bottom, bottom) : bottom;
            vertical = true;
        }
        pen += glyph.advance;
    }
    return extent;
}

void Font::SetText(const std::string& text)
{
    mText = text;
}

void Font::SetPosition(const Vector2<float>& position)
{
    mPosition = position;
}

int Font::GetHeight()
{
    return mHeight;
}

float Font::GetTextHeight()
{
    return mTextHeight;
}

void Font::DrawOnOwnDevice()
{
    boost::intrusive_ptr<IDevice2d> device2d = GetDevice2d();
    if (device2d) {
        Draw(device2d.get());
    }
}

} // namespace Vl::Orrel::Gui
