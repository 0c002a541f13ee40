// A body's properties are read when it is set up. Written again once it is, a changed value is
// refused with a code-2 line naming the body and the property, and the body goes on as it was
// set up: a moving body made "Static" later still moves, and its drawing still follows it.

#include "PhysicsKarma/PhysicsFixture.h"

#include <boost/any.hpp>

#include <ostream>
#include <string>

namespace PhysicsTest {
namespace {

const Box<float> UnitCube(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
const Box<float> Ground(-10.0f, -1.0f, -10.0f, 10.0f, 0.0f, 10.0f);

struct ChangeCase {
    const char* key;
    boost::any value;
};

void PrintTo(const ChangeCase& c, std::ostream* os)
{
    *os << c.key;
}

boost::any Read(Vl::Core::Engine::Actor& actor, const char* key)
{
    return actor.GetType().GetProperty(
        boost::any(static_cast<Vl::Core::Reflection::IObject*>(&actor)), key);
}

template <typename T>
bool Holds(const boost::any& a, const boost::any& b)
{
    return a.type() == typeid(T) && b.type() == typeid(T) &&
           boost::any_cast<const T&>(a) == boost::any_cast<const T&>(b);
}

// Two property values of the body's types that are equal.
bool Same(const boost::any& a, const boost::any& b)
{
    return Holds<bool>(a, b) || Holds<float>(a, b) || Holds<Vector3<float>>(a, b) ||
           Holds<std::string>(a, b) || Holds<Identifier>(a, b);
}

class SetUpPropertyTest : public PhysicsFixture,
                          public ::testing::WithParamInterface<ChangeCase> {};

// A crate resting on the ground, pushed along x after the change: the kit body and its drawing
// move together, the property keeps the set-up value, and the log says why.
TEST_P(SetUpPropertyTest, ChangedAfterSetUpIsRefusedAndTheBodyGoesOn)
{
    const ChangeCase& c = GetParam();
    Drawable("Ground", Ground, 0.0f, 0.0f, 0.0f);
    MakeBody("GroundBody", "Ground", {{"Static", true}, {"GeometryType", std::string("Box")}});
    auto crate = Drawable("Crate", UnitCube, 0.0f, 0.5f, 0.0f);
    auto body = MakeBody("CrateBody", "Crate", {{"GeometryType", std::string("Box")}});
    Run(5);
    const boost::any kept = Read(*body, c.key);
    ASSERT_FALSE(Same(kept, c.value));
    log.Clear();

    DagTest::SetProperties(*body, {{c.key, c.value}});
    EXPECT_TRUE(log.Contains(2, "Physics body 'CrateBody': \"" + std::string(c.key) +
                                    "\" is read when the body is set up; the change is ignored "
                                    "(\"RemoveModel\" and \"InsertModel\" stop and restart a body)"))
        << ::testing::PrintToString(log.GetMessages());
    EXPECT_TRUE(Same(Read(*body, c.key), kept)) << "the property took the change";

    body->ApplyForce(Vector3<float>(100.0f, 0.0f, 0.0f));
    Run(10);
    float p[3];
    MdtBodyGetPosition(body->GetKitBody(), p);
    EXPECT_GT(p[0], 0.2f) << "the pushed crate did not move";
    EXPECT_NEAR(crate->transform.Data()[12], p[0], 1e-4f) << "its drawing stayed behind";
    EXPECT_NEAR(p[1], 0.5f, 0.02f) << "it left the ground";
}

INSTANTIATE_TEST_SUITE_P(
    Keys, SetUpPropertyTest,
    ::testing::Values(ChangeCase{"Static", true}, ChangeCase{"Density", 50.0f},
                      ChangeCase{"MassCenter", Vector3<float>(0.4f, 0.0f, 0.0f)},
                      ChangeCase{"GeometryType", std::string("Sphere")},
                      ChangeCase{"Material", Identifier("Elsewhere")},
                      ChangeCase{"Universe", Identifier("Elsewhere")},
                      ChangeCase{"Model", Identifier("Ground")},
                      ChangeCase{"Target", Identifier("Ground")},
                      ChangeCase{"Constraint", Identifier("Elsewhere")}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.key); });

// The same value written again, and any value before set-up, is taken without a word.
TEST_F(PhysicsFixture, SameValueAfterSetUpAndAnyBeforeAreTaken)
{
    auto crate = Drawable("Crate", UnitCube, 0.0f, 0.5f, 0.0f);
    auto body = MakeBody("CrateBody", "Crate", {{"GeometryType", std::string("Box")}});
    log.Clear();
    DagTest::SetProperties(*body, {{"Static", false},
                                   {"Density", 1.0f},
                                   {"GeometryType", std::string("Box")},
                                   {"Material", Identifier("Stone")}});
    EXPECT_TRUE(log.GetEntries().empty()) << ::testing::PrintToString(log.GetMessages());

    boost::intrusive_ptr<Vl::PhysicsKarma::Body> unset(new Vl::PhysicsKarma::Body());
    unset->SetId(Identifier("Unset"));
    DagTest::SetProperties(*unset, {{"Static", true}, {"Density", 7.0f}});
    EXPECT_TRUE(boost::any_cast<bool>(Read(*unset, "Static")));
    EXPECT_FLOAT_EQ(boost::any_cast<float>(Read(*unset, "Density")), 7.0f);
    EXPECT_TRUE(log.GetEntries().empty()) << ::testing::PrintToString(log.GetMessages());
}

} // namespace
} // namespace PhysicsTest
