// Rams driven fast: a held crate re-posed every frame through its target and SyncFromTarget,
// carried further per frame than half the thickness of a board it meets, and rams carried over
// frames long enough to be stepped in parts. What they meet is pushed ahead of them, at the pace
// they are driven.

#include "PhysicsKarma/MeshFloor/MeshFloorFixture.h"

#include <boost/any.hpp>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace PhysicsTest {
namespace {

const Box<float> Crate(-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f);

struct RamCase {
    // The ram's and the board's geometry types: "Box" or "ConvexMesh" (the same box as a hull).
    const char* ram;
    const char* board;
    // The board's thickness, metres: along the ram's way for a board standing on its edge, up
    // for one lying flat (1 m long along the way).
    float thickness;
    bool lying;
    // The ram's speed, metres a second.
    float speed;
    // The frame's length, seconds.
    float step;
};

void PrintTo(const RamCase& c, std::ostream* os)
{
    *os << c.ram << " at " << c.speed << " m/s into a " << c.thickness * 100.0f << " cm "
        << c.board << " board " << (c.lying ? "lying" : "standing") << " at " << c.step << " s";
}

std::vector<RamCase> RamCases()
{
    std::vector<RamCase> cases;
    struct Meeting {
        const char* ram;
        const char* board;
        float thickness;
        bool lying;
    };
    const Meeting meetings[] = {{"Box", "Box", 0.05f, false},
                                {"Box", "Box", 0.1f, false},
                                {"Box", "ConvexMesh", 0.05f, false},
                                {"ConvexMesh", "Box", 0.05f, false},
                                {"ConvexMesh", "ConvexMesh", 0.1f, false},
                                {"Box", "Box", 0.05f, true},
                                {"Box", "ConvexMesh", 0.05f, true},
                                {"ConvexMesh", "Box", 0.1f, true}};
    for (const Meeting& m : meetings) {
        for (const float speed : {2.4f, 6.0f, 15.0f}) {
            for (const float step : {1.0f / 60.0f, 1.0f / 30.0f, 0.1f}) {
                cases.push_back({m.ram, m.board, m.thickness, m.lying, speed, step});
            }
        }
    }
    return cases;
}

class RamIntoBoardTest : public MeshFloorTest, public ::testing::WithParamInterface<RamCase> {};

// A held 2 m crate driven 4 m along x into a board on a slab, 2 m wide, standing on its edge
// (2 m high) or lying flat (1 m long), then held still for half a second: the board is pushed
// ahead (a standing one knocked over) and its middle never reaches the ram's front face, however
// far the ram goes in a frame. Before, the
// board was met where the ram was put only: driven further in a frame than half the board's
// thickness, the ram passed into or through it.
TEST_P(RamIntoBoardTest, PushesTheBoardAheadWithoutPassingIntoIt)
{
    const RamCase& c = GetParam();
    universe->SetTreshold(std::max(c.step, 0.05f));
    Floor("Box", 1);
    Rough();
    const float half = c.thickness / 2.0f;
    auto board = c.lying ? Dynamic("Board", Box<float>(-0.5f, -half, -1.0f, 0.5f, half, 1.0f),
                                   c.board, 0.5f, half, 0.0f)
                         : Dynamic("Board", Box<float>(-half, -1.0f, -1.0f, half, 1.0f, 1.0f),
                                   c.board, 0.0f, 1.0f, 0.0f);
    auto ram = Drawable("Ram", Crate, -3.0f, 1.0f, 0.0f);
    auto body = MakeBody("RamBody", "Ram", {{"GeometryType", std::string(c.ram)}});
    boost::any none;
    body->SendMsg(Identifier("Test"), "RemoveModel", none);
    Run(1, c.step);
    const float move = c.speed * c.step;
    const int frames = static_cast<int>(std::lround(4.0f / move));
    float ahead = 1e9f;
    for (int f = 1; f <= frames + static_cast<int>(0.5f / c.step); ++f) {
        if (f <= frames) {
            ram->PlaceAt(-3.0f + move * float(f), 1.0f, 0.0f);
            body->SyncFromTarget();
        }
        Run(1, c.step);
        ahead = std::min(ahead, board->transform(3, 0) - ram->transform(3, 0));
    }
    EXPECT_NEAR(ram->transform(3, 0), -3.0f + move * float(frames), 1e-3f)
        << "the ram goes where it is put";
    EXPECT_GT(ahead, 1.0f) << "the board's middle came within the ram";
    EXPECT_GT(board->transform(3, 0), ram->transform(3, 0) + 1.0f)
        << "the board ended inside or behind the ram";
}

INSTANTIATE_TEST_SUITE_P(Rams, RamIntoBoardTest, ::testing::ValuesIn(RamCases()),
                         [](const auto& info) {
                             const RamCase& c = info.param;
                             return std::string(c.ram) + "Into" +
                                    std::to_string(std::lround(c.thickness * 100.0f)) + "cm" +
                                    c.board + (c.lying ? "Lying" : "Standing") + "At" +
                                    std::to_string(std::lround(c.speed * 10.0f)) +
                                    "dmPerSecondStep" +
                                    std::to_string(std::lround(c.step * 1000.0f)) + "ms";
                         });

class RamOverLongFramesTest : public MeshFloorTest, public ::testing::WithParamInterface<float> {};

// A held ram driven at 1 m/s in frames longer than the universe steps at once (run as parts)
// is carried over the whole frame, a share each part: it pushes a crate on a slab without
// friction at 1 m/s, and let go it keeps 1 m/s. Before, it was carried in the first part only,
// at the pace of the whole move over that part: the crate left at the frame's parts times that.
TEST_P(RamOverLongFramesTest, CarriesTheRamOverTheWholeFrame)
{
    const float step = GetParam();
    universe->SetTreshold(step);
    Floor("Box", 1);
    Frictionless();
    auto crate = Drawable("Crate", Crate, 0.0f, 1.0f, 0.0f);
    auto crateBody = MakeBody("CrateBody", "Crate", {{"GeometryType", std::string("Box")}});
    auto ram = Drawable("Ram", Crate, -2.5f, 1.0f, 0.0f);
    auto body = MakeBody("RamBody", "Ram", {{"GeometryType", std::string("Box")}});
    boost::any none;
    body->SendMsg(Identifier("Test"), "RemoveModel", none);
    Run(1, step);
    const int frames = static_cast<int>(std::lround(2.0f / step));
    for (int f = 1; f <= frames; ++f) {
        ram->PlaceAt(-2.5f + 1.0f * step * float(f), 1.0f, 0.0f);
        body->SyncFromTarget();
        Run(1, step);
        ASSERT_NEAR(ram->transform(3, 0), -2.5f + step * float(f), 1e-3f) << "frame " << f;
    }
    float v[3];
    MdtBodyGetLinearVelocity(crateBody->GetKitBody(), v);
    EXPECT_NEAR(v[0], 1.0f, 0.2f) << "the crate's pace";
    EXPECT_GT(crate->transform(3, 0), ram->transform(3, 0) + 1.9f)
        << "the crate came within the ram";
    MdtBodyGetLinearVelocity(body->GetKitBody(), v);
    EXPECT_NEAR(v[0], 1.0f, 1e-3f) << "the ram's pace when let go";
}

INSTANTIATE_TEST_SUITE_P(Steps, RamOverLongFramesTest, ::testing::Values(0.1f, 0.2f, 0.5f),
                         [](const auto& info) {
                             return "Step" + std::to_string(std::lround(info.param * 1000.0f)) +
                                    "ms";
                         });

} // namespace
} // namespace PhysicsTest
