// The camera leaf: configuration, the four modes, messages, projections and the frustum.

#include "Orrel/Dag/Leafs/Camera.h"

#include "Dag/Leafs/LeafActors.h"

#include "Core/Debug/Exception.h"
#include "Core/Debug/LogCapture.h"
#include "Core/Reflection/QueryInterfaceOf.h"
#include "Orrel/Dag/CurrentDevice.h"
#include "Orrel/Dag/Groups/IsBoxInFrustum.h"
#include "Orrel/Dag/Leafs/Light.h"
#include "Orrel/Dag/Universes/Universe.h"
#include "Orrel/Rendering/SurfaceDesc.h"
#include "Support/RecordingDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

using namespace LeafTest;
using Vl::Orrel::Dag::Leafs::Camera;
namespace Leafs = Vl::Orrel::Dag::Leafs;

namespace {

struct CameraFixture : ::testing::Test {
    boost::intrusive_ptr<TargetActor> target{new TargetActor()};
    boost::intrusive_ptr<ControllerActor> controller{new ControllerActor()};
    boost::intrusive_ptr<Vl::Orrel::Dag::Universes::Universe> universe{
        new Vl::Orrel::Dag::Universes::Universe()};

    CameraFixture()
    {
        target->SetId("Target");
        controller->SetId("Controller");
        universe->SetId("World");
    }

    // Where the view puts a world point.
    static Vector3<float> InView(Camera& camera, const Vector3<float>& p)
    {
        return Vl::Core::Math::TransformPoint(p, camera.GetTransform());
    }
};

boost::any V(float x, float y, float z)
{
    return boost::any(Vector3<float>(x, y, z));
}

void Send(Camera& camera, const std::string& message, const boost::any& value)
{
    camera.SendMsg(Vl::Core::Engine::Identifier("Test"), message, value);
}

} // namespace

TEST_F(CameraFixture, ConfiguredCameraJoinsItsUniverseAndAnswersAsCameraAndDrawable)
{
    boost::intrusive_ptr<Camera> camera =
        Make<Camera>({{"Parent", Id("Target")}, {"Universe", Id("World")}, {"Mode", Id("Null")}});
    ASSERT_EQ(universe->GetCameras().size(), 1u);
    EXPECT_EQ(universe->GetCameras()[0].get(), static_cast<ICamera*>(camera.get()));
    EXPECT_EQ(camera->GetTarget().get(), static_cast<IDrawable*>(target.get()));
    EXPECT_EQ(camera->GetMode(), Leafs::Free);
    EXPECT_EQ(target->children.size(), 0u) << "a camera never hangs under its Parent";
    EXPECT_NE(Vl::Core::Reflection::QueryInterfaceOf<ICamera>(camera.get()), nullptr);
    EXPECT_NE(Vl::Core::Reflection::QueryInterfaceOf<IDrawable>(camera.get()), nullptr);
    EXPECT_NE(Vl::Core::Reflection::QueryInterfaceOf<ILeaf>(camera.get()), nullptr);
}

TEST_F(CameraFixture, ConfigurationFailuresThrowOrWarn)
{
    struct Case {
        Properties properties;
        const char* thrown; // nullptr: no exception
    };
    const Case cases[] = {
        {{{"Parent", Id("World")}}, "Can not set target for camera!"}, // no IDrawable
        {{{"Universe", Id("Missing")}}, "Can not attach camera to universe!"},
        {{{"Universe", Id("Target")}}, "Can not attach camera to universe!"}, // no IUniverse
        {{{"Mode", Id("Sideways")}}, "Cannot set mode for camera!"},
        {{{"Mode", Id("free")}}, "Cannot set mode for camera!"}, // names are case-sensitive
        {{{"NearPlane", boost::any(0.0f)}}, "\"NearPlane\" 0 and \"FarPlane\" 10000 give no view"},
        {{{"NearPlane", boost::any(-1.0f)}}, "\"NearPlane\" -1 and"},
        {{{"NearPlane", boost::any(5.0f)}, {"FarPlane", boost::any(5.0f)}}, "\"FarPlane\" 5 give no view"},
        {{{"NearPlane", boost::any(50.0f)}, {"FarPlane", boost::any(5.0f)}}, "give no view"},
        {{{"FarPlane", boost::any(INFINITY)}}, "give no view"},
        {{{"NearPlane", boost::any(std::nanf(""))}}, "give no view"},
        {{{"Position", V(0, std::nanf(""), 0)}}, "\"Position\" (0;nan;0) is not a finite vector"},
        {{{"Direction", V(INFINITY, 0, 1)}}, "\"Direction\" (inf;0;1) is not a finite vector"},
        {{{"Up", V(0, std::nanf(""), 0)}}, "\"Up\""},
        {{{"Distance", boost::any(std::nanf(""))}}, "\"Distance\" nan is not a finite number"},
    };
    for (const Case& c : cases) {
        try {
            Make<Camera>(c.properties);
            ADD_FAILURE() << "expected " << c.thrown;
        } catch (const Vl::Core::Debug::Exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.thrown), std::string::npos) << e.what();
        }
    }

    Vl::Core::Debug::LogCapture log;
    boost::intrusive_ptr<Camera> camera = Make<Camera>({{"Parent", Id("Missing")}});
    EXPECT_TRUE(log.Contains(1, "Warning: No valid target set for camera!"));
    EXPECT_EQ(camera->GetTarget(), nullptr);
}

// A camera that looks along its own direction (Free, FollowTargetFixedDirection) with a zero
// "Direction" shows nothing at all: one warning, shown without --verbose, names it. Where the
// direction is worked out for it (FollowTargetFixedPosition, Physics), or is not zero, nothing
// is said.
TEST_F(CameraFixture, ZeroDirectionIsNamedWhereTheCameraLooksAlongIt)
{
    struct Case {
        const char* mode;
        boost::any direction;
        bool warned;
    };
    const Case cases[] = {
        {"Free", V(0, 0, 0), true},
        {"Null", V(0, 0, 0), true}, // the mode stays Free
        {"FollowTargetFixedDirection", V(0, 0, 0), true},
        {"FollowTargetFixedPosition", V(0, 0, 0), false},
        {"Physics", V(0, 0, 0), false},
        {"Free", V(0, 0, 1e-20f), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Vl::Core::Debug::LogCapture log;
        boost::intrusive_ptr<Camera> camera(new Camera());
        camera->SetId("Eye");
        SetProperties(*camera, {{"Parent", Id("Target")}, {"Mode", Id(c.mode)}, {"Direction", c.direction}});
        boost::shared_ptr<Vl::Core::Data::Chunk> chunk = Vl::Core::Data::Chunk::Create("Leaf");
        camera->Configure(chunk, false);
        const std::string warning = "Warning: Camera 'Eye': \"Direction\" (0;0;0) is zero, so the "
                                    "camera looks nowhere and its frames show nothing; give the "
                                    "direction it looks along";
        EXPECT_EQ(log.Contains(2, warning), c.warned);
        EXPECT_EQ(log.GetEntries().size(), c.warned ? 1u : 0u);
    }
}

// A camera can not follow itself, nor a camera that follows it: its eye would chase its own
// position every frame.
TEST_F(CameraFixture, SelfAndCyclicTargetsAreRefused)
{
    const auto named = [](const char* id, const char* parent) {
        boost::intrusive_ptr<Camera> camera(new Camera());
        camera->SetId(id);
        SetProperties(*camera, {{"Parent", Id(parent)}});
        return camera;
    };
    const auto configure = [](Camera& camera) {
        boost::shared_ptr<Vl::Core::Data::Chunk> chunk = Vl::Core::Data::Chunk::Create("Leaf");
        camera.Configure(chunk, false);
    };
    const auto refused = [&configure](Camera& camera) {
        try {
            configure(camera);
        } catch (const Vl::Core::Debug::Exception& e) {
            return std::string(e.what()).find("Can not set target for camera!") != std::string::npos;
        }
        return false;
    };

    boost::intrusive_ptr<Camera> self = named("Self", "Self");
    EXPECT_TRUE(refused(*self));
    EXPECT_EQ(self->GetTarget(), nullptr);

    // A follows B, B follows C, C follows A: the last link closes the loop.
    boost::intrusive_ptr<Camera> a = named("A", "B");
    boost::intrusive_ptr<Camera> b = named("B", "C");
    boost::intrusive_ptr<Camera> c = named("C", "A");
    configure(*a);
    configure(*b);
    EXPECT_TRUE(refused(*c));

    // Following another camera that follows something else is fine.
    boost::intrusive_ptr<Camera> d = named("D", "A");
    configure(*d);
    EXPECT_EQ(d->GetTarget().get(), static_cast<IDrawable*>(a.get()));
}

// A target without a box of its own (a light answers all of space) is looked at at its position,
// not at the centre of all of space, the world's origin.
TEST_F(CameraFixture, FollowingATargetWithoutABoxLooksAtItsPosition)
{
    boost::intrusive_ptr<Leafs::Light> lamp(new Leafs::Light());
    lamp->SetId("Lamp");
    lamp->SetPosition({3.0f, 0.0f, 4.0f});
    boost::intrusive_ptr<Camera> camera = Make<Camera>(
        {{"Parent", Id("Lamp")}, {"Mode", Id("FollowTargetFixedPosition")}, {"Position", V(0, 0, -4)}});
    camera->SetViewportSize(800, 600);
    EXPECT_TRUE(VectorNear(camera->GetLookAt(), {3, 0, 4}, 1e-6f));
    EXPECT_NEAR(camera->GetDistance(), 8.5440037f, 1e-5f);
}

TEST_F(CameraFixture, StartsWithAUsableViewportIdentityProjectionsAndAFrustumThatCullsNothing)
{
    boost::intrusive_ptr<Camera> camera(new Camera());
    EXPECT_EQ(camera->GetProjection(), Matrix4x4<float>());
    EXPECT_EQ(camera->GetProjectionInfinite(), Matrix4x4<float>());
    const Box<float> anywhere(-500.0f, 7.0f, -3.0f, -400.0f, 8.0f, -2.0f);
    EXPECT_TRUE(Vl::Orrel::Dag::Groups::IsBoxInFrustum(anywhere, camera->GetFrustumPlanes()));
    // The walk copies the frustum, which normalises the planes again.
    const Frustum<float> copy(camera->GetFrustumPlanes());
    EXPECT_TRUE(Vl::Orrel::Dag::Groups::IsBoxInFrustum(anywhere, copy));

    EXPECT_EQ(camera->GetViewportSize(), std::make_pair(640, 480));
    camera->SetPosition({0.0f, 0.0f, -5.0f}); // updates at once, before any viewport was given
    EXPECT_TRUE(AllFinite(camera->GetProjection()));
    EXPECT_FLOAT_EQ(camera->GetProjection()(0, 0), camera->GetProjection()(1, 1) * 0.75f);

    // Once a device is current its back-buffer size is the default.
    boost::intrusive_ptr<RecordingDevice> device(new RecordingDevice());
    Vl::Orrel::Rendering::SurfaceDesc backBuffer;
    backBuffer.width = 1000;
    backBuffer.height = 500;
    device->Initialize(backBuffer, 60, nullptr, true);
    Vl::Orrel::Dag::SetCurrentDevice(device);
    EXPECT_EQ(camera->GetViewportSize(), std::make_pair(1000, 500));
    Vl::Orrel::Dag::SetCurrentDevice(nullptr);
}

TEST_F(CameraFixture, ProjectionAt800By600)
{
    boost::intrusive_ptr<Camera> camera =
        Make<Camera>({{"NearPlane", boost::any(2.0f)}, {"FarPlane", boost::any(1000.0f)}});
    camera->SetViewportSize(800, 600);
    const Matrix4x4<float>& p = camera->GetProjection();
    const float c = 1.0f / std::tan(0.4f);
    EXPECT_FLOAT_EQ(p(1, 1), c);
    EXPECT_FLOAT_EQ(p(0, 0), c * 0.75f);
    EXPECT_FLOAT_EQ(p(2, 2), 1000.0f / 998.0f);
    EXPECT_FLOAT_EQ(p(2, 3), 1.0f);
    EXPECT_FLOAT_EQ(p(3, 2), -2.0f * 1000.0f / 998.0f);
    EXPECT_EQ(p(3, 3), 0.0f);
    const Matrix4x4<float>& inf = camera->GetProjectionInfinite();
    EXPECT_FLOAT_EQ(inf(2, 2), 1.0f);
    EXPECT_FLOAT_EQ(inf(3, 2), -2.0f);
    EXPECT_FLOAT_EQ(inf(0, 0), p(0, 0));

    // The planes come from view x projection: a point ahead is inside, one behind is not.
    const Frustum<float> frustum(camera->GetFrustumPlanes());
    EXPECT_TRUE(Vl::Orrel::Dag::Groups::IsBoxInFrustum(Box<float>(-1, -1, 10, 1, 1, 11), frustum));
    EXPECT_FALSE(Vl::Orrel::Dag::Groups::IsBoxInFrustum(Box<float>(-1, -1, -11, 1, 1, -10), frustum));
    EXPECT_FALSE(Vl::Orrel::Dag::Groups::IsBoxInFrustum(Box<float>(-1, -1, 1001, 1, 1, 1002), frustum))
        << "beyond the far plane";

    // A minimised window (0 x 0) keeps the last valid aspect instead of dividing by zero.
    camera->SetViewportSize(0, 0);
    EXPECT_FLOAT_EQ(camera->GetProjection()(0, 0), c * 0.75f);
}

namespace {

struct ModeCase {
    const char* mode;
    Vector3<float> position;   // after Update
    Vector3<float> lookAt;
    float distance;
    Vector3<float> direction;
};

} // namespace

// One set-up for all modes: the eye at (0, 0, -10) looking along +z at distance 4, the target at
// (1, 2, 3) with its box centred on (0, 3, 0), a target offset (0, 1, 0), and a controller that
// allows the direction (1, 0, 0).
TEST_F(CameraFixture, EachModePlacesTheEyeFromTheTarget)
{
    const float s = std::sqrt(16.0f + 100.0f);
    const ModeCase cases[] = {
        {"FollowTargetFixedPosition", {0, 0, -10}, {0, 4, 0}, s, {0, 4 / s, 10 / s}},
        {"FollowTargetFixedDirection", {1, 3, -1}, {1, 3, 3}, 4, {0, 0, 1}},
        {"Free", {0, 0, -10}, {0, 3, 0}, std::sqrt(9.0f + 100.0f), {0, 0, 1}},
        {"Physics", {-4, 3, 0}, {0, 3, 0}, 4, {1, 0, 0}},
    };
    target->Place({1.0f, 2.0f, 3.0f}, {0.0f, 3.0f, 0.0f});
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.mode);
        controller->camera = nullptr;
        boost::intrusive_ptr<Camera> camera = Make<Camera>(
            {{"Parent", Id("Target")}, {"Mode", Id(c.mode)}, {"Controller", Id("Controller")},
             {"Position", V(0, 0, -10)}, {"Direction", V(0, 0, 2)}, {"Distance", boost::any(4.0f)},
             {"TargetOffset", V(0, 1, 0)}});
        camera->SetViewportSize(800, 600);

        EXPECT_TRUE(VectorNear(camera->GetPosition(), c.position, 1e-5f));
        EXPECT_TRUE(VectorNear(camera->GetLookAt(), c.lookAt, 1e-5f));
        EXPECT_NEAR(camera->GetDistance(), c.distance, 1e-5f);
        EXPECT_TRUE(VectorNear(camera->GetDirection(), c.direction, 1e-6f));
        // The view puts the eye at the origin and looks along its z axis.
        EXPECT_TRUE(VectorNear(InView(*camera, c.position), {0, 0, 0}, 1e-4f));
        EXPECT_TRUE(VectorNear(InView(*camera, c.position + c.direction), {0, 0, 1}, 1e-5f));
        EXPECT_EQ(controller->camera.get() != nullptr, std::string(c.mode) == "Physics");
    }
    controller->camera = nullptr; // the controller and its camera hold each other
}

TEST_F(CameraFixture, WithoutTargetEveryModeUpdatesWithoutReadingOne)
{
    for (const char* mode : {"FollowTargetFixedPosition", "FollowTargetFixedDirection", "Free"}) {
        SCOPED_TRACE(mode);
        boost::intrusive_ptr<Camera> camera =
            Make<Camera>({{"Mode", Id(mode)}, {"Position", V(0, 0, -10)}, {"Distance", boost::any(3.0f)}});
        camera->SetViewportSize(800, 600);
        EXPECT_EQ(camera->GetLookAt(), Vector3<float>(0.0f, 0.0f, 1.0f)) << "look-at stays as configured";
        EXPECT_EQ(camera->GetDistance(), 3.0f);
        EXPECT_TRUE(AllFinite(camera->GetTransform()));
    }
    // Free: renders from its configured pose.
    boost::intrusive_ptr<Camera> free =
        Make<Camera>({{"Position", V(0, 0, -10)}, {"Direction", V(0, 0, 1)}});
    free->Update();
    EXPECT_TRUE(VectorNear(InView(*free, {0, 0, -10}), {0, 0, 0}, 1e-5f));

    // Physics without a reachable controller looks from its own pose, and looks the controller
    // up once.
    boost::intrusive_ptr<Camera> alone = Make<Camera>(
        {{"Mode", Id("Physics")}, {"Controller", Id("Missing")}, {"Position", V(0, 0, -10)}});
    alone->SetViewportSize(800, 600);
    EXPECT_TRUE(VectorNear(InView(*alone, {0, 0, -10}), {0, 0, 0}, 1e-5f));
    EXPECT_NE(alone->GetProjection(), Matrix4x4<float>());
    controller->SetId("Missing");
    alone->Update();
    EXPECT_EQ(alone->GetController(), nullptr) << "the answer of the first look-up stands";
}

TEST_F(CameraFixture, MessagesChangeTheStoredValuesForTheNextUpdate)
{
    boost::intrusive_ptr<Camera> camera = Make<Camera>({{"Direction", V(1, 0, 0)}});
    const float quarter = 1.5707964f;

    // RotateY turns direction and up about the world's y axis.
    Send(*camera, "RotateY", boost::any(quarter));
    EXPECT_TRUE(VectorNear(camera->GetDirection(), {0, 0, -1}, 1e-6f));
    EXPECT_EQ(camera->GetUp(), Vector3<float>(0.0f, 1.0f, 0.0f));
    boost::intrusive_ptr<Camera> pitched = Make<Camera>({{"Direction", V(0, 0, 1)}});
    Send(*pitched, "RotateX", boost::any(quarter));
    Send(*pitched, "RotateY", boost::any(quarter));
    EXPECT_TRUE(VectorNear(pitched->GetDirection(), {0, -1, 0}, 1e-6f));
    EXPECT_TRUE(VectorNear(pitched->GetUp(), {1, 0, 0}, 1e-6f));

    // RotateX turns direction and up about up x direction.
    Send(*camera, "SetDirection", V(0, 0, 1));
    Send(*camera, "RotateX", boost::any(quarter));
    EXPECT_TRUE(VectorNear(camera->GetDirection(), {0, -1, 0}, 1e-6f));
    EXPECT_TRUE(VectorNear(camera->GetUp(), {0, 0, 1}, 1e-6f));
    // With up along the direction there is no axis: nothing turns.
    Send(*camera, "SetDirection", V(0, 0, 1));
    Send(*camera, "RotateX", boost::any(quarter));
    EXPECT_TRUE(VectorNear(camera->GetDirection(), {0, 0, 1}, 1e-6f));
    EXPECT_TRUE(VectorNear(camera->GetUp(), {0, 0, 1}, 1e-6f));

    Send(*camera, "SetDistance", boost::any(7.0f));
    Send(*camera, "AddDistance", boost::any(-2.0f));
    EXPECT_EQ(camera->GetDistance(), 5.0f);
    Send(*camera, "SetTargetOffset", V(0, 2, 0));
    EXPECT_EQ(camera->GetTargetOffset(), Vector3<float>(0.0f, 2.0f, 0.0f));

    Send(*camera, "SetMode", boost::any(std::string("FollowTargetFixedDirection")));
    EXPECT_EQ(camera->GetMode(), Leafs::FollowTargetFixedDirection);
    Vl::Core::Debug::LogCapture log;
    Send(*camera, "SetMode", boost::any(std::string("Orbit")));
    EXPECT_TRUE(log.Contains(1, "Cannot set mode for camera: Orbit"));
    EXPECT_EQ(camera->GetMode(), Leafs::FollowTargetFixedDirection);

    EXPECT_EQ(camera->GetTransform(), Matrix4x4<float>()) << "no handler recomputes";
    const float distance = camera->GetDistance();
    EXPECT_NO_THROW(Send(*camera, "AddDistance", boost::any(2.0))) << "a double is refused, not cast";
    EXPECT_EQ(camera->GetDistance(), distance);
}

// Mouse look: turning about the world's y axis turns up with the direction, so no sequence of
// "RotateX" and "RotateY" rolls the horizon (the camera's right axis stays level) or leaves up
// along the direction.
TEST_F(CameraFixture, MouseLookNeverRollsOrSticks)
{
    using Turns = std::vector<std::pair<const char*, float>>;
    const float pi = 3.1415927f;
    Turns pitchThenManyTurns(41, {"RotateY", 0.37f});
    pitchThenManyTurns.front() = {"RotateX", 0.6f};
    const struct Case {
        const char* name;
        Turns turns;
    } cases[] = {
        {"pitch then turn", {{"RotateX", 0.5f}, {"RotateY", 0.8f}}},
        {"a square", {{"RotateX", 0.3f}, {"RotateY", 0.4f}, {"RotateX", -0.3f}, {"RotateY", -0.4f}}},
        {"pitch a quarter then turn about", {{"RotateX", pi / 4.0f}, {"RotateY", pi}}},
        {"pitch then many small turns", pitchThenManyTurns},
    };
    for (const Case& c : cases) {
        boost::intrusive_ptr<Camera> camera = Make<Camera>({});
        for (const auto& [message, angle] : c.turns) {
            Send(*camera, message, boost::any(angle));
        }
        const Vector3<float> d = camera->GetDirection();
        const Vector3<float> up = camera->GetUp();
        Vector3<float> right = Vl::Core::Math::Cross(up, d);
        right.Normalize();
        EXPECT_NEAR(right.y, 0.0f, 1e-5f) << c.name << ": the horizon is level";
        EXPECT_NEAR(up.Dot(d), 0.0f, 1e-5f) << c.name;
        EXPECT_GT(up.y, 0.0f) << c.name << ": up still points up";
    }

    // After pitching a quarter and turning about, pitching back still turns the camera.
    boost::intrusive_ptr<Camera> camera = Make<Camera>({});
    Send(*camera, "RotateX", boost::any(pi / 4.0f));
    Send(*camera, "RotateY", boost::any(pi));
    Send(*camera, "RotateX", boost::any(-pi / 4.0f));
    EXPECT_TRUE(VectorNear(camera->GetDirection(), {0, 0, -1}, 1e-5f));
    EXPECT_TRUE(VectorNear(camera->GetUp(), {0, 1, 0}, 1e-5f));
}

TEST_F(CameraFixture, FollowFixedPositionRecomputesTheDistanceEveryUpdate)
{
    target->Place({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    boost::intrusive_ptr<Camera> camera = Make<Camera>(
        {{"Parent", Id("Target")}, {"Mode", Id("FollowTargetFixedPosition")}, {"Position", V(0, 0, -10)}});
    camera->SetDistance(3.0f);
    EXPECT_EQ(camera->GetDistance(), 10.0f);

    // In FollowTargetFixedDirection the distance moves the eye along the direction.
    Send(*camera, "SetMode", boost::any(std::string("FollowTargetFixedDirection")));
    camera->SetDistance(3.0f);
    EXPECT_TRUE(VectorNear(camera->GetPosition(), {0, 0, -3}, 1e-5f));
}

TEST_F(CameraFixture, LookingStraightAlongUpGivesAFiniteView)
{
    for (const Vector3<float>& direction : {Vector3<float>(0, -1, 0), Vector3<float>(0, 1, 0)}) {
        boost::intrusive_ptr<Camera> camera =
            Make<Camera>({{"Position", V(0, 20, 0)}, {"Direction", boost::any(direction)}});
        camera->SetViewportSize(800, 600);
        ASSERT_TRUE(AllFinite(camera->GetTransform()));
        EXPECT_TRUE(VectorNear(InView(*camera, Vector3<float>(0, 20, 0) + direction), {0, 0, 1}, 1e-5f));
        const Quaternion<float>& q = camera->GetRotation();
        EXPECT_NEAR(q.Dot(q), 1.0f, 1e-5f);
    }
    // A zero direction stays zero through normalising and breaks nothing.
    boost::intrusive_ptr<Camera> camera = Make<Camera>({{"Direction", V(0, 0, 0)}});
    camera->SetViewportSize(800, 600);
    EXPECT_EQ(camera->GetDirection(), Vector3<float>(0.0f, 0.0f, 0.0f));
    const Quaternion<float>& q = camera->GetRotation();
    EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.w));
}
