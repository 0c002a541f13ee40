/*
 * Checks PixelFormat: the constructor's checks of bit count and flags, the channel sizes and tops
 * derived from the masks, equality, and the ownership of the palette under copy and assignment.
 * Construction failures are caught as Vl::Core::Debug::Exception and compared by message. Entries
 * is one shared buffer that FilledPalette refills before each SetPalette.
 */
#include "Core/Drawing/PixelFormat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace Vl::Core::Drawing;

namespace {

const PixelFormat Argb32() { return PixelFormat(32, 0xff0000, 0xff00, 0xff, 0xff000000, 0x80000000); }

// Answers the exception text, or an empty string if construction succeeded; luminance selects the
// constructor that takes a luminance mask and an alpha mask in place of the colour masks.
std::string MessageOfConstruction(std::uint32_t bits, std::uint32_t flags, bool luminance)
{
    try {
        if (luminance) {
            PixelFormat(bits, 0xff, 0, flags);
        } else {
            PixelFormat(bits, 0xff0000, 0xff00, 0xff, 0, flags);
        }
    } catch (const Vl::Core::Debug::Exception& e) {
        return e.what();
    }
    return "";
}

// FilledPalette writes seed * 1000 + i at entry i, so seed 3 gives 3000 at entry 0 and 3255 at
// entry 255.
PixelFormat::PaletteEntry Entries[PixelFormat::PaletteSize];

const PixelFormat::PaletteEntry* FilledPalette(std::uint32_t seed)
{
    for (int i = 0; i < PixelFormat::PaletteSize; ++i) {
        Entries[i] = seed * 1000 + static_cast<std::uint32_t>(i);
    }
    return Entries;
}

} // namespace

TEST(PixelFormatTest, DefaultIsEmptyFormat)
{
    const PixelFormat empty;
    EXPECT_EQ(empty.GetBitsAndFlags(), 0u);
    EXPECT_EQ(empty.GetRedMask() | empty.GetGreenMask() | empty.GetBlueMask() | empty.GetAlphaMask(), 0u);
    EXPECT_EQ(empty.GetPalette(), nullptr);
    EXPECT_EQ(empty.GetChannelTop(PixelFormat::Alpha), 0);
}

TEST(PixelFormatTest, ConstructorChecksBitsAndFloatFlags)
{
    const std::string bytes = "Assertion failed: (bits % 8) == 0";
    const std::string floats = "Incorrect floating-point PixelFormat declaration.";
    struct Case {
        std::uint32_t bits;
        std::uint32_t flags;
        std::string message;
    };
    const Case cases[] = {
        {12, 0x80000000, bytes},
        {12, 0x40000000, bytes}, // the byte check comes first
        {24, 0x40000000, floats},
        {48, 0x40000000, ""},
        {48, 0x20000000, floats},
        {64, 0x20000000, ""},
        {32, 0x60000000, ""},
        {8, 0x80000000, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MessageOfConstruction(c.bits, c.flags, false), c.message) << c.bits << " " << c.flags;
        EXPECT_EQ(MessageOfConstruction(c.bits, c.flags, true), c.message) << c.bits << " " << c.flags;
    }
}

TEST(PixelFormatTest, ChannelSizesAndTopsComeFromMasks)
{
    struct Case {
        PixelFormat format;
        int sizes[4]; // blue (luminance), green, red, alpha
        int tops[4];
        std::uint32_t first;
    };
    // A channel's top is the index of its mask's highest bit, and its size runs from the lowest
    // set bit to the top: red 0xf800 has top 15 and size 5, and 0x0f0f spans bits 0 to 11, size
    // 12. A channel with an empty mask answers top 255 and size 0, while a default-constructed
    // format answers 0.
    const Case cases[] = {
        {Argb32(), {8, 8, 8, 8}, {7, 15, 23, 31}, 0x90000020},
        {PixelFormat(24, 0xff0000, 0xff00, 0xff, 0, 0x80000000), {8, 8, 8, 0}, {7, 15, 23, 255}, 0x90000018},
        {PixelFormat(16, 0xf800, 0x7e0, 0x1f, 0, 0x80000000), {5, 6, 5, 0}, {4, 10, 15, 255}, 0x90000010},
        {PixelFormat(8, 0xff, 0, 0x80000000), {8, 0, 0, 0}, {7, 0, 0, 255}, 0x88000008},
        {PixelFormat(16, 0xff, 0xff00, 0x80000000), {8, 0, 0, 8}, {7, 0, 0, 15}, 0x88000010},
        // A mask with a hole counts the hole as channel bits.
        {PixelFormat(32, 0, 0, 0x0f0f, 0, 0x80000000), {12, 0, 0, 0}, {11, 255, 255, 255}, 0x90000020},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        for (int channel = 0; channel < PixelFormat::ChannelCount; ++channel) {
            const auto ch = static_cast<PixelFormat::Channel>(channel);
            EXPECT_EQ(c.format.GetChannelSize(ch), c.sizes[channel]) << i << " " << channel;
            EXPECT_EQ(c.format.GetChannelTop(ch), c.tops[channel]) << i << " " << channel;
        }
        EXPECT_EQ(c.format.GetBitsAndFlags(), c.first) << i;
    }
    EXPECT_EQ(Argb32().GetBitsPerPixel(), 32u);
    EXPECT_EQ(PixelFormat(8, 0xff, 0, 0x80000000).GetLuminanceMask(), 0xffu);
}

TEST(PixelFormatTest, EqualityComparesWordsMasksAndPalettePresenceOnly)
{
    PixelFormat a = Argb32();
    PixelFormat b = Argb32();
    EXPECT_EQ(a, b);
    a.SetPalette(FilledPalette(1));
    EXPECT_NE(a, b);
    b.SetPalette(FilledPalette(2));
    EXPECT_EQ(a, b); // contents differ, both have one
    EXPECT_NE(Argb32(), PixelFormat(32, 0xff0000, 0xff00, 0xff, 0, 0x80000000));
    EXPECT_NE(Argb32(), PixelFormat(32, 0xff0000, 0xff00, 0xff, 0xff000000, 0x20000000));
}

TEST(PixelFormatTest, CopyAndAssignmentOwnTheirPalette)
{
    PixelFormat source = Argb32();
    source.SetPalette(FilledPalette(3));

    // A copy gets its own palette buffer holding the same entries.
    PixelFormat copy(source);
    ASSERT_NE(copy.GetPalette(), nullptr);
    EXPECT_NE(copy.GetPalette(), source.GetPalette());
    EXPECT_EQ(copy.GetPalette()[255], 3255u);
    EXPECT_EQ(copy.GetChannelTop(PixelFormat::Red), 23);

    // Assigning into a format that already has a palette reuses it and copies every entry.
    PixelFormat target = Argb32();
    // FilledPalette(4) overwrites the shared buffer, so the source still reading 3000 after the
    // assignment shows that SetPalette kept its own copy of seed 3's entries.
    target.SetPalette(FilledPalette(4));
    const PixelFormat::PaletteEntry* own = target.GetPalette();
    target = source;
    EXPECT_EQ(target.GetPalette(), own);
    EXPECT_EQ(target.GetPalette()[0], 3000u);
    EXPECT_EQ(target.GetPalette()[255], 3255u);

    // Writing into the source's palette leaves the copy's entries as they were.
    source.GetPalette()[0] = 7;
    EXPECT_EQ(copy.GetPalette()[0], 3000u);

    // A source without palette leaves the target without palette.
    target = Argb32();
    EXPECT_EQ(target.GetPalette(), nullptr);

    // Self-assignment through a reference has to keep both the palette and its entries.
    PixelFormat& self = copy;
    copy = self;
    ASSERT_NE(copy.GetPalette(), nullptr);
    EXPECT_EQ(copy.GetPalette()[1], 3001u);
}
