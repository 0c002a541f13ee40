// The universe, material, contact and constraint actors.

#include "PhysicsKarma/PhysicsFixture.h"

#include "PhysicsKarma/Constraint.h"
#include "PhysicsKarma/Contact.h"

#include "Core/Debug/Exception.h"

#include <cmath>
#include <limits>
#include <string>
#include <utility>

namespace PhysicsTest {
namespace {

using UniverseTest = PhysicsFixture;

// Reads a reflected property by passing the actor as an IObject pointer wrapped in boost::any.
boost::any Get(Vl::Core::Engine::Actor& actor, const char* key)
{
    return actor.GetType().GetProperty(
        boost::any(static_cast<Vl::Core::Reflection::IObject*>(&actor)), key);
}

TEST_F(UniverseTest, StepIsCutAtTheTresholdAndGravityReachesTheWorld)
{
    auto fresh = boost::intrusive_ptr<Vl::PhysicsKarma::Universe>(new Vl::PhysicsKarma::Universe);
    EXPECT_TRUE(VectorNear(boost::any_cast<Vector3<float>>(Get(*fresh, "Gravity")),
                           Vector3<float>(0.0f, -9.81f, 0.0f)));
    EXPECT_FLOAT_EQ(boost::any_cast<float>(Get(*fresh, "Treshold")), 0.05f);
    // A universe not yet configured has no world, so an update does nothing.
    fresh->Update(0.02f); // before Configure: nothing to do

    MdtWorldID world = universe->GetWorld();
    // A 0.2 s update advances the world by only 0.05, the threshold. The next 0.05 brings it to
    // 0.1.
    universe->Update(0.2f);
    EXPECT_NEAR(MdtWorldGetTime(world), 0.05f, 1e-6f);
    universe->Update(0.05f);
    EXPECT_NEAR(MdtWorldGetTime(world), 0.1f, 1e-6f);
    float gravity[3];
    MdtWorldGetGravity(world, gravity);
    EXPECT_FLOAT_EQ(gravity[1], -9.81f);
    EXPECT_FALSE(MdtWorldGetAutoDisable(world));
    EXPECT_TRUE(McdFrameworkHasType(universe->GetCollisionFramework(), "McdConvexMesh"));
}

TEST_F(UniverseTest, RegistryAnswersNullForUnknownModelsAndKeepsTheLastDrawable)
{
    auto a = Drawable("A", Box<float>(0, 0, 0, 1, 1, 1), 0, 0, 0);
    auto b = Drawable("B", Box<float>(0, 0, 0, 1, 1, 1), 0, 0, 0);
    // A made-up address serves only as the registry key.
    auto* model = reinterpret_cast<_McdModel*>(0x10);
    EXPECT_FALSE(universe->GetDrawable(model));
    EXPECT_EQ(universe->GetRegisteredCount(), 0u);
    universe->RegisterModel(model, a);
    // Registering the same model again replaces the drawable and does not add an entry, so the
    // count stays 1.
    universe->RegisterModel(model, b);
    EXPECT_EQ(universe->GetDrawable(model).get(), static_cast<IDrawable*>(b.get()));
    EXPECT_EQ(universe->GetRegisteredCount(), 1u);
}

TEST_F(UniverseTest, MaterialsCountFromOneAndRegisterEveryPairOnceInEachUniverse)
{
    auto second = MakeActor<Vl::PhysicsKarma::Material>("Wood", {{"Universe", Id("World")}});
    // The fixture's material comes first as 1, and "Wood" becomes 2.
    EXPECT_EQ(material->GetMaterialId(), 1);
    EXPECT_EQ(second->GetMaterialId(), 2);
    MstBridgeID bridge = universe->GetBridge();
    // Every ordered pair of the two ids, self pairs included, is registered once on the bridge.
    const std::set<std::pair<int, int>> expected = {{1, 1}, {1, 2}, {2, 1}, {2, 2}};
    EXPECT_EQ(Vl::PhysicsKarma::Material::GetRegisteredPairs(bridge), expected);
    EXPECT_EQ(MstBridgeGetPerPairCB(bridge, 2, 1), &CollisionCallback);

    auto lost = MakeActor<Vl::PhysicsKarma::Material>("Lost", {{"Universe", Id("Nowhere")}});
    // A material whose universe does not resolve gets id 0, has no bridge, and is reported with a
    // code-2 line.
    EXPECT_EQ(lost->GetMaterialId(), 0);
    EXPECT_EQ(lost->GetBridge(), nullptr);
    EXPECT_TRUE(log.Contains(2, "Physics material 'Lost': its \"Universe\" 'Nowhere' names no "
                                "physics universe with a world; it stays the kit's default "
                                "material and sends no \"Collision\""))
        << ::testing::PrintToString(log.GetMessages());

    // A second universe's materials count from 1 again and get their own callbacks.
    auto other = MakeActor<Vl::PhysicsKarma::Universe>("Other", {});
    auto otherMaterial = MakeActor<Vl::PhysicsKarma::Material>("Ice", {{"Universe", Id("Other")}});
    // The new universe numbers its materials from 1, separately from "World".
    EXPECT_EQ(otherMaterial->GetMaterialId(), 1);
    EXPECT_EQ(MstBridgeGetPerPairCB(other->GetBridge(), 1, 1), &CollisionCallback);
}

using ContactTest = PhysicsFixture;

TEST_F(ContactTest, CombinedKeysAlwaysWinAndUnknownTextsCountAsZero)
{
    auto wood = MakeActor<Vl::PhysicsKarma::Material>("Wood", {{"Universe", Id("World")}});
    MakeActor<Vl::PhysicsKarma::Contact>(
        "C1", {{"Material1", Id("Stone")},
               {"Material2", Id("Wood")},
               {"Friction", 5.0f},
               {"PrimaryFriction", 7.0f},
               {"PrimarySlide", 0.25f},
               {"Type", std::string("friction2d")},
               {"PrimaryFrictionModel", std::string("Box")},
               {"FrictionModel", std::string("NormalForce")}});
    // Stone is material 1 and Wood is 2, so the pair is looked up as (2, 1).
    const MdtContactParams* p = MstBridgeGetContactParams(universe->GetBridge(), 2, 1);
    ASSERT_NE(p, nullptr);
    // The combined Friction of 5 is used over PrimaryFriction of 7, for both directions.
    EXPECT_FLOAT_EQ(p->primaryFriction, 5.0f);
    EXPECT_FLOAT_EQ(p->secondaryFriction, 5.0f);
    EXPECT_FLOAT_EQ(p->primaryCoefficient, 0.0f);
    EXPECT_FLOAT_EQ(p->primarySlip, 0.0f);
    EXPECT_FLOAT_EQ(p->primarySlide, 0.25f);
    EXPECT_FLOAT_EQ(p->restitution, 0.0f);
    EXPECT_FLOAT_EQ(p->softness, 0.0f);
    // "friction2d" in lower case is not a known type text and counts as zero. "Box" is overridden
    // by the combined FrictionModel.
    EXPECT_EQ(p->type, MdtContactTypeFrictionZero);
    EXPECT_EQ(p->primaryModel, MdtFrictionModelNormalForce);
    EXPECT_EQ(p->secondaryModel, MdtFrictionModelNormalForce);

    // The reverse pair is the same entry: the later contact overwrites it.
    MakeActor<Vl::PhysicsKarma::Contact>("C2", {{"Material1", Id("Wood")},
                                                {"Material2", Id("Stone")},
                                                {"Restitution", 0.5f},
                                                {"Type", std::string("Friction2d")}});
    // C2 gives no friction, and its entry replaces C1's settings as a whole, so friction drops to
    // 0 while restitution becomes 0.5.
    EXPECT_FLOAT_EQ(p->primaryFriction, 0.0f);
    EXPECT_FLOAT_EQ(p->restitution, 0.5f);
    EXPECT_EQ(p->type, MdtContactTypeFriction2D);
}

// Code-2 lines of the log naming the text.
int CountFailures(const Vl::Core::Debug::LogCapture& log, const std::string& text)
{
    int count = 0;
    for (const auto& entry : log.GetEntries()) {
        // Counts code-2 lines that contain the text.
        count += entry.code == 2 && entry.message.find(text) != std::string::npos ? 1 : 0;
    }
    return count;
}

TEST_F(ContactTest, MissingMaterialSetsNothingAndSaysSo)
{
    // A known value is placed on pair (1, 1) first, so a write by the contact would show.
    MdtContactParams* p = MstBridgeGetContactParams(universe->GetBridge(), 1, 1);
    p->restitution = 0.75f;
    MakeActor<Vl::PhysicsKarma::Contact>("C", {{"Material1", Id("Stone")},
                                               {"Material2", Id("Nowhere")},
                                               {"Friction", 5.0f}});
    EXPECT_FLOAT_EQ(p->restitution, 0.75f);
    EXPECT_EQ(CountFailures(log, "'C'"), 1);
    // Both the contact id and the missing material's id are named in the log.
    EXPECT_EQ(CountFailures(log, "'Nowhere'"), 1);
}

// A softness outside 0 to 0.1 is named in the log with its contact; the value is passed on as
// given (the kit takes a negative one or one that is not a number as its own).
TEST_F(ContactTest, SoftnessOutsideItsRangeIsNamed)
{
    // The bounds 0 and 0.1 are allowed. Values above, below or NaN are each named once.
    const std::pair<float, int> Cases[] = {{0.0f, 0},   {0.03f, 0}, {0.1f, 0},
                                           {0.3f, 1},   {-1.0f, 1},
                                           {std::numeric_limits<float>::quiet_NaN(), 1}};
    int made = 0;
    for (const auto& [softness, warnings] : Cases) {
        // A new id per case keeps each case's log lines apart.
        const std::string id = "Soft" + std::to_string(made++);
        MakeActor<Vl::PhysicsKarma::Contact>(id.c_str(), {{"Material1", Id("Stone")},
                                                          {"Material2", Id("Stone")},
                                                          {"Softness", softness}});
        EXPECT_EQ(CountFailures(log, "'" + id + "': Softness"), warnings) << softness;
    }
}

// The kit's table holds 100 materials: the 101st is refused rather than silently made the
// default material, and a contact naming it leaves every pair's parameters as they were.
TEST_F(ContactTest, MaterialPastTheTableIsRefusedAndContactsNamingItChangeNothing)
{
    std::vector<boost::intrusive_ptr<Vl::PhysicsKarma::Material>> more;
    // The fixture's material already holds id 1, so ids 2 to 100 fill the table exactly.
    for (int i = 2; i <= 100; ++i) {
        const std::string id = "M" + std::to_string(i);
        more.push_back(MakeActor<Vl::PhysicsKarma::Material>(id.c_str(),
                                                             {{"Universe", Id("World")}}));
    }
    EXPECT_EQ(more.back()->GetMaterialId(), 100);
    EXPECT_EQ(CountFailures(log, "Physics material"), 0);
    auto extra = MakeActor<Vl::PhysicsKarma::Material>("Extra", {{"Universe", Id("World")}});
    // The 101st material gets id 0 and is reported once, naming it.
    EXPECT_EQ(extra->GetMaterialId(), 0);
    EXPECT_EQ(CountFailures(log, "'Extra'"), 1);

    MstBridgeID bridge = universe->GetBridge();
    // Known values placed on the pairs with id 0, so a write by a contact naming Extra would show.
    MstBridgeGetContactParams(bridge, 0, 1)->restitution = 0.25f;
    MstBridgeGetContactParams(bridge, 0, 0)->restitution = 0.5f;
    // The log is cleared so only the contacts' reports are counted.
    log.Clear();
    MakeActor<Vl::PhysicsKarma::Contact>("Bouncy", {{"Material1", Id("Stone")},
                                                    {"Material2", Id("Extra")},
                                                    {"Restitution", 0.9f}});
    MakeActor<Vl::PhysicsKarma::Contact>("Bouncier", {{"Material1", Id("Extra")},
                                                      {"Material2", Id("Extra")},
                                                      {"Restitution", 0.9f}});
    EXPECT_FLOAT_EQ(MstBridgeGetContactParams(bridge, 0, 1)->restitution, 0.25f);
    EXPECT_FLOAT_EQ(MstBridgeGetContactParams(bridge, 0, 0)->restitution, 0.5f);
    EXPECT_EQ(CountFailures(log, "'Bouncy'"), 1);
    EXPECT_EQ(CountFailures(log, "'Bouncier'"), 1);
}

// Fills only the first three entries of row 2 of a default-built matrix.
Matrix4x4<float> WithThirdRow(float x, float y, float z)
{
    Matrix4x4<float> m;
    m(2, 0) = x;
    m(2, 1) = y;
    m(2, 2) = z;
    return m;
}

TEST(ConstraintTest, KeepsTheHeadingOnly)
{
    boost::intrusive_ptr<Vl::PhysicsKarma::Constraint> c(new Vl::PhysicsKarma::Constraint);
    Matrix4x4<float> turned;
    // A quarter turn about y. Translation is then put in row 3.
    turned.FromAxisAngle(float(M_PI / 2), Vector3<float>(0, 1, 0));
    turned(3, 0) = 1.0f;
    turned(3, 1) = 2.0f;
    turned(3, 2) = 3.0f;
    ASSERT_NEAR(turned(0, 2), -1.0f, 1e-6f); // turned indeed
    // A pure turn about y is a heading, and it comes back unchanged, translation included.
    const Matrix4x4<float>& same = c->Apply(turned);
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(same.Data()[i], turned.Data()[i], 1e-6f) << i;
    }
    const Matrix4x4<float> pitched = c->Apply(WithThirdRow(0.0f, 0.6f, 0.8f));
    // A third row tilted away from the horizontal yields the default matrix.
    EXPECT_EQ(pitched, Matrix4x4<float>());
    const Matrix4x4<float> up = c->Apply(WithThirdRow(0.0f, 1.0f, 0.0f));
    const Matrix4x4<float> expected(0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1);
    EXPECT_EQ(up, expected);
}

TEST(ConstraintTest, ClampsThePositionMinimumFirst)
{
    auto c = MakeActor<Vl::PhysicsKarma::Constraint>(
        "Limits", {{"PositionMin", Vector3<float>(-1.0f, 0.0f, 2.0f)},
                   {"PositionMax", Vector3<float>(1.0f, 10.0f, 1.0f)}});
    Matrix4x4<float> pose;
    // x of 5 lies above its maximum of 1, y of -3 below its minimum of 0, and z is NaN.
    pose.SetTranslation(5.0f, -3.0f, std::nanf(""));
    Matrix4x4<float> result = c->Apply(pose);
    EXPECT_FLOAT_EQ(result(3, 0), 1.0f);
    EXPECT_FLOAT_EQ(result(3, 1), 0.0f);
    // NaN compares false with both bounds, so it passes through unclamped.
    EXPECT_TRUE(std::isnan(result(3, 2)));
    pose.SetTranslation(0.0f, 0.0f, 0.5f);
    // Minimum 2 above maximum 1: the maximum wins.
    EXPECT_FLOAT_EQ(c->Apply(pose)(3, 2), 1.0f);
}

TEST(ConstraintTest, RangesBecomeRadiansAndAnInvertedRangeThrows)
{
    auto c = MakeActor<Vl::PhysicsKarma::Constraint>(
        "Ranges", {{"RotationX", Vl::Core::Math::Vector2<float>(10.0f, 20.0f)},
                   {"RotationZ", Vl::Core::Math::Vector2<float>(15.0f, 15.0f)}});
    auto x = boost::any_cast<Vl::Core::Math::Vector2<float>>(Get(*c, "RotationX"));
    // 10 and 20 degrees become about 0.1745 and 0.3491 radians.
    EXPECT_NEAR(x.x, 0.17453294f, 1e-7f);
    EXPECT_NEAR(x.y, 0.34906590f, 1e-7f);

    boost::intrusive_ptr<Vl::PhysicsKarma::Constraint> bad(new Vl::PhysicsKarma::Constraint);
    // Y's minimum of 30 is above its maximum of 20.
    DagTest::SetProperties(*bad, {{"RotationY", Vl::Core::Math::Vector2<float>(30.0f, 20.0f)},
                                  {"RotationZ", Vl::Core::Math::Vector2<float>(40.0f, 50.0f)}});
    auto chunk = Vl::Core::Data::Chunk::Create("Ranges");
    try {
        bad->Configure(chunk, false);
        FAIL() << "no exception";
    } catch (const Vl::Core::Debug::Exception& e) {
        EXPECT_STREQ(e.what(), "EulerY-minimum is bigger than maximum!");
        // The exception records the line and module where it was raised.
        EXPECT_EQ(e.GetLine(), 73);
        EXPECT_EQ(e.GetFile(), "PhysicsKarma\\Constraint");
    }
    auto z = boost::any_cast<Vl::Core::Math::Vector2<float>>(Get(*bad, "RotationZ"));
    // The throw at Y left RotationZ still in degrees, unconverted.
    EXPECT_FLOAT_EQ(z.x, 40.0f);
}

using ConstrainedBodyTest = PhysicsFixture;

TEST_F(ConstrainedBodyTest, BodyIsHeldInsideTheConstraintBox)
{
    // Engine z between 2 and 5 is kit z between -5 and -2.
    auto limits = MakeActor<Vl::PhysicsKarma::Constraint>(
        "Box", {{"PositionMin", Vector3<float>(-100.0f, 1.0f, -5.0f)},
                {"PositionMax", Vector3<float>(100.0f, 100.0f, -2.0f)}});
    auto mesh = Drawable("Mesh", Box<float>(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f), 0, 3, 0);
    // The body uses the "Box" constraint, which bounds y below at 1 and z as described above.
    auto body = MakeBody("Body", "Mesh", {{"Constraint", Id("Box")}});
    Run(60);
    // The last transform given to the mesh after 60 steps shows where the body settled.
    const Matrix4x4<float>& pose = mesh->transforms.back();
    EXPECT_NEAR(pose(3, 1), 1.0f, 1e-4f);
    // The body ends at y 1, the constraint's lower bound, and at engine z 2, the edge of the box
    // nearest where it began.
    EXPECT_NEAR(pose(3, 2), 2.0f, 1e-4f);
}

} // namespace
} // namespace PhysicsTest
