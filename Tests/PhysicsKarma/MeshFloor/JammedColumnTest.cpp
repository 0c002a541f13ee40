// Light bodies jammed between a far heavier crate and the floor: a 24 t crate (density 3000)
// standing on one 8 kg crate, or on a column of two light bodies, each 2 m across. The light
// body on the floor holds its place; the heavy crate does not press it into the floor.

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

// The steps the host takes: 30, 60 and 20 frames a second.
struct Rate {
    const char* name;
    float step;
};
const Rate Rates[] = {{"At30Hz", 1.0f / 30.0f}, {"At60Hz", 1.0f / 60.0f}, {"At20Hz", 0.05f}};

struct JammedCase {
    OnFloor<Jammed> jammed;
    Rate rate;
};

std::vector<JammedCase> JammedCases()
{
    std::vector<JammedCase> cases;
    for (const OnFloor<Jammed>& j : OnBothFloors(JammedBodies)) {
        for (const Rate& r : Rates) {
            cases.push_back({j, r});
        }
    }
    return cases;
}

std::string JammedCaseName(const ::testing::TestParamInfo<JammedCase>& info)
{
    return FloorCaseName(info.param.jammed) + info.param.rate.name;
}

void PrintTo(const JammedCase& c, std::ostream* os)
{
    *os << FloorCaseName(c.jammed) << c.rate.name;
}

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
    const Jammed& jammed = GetParam().jammed.body;
    const float step = GetParam().rate.step;
    Rough(0.6f);
    Floor(GetParam().jammed.floor, 20);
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

INSTANTIATE_TEST_SUITE_P(Columns, JammedColumnTest, ::testing::ValuesIn(JammedCases()),
                         JammedCaseName);

} // namespace
} // namespace PhysicsTest
