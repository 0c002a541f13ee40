#include "OrrelD3d9/DeviceFixture.h"

#include "Orrel/Gui/Device2d.h"
#include "Orrel/Gui/Font.h"
#include "Orrel/Gui/ScreenQuad.h"
#include "Orrel/Rendering/RenderingUtility.h"

#include "Core/Data/Chunk.h"
#include "Core/Drawing/Bitmap.h"

#include "D3d9/Raster/Texel.h"

#include <algorithm>
#include <array>
#include <string>
#include <cstdint>
#include <vector>

using Vl::Core::Math::Vector2;
using Vl::Core::Math::Vector4;
using Vl::Orrel::Rendering::IDevice;

// The overlay's screen programs compiled by the Cg back end and drawn by the software device.
class RealDeviceTest : public DeviceFixture {
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        InitializeWindowed();
        deviceRef = device;
        boost::any black(Vector4<float>(0, 0, 0, 1));
        device->SetState(IDevice::State::ClearColor, black);
    }

    void TearDown() override
    {
        Vl::Orrel::Gui::ReleaseScreenQuadResources();
        deviceRef.reset();
        DeviceFixture::TearDown();
    }

    // Colour of a pixel of the presented frame as 0..255 r, g, b.
    std::array<int, 3> Pixel(int x, int y)
    {
        const D3d9::PresentedFrame& frame =
            static_cast<D3d9::Device*>(device->GetD3DDevice().Get())->LastPresented();
        float rgba[4];
        D3d9::Raster::Texel::Read(frame.Pixels.data(), frame.Pitch, frame.Format, x, y, rgba);
        return {int(rgba[0] * 255.0f + 0.5f), int(rgba[1] * 255.0f + 0.5f),
                int(rgba[2] * 255.0f + 0.5f)};
    }

    // One frame of a DejaVu text at "Height" 32 placed at (x, y) and stretched to width x
    // height, on a black screen; answers the font item.
    boost::intrusive_ptr<Vl::Orrel::Gui::Font> DrawText(const std::string& text, float x, float y,
                                                        float width, float height)
    {
        device->SetId("RealDevice");
        const auto object = [](Vl::Core::Reflection::IObject* o) { return boost::any(o); };
        boost::intrusive_ptr<Vl::Orrel::Gui::Device2d> overlay(new Vl::Orrel::Gui::Device2d());
        overlay->SetId("RealOverlay");
        overlay->GetType().SetProperty(object(overlay.get()), "Device",
                                       boost::any(Vl::Core::Engine::Identifier("RealDevice")));
        auto chunk = Vl::Core::Data::Chunk::Create("Device2d");
        overlay->Configure(chunk, false);

        boost::intrusive_ptr<Vl::Orrel::Gui::Font> font(new Vl::Orrel::Gui::Font());
        const std::pair<const char*, boost::any> properties[] = {
            {"Font", boost::any(std::string("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))},
            {"Height", boost::any(32)},
            {"Text", boost::any(text)},
            {"TextWidth", boost::any(width)},
            {"TextHeight", boost::any(height)},
            {"Position", boost::any(Vector2<float>(x, y))},
            {"Device2d", boost::any(Vl::Core::Engine::Identifier("RealOverlay"))}};
        for (const auto& [key, value] : properties) {
            font->GetType().SetProperty(object(font.get()), key, value);
        }
        auto fontChunk = Vl::Core::Data::Chunk::Create("Font");
        font->Configure(fontChunk, false);

        device->Begin();
        device->Clear(true, true, true);
        overlay->Render();
        device->End();
        device->Flip(false);
        return font;
    }

    boost::intrusive_ptr<IDevice> deviceRef;
};

TEST_F(RealDeviceTest, FlatAndTexturedQuadsCoverTheirScreenRectangles)
{
    // A 2 x 2 green texture for the queued quad.
    Vl::Core::Drawing::Bitmap image(2, 2, Vl::Core::Drawing::PixelFormat(
                                              32, 0xff0000, 0xff00, 0xff, 0xff000000,
                                              Vl::Core::Drawing::PixelFormat::IntegerFlag));
    for (int y = 0; y < 2; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(image.GetRow(y));
        row[0] = row[1] = 0xff00ff00u;
    }
    std::vector<Vl::Core::Drawing::Bitmap*> images{&image};
    auto texture = Vl::Orrel::Rendering::CreateTexture(images, deviceRef);
    ASSERT_TRUE(texture);

    device->SetId("RealDevice");
    boost::intrusive_ptr<Vl::Orrel::Gui::Device2d> overlay(new Vl::Orrel::Gui::Device2d());
    overlay->GetType().SetProperty(boost::any(static_cast<Vl::Core::Reflection::IObject*>(overlay.get())),
                                   "Device", boost::any(Vl::Core::Engine::Identifier("RealDevice")));
    auto chunk = Vl::Core::Data::Chunk::Create("Device2d");
    overlay->Configure(chunk, false);
    ASSERT_TRUE(overlay->GetDevice());

    device->Begin();
    device->Clear(true, true, true);
    // Red over the left half of the top half; green queued over the bottom-right quarter.
    Vl::Orrel::Gui::DrawQuad(Vector2<float>(0, 0), Vector2<float>(0.5f, 0.5f), 0,
                             Vector4<float>(1, 0, 0, 1), Vector2<float>(0, 0), Vector2<float>(1, 1),
                             nullptr, deviceRef, true, false);
    overlay->QueueQuad(Vector2<float>(0.5f, 0.5f), Vector2<float>(0.5f, 0.5f), 0,
                       Vector4<float>(1, 1, 1, 1), Vector2<float>(0, 0), Vector2<float>(1, 1), 0,
                       texture);
    overlay->Render();
    device->End();
    device->Flip(false);

    EXPECT_EQ(Pixel(100, 100), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(Pixel(500, 400), (std::array<int, 3>{0, 255, 0}));
    EXPECT_EQ(Pixel(500, 100), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(Pixel(100, 400), (std::array<int, 3>{0, 0, 0}));
}

TEST_F(RealDeviceTest, TextFromTheGlyphAtlasReachesTheScreen)
{
    auto font = DrawText("I", 0.4f, 0.25f, 0.2f, 0.5f);

    // The middle of the bar of the stretched 'I' is white; the screen's corner stays black.
    const Vl::Orrel::Gui::Font::Glyph& bar = font->GetGlyph('I');
    const float middle = 0.4f + float(bar.width) / 2 / 640 * font->GetScaleX();
    EXPECT_EQ(Pixel(int(middle * 640), 240), (std::array<int, 3>{255, 255, 255}));
    EXPECT_EQ(Pixel(5, 5), (std::array<int, 3>{0, 0, 0}));
}

// A text stretched to "TextWidth" x "TextHeight" from "Position" fills that box: its ink reaches
// each edge within a pixel or two, whatever the advances between narrow glyphs and blanks, the
// bearings, and the descenders below the baseline make of it.
TEST_F(RealDeviceTest, StretchedTextFillsItsBox)
{
    // Box x 64..384, y 48..144 of the 640 x 480 screen.
    const int left = 64;
    const int right = 384;
    const int top = 48;
    const int bottom = 144;
    for (const char* text : {"iiiiiiiiiiiiiiiiiiii", ". . . . . . . .", "Hello, world", "a_b", "WWWW",
                             "Tamsel/Brindlock", "jgpqy", " hi "}) {
        SCOPED_TRACE(text);
        auto font = DrawText(text, 0.1f, 0.1f, 0.5f, 0.2f);
        int inkLeft = 640;
        int inkRight = -1;
        int inkTop = 480;
        int inkBottom = -1;
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) {
                if (Pixel(x, y)[0] > 16) {
                    inkLeft = std::min(inkLeft, x);
                    inkRight = std::max(inkRight, x + 1);
                    inkTop = std::min(inkTop, y);
                    inkBottom = std::max(inkBottom, y + 1);
                }
            }
        }
        // Within two pixels and one glyph pixel as stretched: a glyph's outer column may hold
        // only faint coverage (13 of 255 at the left of this 'a'), all but invisible.
        const float acrossX = 2.0f + font->GetScaleX();
        const float acrossY = 2.0f + font->GetScaleY();
        // Blanks at the ends count as wide as they advance, so " hi " has no ink at its sides.
        if (text[0] != ' ') {
            EXPECT_NEAR(inkLeft, left, acrossX);
            EXPECT_NEAR(inkRight, right, acrossX);
        } else {
            EXPECT_GT(inkLeft, left + acrossX);
            EXPECT_LT(inkRight, right - acrossX);
        }
        EXPECT_NEAR(inkTop, top, acrossY);
        EXPECT_NEAR(inkBottom, bottom, acrossY);
    }
}
