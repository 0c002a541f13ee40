// Light bodies jammed between far heavier ones and the floor: a 24 t crate (density 3000)
// standing on one 8 kg crate or on a column of two light bodies, and a light ball wedged between
// a steel crate and a heavy ball leaning on it from above and aside. The light body on the floor
// holds its place; the heavy ones do not press it into the floor.

#include "PhysicsKarma/MeshFloor/MeshFloorFixture.h"

namespace PhysicsTest {
namespace {

// The body on the floor, its size 2 m and density 1, and how many light bodies stand under the
// heavy crate: that body alone, or a 2 m crate of density 1 on it as well.
struct Jammed {
    const char* name;
    const char* type;
    int lightLayers;
};
const Jammed JammedBodies[] = {
    {"Crate", "Box", 1},           {"Hull", "ConvexMesh", 1},
    {"Ball", "Sphere", 1},         {"Barrel", "Cylinder", 1},
    {"CrateUnderCrate", "Box", 2}, {"HullUnderCrate", "ConvexMesh", 2},
    {"BallUnderCrate", "Sphere", 2}, {"BarrelUnderCrate", "Cylinder", 2}};

using JammedCase = OnFloorAtRate<Jammed>;

class JammedColumnTest : public MeshFloorTest, public ::testing::WithParamInterface<JammedCase> {};

const Box<float> Big(-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f);

// The column stands on the floor, set down touching: over 3 s, in no frame does the body on the
// floor go more than 5 cm into it, and at the end it and the crates above stand where they were
// put. (Under a crate under the heavy one, light bodies were pressed most of their height into
// the floor for seconds, as the heavy crate's weight passed down the column.) A barrel standing
// on a box slab rocks by about a degree at 20 Hz, heavy crate or not: its column may wander a
// few centimetres.
TEST_P(JammedColumnTest, BodyOnTheFloorHoldsItsPlace)
{
    const Jammed& jammed = GetParam().onFloor.body;
    const float step = GetParam().rate.step;
    Rough(0.6f);
    Floor(GetParam().onFloor.floor, 20);
    std::vector<boost::intrusive_ptr<ShapeDrawable>> column;
    column.push_back(Drawable("Bottom", Big, 0.3f, 1.0f, -0.2f));
    MakeBody("BottomBody", "Bottom",
             {{"GeometryType", std::string(jammed.type)}, {"Density", 1.0f}});
    if (jammed.lightLayers > 1) {
        column.push_back(Drawable("Middle", Big, 0.3f, 3.0f, -0.2f));
        MakeBody("MiddleBody", "Middle",
                 {{"GeometryType", std::string("Box")}, {"Density", 1.0f}});
    }
    const float top = 1.0f + 2.0f * float(jammed.lightLayers);
    column.push_back(Drawable("Heavy", Big, 0.3f, top, -0.2f));
    MakeBody("HeavyBody", "Heavy", {{"GeometryType", std::string("Box")}, {"Density", 3000.0f}});

    const int frames = static_cast<int>(std::lround(3.0f / step));
    float lowest = Height(*column.front());
    int lowestFrame = 0;
    for (int frame = 1; frame <= frames; ++frame) {
        Run(1, step);
        if (Height(*column.front()) < lowest) {
            lowest = Height(*column.front());
            lowestFrame = frame;
        }
    }
    EXPECT_GT(lowest, 0.95f) << "pressed into the floor at frame " << lowestFrame;
    for (std::size_t k = 0; k < column.size(); ++k) {
        const ShapeDrawable& body = *column[k];
        const std::string id = body.GetId().GetText();
        EXPECT_NEAR(Height(body), 1.0f + 2.0f * float(k), 0.05f) << id;
        EXPECT_NEAR(body.transform(3, 0), 0.3f, 0.1f) << id;
        EXPECT_NEAR(body.transform(3, 2), -0.2f, 0.1f) << id;
    }
}

INSTANTIATE_TEST_SUITE_P(Columns, JammedColumnTest,
                         ::testing::ValuesIn(OnBothFloorsAtRates(JammedBodies)),
                         FloorAndRateName<Jammed>);

struct WedgeCase {
    const char* floor;
    Rate rate;
};

std::vector<WedgeCase> WedgeCases()
{
    std::vector<WedgeCase> cases;
    for (const char* floor : {"TriangleList", "Box"}) {
        for (const Rate& r : Rates) {
            cases.push_back({floor, r});
        }
    }
    return cases;
}

void PrintTo(const WedgeCase& c, std::ostream* os)
{
    *os << "On" << c.floor << c.rate.name;
}

class JammedWedgeTest : public MeshFloorTest, public ::testing::WithParamInterface<WedgeCase> {};

// A light 2 m ball (density 0.5, 2 kg) on the floor between a steel crate beside it and a 12.6 t
// ball (density 3000) lying on it from above and aside, the heavy ball and the crate each held
// on its other side by a fixed wall: the heavy ball pushes the light one down and sideways, at
// about 60 degrees from upright, and the crate takes the sideways share. Over 3 s the light ball
// never goes more than 5 cm into the floor. (Pressed at that slant, the light ball was solved at
// its own mass and was pressed a quarter of its height into the floor.)
TEST_P(JammedWedgeTest, LightBallUnderASlantingPushHoldsItsPlace)
{
    const float step = GetParam().rate.step;
    Rough(0.6f);
    Floor(GetParam().floor, 20);
    // The heavy ball's centre is 2 m from the light one's, 0.96 m higher: the push between them
    // is 61 degrees from upright.
    const float rise = 0.96f;
    const float across = std::sqrt(4.0f - rise * rise);
    const Box<float> wall(0.0f, 0.0f, -3.0f, 1.0f, 5.0f, 3.0f);
    Drawable("Wall", wall, across + 1.0f, 0.0f, 0.0f);
    MakeBody("WallBody", "Wall", {{"Static", true}, {"GeometryType", std::string("Box")}});
    Drawable("Back", wall, -4.0f, 0.0f, 0.0f);
    MakeBody("BackBody", "Back", {{"Static", true}, {"GeometryType", std::string("Box")}});
    Drawable("Steel", Big, -2.0f, 1.0f, 0.0f);
    MakeBody("SteelBody", "Steel", {{"GeometryType", std::string("Box")}, {"Density", 7800.0f}});
    auto light = Drawable("Light", Big, 0.0f, 1.0f, 0.0f);
    MakeBody("LightBody", "Light", {{"GeometryType", std::string("Sphere")}, {"Density", 0.5f}});
    auto heavy = Drawable("Heavy", Big, across, 1.0f + rise, 0.0f);
    MakeBody("HeavyBody", "Heavy", {{"GeometryType", std::string("Sphere")}, {"Density", 3000.0f}});

    const int frames = static_cast<int>(std::lround(3.0f / step));
    float lowest = Height(*light);
    int lowestFrame = 0;
    for (int frame = 1; frame <= frames; ++frame) {
        Run(1, step);
        if (Height(*light) < lowest) {
            lowest = Height(*light);
            lowestFrame = frame;
        }
    }
    EXPECT_GT(lowest, 0.95f) << "pressed into the floor at frame " << lowestFrame;
    EXPECT_NEAR(light->transform(3, 0), 0.0f, 0.1f);
    // The heavy ball stays on the light one. (At 20 Hz over a floor mesh the pair settles some
    // centimetres into each other, and the heavy ball about 20 cm lower.)
    EXPECT_NEAR(Height(*heavy), 1.0f + rise, 0.3f);
}

INSTANTIATE_TEST_SUITE_P(Wedges, JammedWedgeTest, ::testing::ValuesIn(WedgeCases()),
                         [](const auto& info) {
                             return std::string("On") + info.param.floor + info.param.rate.name;
                         });

} // namespace
} // namespace PhysicsTest
