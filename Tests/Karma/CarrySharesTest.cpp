// Carries run in shares (MdtWorldGetCarryParts, MdtWorldCarryShare): how many shares a carry
// needs to meet a thin body without passing its middle, and a carry moved a share each part.

#include "KitFixture.h"

#include <string>

namespace KarmaTest {
namespace {

class CarrySharesTest : public KitFixture {
protected:
    CarrySharesTest() { MdtWorldSetGravity(world, 0.0f, 0.0f, 0.0f); }

    // A held 1 m box at x = -2, carried to `x`.
    MdtBodyID HeldRamCarriedTo(float x)
    {
        MdtBodyID ram = McdModelGetBody(Dynamic(McdBoxCreate(framework, 1.0f, 1.0f, 1.0f), -2.0f,
                                                0.0f, 0.0f));
        MdtBodyDisable(ram);
        const float to[3] = {x, 0.0f, 0.0f};
        MdtBodyCarryTo(ram, to, 1.0f, 0.0f, 0.0f, 0.0f);
        return ram;
    }
};

struct PartsCase {
    const char* name;
    // Where the held ram (its front face 0.5 m ahead of its middle) is carried from x = -2:
    // 0.79 m is 40 shares of 2 cm into the board.
    float to;
    // A board 5 cm thick along x at x = -1.2 (its near face 0.2 m ahead of the ram's): none,
    // free, or held by its owner.
    const char* board;
    int most;
    int parts;
};

class CarryPartsTest : public CarrySharesTest, public ::testing::WithParamInterface<PartsCase> {};

// A share of a carry is at most 0.4 of the thinner body's thickness, 2 cm for the board, and
// only a body the world moves that lies on the way counts: a ram carried past no body, or only
// past one its owner holds, or not reaching the board, takes one share, and no carry more than
// the most asked for.
TEST_P(CarryPartsTest, CountsSharesForTheThinnestBodyMetOnTheWay)
{
    const PartsCase& c = GetParam();
    if (std::string(c.board) != "none") {
        MdtBodyID board = McdModelGetBody(
            Dynamic(McdBoxCreate(framework, 0.05f, 1.0f, 1.0f), -1.2f, 0.0f, 0.0f));
        if (std::string(c.board) == "held") {
            MdtBodyDisable(board);
        }
    }
    HeldRamCarriedTo(c.to);
    EXPECT_EQ(MdtWorldGetCarryParts(world, c.most), c.parts);
}

INSTANTIATE_TEST_SUITE_P(Carries, CarryPartsTest,
                         ::testing::Values(PartsCase{"NothingOnTheWay", -1.2f, "none", 200, 1},
                                           PartsCase{"IntoAFreeBoard", -1.21f, "free", 200, 40},
                                           PartsCase{"IntoAHeldBoard", -1.2f, "held", 200, 1},
                                           PartsCase{"ShortOfTheBoard", -1.8f, "free", 200, 1},
                                           PartsCase{"AtMostTen", -1.21f, "free", 10, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

// A held ram carried 0.8 m over a step run as four parts is a quarter of the way further after
// each part's step and keeps being carried until the last: it pushes a free box at its whole
// pace, 8 m/s, and keeps that pace when let go, still held.
TEST_F(CarrySharesTest, CarriesAShareInEachPart)
{
    MdtBodyID box = McdModelGetBody(
        Dynamic(McdBoxCreate(framework, 1.0f, 1.0f, 1.0f), -0.45f, 0.0f, 0.0f));
    MdtBodyID ram = HeldRamCarriedTo(-1.2f);
    const float part = 0.025f;
    for (int k = 0; k < 4; ++k) {
        MdtWorldCarryShare(world, k, 4);
        Step(part);
        EXPECT_NEAR(MdtBodyGetTransformPtr(ram)[12], -2.0f + 0.2f * float(k + 1), 1e-5f)
            << "part " << k;
    }
    float v[3];
    MdtBodyGetLinearVelocity(ram, v);
    EXPECT_NEAR(v[0], 8.0f, 1e-3f);
    EXPECT_EQ(MdtBodyIsEnabled(ram), 0);
    MdtBodyGetLinearVelocity(box, v);
    // The pace, and at most the speed bodies set into each other are pushed apart at.
    EXPECT_GT(v[0], 7.9f);
    EXPECT_LT(v[0], 9.1f);
}

} // namespace
} // namespace KarmaTest
