// Bodies of every shape, density and size set on every kind of static floor rest where they
// were put: none sinks into the floor (a heavy body as little as a light one), none floats above
// it (a small body keeps its size), none slides.

#include "PhysicsKarma/PhysicsFixture.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

namespace PhysicsTest {
namespace {

constexpr float Step = 1.0f / 30.0f;

struct RestCase {
    const char* shape;
    const char* floor;
    float density;
    float size;
};

std::string NameOf(const RestCase& c)
{
    const auto number = [](float v) {
        std::string s = std::to_string(v);
        s.erase(s.find_last_not_of('0') + 1);
        if (s.back() == '.') {
            s.pop_back();
        }
        for (char& ch : s) {
            ch = ch == '.' ? 'p' : ch;
        }
        return s;
    };
    return std::string(c.shape) + "On" + c.floor + "Density" + number(c.density) + "Size" +
           number(c.size);
}

void PrintTo(const RestCase& c, std::ostream* os)
{
    *os << NameOf(c);
}

class RestingTest : public PhysicsFixture, public ::testing::WithParamInterface<RestCase> {};

// Set down touching the floor (top at y 0), the body's centre stays at half its size above it,
// within 5 mm (a fifth of its size for a small body), for five seconds at 30 frames a second
// (from the first half second on: a body set down exactly touching may first settle by a
// frame's fall).
TEST_P(RestingTest, RestsWhereItWasSetDown)
{
    const RestCase& c = GetParam();
    Drawable("Floor", Box<float>(-400.0f, -1.0f, -400.0f, 400.0f, 0.0f, 400.0f), 0.0f, 0.0f,
             0.0f);
    MakeBody("FloorBody", "Floor", {{"Static", true}, {"GeometryType", std::string(c.floor)}});
    const float h = c.size / 2.0f;
    const float within = std::min(0.005f, c.size / 5.0f);
    auto body = Drawable("Body", Box<float>(-h, -h, -h, h, h, h), 1.0f, h, -2.0f);
    MakeBody("BodyBody", "Body",
             {{"GeometryType", std::string(c.shape)}, {"Density", c.density}});
    for (int i = 0; i < 150; ++i) {
        Run(1, Step);
        if (i < 15) {
            continue;
        }
        ASSERT_NEAR(body->transform(3, 1), h, within) << "frame " << i;
    }
    EXPECT_NEAR(body->transform(3, 0), 1.0f, within);
    EXPECT_NEAR(body->transform(3, 2), -2.0f, within);
}

std::vector<RestCase> AllCases()
{
    std::vector<RestCase> cases;
    for (const char* shape : {"Box", "Sphere", "Cylinder", "ConvexMesh"}) {
        for (const char* floor : {"Box", "TriangleList", "ConvexMesh"}) {
            for (float density : {1.0f, 7800.0f, 1e6f}) {
                for (float size : {0.01f, 1.0f, 100.0f}) {
                    cases.push_back(RestCase{shape, floor, density, size});
                }
            }
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(ShapeFloorDensitySize, RestingTest, ::testing::ValuesIn(AllCases()),
                         [](const auto& info) { return NameOf(info.param); });

} // namespace
} // namespace PhysicsTest
