// A body dropped or thrown onto another body that is free to move (a crate resting on the floor)
// meets it as it meets the fixed floor: it never goes into it by more than a centimetre or two at
// any frame, however fast it comes, whatever the two shapes and the host's rate.

#include "PhysicsKarma/MeshFloor/MeshFloorFixture.h"

namespace PhysicsTest {
namespace {

// The two shapes: `upper` dropped onto `lower`, which rests on a box slab. Each is 2 m across and
// 2 m high (a sphere of radius 1; a cylinder standing on its cap).
struct Pair {
    const char* name;
    const char* upper;
    const char* lower;
};

const Pair Pairs[] = {{"BoxOntoBox", "Box", "Box"},
                      {"HullOntoHull", "ConvexMesh", "ConvexMesh"},
                      {"SphereOntoBox", "Sphere", "Box"},
                      {"CylinderOntoBox", "Cylinder", "Box"},
                      {"BoxOntoCylinder", "Box", "Cylinder"}};

// A case: the pair, the height the upper body's bottom starts above the lower's top, and the
// host's step (30 and 23 frames a second).
struct Drop {
    Pair pair;
    float height;
    float step;
    const char* rate;
};

void PrintTo(const Drop& d, std::ostream* os)
{
    *os << d.pair.name << " from " << d.height << " m, step " << d.step;
}

std::vector<Drop> Drops()
{
    std::vector<Drop> drops;
    for (const Pair& p : Pairs) {
        for (const float height : {1.0f, 6.0f, 20.0f, 40.0f}) {
            for (const auto& [step, rate] : {std::pair{1.0f / 30.0f, "At30Hz"},
                                             std::pair{0.043f, "At23Hz"}}) {
                drops.push_back({p, height, step, rate});
            }
        }
    }
    return drops;
}

// How deep the two may lie in each other at any frame: as deep as a body landing on the floor.
constexpr float MostOverlap = 0.02f;

const Box<float> Crate(-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f);

class MovingBodyTest : public MeshFloorTest {
protected:
    // Runs the frames one at a time and answers the deepest overlap of the two 2 m bodies along
    // the axis (0 for x, 1 for y) at any frame: how much nearer their middles came than 2 m.
    float DeepestOverlap(const ShapeDrawable& a, const ShapeDrawable& b, int axis, int frames,
                         float step, int* frame)
    {
        float deepest = 0.0f;
        for (int f = 0; f < frames; ++f) {
            Run(1, step);
            const float apart = std::fabs(a.transform(3, axis) - b.transform(3, axis));
            if (2.0f - apart > deepest) {
                deepest = 2.0f - apart;
                *frame = f;
            }
        }
        return deepest;
    }
};

class OntoMovingBodyTest : public MovingBodyTest, public ::testing::WithParamInterface<Drop> {};

// The upper body dropped onto the lower, which rests on the floor, for three seconds: it lands
// and stays on top, never deeper in the lower than a landing on the floor goes. Coming down
// faster than a centimetre a step it used to go into it by about as far as it came in its last
// step (a 2 m crate from 40 m, 70 cm) and be pushed out over several frames.
TEST_P(OntoMovingBodyTest, DroppedBodyStaysOutOfTheOneBelow)
{
    const Drop& c = GetParam();
    Floor("Box", 10);
    Rough(0.5f);
    auto lower = Dynamic("Lower", Crate, c.pair.lower, 0.0f, 1.0f, 0.0f);
    auto upper = Dynamic("Upper", Crate, c.pair.upper, 0.0f, 3.0f + c.height, 0.0f);
    const float falling = std::sqrt(2.0f * c.height / 9.81f);
    const int frames = static_cast<int>((3.0f + falling) / c.step);
    int frame = -1;
    const float deepest = DeepestOverlap(*upper, *lower, 1, frames, c.step, &frame);
    EXPECT_LT(deepest, MostOverlap) << "at frame " << frame;
    EXPECT_NEAR(Height(*upper), 3.0f, MostOverlap);
    EXPECT_NEAR(Height(*lower), 1.0f, MostOverlap);
}

INSTANTIATE_TEST_SUITE_P(Drops, OntoMovingBodyTest, ::testing::ValuesIn(Drops()),
                         [](const auto& info) {
                             const Drop& d = info.param;
                             return std::string(d.pair.name) + "From" +
                                    std::to_string(static_cast<int>(d.height)) + "m" + d.rate;
                         });

// A throw sideways: a 2 m crate slid along the floor at a resting one, at this speed.
struct Throw {
    const char* name;
    float speed;
    float step;
};

void PrintTo(const Throw& t, std::ostream* os)
{
    *os << t.name;
}

const Throw Throws[] = {{"At15mpsAt30Hz", 15.0f, 1.0f / 30.0f},
                        {"At20mpsAt30Hz", 20.0f, 1.0f / 30.0f},
                        {"At25mpsAt30Hz", 25.0f, 1.0f / 30.0f},
                        {"At20mpsAt23Hz", 20.0f, 0.043f}};

class ThrowAtMovingBodyTest : public MovingBodyTest,
                              public ::testing::WithParamInterface<Throw> {};

// It stops against the resting crate or knocks it on, never deeper in it than a landing goes
// into the floor: it used to go a quarter of a metre in.
TEST_P(ThrowAtMovingBodyTest, SlidCrateStaysOutOfTheOneItHits)
{
    const Throw& t = GetParam();
    Floor("Box", 10);
    auto target = Dynamic("Target", Crate, "Box", 0.0f, 1.0f, 0.0f);
    auto slid = Dynamic("Slid", Crate, "Box", -8.0f, 1.0f, 0.0f);
    MdtBodySetLinearVelocity(bodies.back()->GetKitBody(), t.speed, 0.0f, 0.0f);
    int frame = -1;
    const float deepest =
        DeepestOverlap(*slid, *target, 0, static_cast<int>(2.0f / t.step), t.step, &frame);
    EXPECT_LT(deepest, MostOverlap) << "at frame " << frame;
}

INSTANTIATE_TEST_SUITE_P(Throws, ThrowAtMovingBodyTest, ::testing::ValuesIn(Throws),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace PhysicsTest
