// Small bodies falling onto a floor at the speeds of a few metres' drop: a box or a hull turned
// a little lands on a corner, and that corner must stop it as a flat face does, on a floor mesh
// of large cells and on a 1 m box slab. Balls and lying barrels set rolling on either floor come
// to rest.

#include "PhysicsKarma/PhysicsFixture.h"

#include <cmath>
#include <ostream>
#include <string>

namespace PhysicsTest {
namespace {

constexpr float Step = 1.0f / 30.0f;
constexpr float Degree = 3.14159265f / 180.0f;

class FloorFixture : public PhysicsFixture {
protected:
    // A static floor whose top is at y = 0, 40 m wide: a box 1 m thick, or a flat triangle list
    // of 5 m cells (a level's ground).
    void Floor(const std::string& type)
    {
        if (type == "Box") {
            Drawable("Floor", Box<float>(-20.0f, -1.0f, -20.0f, 20.0f, 0.0f, 20.0f), 0.0f, 0.0f,
                     0.0f);
        } else {
            auto floor = Drawable("Floor", Box<float>(-20.0f, 0.0f, -20.0f, 20.0f, 0.0f, 20.0f),
                                  0.0f, 0.0f, 0.0f);
            floor->SetGrid(-20.0f, 20.0f, 8);
        }
        MakeBody("FloorBody", "Floor", {{"Static", true}, {"GeometryType", type}});
    }
};

struct DropCase {
    const char* shape;
    const char* floor;
    float height;
};

std::string NameOf(const DropCase& c)
{
    return std::string(c.shape) + "From" + std::to_string(int(c.height)) + "mOnto" + c.floor;
}

void PrintTo(const DropCase& c, std::ostream* os)
{
    *os << NameOf(c);
}

class SmallTurnedDropTest : public FloorFixture, public ::testing::WithParamInterface<DropCase> {
};

// Cubes of 10 and 30 cm and a 4 m plank 10 cm thick, each turned by 0 to 45 degrees about a
// slanted axis, dropped from the height (10 m/s from 5 m, 20 m/s from 20 m): every one comes
// to rest on the floor, none passes into or through it.
TEST_P(SmallTurnedDropTest, ComesToRestOnTheFloor)
{
    const DropCase& c = GetParam();
    Rough();
    Floor(c.floor);
    struct Dropped {
        std::string id;
        float half;
        boost::intrusive_ptr<ShapeDrawable> drawable;
    };
    std::vector<Dropped> dropped;
    const float tilts[] = {0.0f, 5.0f, 15.0f, 30.0f, 45.0f};
    const Box<float> shapes[] = {Box<float>(-0.05f, -0.05f, -0.05f, 0.05f, 0.05f, 0.05f),
                                 Box<float>(-0.15f, -0.15f, -0.15f, 0.15f, 0.15f, 0.15f),
                                 Box<float>(-2.0f, -0.05f, -0.5f, 2.0f, 0.05f, 0.5f)};
    for (int s = 0; s < 3; ++s) {
        for (int t = 0; t < 5; ++t) {
            const std::string id = "Body" + std::to_string(s) + "Tilt" +
                                   std::to_string(int(tilts[t]));
            auto d = Drawable(id.c_str(), shapes[s], -12.0f + 6.0f * float(t),
                              c.height, -10.0f + 8.0f * float(s));
            // Turned about the axis (1, 0.3, 0.2), as a body placed by hand often is.
            const float angle = tilts[t] * Degree;
            const float length = std::sqrt(1.0f + 0.09f + 0.04f);
            const float u[3] = {1.0f / length, 0.3f / length, 0.2f / length};
            const float cs = std::cos(angle);
            const float sn = std::sin(angle);
            for (int i = 0; i < 3; ++i) {
                for (int k = 0; k < 3; ++k) {
                    const float cross = (i == k) ? 0.0f
                                        : ((k - i + 3) % 3 == 1) ? -u[3 - i - k]
                                                                 : u[3 - i - k];
                    d->transform(i, k) = (i == k ? cs : 0.0f) + (1.0f - cs) * u[i] * u[k] +
                                         sn * cross;
                }
            }
            MakeBody((id + "Body").c_str(), id.c_str(),
                     {{"GeometryType", std::string(c.shape)}});
            dropped.push_back({id, shapes[s].max.y, d});
        }
    }
    std::vector<float> lowest(dropped.size(), c.height);
    for (int frame = 0; frame < 150; ++frame) {
        Run(1, Step);
        for (std::size_t i = 0; i < dropped.size(); ++i) {
            lowest[i] = std::min(lowest[i], dropped[i].drawable->transform(3, 1));
        }
    }
    for (std::size_t i = 0; i < dropped.size(); ++i) {
        const float y = dropped[i].drawable->transform(3, 1);
        // Resting on a face, an edge or a corner: the centre between the half thickness and
        // the half diagonal above the floor, never below it on the way.
        EXPECT_GT(lowest[i], 0.0f) << dropped[i].id;
        EXPECT_GT(y, 0.9f * dropped[i].half) << dropped[i].id;
        EXPECT_LT(y, 2.1f * dropped[i].half + 0.3f) << dropped[i].id;
    }
}

std::vector<DropCase> DropCases()
{
    std::vector<DropCase> cases;
    for (const char* shape : {"Box", "ConvexMesh"}) {
        for (const char* floor : {"Box", "TriangleList"}) {
            for (const float height : {5.0f, 20.0f}) {
                cases.push_back({shape, floor, height});
            }
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Shapes, SmallTurnedDropTest, ::testing::ValuesIn(DropCases()),
                         [](const auto& info) { return NameOf(info.param); });

class RollingToRestTest : public FloorFixture, public ::testing::WithParamInterface<const char*> {
};

// Balls of 1 m and 2 m and a 2 m barrel lying on its side, set rolling at 2 m/s across level
// ground, slow down and come to rest within ten seconds, each a few metres on. On the floor
// mesh they start on a corner of its cells and roll along the edge between two rows, touching
// two triangles at one point.
TEST_P(RollingToRestTest, SetRollingComesToRest)
{
    Rough();
    Floor(GetParam());
    struct Roller {
        const char* shape;
        float radius;
    };
    const Roller rollers[] = {{"Sphere", 0.5f}, {"Sphere", 1.0f}, {"Cylinder", 1.0f}};
    std::vector<boost::intrusive_ptr<ShapeDrawable>> rolling;
    for (int i = 0; i < 3; ++i) {
        const float r = rollers[i].radius;
        const std::string id = "Roller" + std::to_string(i);
        auto d = Drawable(id.c_str(), Box<float>(-r, -r, -r, r, r, r), -15.0f, r,
                          -10.0f + 10.0f * float(i));
        // The barrel lies with its axis along z, across the way it rolls.
        d->transform(1, 1) = 0.0f, d->transform(1, 2) = 1.0f;
        d->transform(2, 1) = -1.0f, d->transform(2, 2) = 0.0f;
        MakeBody((id + "Body").c_str(), id.c_str(),
                 {{"GeometryType", std::string(rollers[i].shape)}});
        rolling.push_back(d);
    }
    Run(5, Step);
    for (auto& body : bodies) {
        if (body->GetId().GetText() != "FloorBody") {
            MdtBodySetLinearVelocity(body->GetKitBody(), 2.0f, 0.0f, 0.0f);
        }
    }
    Run(300, Step);
    std::vector<float> xs;
    for (const auto& d : rolling) {
        xs.push_back(d->transform(3, 0));
    }
    Run(3, Step);
    for (std::size_t i = 0; i < rolling.size(); ++i) {
        const float x = rolling[i]->transform(3, 0);
        EXPECT_GT(x, -13.5f) << "roller " << i << " was set rolling";
        EXPECT_LT(std::fabs(x - xs[i]) / (3 * Step), 0.02f)
            << "roller " << i << " still rolls at x " << x;
        EXPECT_NEAR(rolling[i]->transform(3, 1), rollers[i].radius, 0.02f) << "roller " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Floors, RollingToRestTest, ::testing::Values("Box", "TriangleList"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
} // namespace PhysicsTest
