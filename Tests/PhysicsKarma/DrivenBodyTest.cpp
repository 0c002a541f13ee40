// Bodies driven by the scene: re-posed every frame through their target and SyncFromTarget,
// held with "RemoveModel" or left enabled. What they meet is pushed out of their way as by a
// moving body, at any pace, and no crate ends inside or behind them.

#include "PhysicsKarma/MeshFloor/MeshFloorFixture.h"

#include <boost/any.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace PhysicsTest {
namespace {

const Box<float> Crate(-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f);

// How deep a box of half size 1 (or, `ball`, a ball of radius 1) at the pose `a` reaches into
// the box of half size 1 at the pose `b`: the deepest corner of either box inside the other, or
// the ball's reach past the box's nearest point; 0 when apart.
float Depth(const Matrix4x4<float>& a, const Matrix4x4<float>& b, bool ball)
{
    // A point of the world in the frame of the pose (its rows are unit axes).
    const auto local = [](const Matrix4x4<float>& m, const std::array<float, 3>& p) {
        std::array<float, 3> out{};
        for (int r = 0; r < 3; ++r) {
            out[r] = (p[0] - m(3, 0)) * m(r, 0) + (p[1] - m(3, 1)) * m(r, 1) +
                     (p[2] - m(3, 2)) * m(r, 2);
        }
        return out;
    };
    const auto centre = [](const Matrix4x4<float>& m) {
        return std::array<float, 3>{m(3, 0), m(3, 1), m(3, 2)};
    };
    if (ball) {
        const std::array<float, 3> c = local(b, centre(a));
        float outside = 0.0f;
        float inside = 1.0f;
        for (float v : c) {
            const float past = std::fabs(v) - 1.0f;
            outside += past > 0.0f ? past * past : 0.0f;
            inside = std::min(inside, -past);
        }
        return outside > 0.0f ? std::max(0.0f, 1.0f - std::sqrt(outside)) : 1.0f + inside;
    }
    float deepest = 0.0f;
    for (const auto* pair : {&a, &b}) {
        const Matrix4x4<float>& from = *pair;
        const Matrix4x4<float>& into = pair == &a ? b : a;
        for (int k = 0; k < 8; ++k) {
            std::array<float, 3> corner = centre(from);
            for (int r = 0; r < 3; ++r) {
                const float sign = (k >> r & 1) != 0 ? 1.0f : -1.0f;
                for (int c = 0; c < 3; ++c) {
                    corner[c] += sign * from(r, c);
                }
            }
            const std::array<float, 3> p = local(into, corner);
            float depth = 1.0f - std::fabs(p[0]);
            depth = std::min(depth, 1.0f - std::fabs(p[1]));
            depth = std::min(depth, 1.0f - std::fabs(p[2]));
            deepest = std::max(deepest, depth);
        }
    }
    return deepest;
}

struct DriveCase {
    const char* name;
    // The ram: "Box" (a 2 m crate) or "Sphere" (a ball of radius 1).
    const char* ram;
    // The floor: "Box" (a slab) or "TriangleList" (a mesh).
    const char* floor;
    // Three crates stacked in a column, or one crate.
    bool column;
    // Held with "RemoveModel", or left enabled.
    bool removed;
    // Metres a second.
    float speed;
};

void PrintTo(const DriveCase& c, std::ostream* os)
{
    *os << c.name << " at " << c.speed << " m/s";
}

std::vector<DriveCase> DriveCases()
{
    struct Setting {
        const char* name;
        const char* ram;
        const char* floor;
        bool column;
        bool removed;
    };
    const Setting settings[] = {
        {"BoxIntoColumnOnSlab", "Box", "Box", true, true},
        {"EnabledBoxIntoColumnOnSlab", "Box", "Box", true, false},
        {"BoxIntoCrateOnSlab", "Box", "Box", false, true},
        {"BoxIntoCrateOnMesh", "Box", "TriangleList", false, true},
        {"EnabledBoxIntoCrateOnMesh", "Box", "TriangleList", false, false},
        {"BallIntoCrateOnSlab", "Sphere", "Box", false, true},
        {"EnabledBallIntoCrateOnMesh", "Sphere", "TriangleList", false, false},
    };
    std::vector<DriveCase> cases;
    for (const Setting& s : settings) {
        for (const float speed : {0.6f, 2.4f, 6.0f}) {
            cases.push_back({s.name, s.ram, s.floor, s.column, s.removed, speed});
        }
    }
    return cases;
}

class DrivenBodyTest : public MeshFloorTest, public ::testing::WithParamInterface<DriveCase> {
protected:
    // The ram 1 m short of the crates, driven 4 m along x at the case's speed, then left to
    // itself for a second; after each frame, how deep it reaches into each crate.
    void Drive(const DriveCase& c)
    {
        Floor(c.floor, 20);
        Rough();
        const int stacked = c.column ? 3 : 1;
        for (int k = 0; k < stacked; ++k) {
            const std::string id = "P" + std::to_string(k);
            crates.push_back(Drawable(id.c_str(), Crate, 0.0f, 1.0f + 2.0f * float(k), 0.0f));
            MakeBody((id + "Body").c_str(), id.c_str(), {{"GeometryType", std::string("Box")}});
        }
        auto ram = Drawable("Ram", Crate, -3.0f, 1.0f, 0.0f);
        auto body = MakeBody("RamBody", "Ram", {{"GeometryType", std::string(c.ram)}});
        if (c.removed) {
            boost::any none;
            body->SendMsg(Identifier("Test"), "RemoveModel", none);
        }
        const float move = c.speed * Step;
        const int frames = static_cast<int>(std::lround(4.0f / move));
        for (int f = 1; f <= frames + 30; ++f) {
            if (f <= frames) {
                ram->PlaceAt(-3.0f + move * float(f), 1.0f, 0.0f);
                body->SyncFromTarget();
            }
            Run(1, Step);
            for (std::size_t k = 0; k < crates.size(); ++k) {
                deepest = std::max(deepest, Depth(ram->transform, crates[k]->transform,
                                                  std::string(c.ram) == "Sphere"));
            }
            gap = std::min(gap, crates[0]->transform(3, 0) - ram->transform(3, 0));
            if (f == frames) {
                end = ram->transform(3, 0);
            }
        }
        last = ram->transform(3, 0);
    }

    std::vector<boost::intrusive_ptr<ShapeDrawable>> crates;
    float deepest = 0.0f;
    float gap = 1e9f;
    // Where the ram is after its last move, and a second later.
    float end = 0.0f;
    float last = 0.0f;
};

// The crate (the bottom one of a column) is pushed ahead of the ram the whole way: it never
// comes closer than its 2 m of width and stays ahead once the ram is let go, and no crate is
// ever more than a few centimetres inside the ram, however fast the ram goes. (Knocked from
// under them at 6 m/s, the upper crates of a column fall onto the ram and may slide off behind.)
TEST_P(DrivenBodyTest, PushesWhatItMeetsOutOfItsWay)
{
    const DriveCase& c = GetParam();
    Drive(c);
    EXPECT_NEAR(end, 1.0f, 0.05f) << "the ram goes where it is put";
    EXPECT_GT(gap, 1.9f) << "the crate came within the ram";
    EXPECT_LT(deepest, 0.1f);
    EXPECT_GT(crates[0]->transform(3, 0), last) << "the crate ended behind the ram";
}

INSTANTIATE_TEST_SUITE_P(Rams, DrivenBodyTest, ::testing::ValuesIn(DriveCases()),
                         [](const auto& info) {
                             const DriveCase& c = info.param;
                             return std::string(c.name) + "At" +
                                    std::to_string(static_cast<int>(c.speed * 10.0f)) + "dm";
                         });

class DrivenJumpTest : public MeshFloorTest {};

// A ram set down far from where it was (further than its own size) jumps there: a crate it is
// put beside is not thrown as by a ram that came all that way in one step.
TEST_F(DrivenJumpTest, AFarReposeIsAJump)
{
    Floor("Box", 20);
    Rough();
    auto crate = Drawable("P0", Crate, 0.0f, 1.0f, 0.0f);
    MakeBody("P0Body", "P0", {{"GeometryType", std::string("Box")}});
    for (const bool removed : {true, false}) {
        const std::string id = removed ? "Held" : "Free";
        auto ram = Drawable(id.c_str(), Crate, -12.0f, 1.0f, removed ? 0.0f : 6.0f);
        auto body =
            MakeBody((id + "Body").c_str(), id.c_str(), {{"GeometryType", std::string("Box")}});
        if (removed) {
            boost::any none;
            body->SendMsg(Identifier("Test"), "RemoveModel", none);
        }
        Run(2, Step);
        ram->PlaceAt(-2.01f, 1.0f, 0.0f);
        body->SyncFromTarget();
        Run(30, Step);
        EXPECT_NEAR(crate->transform(3, 0), 0.0f, 0.05f) << id;
        ram->PlaceAt(-12.0f, 1.0f, removed ? 0.0f : 6.0f);
        body->SyncFromTarget();
        Run(30, Step);
    }
}

} // namespace
} // namespace PhysicsTest
