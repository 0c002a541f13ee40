// Numbers that are not finite or absurdly large never reach the kit: they are refused where they
// enter, with the engine's exception or a code-2 line naming the actor, and the simulation runs
// on.

#include "PhysicsKarma/PhysicsFixture.h"

#include "Core/Debug/Exception.h"

#include <cmath>
#include <limits>
#include <ostream>

namespace PhysicsTest {
namespace {

const float NaN = std::numeric_limits<float>::quiet_NaN();
const float Huge = 1e30f;
const float Inf = std::numeric_limits<float>::infinity();
const Box<float> UnitCube(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);

// Kit bodies still where a scene could be.
void ExpectSane(const Vl::PhysicsKarma::Body& body)
{
    float p[3];
    MdtBodyGetPosition(body.GetKitBody(), p);
    for (float c : p) {
        EXPECT_TRUE(std::isfinite(c) && std::fabs(c) < 1e6f) << c;
    }
}

struct PropertyCase {
    const char* name;
    bool onBody; // else on a universe
    const char* key;
    boost::any value;
};

void PrintTo(const PropertyCase& c, std::ostream* os)
{
    *os << c.name;
}

class BadPropertyTest : public PhysicsFixture,
                        public ::testing::WithParamInterface<PropertyCase> {};

TEST_P(BadPropertyTest, IsRefusedWithAnExceptionNamingTheActor)
{
    const PropertyCase& c = GetParam();
    boost::intrusive_ptr<Vl::Core::Engine::Actor> actor;
    if (c.onBody) {
        actor = new Vl::PhysicsKarma::Body();
    } else {
        actor = new Vl::PhysicsKarma::Universe();
    }
    actor->SetId(Identifier("Odd"));
    const boost::any before = actor->GetType().GetProperty(
        boost::any(static_cast<Vl::Core::Reflection::IObject*>(actor.get())), c.key);
    try {
        DagTest::SetProperties(*actor, {{c.key, c.value}});
        FAIL() << "no exception";
    } catch (const Vl::Core::Debug::Exception& e) {
        EXPECT_NE(std::string(e.what()).find("'Odd'"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(c.key), std::string::npos) << e.what();
    }
    // The property keeps its value.
    const boost::any after = actor->GetType().GetProperty(
        boost::any(static_cast<Vl::Core::Reflection::IObject*>(actor.get())), c.key);
    if (before.type() == typeid(float)) {
        EXPECT_EQ(boost::any_cast<float>(after), boost::any_cast<float>(before));
    } else {
        EXPECT_EQ(boost::any_cast<Vector3<float>>(after), boost::any_cast<Vector3<float>>(before));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadPropertyTest,
    ::testing::Values(
        PropertyCase{"GravityNaN", false, "Gravity", boost::any(Vector3<float>(0, NaN, 0))},
        PropertyCase{"GravityHuge", false, "Gravity", boost::any(Vector3<float>(0, -Huge, 0))},
        PropertyCase{"GravityInfinite", false, "Gravity", boost::any(Vector3<float>(Inf, 0, 0))},
        PropertyCase{"TresholdNaN", false, "Treshold", boost::any(NaN)},
        PropertyCase{"TresholdNegative", false, "Treshold", boost::any(-1.0f)},
        PropertyCase{"TresholdZero", false, "Treshold", boost::any(0.0f)},
        PropertyCase{"DensityNaN", true, "Density", boost::any(NaN)},
        PropertyCase{"DensityHuge", true, "Density", boost::any(Huge)},
        PropertyCase{"DensityZero", true, "Density", boost::any(0.0f)},
        PropertyCase{"MassCenterInfinite", true, "MassCenter",
                     boost::any(Vector3<float>(0, Inf, 0))}),
    [](const auto& info) { return std::string(info.param.name); });

using BadPoseTest = PhysicsFixture;

// A target far out of any scene, or not a number, at set-up: the body refuses to be set up.
TEST_F(BadPoseTest, AtSetUpThrowsNamingTheBody)
{
    for (bool isStatic : {false, true}) {
        for (float bad : {NaN, Huge, -Inf}) {
            const std::string mesh = std::string("Mesh") + (isStatic ? "S" : "D");
            Drawable(mesh.c_str(), UnitCube, 0.0f, bad, 0.0f);
            try {
                MakeBody("Far", mesh.c_str(), {{"Static", isStatic}});
                FAIL() << "no exception for " << bad;
            } catch (const Vl::Core::Debug::Exception& e) {
                EXPECT_NE(std::string(e.what()).find("'Far'"), std::string::npos) << e.what();
            }
            drawables.clear();
        }
    }
    // Nothing of them reached the kit: the world steps on.
    Run(5);
}

struct FrameCase {
    const char* name;
    Vector3<float> value;
};

void PrintTo(const FrameCase& c, std::ostream* os)
{
    *os << c.name;
}

class BadFrameInputTest : public PhysicsFixture,
                          public ::testing::WithParamInterface<FrameCase> {};

// Per-frame input (forces, torques, a target moved by game code) is refused with one line each
// naming the body, and the body goes on as if it had not come.
TEST_P(BadFrameInputTest, IsLoggedAndIgnored)
{
    const Vector3<float> bad = GetParam().value;
    Drawable("Ground", Box<float>(-10, -1, -10, 10, 0, 10), 0, 0, 0);
    MakeBody("GroundBody", "Ground", {{"Static", true}});
    auto mesh = Drawable("Mesh", UnitCube, 0.0f, 3.0f, 0.0f);
    auto body = MakeBody("Body", "Mesh", {{"GeometryType", std::string("Box")}});
    Run(2);
    log.Clear();
    body->ApplyForce(bad);
    body->ApplyTorque(bad);
    boost::any message(bad);
    body->SendMsg(Identifier("Game"), "ApplyForce", message);
    mesh->transform.SetTranslation(bad.x, bad.y, bad.z);
    body->SyncFromTarget();
    int lines = 0;
    for (const auto& entry : log.GetEntries()) {
        lines += entry.code == 2 && entry.message.find("'Body'") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(lines, 4);
    Run(100);
    ExpectSane(*body);
    // It fell and came to rest on the ground as usual.
    EXPECT_NEAR(mesh->transforms.back()(3, 1), 0.5f, 0.06f);
}

INSTANTIATE_TEST_SUITE_P(
    Values, BadFrameInputTest,
    ::testing::Values(FrameCase{"NaN", Vector3<float>(NaN, 0, 0)},
                      FrameCase{"Huge", Vector3<float>(0, Huge, 0)},
                      FrameCase{"Infinite", Vector3<float>(0, 0, -Inf)}),
    [](const auto& info) { return std::string(info.param.name); });

using BadStepTest = PhysicsFixture;

// Frame times that are not a number, negative or endless move nothing wrongly.
TEST_F(BadStepTest, FrameTimesThatAreNotSteps)
{
    auto mesh = Drawable("Mesh", UnitCube, 0.0f, 3.0f, 0.0f);
    auto body = MakeBody("Body", "Mesh");
    for (float dt : {NaN, -1.0f, Inf, Huge}) {
        Run(3, dt);
    }
    ExpectSane(*body);
}

} // namespace
} // namespace PhysicsTest
