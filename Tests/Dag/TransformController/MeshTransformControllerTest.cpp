// The mesh transform controller: axis moves by held keys, the position messages and the
// placement text on the clipboard.

#include "Orrel/Dag/TransformController/MeshTransformController.h"

#include "Orrel/Dag/Leafs/Camera.h"

#include "Dag/TransformController/ControllerActors.h"

#include "Core/Debug/LogCapture.h"
#include "Core/Gui/Clipboard.h"

#include <gtest/gtest.h>

using namespace ControllerTest;
using Vl::Orrel::Dag::TransformControllers::MeshTransformController;

namespace {

// Holding this key for one update puts the target's placement text on the clipboard.
constexpr int KeyInsert = 79;

struct MeshControllerFixture : ::testing::Test {
    // Keeps its translation (1, 2, 3) in the transform that the controller starts its key moves
    // from.
    boost::intrusive_ptr<DrawableActor> mesh{new DrawableActor()};

    MeshControllerFixture()
    {
        mesh->SetId("Mesh");
        mesh->transform.SetTranslation(1.0f, 2.0f, 3.0f);
    }

    boost::intrusive_ptr<MeshTransformController> MakeController(float speed)
    {
        return Make<MeshTransformController>({{"Target", Id("Mesh")}, {"Speed", boost::any(speed)}});
    }

    // Releases every key after each test, since the input state is shared by all tests.
    void TearDown() override { Vl::Core::Io::InputState::ReleaseAll(); }
};

void Send(MeshTransformController& controller, const std::string& message, const boost::any& value)
{
    // The sender is always the identifier "Test"; only the message name and its payload change.
    controller.SendMsg(Vl::Core::Engine::Identifier("Test"), message, value);
}

} // namespace

TEST_F(MeshControllerFixture, EachMoveKeyShiftsTheKeptMatrixOnItsAxis)
{
    struct Case {
        int key;
        Vector3<float> translation;
    };
    // Speed 2 for 0.5 seconds: one unit from (1, 2, 3).
    const Case cases[] = {
        {31, {1.0f, 2.0f, 4.0f}}, {30, {1.0f, 2.0f, 2.0f}}, {27, {1.0f, 3.0f, 3.0f}},
        {26, {1.0f, 1.0f, 3.0f}}, {28, {2.0f, 2.0f, 3.0f}}, {29, {0.0f, 2.0f, 3.0f}},
    };
    for (const Case& c : cases) {
        // The transform and its record are reset in each case, so every case starts from (1, 2, 3)
        // with nothing recorded.
        mesh->transform.SetTranslation(1.0f, 2.0f, 3.0f);
        mesh->transforms.clear();
        auto controller = MakeController(2.0f);
        HeldKeys held{c.key};
        controller->Update(0.5f);
        ASSERT_EQ(mesh->transforms.size(), 1u) << "key " << c.key;
        EXPECT_TRUE(VectorNear(TranslationOf(mesh->transforms[0]), c.translation)) << "key " << c.key;
    }
}

TEST_F(MeshControllerFixture, OpposingKeysMoveForthAndBackInOneUpdate)
{
    auto controller = MakeController(2.0f);
    HeldKeys held{31, 30};
    controller->Update(0.5f);
    // Each held key makes its own SetTransform: first one unit along +z, then back to the start.
    ASSERT_EQ(mesh->transforms.size(), 2u);
    EXPECT_TRUE(VectorNear(TranslationOf(mesh->transforms[0]), {1.0f, 2.0f, 4.0f}));
    EXPECT_TRUE(VectorNear(TranslationOf(mesh->transforms[1]), {1.0f, 2.0f, 3.0f}));
}

TEST_F(MeshControllerFixture, MovesKeepTheRotationAndScaleOfTheTarget)
{
    // Rotated and scaled axes with the translation (1, 2, 3) in the last four elements.
    mesh->transform = Matrix4x4<float>(0, 2, 0, 0, -2, 0, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1);
    auto controller = MakeController(1.0f);
    HeldKeys held{28};
    controller->Update(1.0f);
    ASSERT_EQ(mesh->transforms.size(), 1u);
    // Only the translation changes, along world x from 1 to 2; the axis part stays as it was, so
    // the move does not follow the rotated axes.
    EXPECT_TRUE(MatrixNear(mesh->transforms[0],
                           Matrix4x4<float>(0, 2, 0, 0, -2, 0, 0, 0, 0, 0, 2, 0, 2, 2, 3, 1)));
}

TEST_F(MeshControllerFixture, PositionMessagesPlaceTheTargetButKeyMovesStartFromTheKeptMatrix)
{
    auto controller = MakeController(1.0f);
    Send(*controller, "SetPosition", boost::any(Vector3<float>(5.0f, 0.0f, 0.0f)));
    Send(*controller, "AddPosition", boost::any(Vector3<float>(0.0f, 1.0f, 0.0f)));
    ASSERT_EQ(mesh->positions.size(), 2u);
    // AddPosition adds to the position SetPosition gave, (5, 0, 0) plus (0, 1, 0).
    EXPECT_TRUE(VectorNear(mesh->positions[0], {5.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(VectorNear(mesh->positions[1], {5.0f, 1.0f, 0.0f}));

    HeldKeys held{28};
    controller->Update(1.0f);
    ASSERT_EQ(mesh->transforms.size(), 1u);
    // The key move still starts from the kept translation (1, 2, 3), not from the position the
    // messages set.
    EXPECT_TRUE(VectorNear(TranslationOf(mesh->transforms[0]), {2.0f, 2.0f, 3.0f}));
}

TEST_F(MeshControllerFixture, PositionMessageOfAnotherTypeIsRefusedAndChangesNothing)
{
    auto controller = MakeController(1.0f);
    // A payload that is not a Vector3 is refused without throwing.
    EXPECT_NO_THROW(Send(*controller, "SetPosition", boost::any(5.0f)));
    EXPECT_NO_THROW(Send(*controller, "AddPosition", boost::any(std::string("1;2;3"))));
    EXPECT_TRUE(mesh->positions.empty());
    // The refused messages leave the controller's own position at zero.
    EXPECT_TRUE(VectorNear(controller->GetControllerPosition(), {0.0f, 0.0f, 0.0f}));
}

TEST_F(MeshControllerFixture, InsertCopiesThePlacementAsConfigurationElements)
{
    struct Case {
        Matrix4x4<float> kept;
        const char* text;
    };
    // Position is the translation and Scale the length of each axis: in the second case the axes
    // (2, 0, 0), (0, 0, 3) and (0, 0.5, 0) give 2, 3 and 0.5.
    const Case cases[] = {
        {Matrix4x4<float>(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1),
         "<Position>1;2;3</Position>\n<Scale>1;1;1</Scale>"},
        {Matrix4x4<float>(2, 0, 0, 0, 0, 0, 3, 0, 0, 0.5f, 0, 0, -1.5f, 0, 0.25f, 1),
         "<Position>-1.5;0;0.25</Position>\n<Scale>2;3;0.5</Scale>"},
    };
    for (const Case& c : cases) {
        mesh->transform = c.kept;
        auto controller = MakeController(1.0f);
        HeldKeys held{KeyInsert};
        controller->Update(0.1f);
        // Numbers are written without trailing zeros and separated by semicolons.
        EXPECT_EQ(Vl::Core::Gui::GetClipboardText(), c.text);
    }
}

TEST_F(MeshControllerFixture, WithoutATargetKeysMoveNothingAndInsertCopiesTheIdentity)
{
    boost::intrusive_ptr<Vl::Core::Engine::Actor> plain(new Vl::Core::Engine::Actor());
    plain->SetId("Plain");
    // "Plain" names an actor that is not a drawable and "Nobody" names no object; none of the
    // three binds, and none logs anything.
    for (const char* target : {"Plain", "Nobody", "Null"}) {
        Vl::Core::Debug::LogCapture log;
        auto controller = Make<MeshTransformController>({{"Target", Id(target)}});
        EXPECT_EQ(controller->GetTarget(), nullptr) << target;
        EXPECT_TRUE(log.GetEntries().empty()) << target;
        HeldKeys held{31, 28, KeyInsert};
        // Move keys do nothing without a target, but Insert still writes the identity placement to
        // the clipboard.
        controller->Update(1.0f);
        EXPECT_EQ(Vl::Core::Gui::GetClipboardText(),
                  "<Position>0;0;0</Position>\n<Scale>1;1;1</Scale>");
    }
    // The mesh is never the target here, so it receives no transform.
    EXPECT_TRUE(mesh->transforms.empty());
}

TEST_F(MeshControllerFixture, BindingLogsAndUnsetSpeedMovesAtTheDefaultSpeed)
{
    Vl::Core::Debug::LogCapture log;
    auto controller = Make<MeshTransformController>({{"Target", Id("Mesh")}});
    // Binding to a drawable logs the same message as binding to a camera.
    EXPECT_TRUE(log.Contains(1, "Set target for transformcontroller"));
    HeldKeys held{31};
    controller->Update(1.0f);
    ASSERT_EQ(mesh->transforms.size(), 1u);
    // Without a Speed property one second moves DefaultSpeed along +z from (1, 2, 3).
    EXPECT_TRUE(VectorNear(TranslationOf(mesh->transforms[0]),
                           {1.0f, 2.0f, 3.0f + Vl::Orrel::Dag::TransformControllers::DefaultSpeed}));
}

// Bound to a camera, the controller moves the camera's pose in the world, not its view matrix:
// one key press moves the eye one step along the axis and keeps where it looks.
TEST_F(MeshControllerFixture, CameraTargetMovesFromItsWorldPose)
{
    boost::intrusive_ptr<Vl::Orrel::Dag::Leafs::Camera> camera = Make<Vl::Orrel::Dag::Leafs::Camera>(
        {{"Position", boost::any(Vector3<float>(0.0f, 6.0f, -10.0f))},
         {"Direction", boost::any(Vector3<float>(0.0f, -0.5f, 1.0f))}});
    camera->SetId("Eye");
    camera->SetViewportSize(800, 600);
    // The direction is read back from the camera, so the comparison does not depend on how the
    // camera stores the unnormalised value it was given.
    const Vector3<float> direction = camera->GetDirection();

    auto controller =
        Make<MeshTransformController>({{"Target", Id("Eye")}, {"Speed", boost::any(2.0f)}});
    HeldKeys held{31};
    controller->Update(0.5f);
    // Speed 2 for half a second moves the eye one unit along +z, from -10 to -9, and it keeps
    // looking the same way.
    EXPECT_TRUE(VectorNear(camera->GetPosition(), {0.0f, 6.0f, -9.0f}, 1e-5f));
    EXPECT_TRUE(VectorNear(camera->GetDirection(), direction, 1e-5f));
}
