// The camera transform controller: binding to a camera, flying and turning it by held keys, and
// the stop key.

#include "Orrel/Dag/TransformController/CameraTransformController.h"

#include "Dag/TransformController/ControllerActors.h"

#include "Core/Debug/LogCapture.h"
#include "Core/Gui/Application.h"
#include "Orrel/Dag/Leafs/Camera.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ControllerTest;
using Vl::Orrel::Dag::Leafs::Camera;
using Vl::Orrel::Dag::TransformControllers::CameraTransformController;

namespace {

// Key codes as the input state takes them; the tests press them only through HeldKeys and release
// them all at the end.
constexpr int KeyEscape = 1;
constexpr int KeyA = 16;
constexpr int KeyZ = 41;
constexpr int KeyLeft = 115;
constexpr int KeyRight = 116;
constexpr int KeyUp = 117;
constexpr int KeyDown = 118;

// The camera is kept in the fixture so a test can read its pose after the controller has acted on
// it.
struct CameraControllerFixture : ::testing::Test {
    boost::intrusive_ptr<Camera> camera;

    // A camera at `position` looking along `direction`, findable as "Eye".
    void MakeCamera(const Vector3<float>& position, const Vector3<float>& direction)
    {
        // The camera has to exist and carry the id "Eye" before MakeController, because the
        // controller looks up its target while it is being configured.
        camera = Make<Camera>({{"Position", boost::any(position)},
                               {"Direction", boost::any(direction)}});
        camera->SetId("Eye");
    }

    boost::intrusive_ptr<CameraTransformController> MakeController(float speed)
    {
        // The target is found by id during Make, which is when the binding message is logged.
        return Make<CameraTransformController>({{"Target", Id("Eye")}, {"Speed", boost::any(speed)}});
    }

    // Releases every key after each test, since the input state is shared by all tests.
    void TearDown() override { Vl::Core::Io::InputState::ReleaseAll(); }
};

} // namespace

TEST_F(CameraControllerFixture, BindingLeavesACameraAwayFromTheOriginWhereItIs)
{
    MakeCamera({10.0f, 2.0f, -5.0f}, {1.0f, 0.0f, 0.0f});
    Vl::Core::Debug::LogCapture log;
    auto controller = MakeController(1.0f);

    // The log is captured before MakeController, so the binding message shows that the target is
    // set during configuration.
    EXPECT_TRUE(log.Contains(1, "Set target for transformcontroller"));
    EXPECT_EQ(controller->GetTarget().get(), static_cast<IDrawable*>(camera.get()));
    // Binding neither moves the camera nor turns it.
    EXPECT_TRUE(VectorNear(camera->GetPosition(), {10.0f, 2.0f, -5.0f}));
    EXPECT_TRUE(VectorNear(camera->GetDirection(), {1.0f, 0.0f, 0.0f}));
}

TEST_F(CameraControllerFixture, CameraAtTheOriginStaysLookingAlongZ)
{
    MakeCamera({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
    auto controller = MakeController(1.0f);
    EXPECT_TRUE(VectorNear(camera->GetPosition(), {0.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(VectorNear(camera->GetDirection(), {0.0f, 0.0f, 1.0f}));
}

TEST_F(CameraControllerFixture, HeldMoveKeysFlyTheCameraAlongItsViewAndUp)
{
    struct Case {
        std::initializer_list<int> keys;
        Vector3<float> eye;
    };
    // A camera at (10, 0, 0) looking along +x; speed 2 for one second moves 2 units.
    const Case cases[] = {
        {{KeyUp}, {12.0f, 0.0f, 0.0f}},
        {{KeyDown}, {8.0f, 0.0f, 0.0f}},
        {{KeyA}, {10.0f, 2.0f, 0.0f}},
        {{KeyZ}, {10.0f, -2.0f, 0.0f}},
        {{KeyUp, KeyA}, {12.0f, 2.0f, 0.0f}},
        {{KeyUp, KeyDown}, {10.0f, 0.0f, 0.0f}},
    };
    // Each case builds a new camera and controller, so moves from one case never carry into the
    // next.
    for (const Case& c : cases) {
        MakeCamera({10.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
        auto controller = MakeController(2.0f);
        HeldKeys held(c.keys);
        // Two updates of half a second at speed 2 come to 2 units: KeyUp flies forward along +x,
        // KeyDown back, KeyA up along +y and KeyZ down, and KeyUp with KeyDown cancel out.
        controller->Update(0.5f);
        controller->Update(0.5f);
        EXPECT_TRUE(VectorNear(camera->GetPosition(), c.eye)) << "first key " << *c.keys.begin();
        EXPECT_TRUE(VectorNear(camera->GetDirection(), {1.0f, 0.0f, 0.0f}));
    }
}

TEST_F(CameraControllerFixture, TurnKeysStepATenthOfARadianPerUpdateWhateverTheFrameTime)
{
    struct Case {
        int key;
        float angle;
    };
    // Ten updates of 0.1 radian give an angle of 1, positive for KeyRight and negative for
    // KeyLeft.
    const Case cases[] = {{KeyRight, 1.0f}, {KeyLeft, -1.0f}};
    for (const Case& c : cases) {
        MakeCamera({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
        auto controller = MakeController(1.0f);
        HeldKeys held{c.key};
        for (int i = 0; i < 10; ++i) {
            // The frame times add up to 1.55 seconds, yet the angle comes out as exactly ten
            // steps, so each turn step does not depend on the time passed.
            controller->Update(i % 2 == 0 ? 0.01f : 0.3f);
        }
        EXPECT_NEAR(controller->GetAngle(), c.angle, 1e-5f);
        // Turning from +z by angle a gives the direction (sin a, 0, cos a), with the position left
        // where it was.
        EXPECT_TRUE(VectorNear(camera->GetDirection(), {std::sin(c.angle), 0.0f, std::cos(c.angle)}))
            << "key " << c.key;
        EXPECT_TRUE(VectorNear(camera->GetPosition(), {0.0f, 0.0f, 0.0f}));
    }
}

TEST_F(CameraControllerFixture, TurningACameraLookingElsewhereTurnsFromItsOwnDirection)
{
    // Looking along +x, a quarter turn either way ends along -z or +z; both keys agree.
    for (int key : {KeyRight, KeyLeft}) {
        MakeCamera({3.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
        auto controller = MakeController(1.0f);
        HeldKeys held{key};
        for (int i = 0; i < 5; ++i) {
            controller->Update(0.1f);
        }
        // Five steps of 0.1 radian make half a radian, positive for KeyRight.
        const float a = key == KeyRight ? 0.5f : -0.5f;
        // (sin a, 0, cos a) in the camera's frame, whose forward is +x and right is -z.
        EXPECT_TRUE(VectorNear(camera->GetDirection(), {std::cos(a), 0.0f, -std::sin(a)}))
            << "key " << key;
        EXPECT_TRUE(VectorNear(camera->GetPosition(), {3.0f, 1.0f, 0.0f}));
    }
}

// Expected values worked out for a camera tilted 45 degrees down at speed 2 with one-second
// updates: h is sqrt(0.5), so the view (0, -1, 1) normalises to (0, -h, h) and flying forward 2
// units ends at (0, 5 - 2h, 2h).
TEST_F(CameraControllerFixture, TiltedCameraMovesUpAndTurnsAboutTheWorldYAxisKeepingItsTilt)
{
    // A camera at (0, 5, 0) looking 45 degrees down along +z.
    const float h = std::sqrt(0.5f);
    const Vector3<float> eye{0.0f, 5.0f, 0.0f};
    struct Case {
        std::initializer_list<int> keys;
        int updates;
        Vector3<float> eye;
        Vector3<float> direction;
    };
    const Case cases[] = {
        // Up and down go along the world Y axis, not the camera's tilted up axis.
        {{KeyA}, 1, {0.0f, 7.0f, 0.0f}, {0.0f, -h, h}},
        {{KeyZ}, 1, {0.0f, 3.0f, 0.0f}, {0.0f, -h, h}},
        // Forward flies along the (tilted) view direction.
        {{KeyUp}, 1, {0.0f, 5.0f - 2.0f * h, 2.0f * h}, {0.0f, -h, h}},
        // Both turns go about the world Y axis: the view keeps looking 45 degrees down.
        {{KeyRight}, 10, eye, {h * std::sin(1.0f), -h, h * std::cos(1.0f)}},
        {{KeyLeft}, 10, eye, {-h * std::sin(1.0f), -h, h * std::cos(1.0f)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "first key " << *c.keys.begin());
        // The direction is given unnormalised; only its way counts, not its length.
        MakeCamera(eye, {0.0f, -1.0f, 1.0f});
        auto controller = MakeController(2.0f);
        HeldKeys held(c.keys);
        for (int i = 0; i < c.updates; ++i) {
            // KeyA and KeyZ move 2 units along world Y in one update, and ten turn updates make 1
            // radian about world Y, so only the horizontal part h of the view turns.
            controller->Update(1.0f);
        }
        EXPECT_TRUE(VectorNear(camera->GetPosition(), c.eye));
        Vector3<float> direction = camera->GetDirection();
        // Normalised before the comparison, so how long a vector the camera keeps does not matter.
        direction.Normalize();
        EXPECT_TRUE(VectorNear(direction, c.direction));
    }
}

TEST_F(CameraControllerFixture, UnsetSpeedMovesAtTheDefaultSpeed)
{
    MakeCamera({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
    auto controller = Make<CameraTransformController>({{"Target", Id("Eye")}});
    // Without a Speed property the controller uses DefaultSpeed, so one second of KeyUp moves the
    // camera DefaultSpeed along its view, +z.
    EXPECT_EQ(controller->GetSpeed(), Vl::Orrel::Dag::TransformControllers::DefaultSpeed);
    HeldKeys held{KeyUp};
    controller->Update(1.0f);
    EXPECT_TRUE(VectorNear(camera->GetPosition(),
                           {0.0f, 0.0f, Vl::Orrel::Dag::TransformControllers::DefaultSpeed}));
}

TEST_F(CameraControllerFixture, EscapeStopsTheApplicationEvenWithoutATarget)
{
    // The stop flag is global, so it is cleared first in case an earlier test set it.
    Vl::Core::Gui::ResetApplicationStop();
    // No object has the id "Nobody", so the controller is left without a target.
    auto controller = Make<CameraTransformController>({{"Target", Id("Nobody")}});
    ASSERT_EQ(controller->GetTarget(), nullptr);
    // Without the escape key held, an update leaves the application running.
    controller->Update(0.1f);
    EXPECT_FALSE(Vl::Core::Gui::IsApplicationStopped());
    HeldKeys held{KeyEscape};
    controller->Update(0.1f);
    EXPECT_TRUE(Vl::Core::Gui::IsApplicationStopped());
}

TEST_F(CameraControllerFixture, TargetWithoutACameraIsRefusedSilently)
{
    // A drawable actor that is not a camera, findable as "Mesh".
    boost::intrusive_ptr<DrawableActor> mesh(new DrawableActor());
    mesh->SetId("Mesh");
    Vl::Core::Debug::LogCapture log;
    auto controller = Make<CameraTransformController>({{"Target", Id("Mesh")}});
    EXPECT_EQ(controller->GetTarget(), nullptr);
    // The refusal is silent: nothing at all is logged.
    EXPECT_TRUE(log.GetEntries().empty());
    HeldKeys held{KeyUp, KeyLeft};
    controller->Update(1.0f);
    // Held keys move nothing, because no target was bound.
    EXPECT_TRUE(mesh->transforms.empty());
}

TEST_F(CameraControllerFixture, ATargetSetDirectlyMovesFromItsOwnTransform)
{
    boost::intrusive_ptr<DrawableActor> mesh(new DrawableActor());
    mesh->transform.SetTranslation(4.0f, 0.0f, 0.0f);
    auto controller = Make<CameraTransformController>({{"Speed", boost::any(1.0f)}});
    // The reference count of an intrusive_ptr lives in the object, so this shares ownership with
    // mesh.
    boost::intrusive_ptr<IDrawable> target(mesh.get());
    controller->SetTarget(target);
    HeldKeys held{KeyUp};
    // One second at speed 1 moves the target one unit forward from its own translation (4, 0, 0),
    // recorded as a single SetTransform.
    controller->Update(1.0f);
    ASSERT_EQ(mesh->transforms.size(), 1u);
    EXPECT_TRUE(VectorNear(TranslationOf(mesh->transforms[0]), {4.0f, 0.0f, 1.0f}));
}
