/*
 * Checks three overlay displays on a GuiFixture: the frame-rate text FpsDisplay builds from
 * per-frame time steps, how EnergyDisplay keeps its energy between zero and its maximum, and the
 * row of full then empty hearts HeartEnergyDisplay draws through the 2D device. Each heart test
 * renders once to build the screen quad set, clears the recorded calls, then renders again. It
 * then counts the Draw calls or reads the values sent to the screen program parameters. The
 * frame-rate tests only read GetText after each Update.
 */
#include "Gui/GuiFixture.h"

#include "Orrel/Gui/EnergyDisplay.h"
#include "Orrel/Gui/FpsDisplay.h"
#include "Orrel/Gui/HeartEnergyDisplay.h"

using Vl::Orrel::Gui::EnergyDisplay;
using Vl::Orrel::Gui::FpsDisplay;
using Vl::Orrel::Gui::HeartEnergyDisplay;

#include <limits>

using DisplaysTest = GuiFixture;

namespace {

// Makes a display without an identifier or Configure; only the reflected "ShortDesc" property is
// set.
boost::intrusive_ptr<FpsDisplay> MakeFps(bool shortText)
{
    boost::intrusive_ptr<FpsDisplay> fps(new FpsDisplay());
    // The property goes through the reflection type, which takes the object as an IObject pointer
    // wrapped in boost::any; true gives only "Fps: N", false adds the highest, lowest and average
    // rates.
    fps->GetType().SetProperty(boost::any(static_cast<Vl::Core::Reflection::IObject*>(fps.get())),
                               "ShortDesc", boost::any(shortText));
    return fps;
}

} // namespace

TEST_F(DisplaysTest, FrameRateShowsNothingDuringWarmUpThenTheRecentMean)
{
    auto fps = MakeFps(true);
    // The first 100 updates are warm-up: the text stays empty and no rate is shown.
    for (int i = 0; i < 100; ++i) {
        fps->Update(1.0f / 60);
        EXPECT_EQ(fps->GetText(), "");
    }
    fps->Update(1.0f / 60);
    // One of twenty slots filled: 60 / 20.
    EXPECT_EQ(fps->GetText(), "Fps: 3");
}

// A paused game (frames of no time, or of no number) shows an empty text, never the font's
// default one, and measures nothing: the next real frame goes on from the rates before.
TEST_F(DisplaysTest, FrameRateOfFramesWithoutTimeIsEmpty)
{
    // Zero, negative and NaN steps all count as frames without time.
    for (const float dt : {0.0f, -1.0f / 60, std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(dt);
        auto paused = MakeFps(true);
        paused->Update(dt);
        EXPECT_EQ(paused->GetText(), "") << "from the first update on";

        // This display runs past warm-up: after 101 steady updates one slot holds 60.
        auto fps = MakeFps(true);
        for (int i = 0; i < 101; ++i) {
            fps->Update(1.0f / 60);
        }
        fps->Update(dt);
        EXPECT_EQ(fps->GetText(), "");
        fps->Update(1.0f / 60);
        // The paused update added no slot, so the next real frame fills the second: 2 x 60 / 20 =
        // 6.
        EXPECT_EQ(fps->GetText(), "Fps: 6") << "two of twenty slots filled";
    }
}

TEST_F(DisplaysTest, FrameRateLongTextSettlesOnASteadyRate)
{
    auto fps = MakeFps(false);
    // 40 updates past the 100 of warm-up, enough to fill all twenty slots, so every figure reads
    // 60.
    for (int i = 0; i < 140; ++i) {
        fps->Update(1.0f / 60);
    }
    EXPECT_EQ(fps->GetText(), "Fps: 60 Highest: 60 Lowest: 60 Average: 60 ");

    auto fast = MakeFps(false);
    for (int i = 0; i < 101; ++i) {
        // 101 updates at 1/20000 s fill one slot of twenty: 20000 / 20 = 1000 for "Fps", while
        // highest and average already read 20000.
        fast->Update(1.0f / 20000);
    }
    // The lowest rate starts at 10000 and never goes above it.
    EXPECT_EQ(fast->GetText(), "Fps: 1000 Highest: 20000 Lowest: 10000 Average: 20000 ");
}

TEST_F(DisplaysTest, EnergyChangesStayWithinZeroAndTheMaximum)
{
    boost::intrusive_ptr<EnergyDisplay> energy(new EnergyDisplay());
    // Both the energy and its maximum start at 5.
    EXPECT_EQ(energy->GetEnergy(), 5);
    EXPECT_EQ(energy->GetMaxEnergy(), 5);
    energy->IncreaseEnergy(3);
    // An increase past the maximum stops at it: 5 + 3 gives 5.
    EXPECT_EQ(energy->GetEnergy(), 5);
    energy->DecreaseEnergy(7);
    // A decrease past zero stops at zero: 5 - 7 gives 0.
    EXPECT_EQ(energy->GetEnergy(), 0);
    energy->SetMaxEnergy(8);
    energy->IncreaseEnergy(2);
    // The raised maximum of 8 leaves room, so 0 + 2 is kept as 2.
    EXPECT_EQ(energy->GetEnergy(), 2);
    energy->SetEnergy(-4); // stored unchanged
    EXPECT_EQ(energy->GetEnergy(), -4);
}

TEST_F(DisplaysTest, HeartsShowFullThenEmptyInARow)
{
    // Textures are made before the providers and the display because MakeTexture clears every
    // recorded call.
    auto full = MakeTexture();
    auto empty = MakeTexture();
    auto fullProvider = MakeProvider("Full", full);
    auto emptyProvider = MakeProvider("Empty", empty);
    auto hearts = Make<HeartEnergyDisplay>("Hearts", {{"Texture", Id("Full")},
                                                      {"EmptyHeartTexture", Id("Empty")},
                                                      {"Device2d", Id("Device2d")},
                                                      {"Position", boost::any(Vector2(0.1f, 0.2f))},
                                                      {"Size", boost::any(Vector2(0.05f, 0.05f))},
                                                      {"Energy", boost::any(3)}});
    // Both textures resolve through their providers, so configuring logs nothing.
    EXPECT_TRUE(mLog.GetEntries().empty());
    mDevice2d->Render(); // builds the screen quad set
    mDevice->ClearCalls();

    mDevice2d->Render();

    // Energy 3 against the maximum of 5 gives five quads: three full hearts, then two empty ones.
    EXPECT_EQ(mDevice->CountCalls(DeviceMethod::Draw), 5u);
    const auto textures = SentValues("diffuseTexture");
    ASSERT_EQ(textures.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(textures[i].texture, i < 3 ? full : empty) << i;
    }
    const auto positions = SentValues("screenPosition");
    ASSERT_EQ(positions.size(), 5u);
    // The fifth heart sits four heart widths right of "Position", less half a pixel of the
    // 800-pixel back buffer: 0.1 + 0.2 - 0.000625.
    EXPECT_NEAR(positions[4].GetVector().x, 0.1f + 4 * 0.05f - 0.5f / 800, 1e-6f);
}

// Energies near the int limits neither overflow nor draw millions of quads: the row stops at
// the stated number of hearts, full ones first.
TEST_F(DisplaysTest, HugeAndExtremeEnergiesDrawABoundedRow)
{
    struct Case {
        int energy;
        int maximum;
        std::size_t draws;
    };
    // The cap on the row; each case past it draws exactly this many quads.
    const int limit = HeartEnergyDisplay::MaximumHearts;
    auto hearts = Make<HeartEnergyDisplay>("Hearts", {{"Device2d", Id("Device2d")}});
    mDevice2d->Render(); // builds the screen quad set
    for (const Case& c : {Case{200000000, 5, std::size_t(limit)},
                          Case{std::numeric_limits<int>::min(), 5, std::size_t(limit)},
                          Case{3, std::numeric_limits<int>::max(), std::size_t(limit)},
                          Case{-7, std::numeric_limits<int>::min(), 0u}}) {
        SCOPED_TRACE(c.energy);
        hearts->SetEnergy(c.energy);
        hearts->SetMaxEnergy(c.maximum);
        mDevice->ClearCalls();
        mDevice2d->Render();
        EXPECT_EQ(mDevice->CountCalls(DeviceMethod::Draw), c.draws);
    }
    hearts->SetEnergy(std::numeric_limits<int>::min());
    // INT_MIN minus INT_MAX would overflow; the decrease stops at zero instead.
    hearts->DecreaseEnergy(std::numeric_limits<int>::max());
    EXPECT_EQ(hearts->GetEnergy(), 0);
    hearts->SetEnergy(std::numeric_limits<int>::min());
    // A negative increase from INT_MIN does not wrap round to a large positive energy.
    hearts->IncreaseEnergy(-1);
    EXPECT_EQ(hearts->GetEnergy(), std::numeric_limits<int>::min());
    hearts->SetEnergy(std::numeric_limits<int>::max());
    hearts->SetMaxEnergy(std::numeric_limits<int>::max());
    // At INT_MAX with an equal maximum, one more stays at INT_MAX.
    hearts->IncreaseEnergy(1);
    EXPECT_EQ(hearts->GetEnergy(), std::numeric_limits<int>::max());
}

TEST_F(DisplaysTest, MissingEmptyHeartTextureIsWarnedAbout)
{
    auto hearts = Make<HeartEnergyDisplay>("Hearts", {{"EmptyHeartTexture", Id("Nowhere")},
                                                      {"Device2d", Id("Device2d")}});
    // The unknown "Nowhere" identifier gives exactly one log entry, the warning raised in
    // Configure.
    ASSERT_EQ(mLog.GetEntries().size(), 1u);
    const auto& entry = mLog.GetEntries().front();
    EXPECT_EQ(entry.code, 1);
    EXPECT_EQ(entry.message, "Warning: No empty heart texture has been set!");
    EXPECT_EQ(entry.file, "Orrel\\Gui\\HeartEnergyDisplay");
    EXPECT_EQ(entry.line, 106);
    EXPECT_NE(entry.function.find("HeartEnergyDisplay::Configure"), std::string::npos)
        << entry.function;
    mDevice2d->Render();
    // Without an empty-heart texture the display still draws its five quads.
    EXPECT_EQ(mDevice->CountCalls(DeviceMethod::Draw), 5u);
}
