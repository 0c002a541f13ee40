// Bodies in a universe: falling and resting, the kit frame's z negation, the controller
// operations and messages, and set-up failures.

#include "PhysicsKarma/PhysicsFixture.h"

#include "PhysicsKarma/ModelMap.h"

#include <boost/any.hpp>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace PhysicsTest {
namespace {

using BodyTest = PhysicsFixture;

const Box<float> UnitCube(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
const Box<float> Ground(-10.0f, -1.0f, -10.0f, 10.0f, 0.0f, 10.0f);

Vector3<float> KitPosition(const Vl::PhysicsKarma::Body& body)
{
    float p[3];
    MdtBodyGetPosition(body.GetKitBody(), p);
    return Vector3<float>(p[0], p[1], p[2]);
}

Vector3<float> Translation(const Matrix4x4<float>& m)
{
    return Vector3<float>(m.Data()[12], m.Data()[13], m.Data()[14]);
}

TEST_F(BodyTest, CrateFallsOntoStaticGroundRestsAndBothGetCollision)
{
    Drawable("GroundMesh", Ground, 0.0f, 0.0f, 0.0f);
    auto crateMesh = Drawable("CrateMesh", UnitCube, 1.0f, 3.0f, 4.0f);
    auto ground = MakeBody("GroundBody", "GroundMesh", {{"Static", true}});
    auto crate = MakeBody("CrateBody", "CrateMesh", {{"GeometryType", std::string("Box")}});
    ASSERT_NE(crate->GetKitBody(), nullptr);
    // Engine z 4 is kit z -4.
    EXPECT_TRUE(VectorNear(KitPosition(*crate), Vector3<float>(1.0f, 3.0f, -4.0f)));

    Run(150);
    ASSERT_FALSE(crateMesh->transforms.empty());
    const Matrix4x4<float>& pose = crateMesh->transforms.back();
    EXPECT_TRUE(VectorNear(Translation(pose), Vector3<float>(1.0f, 0.5f, 4.0f), 0.05f));
    // Resting flat, unturned: the pose crosses back without a mirror.
    EXPECT_NEAR(pose(0, 0), 1.0f, 1e-3f);
    EXPECT_NEAR(pose(1, 1), 1.0f, 1e-3f);
    EXPECT_NEAR(pose(2, 2), 1.0f, 1e-3f);
    float velocity[3];
    MdtBodyGetLinearVelocity(crate->GetKitBody(), velocity);
    EXPECT_NEAR(velocity[1], 0.0f, 0.05f);

    ASSERT_FALSE(crate->collisions.empty());
    ASSERT_FALSE(ground->collisions.empty());
    // Sender and value are the other body's identifier, never a material's.
    EXPECT_EQ(crate->collisions.back().first, Identifier("GroundBody"));
    EXPECT_EQ(crate->collisions.back().second, Identifier("GroundBody"));
    EXPECT_EQ(ground->collisions.back().first, Identifier("CrateBody"));
    EXPECT_EQ(ground->collisions.back().second, Identifier("CrateBody"));
    // The static ground never moves its target.
    EXPECT_TRUE(drawables[0]->transforms.empty());
}

TEST_F(BodyTest, StaticBodiesNeverSendCollisionToEachOther)
{
    Drawable("A", UnitCube, 0.0f, 0.0f, 0.0f);
    Drawable("B", UnitCube, 0.2f, 0.0f, 0.0f);
    auto a = MakeBody("BodyA", "A", {{"Static", true}, {"GeometryType", std::string("Box")}});
    auto b = MakeBody("BodyB", "B", {{"Static", true}, {"GeometryType", std::string("Box")}});
    Run(5);
    EXPECT_TRUE(a->collisions.empty());
    EXPECT_TRUE(b->collisions.empty());
}

// A body that takes "Collision" messages hears of the body it lands on, or that lands on it,
// when that body takes none: the messages are built only for bodies that take them, whichever
// of the two the pair names first. Two such pairs, 40 m apart: the crate listens in one, the
// ground in the other.
TEST_F(BodyTest, BodyHearsOfACollisionWithABodyThatTakesNoMessages)
{
    struct Pair {
        const char* ground;
        const char* crate;
        bool groundListens;
        float x;
    };
    const Pair pairs[] = {{"QuietGround", "ListeningCrate", false, 0.0f},
                          {"ListeningGround", "QuietCrate", true, 40.0f}};
    std::vector<boost::intrusive_ptr<Vl::PhysicsKarma::Body>> quiet;
    std::vector<boost::intrusive_ptr<RecordingBody>> listening;
    for (const Pair& p : pairs) {
        Drawable(p.ground, Ground, p.x, 0.0f, 0.0f);
        Drawable(p.crate, UnitCube, p.x, 1.0f, 0.0f);
        const std::string groundBody = std::string(p.ground) + "Body";
        const std::string crateBody = std::string(p.crate) + "Body";
        const Properties ground = {{"Static", true}};
        const Properties crate = {{"GeometryType", std::string("Box")}};
        const char* quietShape = p.groundListens ? p.crate : p.ground;
        Properties quietProperties = {{"Universe", Id("World")},
                                      {"Material", Id("Stone")},
                                      {"Model", Id(quietShape)},
                                      {"Target", Id(quietShape)}};
        const Properties& quietKind = p.groundListens ? crate : ground;
        quietProperties.insert(quietProperties.end(), quietKind.begin(), quietKind.end());
        quiet.push_back(MakeActor<Vl::PhysicsKarma::Body>(
            (p.groundListens ? crateBody : groundBody).c_str(), quietProperties));
        listening.push_back(MakeBody((p.groundListens ? groundBody : crateBody).c_str(),
                                     p.groundListens ? p.ground : p.crate,
                                     p.groundListens ? ground : crate));
        ASSERT_FALSE(quiet.back()->HandlesMessage("Collision"));
    }
    Run(60);
    for (std::size_t i = 0; i < listening.size(); ++i) {
        SCOPED_TRACE(listening[i]->GetId().GetText());
        ASSERT_FALSE(listening[i]->collisions.empty());
        EXPECT_EQ(listening[i]->collisions.back().first, quiet[i]->GetId());
        EXPECT_EQ(listening[i]->collisions.back().second, quiet[i]->GetId());
    }
}

TEST_F(BodyTest, KitPoseCrossesToTheTargetWithZNegated)
{
    auto mesh = Drawable("Mesh", UnitCube, 0.0f, 0.0f, 0.0f);
    auto body = MakeBody("Body", "Mesh", {{"MassCenter", Vector3<float>(0.0f, 0.5f, 1.0f)}});
    MdtBodySetPosition(body->GetKitBody(), 1.0f, 2.0f, -3.0f);
    body->Update(0.02f);
    // The kit's identity orientation is the engine's: only z of the translation turns over.
    const Matrix4x4<float> expected(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1);
    ASSERT_EQ(mesh->transforms.size(), 1u);
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(mesh->transforms[0].Data()[i], expected.Data()[i], 1e-6f) << i;
    }
    float offset[3];
    MdtBodyGetCenterOfMassRelativePosition(body->GetKitBody(), offset);
    EXPECT_FLOAT_EQ(offset[1], 0.5f);
    EXPECT_FLOAT_EQ(offset[2], -1.0f);
}

TEST_F(BodyTest, ForcesTorquesAndStopCrossIntoTheKit)
{
    Drawable("Mesh", UnitCube, 0.0f, 10.0f, 0.0f);
    auto body = MakeBody("Body", "Mesh");
    MdtBodyID kit = body->GetKitBody();
    body->ApplyForce(Vector3<float>(0.0f, 0.0f, 10.0f));
    body->SendMsg(Identifier("Game"), "ApplyTorque", boost::any(Vector3<float>(1.0f, 0.0f, 2.0f)));
    float force[3];
    float torque[3];
    MdtBodyGetForce(kit, force);
    MdtBodyGetTorque(kit, torque);
    EXPECT_FLOAT_EQ(force[2], -10.0f);
    EXPECT_FLOAT_EQ(torque[0], 1.0f);
    EXPECT_FLOAT_EQ(torque[2], -2.0f);
    // A force that is not a vector is refused, and the kit's force stays as it was.
    EXPECT_NO_THROW(body->SendMsg(Identifier("Game"), "ApplyForce", boost::any(3.0f)));
    MdtBodyGetForce(kit, force);
    EXPECT_FLOAT_EQ(force[2], -10.0f);

    MdtBodySetLinearVelocity(kit, 3.0f, -4.0f, 5.0f);
    MdtBodySetAngularVelocity(kit, 1.0f, 1.0f, 1.0f);
    body->Stop();
    float v[3];
    float w[3];
    MdtBodyGetLinearVelocity(kit, v);
    MdtBodyGetAngularVelocity(kit, w);
    MdtBodyGetForce(kit, force);
    EXPECT_TRUE(VectorNear(Vector3<float>(v[0], v[1], v[2]), Vector3<float>(0.0f, -4.0f, 0.0f)));
    EXPECT_TRUE(VectorNear(Vector3<float>(w[0], w[1], w[2]), Vector3<float>()));
    EXPECT_FLOAT_EQ(force[2], 0.0f);
}

TEST_F(BodyTest, RemoveModelStopsFollowingAndInsertModelResumes)
{
    auto mesh = Drawable("Mesh", UnitCube, 0.0f, 10.0f, 0.0f);
    auto body = MakeBody("Body", "Mesh");
    Run(2);
    const std::size_t copied = mesh->transforms.size();
    const float height = KitPosition(*body).y;
    body->SendMsg(Identifier("Game"), "RemoveModel", boost::any());
    Run(5);
    EXPECT_EQ(mesh->transforms.size(), copied);
    EXPECT_FLOAT_EQ(KitPosition(*body).y, height);
    body->SendMsg(Identifier("Game"), "InsertModel", boost::any());
    Run(5);
    EXPECT_EQ(mesh->transforms.size(), copied + 5);
    EXPECT_LT(KitPosition(*body).y, height);
}

// A crate resting on the ground with its centre of mass inside its footprint stays flat at its
// place; with the centre of mass beyond an edge it tips over that edge. The pose stays the
// crate's own frame either way (a flat crate is not moved by the offset).
TEST_F(BodyTest, MassCenterDecidesWhetherARestingCrateTipsOver)
{
    struct Case {
        Vector3<float> centre;
        bool tips;
        float sideX; // which way the top turns along x when it tips (0: along z)
        float sideZ;
    };
    const Case cases[] = {
        {{0.0f, 0.0f, 0.0f}, false, 0.0f, 0.0f},
        {{0.3f, 0.2f, -0.3f}, false, 0.0f, 0.0f},
        {{0.9f, 0.0f, 0.0f}, true, 1.0f, 0.0f},
        {{3.0f, 0.0f, 0.0f}, true, 1.0f, 0.0f},
        {{0.0f, 0.0f, -0.9f}, true, 0.0f, -1.0f},
    };
    Drawable("GroundMesh", Ground, 0.0f, 0.0f, 0.0f);
    MakeBody("GroundBody", "GroundMesh", {{"Static", true}});
    std::vector<boost::intrusive_ptr<ShapeDrawable>> meshes;
    int k = 0;
    for (const Case& c : cases) {
        const std::string name = "Crate" + std::to_string(k);
        const float x = -8.0f + 4.0f * static_cast<float>(k++);
        const std::string mesh = name + "Mesh";
        meshes.push_back(Drawable(mesh.c_str(), UnitCube, x, 0.5f, 0.0f));
        MakeBody(name.c_str(), mesh.c_str(),
                 {{"GeometryType", std::string("Box")}, {"MassCenter", c.centre}});
    }
    Run(150);
    for (std::size_t i = 0; i < meshes.size(); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        ASSERT_FALSE(meshes[i]->transforms.empty());
        const Matrix4x4<float>& pose = meshes[i]->transforms.back();
        // Row 1 is where the crate's up axis points.
        const Vector3<float> up(pose(1, 0), pose(1, 1), pose(1, 2));
        const float x = -8.0f + 4.0f * static_cast<float>(i);
        if (!cases[i].tips) {
            EXPECT_NEAR(up.y, 1.0f, 1e-3f);
            EXPECT_TRUE(VectorNear(Translation(pose), Vector3<float>(x, 0.5f, 0.0f), 0.02f));
        } else {
            // Tipped well past 45 degrees, towards the side of the centre of mass.
            EXPECT_LT(up.y, 0.5f);
            EXPECT_GT(up.x * cases[i].sideX + up.z * cases[i].sideZ, 0.5f);
        }
    }
}

// A 0.4 x 2 x 0.4 post modelled standing on its origin, set down leaning 20 degrees on one bottom
// edge: its centre of mass lies beyond that edge, so it falls over, as a hull and as a box
// (centred by an offset). A given "MassCenter" still wins: at the origin, the post rights
// itself.
TEST_F(BodyTest, HullStandingOnItsOriginHasItsCentreOfMassAtItsMiddle)
{
    struct Case {
        const char* name;
        Properties extra;
        bool topples;
    };
    const Properties hull = {{"GeometryType", std::string("ConvexMesh")}};
    const Case cases[] = {
        {"Hull", hull, true},
        {"HullMassCenterAtOrigin",
         {{"GeometryType", std::string("ConvexMesh")}, {"MassCenter", Vector3<float>()}},
         false},
        {"HullMassCenterAtMiddle",
         {{"GeometryType", std::string("ConvexMesh")},
          {"MassCenter", Vector3<float>(0.0f, 1.0f, 0.0f)}},
         true},
    };
    Drawable("GroundMesh", Ground, 0.0f, 0.0f, 0.0f);
    MakeBody("GroundBody", "GroundMesh", {{"Static", true}});
    const float angle = 20.0f * 3.14159265f / 180.0f;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    std::vector<boost::intrusive_ptr<ShapeDrawable>> posts;
    std::vector<boost::intrusive_ptr<RecordingBody>> bodies;
    int k = 0;
    for (const Case& post : cases) {
        const std::string mesh = std::string(post.name) + "Mesh";
        auto drawable =
            Drawable(mesh.c_str(), Box<float>(-0.2f, 0.0f, -0.2f, 0.2f, 2.0f, 0.2f), 0, 0, 0);
        // Leaning towards -x, its lower bottom edge just above the ground.
        drawable->transform = Matrix4x4<float>(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0,
                                               -6.0f + 6.0f * static_cast<float>(k++),
                                               0.2f * s + 0.005f, 0, 1);
        posts.push_back(drawable);
        bodies.push_back(MakeBody(post.name, mesh.c_str(), post.extra));
    }
    // The kit finds the hull's middle: (0, 1, 0) in the body's frame.
    float centre[3];
    MdtBodyGetCenterOfMassRelativePosition(bodies[0]->GetKitBody(), centre);
    EXPECT_TRUE(VectorNear(Vector3<float>(centre[0], centre[1], centre[2]),
                           Vector3<float>(0.0f, 1.0f, 0.0f), 1e-4f));
    Run(150);
    for (std::size_t i = 0; i < posts.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        ASSERT_FALSE(posts[i]->transforms.empty());
        const Matrix4x4<float>& pose = posts[i]->transforms.back();
        if (cases[i].topples) {
            EXPECT_LT(pose(1, 1), 0.3f);
        } else {
            EXPECT_GT(pose(1, 1), 0.999f);
        }
    }
}

// A target drawn mirrored (Scale -1;1;1) stays mirrored: the pose written back keeps the drawn
// rows, determinant -1, and the hull collides where it is drawn, its centre of mass with it. A
// mirrored floor mesh still faces up and holds what lands on it.
TEST_F(BodyTest, MirroredTargetKeepsItsMirror)
{
    auto ground = Drawable("GroundMesh", Ground, 0.0f, 0.0f, 0.0f);
    ground->transform = Matrix4x4<float>(-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    auto floor = MakeBody("GroundBody", "GroundMesh", {{"Static", true}});
    // The top's two triangles face up in the kit.
    int up = 0;
    for (int i = 0; i < floor->GetTriangleNormalCount(); ++i) {
        up += floor->GetTriangleNormalArray()[i][1] > 0.99f ? 1 : 0;
    }
    EXPECT_EQ(up, 2);
    // Art beside its origin: x 0..1, z 0..2; drawn mirrored, at x -1..0.
    const Box<float> art(0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 2.0f);
    auto crate = Drawable("CrateMesh", art, 0, 0, 0);
    auto hull = Drawable("HullMesh", art, 0, 0, 0);
    crate->transform = Matrix4x4<float>(-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -4, 3, 0, 1);
    hull->transform = Matrix4x4<float>(-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 0.01f, 0, 1);
    MakeBody("Crate", "CrateMesh", {{"GeometryType", std::string("Box")}});
    auto hullBody = MakeBody("Hull", "HullMesh", {{"GeometryType", std::string("ConvexMesh")}});

    // Where the kit has the hull's centre of mass, in engine axes: the drawn art's middle.
    const float* kit = MdtBodyGetTransformPtr(hullBody->GetKitBody());
    float offset[3];
    MdtBodyGetCenterOfMassRelativePosition(hullBody->GetKitBody(), offset);
    float world[3];
    for (int a = 0; a < 3; ++a) {
        world[a] = kit[12 + a] + offset[0] * kit[a] + offset[1] * kit[4 + a] + offset[2] * kit[8 + a];
    }
    EXPECT_TRUE(VectorNear(Vector3<float>(world[0], world[1], -world[2]),
                           Vector3<float>(4.0f - 0.5f, 0.51f, 1.0f), 1e-4f));

    Run(100);
    for (const auto& mesh : {crate, hull}) {
        ASSERT_FALSE(mesh->transforms.empty());
        const Matrix4x4<float>& pose = mesh->transforms.back();
        EXPECT_NEAR(pose(0, 0), -1.0f, 1e-3f);
        EXPECT_NEAR(pose(1, 1), 1.0f, 1e-3f);
        EXPECT_NEAR(pose(2, 2), 1.0f, 1e-3f);
    }
    // The crate landed (centred on its origin, half a metre up); the hull stands on its art.
    EXPECT_NEAR(crate->transforms.back()(3, 1), 0.5f, 0.02f);
    EXPECT_NEAR(hull->transforms.back()(3, 1), 0.0f, 0.02f);
    EXPECT_NEAR(hull->transforms.back()(3, 0), 4.0f, 0.02f);
    EXPECT_NEAR(hull->transforms.back()(3, 2), 0.0f, 0.02f);
}

TEST_F(BodyTest, SyncFromTargetMovesTheKitBodyToTheTarget)
{
    auto mesh = Drawable("Mesh", UnitCube, 0.0f, 10.0f, 0.0f);
    auto body = MakeBody("Body", "Mesh");
    mesh->PlaceAt(5.0f, 6.0f, 7.0f);
    body->SyncFromTarget();
    EXPECT_TRUE(VectorNear(KitPosition(*body), Vector3<float>(5.0f, 6.0f, -7.0f)));
    const float* pose = MdtBodyGetTransformPtr(body->GetKitBody());
    EXPECT_FLOAT_EQ(pose[14], -7.0f);
}

TEST_F(BodyTest, StaticBoxIsPlacedAtTheCentreOfItsBoundsAndATriangleListIsNot)
{
    Drawable("BoxMesh", Box<float>(0.0f, 0.0f, 0.0f, 2.0f, 4.0f, 6.0f), 0.0f, 0.0f, 0.0f);
    Drawable("ListMesh", Box<float>(0.0f, 0.0f, 0.0f, 2.0f, 4.0f, 6.0f), 1.0f, 2.0f, 3.0f);
    auto box = MakeBody("BoxBody", "BoxMesh",
                        {{"Static", true}, {"GeometryType", std::string("Box")}});
    auto list = MakeBody("ListBody", "ListMesh", {{"Static", true}});
    // The fixed matrix is the target's pose seen in the kit frame: a proper rotation (here
    // none), translation with z negated.
    const Matrix4x4<float> boxPose(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, -3, 1);
    const Matrix4x4<float> listPose(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, -3, 1);
    for (int i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(box->GetFixedMatrix()[i], boxPose.Data()[i]) << i;
        EXPECT_FLOAT_EQ(list->GetFixedMatrix()[i], listPose.Data()[i]) << i;
    }
    EXPECT_EQ(box->GetKitBody(), nullptr);
}

TEST_F(BodyTest, SetUpRecordsTheModelForCollisionsAndCameraQueries)
{
    auto mesh = Drawable("Mesh", UnitCube, 0.0f, 0.0f, 0.0f);
    auto body = MakeBody("Body", "Mesh");
    ASSERT_NE(body->GetModel(), nullptr);
    EXPECT_EQ(Vl::PhysicsKarma::GetModelMap()[body->GetModel()], Identifier("Body"));
    EXPECT_EQ(universe->GetDrawable(body->GetModel()).get(), static_cast<IDrawable*>(mesh.get()));
    EXPECT_EQ(McdModelGetMaterial(body->GetModel()), material->GetMaterialId());
    EXPECT_TRUE(log.Contains(1, "Inserted model into space"));

    _McdModel* model = body->GetModel();
    bodies.clear();
    body.reset();
    // A destroyed body leaves nothing behind that names its model.
    EXPECT_EQ(Vl::PhysicsKarma::GetModelMap().count(model), 0u);
    EXPECT_FALSE(universe->GetDrawable(model));
    // The space holds nothing of it: the simulation runs on.
    Run(3);
}

struct SetUpFailure {
    const char* name;
    bool noUniverse;
    bool noTriangles;
    bool noBounds;
    int line;
    const char* message;
    // What a line of its own adds for the author, naming the body (empty: nothing).
    const char* explained;
};

// Cases print as their name.
void PrintTo(const SetUpFailure& c, std::ostream* os)
{
    *os << c.name;
}

class SetUpFailureTest : public PhysicsFixture,
                         public ::testing::WithParamInterface<SetUpFailure> {};

TEST_P(SetUpFailureTest, IsLoggedAndLeavesNoKitObjects)
{
    const SetUpFailure& c = GetParam();
    auto mesh = Drawable("Mesh", UnitCube, 0.0f, 0.0f, 0.0f);
    if (c.noTriangles) {
        mesh->triangles.clear();
    }
    mesh->hasBounds = !c.noBounds;
    Properties extra;
    if (c.noUniverse) {
        extra.emplace_back("Universe", Id("Nowhere"));
    }
    auto body = MakeBody("Body", "Mesh", extra);
    EXPECT_EQ(body->GetModel(), nullptr);
    EXPECT_EQ(body->GetKitBody(), nullptr);
    EXPECT_EQ(body->GetTarget().get(), static_cast<IDrawable*>(mesh.get()));
    bool found = false;
    for (const auto& entry : log.GetEntries()) {
        found = found || (entry.code == 2 && entry.line == c.line && entry.message == c.message &&
                          entry.file == "PhysicsKarma\\Body");
    }
    EXPECT_TRUE(found);
    if (*c.explained != '\0') {
        EXPECT_TRUE(log.Contains(2, c.explained)) << ::testing::PrintToString(log.GetMessages());
    }
    // The controller operations have nothing to work on and do not fail.
    body->ApplyForce(Vector3<float>(1.0f, 0.0f, 0.0f));
    body->Stop();
    body->Disable();
    EXPECT_FALSE(body->IsEnabled());
    body->Update(0.02f);
    EXPECT_TRUE(mesh->transforms.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SetUpFailureTest,
    ::testing::Values(
        SetUpFailure{"NoUniverse", true, false, false, 799,
                     "Either no material, no universe or model found for physics body.",
                     "Physics body 'Body': its \"Universe\" 'Nowhere' names no actor; the body "
                     "is not set up"},
        SetUpFailure{"NoTriangles", false, true, false, 794,
                     "Physics body attached to object with no geometry.",
                     "Physics body 'Body': its \"Model\" 'Mesh' has no triangles or no box of its "
                     "own (a group is not a shape: name a mesh); the body is not set up"},
        SetUpFailure{"NoBounds", false, false, true, 794,
                     "Physics body attached to object with no geometry.",
                     "Physics body 'Body': its \"Model\" 'Mesh' has no triangles or no box of its "
                     "own (a group is not a shape: name a mesh); the body is not set up"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each key of a body that names nothing usable is named in one line with the body, whether it
// names no actor or an actor of another kind; the keys that are right are not.
TEST_F(BodyTest, UnboundKeysAreNamedWithTheBody)
{
    Drawable("Mesh", UnitCube, 0.0f, 0.0f, 0.0f);
    MakeBody("Body", "Mesh", {{"Material", Id("Mesh")}, {"Model", Id("Gone")}});
    MakeBody("Other", "Mesh", {{"Universe", Id("Stone")}});
    EXPECT_TRUE(log.Contains(2, "Physics body 'Body': its \"Material\" 'Mesh' is no physics "
                                "material; its \"Model\" 'Gone' names no actor; the body is not "
                                "set up"))
        << ::testing::PrintToString(log.GetMessages());
    EXPECT_TRUE(log.Contains(2, "Physics body 'Other': its \"Universe\" 'Stone' is no physics "
                                "universe; the body is not set up"))
        << ::testing::PrintToString(log.GetMessages());
}

TEST_F(BodyTest, FullWorldLogsCannotCreateBodyAndStopsThatSetUp)
{
    for (int i = 0; i < 50; ++i) {
        const std::string mesh = "Mesh" + std::to_string(i);
        Drawable(mesh.c_str(), UnitCube, 3.0f * i, 0.0f, 0.0f);
        MakeBody(("Body" + std::to_string(i)).c_str(), mesh.c_str());
    }
    Drawable("Extra", UnitCube, -10.0f, 0.0f, 0.0f);
    auto extra = MakeBody("ExtraBody", "Extra");
    EXPECT_TRUE(log.Contains(1, "Cannot create body"));
    // The author hears of it without asking for the kit's own lines: which body, and the limit.
    EXPECT_TRUE(log.Contains(2, "Warning: physics body 'ExtraBody' is not simulated: its "
                                "universe holds at most 50 moving bodies; it stays where it "
                                "was put"));
    std::size_t warnings = 0;
    for (const auto& entry : log.GetEntries()) {
        warnings += entry.message.find("is not simulated") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(warnings, 1u);
    EXPECT_EQ(extra->GetModel(), nullptr);
    EXPECT_EQ(Vl::PhysicsKarma::GetModelMap().count(nullptr), 0u);
    Run(1);
}

// Past the universe's 100 geometries the scene is refused as before, and a line of its own names
// the body and the limit.
TEST_F(BodyTest, FullFrameworkNamesTheBodyAndTheGeometryLimit)
{
    for (int i = 0; i < 100; ++i) {
        const std::string mesh = "Mesh" + std::to_string(i);
        Drawable(mesh.c_str(), UnitCube, 3.0f * i, 0.0f, 0.0f);
        MakeBody(("Body" + std::to_string(i)).c_str(), mesh.c_str(),
                 {{"Static", true}, {"GeometryType", std::string("Box")}});
    }
    EXPECT_FALSE(log.Contains(2, "has no shape"));
    Drawable("Extra", UnitCube, -10.0f, 0.0f, 0.0f);
    try {
        MakeBody("ExtraBody", "Extra", {{"Static", true}, {"GeometryType", std::string("Box")}});
        FAIL() << "no exception";
    } catch (const Vl::Core::Debug::Exception& e) {
        EXPECT_EQ(e.GetMessage(), "Not able to create geometry for physics-model!");
    }
    EXPECT_TRUE(log.Contains(
        2, "Physics body 'ExtraBody' has no shape: its universe holds at most 100 geometries"));
}

} // namespace
} // namespace PhysicsTest
