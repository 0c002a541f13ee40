// Light bodies on the floor squeezed by far heavier ones that push them from the side, not from
// above: a light ball or crate between two 24 t crates sliding together, a light ball pressed
// into the floor and a wall by a light ball that a heavy crate pushes, and a light ball holding
// up a light ball that a heavy crate presses against a wall. The light body on the
// floor holds its place; the heavy ones do not press it into the floor.

#include "PhysicsKarma/MeshFloor/MeshFloorFixture.h"

namespace PhysicsTest {
namespace {

// The light body squeezed: its geometry, 2 m across, of density 0.5.
struct Squeezed {
    const char* name;
    const char* type;
};
const Squeezed SqueezedBodies[] = {{"Ball", "Sphere"}, {"Crate", "Box"}};

using SqueezeCase = OnFloorAtRate<Squeezed>;

const Box<float> Big(-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f);

class SqueezedTest : public MeshFloorTest {
protected:
    // Runs the world for 3 s, pushing each heavy body every frame by its weight times `push`
    // along x (its sign the way), and answers the lowest the light body's centre went.
    float LowestOver3s(const ShapeDrawable& light, float step,
                       const std::vector<std::pair<RecordingBody*, float>>& pushed)
    {
        const int frames = static_cast<int>(std::lround(3.0f / step));
        float lowest = Height(light);
        for (int frame = 1; frame <= frames; ++frame) {
            for (const auto& [body, push] : pushed) {
                const MdtBodyID kit = body->GetKitBody();
                MdtBodyAddForce(kit, push * 9.81f * MdtBodyGetMass(kit), 0.0f, 0.0f);
            }
            Run(1, step);
            lowest = std::min(lowest, Height(light));
        }
        return lowest;
    }
};

class SqueezedBetweenTest : public SqueezedTest,
                            public ::testing::WithParamInterface<SqueezeCase> {};

// Two 24 t crates (density 3000) slide at 2 m/s from either side into a light ball or crate on
// the floor and are pushed on against it every frame by 0.8 of their weight (more than their
// friction on the floor). Over 3 s the light body never goes more than 5 cm into the floor and
// stays between them. (Pushed only sideways, the light body was solved at its own mass between
// the two heavy ones: they closed through it until they met, leaving it inside them, and a
// crate on a box slab was pressed 8 cm into it.)
TEST_P(SqueezedBetweenTest, LightBodyHoldsItsPlace)
{
    const Squeezed& squeezed = GetParam().onFloor.body;
    const float step = GetParam().rate.step;
    Rough(0.6f);
    Floor(GetParam().onFloor.floor, 20);
    auto light = Drawable("Light", Big, 0.0f, 1.0f, 0.0f);
    MakeBody("LightBody", "Light",
             {{"GeometryType", std::string(squeezed.type)}, {"Density", 0.5f}});
    Drawable("Left", Big, -2.3f, 1.0f, 0.0f);
    auto left = MakeBody("LeftBody", "Left",
                         {{"GeometryType", std::string("Box")}, {"Density", 3000.0f}});
    Drawable("Right", Big, 2.3f, 1.0f, 0.0f);
    auto right = MakeBody("RightBody", "Right",
                          {{"GeometryType", std::string("Box")}, {"Density", 3000.0f}});
    MdtBodySetLinearVelocity(left->GetKitBody(), 2.0f, 0.0f, 0.0f);
    MdtBodySetLinearVelocity(right->GetKitBody(), -2.0f, 0.0f, 0.0f);

    const float lowest = LowestOver3s(*light, step, {{left.get(), 0.8f}, {right.get(), -0.8f}});
    EXPECT_GT(lowest, 0.95f) << "pressed into the floor";
    EXPECT_NEAR(light->transform(3, 0), 0.0f, 0.2f);
    EXPECT_NEAR(light->transform(3, 2), 0.0f, 0.2f);
}

INSTANTIATE_TEST_SUITE_P(Squeezes, SqueezedBetweenTest,
                         ::testing::ValuesIn(OnBothFloorsAtRates(SqueezedBodies)),
                         FloorAndRateName<Squeezed>);

// How the heavy crate's push reaches the light ball on the floor: through a light crate
// standing between them on the floor, or through a light ball lying on the light ball's flank.
struct Chain {
    const char* name;
    bool slanting;
};
const Chain Chains[] = {{"ThroughACrate", false}, {"ThroughABallAbove", true}};

struct ChainCase {
    Chain chain;
    const char* floor;
    Rate rate;
};

std::vector<ChainCase> ChainCases()
{
    std::vector<ChainCase> cases;
    for (const Chain& c : Chains) {
        for (const char* floor : {"TriangleList", "Box"}) {
            for (const Rate& r : Rates) {
                cases.push_back({c, floor, r});
            }
        }
    }
    return cases;
}

std::string ChainCaseName(const ChainCase& c)
{
    return std::string(c.chain.name) + "On" + c.floor + c.rate.name;
}

void PrintTo(const ChainCase& c, std::ostream* os)
{
    *os << ChainCaseName(c);
}

class PressedThroughTest : public SqueezedTest, public ::testing::WithParamInterface<ChainCase> {};

// A light 2 m ball (density 0.5) on the floor against a fixed wall, and a heavy crate (density
// 3000) pushed toward it every frame by 0.8 of its weight. Between them, either a light 2 m
// crate (density 0.5) on the floor, which the 24 t crate shoves against the ball; or a second
// light ball lying on the ball's flank (the line between their centres 50 degrees from level),
// which a 48 t crate 4 m tall standing beside it pushes down and into the wall. Over 3 s the
// ball on the floor never goes more than 5 cm into it. (The heavy crate holds up neither ball
// and presses the lower one only through a light body: the lower ball was solved at its own
// mass and pressed into the floor.)
TEST_P(PressedThroughTest, LightBallOnTheFloorHoldsItsPlace)
{
    const ChainCase& c = GetParam();
    Rough(0.6f);
    Floor(c.floor, 20);
    Drawable("Wall", Box<float>(0.0f, 0.0f, -3.0f, 1.0f, 5.0f, 3.0f), 1.0f, 0.0f, 0.0f);
    MakeBody("WallBody", "Wall", {{"Static", true}, {"GeometryType", std::string("Box")}});
    auto lower = Drawable("Lower", Big, 0.0f, 1.0f, 0.0f);
    MakeBody("LowerBody", "Lower", {{"GeometryType", std::string("Sphere")}, {"Density", 0.5f}});
    boost::intrusive_ptr<RecordingBody> heavy;
    if (c.chain.slanting) {
        const float slant = 50.0f * 3.14159265f / 180.0f;
        const float upperX = -2.0f * std::cos(slant);
        Drawable("Upper", Big, upperX, 1.0f + 2.0f * std::sin(slant), 0.0f);
        MakeBody("UpperBody", "Upper",
                 {{"GeometryType", std::string("Sphere")}, {"Density", 0.5f}});
        Drawable("Heavy", Box<float>(-1.0f, -2.0f, -1.0f, 1.0f, 2.0f, 1.0f), upperX - 2.0f,
                 2.0f, 0.0f);
    } else {
        Drawable("Middle", Big, -2.0f, 1.0f, 0.0f);
        MakeBody("MiddleBody", "Middle",
                 {{"GeometryType", std::string("Box")}, {"Density", 0.5f}});
        Drawable("Heavy", Big, -4.0f, 1.0f, 0.0f);
    }
    heavy = MakeBody("HeavyBody", "Heavy",
                     {{"GeometryType", std::string("Box")}, {"Density", 3000.0f}});

    const float lowest = LowestOver3s(*lower, c.rate.step, {{heavy.get(), 0.8f}});
    EXPECT_GT(lowest, 0.95f) << "pressed into the floor";
}

INSTANTIATE_TEST_SUITE_P(Chains, PressedThroughTest, ::testing::ValuesIn(ChainCases()),
                         [](const auto& info) { return ChainCaseName(info.param); });

class PressedOnTopTest : public SqueezedTest, public ::testing::WithParamInterface<SqueezeCase> {};

// A light 2 m ball (density 0.5) lies on another on the floor, both against a fixed wall, and a
// 24 t crate (density 3000) on a fixed shelf beside them, level with the upper ball, is pushed
// toward it every frame by 0.8 of its weight. The upper ball, pressed against the wall by the
// crate, is solved far heavier for each step; the lower ball holds it up and, over 3 s, never
// goes more than 5 cm into the floor. (Solved at its own mass under the upper ball made heavier,
// it was pressed 8 to 21 cm into the floor.)
TEST_P(PressedOnTopTest, LightBallUnderItHoldsItsPlace)
{
    Rough(0.6f);
    Floor(GetParam().onFloor.floor, 20);
    Drawable("Wall", Box<float>(0.0f, 0.0f, -3.0f, 1.0f, 5.0f, 3.0f), 1.0f, 0.0f, 0.0f);
    MakeBody("WallBody", "Wall", {{"Static", true}, {"GeometryType", std::string("Box")}});
    Drawable("Shelf", Box<float>(-3.0f, 0.0f, -1.0f, 0.0f, 2.0f, 1.0f), -1.1f, 0.0f, 0.0f);
    MakeBody("ShelfBody", "Shelf", {{"Static", true}, {"GeometryType", std::string("Box")}});
    auto lower = Drawable("Lower", Big, 0.0f, 1.0f, 0.0f);
    MakeBody("LowerBody", "Lower", {{"GeometryType", std::string("Sphere")}, {"Density", 0.5f}});
    Drawable("Upper", Big, 0.0f, 3.0f, 0.0f);
    MakeBody("UpperBody", "Upper", {{"GeometryType", std::string("Sphere")}, {"Density", 0.5f}});
    Drawable("Heavy", Big, -2.0f, 3.0f, 0.0f);
    auto heavy = MakeBody("HeavyBody", "Heavy",
                          {{"GeometryType", std::string("Box")}, {"Density", 3000.0f}});

    const float lowest = LowestOver3s(*lower, GetParam().rate.step, {{heavy.get(), 0.8f}});
    EXPECT_GT(lowest, 0.95f) << "pressed into the floor";
}

const Squeezed Balls[] = {{"Ball", "Sphere"}};

INSTANTIATE_TEST_SUITE_P(Carried, PressedOnTopTest, ::testing::ValuesIn(OnBothFloorsAtRates(Balls)),
                         FloorAndRateName<Squeezed>);

} // namespace
} // namespace PhysicsTest
