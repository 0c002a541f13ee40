#include "OrrelD3d9/DeviceFixture.h"

#include "Orrel/Gui/Device2d.h"
#include "Orrel/Gui/Font.h"
#include "Orrel/Gui/ScreenQuad.h"
#include "Orrel/Rendering/RenderingUtility.h"

#include "Core/Data/Chunk.h"
#include "Core/Drawing/Bitmap.h"

#include "D3d9/Raster/Texel.h"

#include <array>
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
        {"Text", boost::any(std::string("I"))},
        {"TextWidth", boost::any(0.2f)},
        {"TextHeight", boost::any(0.5f)},
        {"Position", boost::any(Vector2<float>(0.4f, 0.25f))},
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

    // The middle of the bar of the stretched 'I' is white; the screen's corner stays black.
    const Vl::Orrel::Gui::Font::Glyph& bar = font->GetGlyph('I');
    const float middle = 0.4f + (float(bar.bearingX) + float(bar.width) / 2) / 640 * font->GetScaleX();
    EXPECT_EQ(Pixel(int(middle * 640), 240), (std::array<int, 3>{255, 255, 255}));
    EXPECT_EQ(Pixel(5, 5), (std::array<int, 3>{0, 0, 0}));
}
