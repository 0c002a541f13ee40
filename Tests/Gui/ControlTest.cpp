/*
 * Checks OverlayItem and Control against the recording devices of GuiFixture. Each actor is built
 * with Make, and its bindings are given by identifier: "Texture" is resolved through a texture
 * provider, and "Device2d" through the fixture's 2D device. On creation an item registers with
 * that 2D device, and Draw queues quads there. The tests cover texture lookup, the item's weak
 * hold on its device, how a control derives its pixel rectangle, drawing with blending, and parent
 * and font references.
 */
#include "Gui/GuiFixture.h"

#include "Orrel/Gui/Control.h"
#include "Orrel/Gui/Font.h"
#include "Orrel/Gui/OverlayItem.h"

using Vl::Orrel::Gui::Control;
using Vl::Orrel::Gui::ControlRect;
using Vl::Orrel::Gui::OverlayItem;

using ControlTest = GuiFixture;

TEST_F(ControlTest, OverlayItemRegistersAndQueuesItsTextureInTheTopLeftQuarter)
{
    auto texture = MakeTexture();
    // The provider must stay alive in this local variable for the "Picture" binding to resolve;
    // "Null" binds no texture.
    auto provider = MakeProvider("Picture", texture);
    auto item = Make<OverlayItem>("Item", {{"Texture", Id("Picture")}, {"Device2d", Id("Device2d")}});
    auto plain = Make<OverlayItem>("Plain", {{"Texture", Id("Null")}, {"Device2d", Id("Device2d")}});
    // Both items registered with the 2D device when they were created.
    ASSERT_EQ(mDevice2d->GetItems().size(), 2u);
    EXPECT_EQ(item->GetTexture(), texture);
    EXPECT_FALSE(plain->GetTexture());
    // The caps come from the fixture's 800 x 600 rendering device.
    EXPECT_EQ(item->GetDeviceCaps().Width, 800);

    // Draw only queues a quad for each item; nothing reaches the rendering device here.
    item->Draw(mDevice2d.get());
    plain->Draw(mDevice2d.get());
    ASSERT_EQ(mDevice2d->GetQueue().size(), 2u);
    const auto& quad = mDevice2d->GetQueue().begin()->second;
    EXPECT_EQ(quad.position, Vector2(0, 0));
    // A size of 0.5 by 0.5 at the origin covers the top-left quarter of the screen.
    EXPECT_EQ(quad.size, Vector2(0.5f, 0.5f));
    EXPECT_EQ(quad.texture, texture);
    // The second queued entry is the plain item's, and it has no texture.
    EXPECT_FALSE(std::next(mDevice2d->GetQueue().begin())->second.texture);
}

TEST_F(ControlTest, ItemDoesNotKeepItsDeviceAlive)
{
    auto item = Make<OverlayItem>("Item", {{"Device2d", Id("Device2d")}});
    EXPECT_TRUE(item->GetDevice2d());
    // Dropping the fixture's pointer destroys the 2D device, because the item does not own it;
    // afterwards the item reports no device and caps with a width of 0.
    mDevice2d.reset();
    EXPECT_FALSE(item->GetDevice2d());
    EXPECT_EQ(item->GetDeviceCaps().Width, 0);
}

TEST_F(ControlTest, PixelRectangleComesFromPositionAndTextureSize)
{
    auto provider = MakeProvider("Picture", MakeTexture(16, 8));
    auto control = Make<Control>("Control", {{"Texture", Id("Picture")},
                                             {"Device2d", Id("Device2d")},
                                             {"Position", boost::any(Vector2(0.25f, 0.5f))},
                                             {"Size", boost::any(Vector2(0.1f, 0.1f))}});
    // The rectangle takes its size from the 16 x 8 texture, not from the 0.1 x 0.1 Size property.
    EXPECT_EQ(control->GetRect(), (ControlRect{0, 0, 16, 8}));
    const ControlRect rect{300, 400, 5, 6};
    // Position (0.25, 0.5) on 800 x 600 gives an offset of (200, 300), so the local point (0, 0)
    // maps to (200, 300).
    EXPECT_EQ(control->ToScreen(ControlRect{0, 0, 5, 6}), (ControlRect{200, 300, 5, 6}));
    EXPECT_EQ(control->ToLocal(control->ToScreen(rect)), rect);

    control->Hide();
    EXPECT_FALSE(control->IsVisible());
    // Hiding a control changes only its visibility, not its rectangle.
    EXPECT_EQ(control->GetRect(), (ControlRect{0, 0, 16, 8}));
    control->Show();
    EXPECT_TRUE(control->IsVisible());
}

TEST_F(ControlTest, ControlDrawsItsTextureIntoItsRectangleWithBlending)
{
    auto texture = MakeTexture();
    auto provider = MakeProvider("Picture", texture);
    auto control = Make<Control>("Control", {{"Texture", Id("Picture")},
                                             {"Device2d", Id("Device2d")},
                                             {"Position", boost::any(Vector2(0.25f, 0.5f))},
                                             {"Size", boost::any(Vector2(0.1f, 0.2f))}});
    mDevice2d->Render();

    EXPECT_EQ(mDevice->CountCalls(DeviceMethod::Draw), 1u);
    // The Size property is sent unchanged as screenSize.
    EXPECT_EQ(SentValues("screenSize").back().GetVector(), Vector4(0.1f, 0.2f, 0, 0));
    // The x position is moved left by half a pixel: 0.25 - 0.5 / 800 = 0.249375.
    EXPECT_FLOAT_EQ(SentValues("screenPosition").back().GetVector().x, 0.25f - 0.5f / 800);
    EXPECT_EQ(SentValues("diffuseTexture").back().texture, texture);
    // The first AlphaBlend state set during the draw turns blending on.
    EXPECT_EQ(BoolStates(IDevice::State::AlphaBlend).front(), true);
}

TEST_F(ControlTest, ParentAndFontReferences)
{
    auto parent = Make<Control>("Parent", {});
    auto child = Make<Control>("Child", {});
    child->SetParent(parent.get());
    EXPECT_TRUE(child->IsParent(parent.get()));
    EXPECT_FALSE(parent->IsParent(child.get()));

    boost::intrusive_ptr<Vl::Orrel::Gui::Font> font(new Vl::Orrel::Gui::Font());
    child->SetFont(font.get());
    // Setting a null font leaves the previous font in place.
    child->SetFont(nullptr);
    EXPECT_EQ(child->GetFont().get(), font.get());
    font.reset();
    // The control's reference keeps the font alive.
    EXPECT_EQ(child->GetFont()->GetHeight(), 100);

    // Disabling the control is reported back by IsEnabled.
    child->SetEnabled(false);
    EXPECT_FALSE(child->IsEnabled());
}
