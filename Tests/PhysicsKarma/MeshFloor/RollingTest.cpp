// Balls and logs roll as far on a floor mesh as on a slab, in its middle and along its rim.

#include "PhysicsKarma/MeshFloor/MeshFloorFixture.h"

namespace PhysicsTest {
namespace {

struct RollingCase {
    const char* name;
    const char* friction; // the contact's friction model
    const char* shape;    // "Sphere", a log ("Cylinder") or a log as a hull ("ConvexMesh")
    float half;           // of a floor of 100 x 100 cells
    float speed;          // set rolling at, m/s
    bool facingDown = false; // the mesh's triangles wound to face down
    // How far apart the twins may end, as a share of the slab twin's run: a hull log rolls
    // from side to side of its outline, each a small landing, and its run varies with the
    // solver's order by a few percent on either floor.
    float within = 0.005f;
};

void PrintTo(const RollingCase& c, std::ostream* os)
{
    *os << c.name;
}

class RollingTwinsTest : public MeshFloorTest, public ::testing::WithParamInterface<RollingCase> {};

// Balls and logs set rolling over a floor mesh of small cells roll as far in two seconds as
// their twins on a slab beside it (within half a percent). On the mesh, ODE's tests pushed them
// aslant at the triangles' edges, and they hopped and slowed; on the slab, a ball rolling 5 to
// 10 cm a step kept the last step's contact as one more behind it, which under the box friction
// model resisted its roll twice over. Balls on a mesh facing down rolled up to a fifth short
// (met by ODE's tests through the mesh wound the other way), and a hull log on the slab rolled
// about two fifths short: each side of its outline it rolled onto met the slab by its far
// corners too, as a face landing does, and it hopped.
TEST_P(RollingTwinsTest, RollAsFarOnAMeshAsOnASlab)
{
    const RollingCase& c = GetParam();
    Floor("TriangleList", 100, c.half, 0.0f, c.facingDown);
    // The slab beside the mesh.
    const float slabZ = 2.0f * c.half + 5.0f;
    Drawable("Slab", Box<float>(-c.half, -1.0f, -c.half, c.half, 0.0f, c.half), 0.0f, 0.0f, slabZ);
    MakeBody("SlabBody", "Slab", {{"Static", true}, {"GeometryType", std::string("Box")}});
    Properties contact = {{"Material1", Id("Stone")},
                          {"Material2", Id("Stone")},
                          {"Type", std::string("Friction2d")},
                          {"FrictionModel", std::string(c.friction)}};
    if (std::string(c.friction) == "Box") {
        contact.emplace_back("Friction", 2.0f);
    } else {
        contact.emplace_back("FrictionCoeffecient", 0.6f);
    }
    MakeActor<Vl::PhysicsKarma::Contact>("StoneOnStone", contact);
    std::vector<boost::intrusive_ptr<ShapeDrawable>> twins;
    for (int k = 0; k < 2; ++k) {
        for (int i = 0; i < 3; ++i) {
            const std::string id = "Body" + std::to_string(k) + std::to_string(i);
            const float z = (k == 0 ? 0.0f : slabZ) - c.half / 2 + float(i) * c.half / 3 +
                            0.037f * float(i);
            const std::string shape = c.shape;
            twins.push_back(shape == "Sphere"     ? Dynamic(id, Barrel, "Sphere", -c.half + 1.0f, 0.5f, z)
                            : shape == "Cylinder" ? Log(id, -c.half + 1.0f, 0.5f, z, 0.0f, 1.0f)
                                                  : HullLog(id, -c.half + 1.0f, HullLogRest, z));
        }
    }
    const float rest = std::string(c.shape) == "ConvexMesh" ? HullLogRest : 0.5f;
    // The floors' bodies come first.
    for (std::size_t i = 2; i < bodies.size(); ++i) {
        MdtBodySetLinearVelocity(bodies[i]->GetKitBody(), c.speed, 0.0f, 0.0f);
    }
    Run(60, Step);
    for (std::size_t i = 0; i < 3; ++i) {
        const ShapeDrawable& onMesh = *twins[i];
        const ShapeDrawable& onSlab = *twins[i + 3];
        const float slabRun = onSlab.transform(3, 0) + c.half - 1.0f;
        // A hull log rolls from side to side of its outline and loses some speed at each.
        EXPECT_GT(slabRun, std::string(c.shape) == "ConvexMesh" ? 0.8f * c.speed : c.speed) << i;
        EXPECT_NEAR(onMesh.transform(3, 0) + c.half - 1.0f, slabRun, c.within * slabRun) << i;
        EXPECT_NEAR(Height(onMesh), rest, 0.01f) << i;
    }
}

const RollingCase RollingCases[] = {
    {"BallsCells13cm", "NormalForce", "Sphere", 6.65f, 4.0f},
    {"LogsCells13cm", "NormalForce", "Cylinder", 6.65f, 4.0f},
    {"BallsUnderBoxFrictionCells13cm", "Box", "Sphere", 6.65f, 3.0f},
    {"BallsUnderBoxFrictionCells40cm", "Box", "Sphere", 20.0f, 3.0f},
    {"LogsUnderBoxFrictionCells13cm", "Box", "Cylinder", 6.65f, 3.0f},
    {"LogsUnderBoxFrictionCells40cm", "Box", "Cylinder", 20.0f, 3.0f},
    {"BallsFacingDownCells13cm", "NormalForce", "Sphere", 6.65f, 4.0f, true},
    {"BallsFacingDownCells40cm", "NormalForce", "Sphere", 20.0f, 4.0f, true},
    {"HullLogsCells13cm", "NormalForce", "ConvexMesh", 6.65f, 3.0f, false, 0.05f},
    {"HullLogsCells40cm", "NormalForce", "ConvexMesh", 20.0f, 3.0f, false, 0.05f}};

INSTANTIATE_TEST_SUITE_P(Floors, RollingTwinsTest, ::testing::ValuesIn(RollingCases),
                         [](const auto& info) { return std::string(info.param.name); });

class RimRollingTest : public MeshFloorTest, public ::testing::WithParamInterface<bool> {};

// A ball of 50 cm set rolling at 3 m/s along the rim of a floor mesh of 1 m cells, 40 cm from
// it, rolls as far as its twin on a slab, as a ball in the mesh's middle does, whichever way the
// mesh faces. Near the rim it met the mesh by ODE's tests and rolled short.
TEST_P(RimRollingTest, BallsAlongTheRimRollAsFarAsOnASlab)
{
    Floor("TriangleList", 40, 20.0f, 0.0f, GetParam());
    Drawable("Slab", Box<float>(-20.0f, -1.0f, -20.0f, 20.0f, 0.0f, 20.0f), 0.0f, 0.0f, 45.0f);
    MakeBody("SlabBody", "Slab", {{"Static", true}, {"GeometryType", std::string("Box")}});
    Rough(0.6f);
    const Box<float> ball(-0.25f, -0.25f, -0.25f, 0.25f, 0.25f, 0.25f);
    auto twin = Dynamic("Twin", ball, "Sphere", -14.0f, 0.25f, 45.0f);
    std::vector<boost::intrusive_ptr<ShapeDrawable>> rolling;
    for (const float z : {-19.6f, 0.37f}) {
        rolling.push_back(Dynamic("Ball" + std::to_string(rolling.size()), ball, "Sphere", -14.0f,
                                  0.25f, z));
    }
    Run(2, Step);
    // The floors' bodies come first.
    for (std::size_t i = 2; i < bodies.size(); ++i) {
        MdtBodySetLinearVelocity(bodies[i]->GetKitBody(), 3.0f, 0.0f, 0.0f);
    }
    Run(240, Step);
    const float run = twin->transform(3, 0) + 14.0f;
    EXPECT_GT(run, 3.0f);
    for (const auto& b : rolling) {
        EXPECT_NEAR(b->transform(3, 0) + 14.0f, run, 0.01f * run) << b->GetId().GetText();
        EXPECT_NEAR(Height(*b), 0.25f, 0.01f) << b->GetId().GetText();
    }
}

INSTANTIATE_TEST_SUITE_P(Floors, RimRollingTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "FacingDown" : "FacingUp"; });

} // namespace
} // namespace PhysicsTest
