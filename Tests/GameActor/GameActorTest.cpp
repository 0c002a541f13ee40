/*
 * Tests GameActor against a scene of recording actors whose ids match the identifiers that
 * MakeGame sets through the game's reflected type before Configure. Input state, the cursor,
 * application stop and GameActor's shared state are process-wide, so the fixture resets them both
 * before and after each test. Each test drives Update and checks what the actors recorded: body
 * forces, camera messages, room visibility, light position, energy, device state and log entries.
 */
#include "Orrel/GameActor/GameActor.h"

#include "GameActors.h"
#include "Support/RecordingDevice.h"

#include "Orrel/Dag/CurrentDevice.h"

#include "Core/Debug/LogCapture.h"
#include "Core/Gui/Application.h"
#include "Core/Io/InputState.h"
#include "Core/Io/Keyboard.h"
#include "Win32/Cursor.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace GameTest;
using Vl::Orrel::Game::GameActor;
using Vl::Core::Engine::Identifier;
using Vl::Core::Io::InputState;

// Distinct values let each recorded force or torque be traced back to the property that scaled it.
constexpr float ForceUp = 3.0f;
constexpr float ForceForward = 5.0f;
constexpr float ForceTurn = 7.0f;

// Trigger box i (1 .. 12): a cube of edge 2 at x = 10 i.
Box<float> TriggerBox(int i)
{
    // For example, TriggerBox(10) spans x from 100 to 102.
    const float x = 10.0f * float(i);
    return Box<float>(x, 0.0f, 0.0f, x + 2.0f, 2.0f, 2.0f);
}

// A level with every named actor present. The main character's group faces (0, 0, 1) and stands
// at (1, 2, 3); its mesh starts away from every trigger box.
class GameActorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InputState::ReleaseAll();
        InputState::MoveMouse(0, 0);
        Vl::Core::Gui::ResetApplicationStop();
        Win32::Cursor::Reset();
        GameActor::ResetSharedState();

        // The mesh starts at -100, far from every trigger box, so no trigger is touched until a
        // test moves it.
        mainGroup->transform.SetTranslation(1.0f, 2.0f, 3.0f);
        MoveMesh(Box<float>(-100.0f, -100.0f, -100.0f, -99.0f, -99.0f, -99.0f));
        for (int i = 1; i <= GameActor::TriggerCount; ++i) {
            // Triggers are named S1, S2, … to match the keys and identifiers MakeGame sets.
            triggers.emplace_back(new SceneActor("S" + std::to_string(i)));
            triggers.back()->SetBox(TriggerBox(i));
        }
    }

    // Leaves the process-wide state as the next test expects to find it.
    void TearDown() override
    {
        InputState::ReleaseAll();
        InputState::MoveMouse(0, 0);
        Vl::Core::Gui::ResetApplicationStop();
        Win32::Cursor::Reset();
        GameActor::ResetSharedState();
        Vl::Orrel::Dag::SetCurrentDevice(nullptr);
    }

    // The game actor with every key set through its type, as the host does, then configured.
    boost::intrusive_ptr<GameActor> MakeGame(bool withEverything = true)
    {
        boost::intrusive_ptr<GameActor> game(new GameActor());
        if (withEverything) {
            // Keys mapped to "Null" name no actor that the fixture creates.
            const std::pair<const char*, const char*> ids[] = {
                {"MainCharacterMesh", "Dude"}, {"BossCharacterMesh", "Boss"},
                {"MainCharacterBody", "DudeBody"}, {"BossCharacterBody", "Null"},
                {"MainCharacterTG", "DudeTG"}, {"BossCharacterTG", "BossTG"},
                {"Room12", "R12"}, {"Room3", "R3"}, {"Room4", "R4"}, {"Room5", "R5"},
                {"Camera", "Cam"}, {"LightTG", "Lamp"}, {"Universe", "Null"},
                {"EnergyDisplay", "Hearts"},
            };
            for (const auto& id : ids) {
                Set(*game, id.first, boost::any(Identifier(id.second)));
            }
            for (int i = 1; i <= GameActor::TriggerCount; ++i) {
                const std::string name = "S" + std::to_string(i);
                Set(*game, name, boost::any(Identifier(name)));
            }
            Set(*game, "ForceUp", boost::any(ForceUp));
            Set(*game, "ForceForward", boost::any(ForceForward));
            Set(*game, "ForceTurn", boost::any(ForceTurn));
            Set(*game, "TurnAmount", boost::any(0.5f));
            Set(*game, "LightOffset", boost::any(Vector3<float>(0.0f, 10.0f, -1.0f)));
        }
        // Configure runs only after every property is set, because it is where the trigger boxes
        // and the missing-animation reports come from.
        auto chunk = Vl::Core::Data::Chunk::Create("Actor");
        game->Configure(chunk, false);
        return game;
    }

    static void Set(GameActor& game, const std::string& key, const boost::any& value)
    {
        // A boost::any keeps the exact pointer type, so the cast makes it hold an IObject pointer
        // rather than a GameActor pointer.
        const boost::any self(static_cast<Vl::Core::Reflection::IObject*>(&game));
        game.GetType().SetProperty(self, key, value);
    }

    void MoveMesh(const Box<float>& box) { mainMesh->SetBox(box); }
    // Places the mesh exactly on trigger i's box.
    void TouchTrigger(int i) { MoveMesh(TriggerBox(i)); }

    static void Hold(std::initializer_list<const char*> keys)
    {
        for (const char* key : keys) {
            InputState::Press(Vl::Core::Io::Keyboard::Convert(key));
        }
    }

    // Which of R12, R3, R4, R5 and the boss group are enabled.
    std::vector<bool> Shown() const
    {
        return {room12->enabled, room3->enabled, room4->enabled, room5->enabled, bossGroup->enabled};
    }

    Vl::Core::Debug::LogCapture log;
    boost::intrusive_ptr<AnimatedActor> mainMesh{new AnimatedActor("Dude")};
    boost::intrusive_ptr<SceneActor> bossMesh{new SceneActor("Boss")}; // no animation controller
    boost::intrusive_ptr<BodyActor> body{new BodyActor("DudeBody")};
    boost::intrusive_ptr<SceneActor> mainGroup{new SceneActor("DudeTG")};
    boost::intrusive_ptr<SceneActor> bossGroup{new SceneActor("BossTG")};
    boost::intrusive_ptr<SceneActor> room12{new SceneActor("R12")};
    boost::intrusive_ptr<SceneActor> room3{new SceneActor("R3")};
    boost::intrusive_ptr<SceneActor> room4{new SceneActor("R4")};
    boost::intrusive_ptr<SceneActor> room5{new SceneActor("R5")};
    boost::intrusive_ptr<CameraActor> camera{new CameraActor("Cam")};
    boost::intrusive_ptr<SceneActor> light{new SceneActor("Lamp")};
    boost::intrusive_ptr<EnergyActor> energy{new EnergyActor("Hearts")};
    std::vector<boost::intrusive_ptr<SceneActor>> triggers;
};

// Trigger boxes are read at the first Configure only. The only log entry is the boss mesh's
// missing animation controller.
TEST_F(GameActorTest, ConfigureReadsTriggerBoxesOnceAndReportsOnlyMissingAnimation)
{
    auto game = MakeGame();
    for (int i = 1; i <= GameActor::TriggerCount; ++i) {
        EXPECT_EQ(game->GetTriggerBox(i - 1), TriggerBox(i)) << "S" << i;
    }
    ASSERT_EQ(log.GetEntries().size(), 1u);
    const auto& entry = log.GetEntries().front();
    EXPECT_EQ(entry.code, 1);
    EXPECT_EQ(entry.file, "Orrel\\GameActor\\GameActor");
    EXPECT_EQ(entry.line, 489);
    EXPECT_EQ(entry.message, "AnimationController for Boss not found!");
    EXPECT_NE(entry.function.find("GameActor::Configure("), std::string::npos) << entry.function;

    // A reload, and a second configuration, leave the boxes as first read.
    triggers[0]->SetBox(TriggerBox(5));
    auto chunk = Vl::Core::Data::Chunk::Create("Actor");
    game->Configure(chunk, true);
    game->Configure(chunk, false);
    EXPECT_EQ(game->GetTriggerBox(0), TriggerBox(1));
    EXPECT_EQ(log.GetEntries().size(), 1u);
}

TEST_F(GameActorTest, MainMeshWithoutAnimationIsReported)
{
    // After the rename, the only actor named "Dude" has no animation controller.
    mainMesh->SetId("Old");
    boost::intrusive_ptr<SceneActor> plain(new SceneActor("Dude"));
    MakeGame();
    EXPECT_TRUE(log.Contains(1, "AnimationController for Dude not found!"));
    EXPECT_EQ(log.GetEntries().front().line, 480);
    EXPECT_NE(log.GetEntries().front().function.find("GameActor::Configure("), std::string::npos);
}

TEST_F(GameActorTest, TriggersMoveTheRoomsAndLeavingThemKeepsTheRooms)
{
    auto game = MakeGame();
    game->Update(0.0f);
    // Before any trigger is touched, only R12 is shown.
    EXPECT_EQ(Shown(), (std::vector<bool>{true, false, false, false, false}));

    // S10 sets the room states to 4 and 5, which shows R4, R5 and the boss group.
    TouchTrigger(10);
    game->Update(0.0f);
    EXPECT_TRUE(game->GetTriggerFlags()[9]);
    EXPECT_EQ(game->GetRoomStates().GetA(), 4);
    EXPECT_EQ(game->GetRoomStates().GetB(), 5);
    EXPECT_EQ(Shown(), (std::vector<bool>{false, false, true, true, true}));

    // The mesh now touches no trigger, yet the rooms from S10 stay.
    MoveMesh(Box<float>(500.0f, 500.0f, 500.0f, 501.0f, 501.0f, 501.0f));
    game->Update(0.0f);
    EXPECT_EQ(Shown(), (std::vector<bool>{false, false, true, true, true}));
    // Every room group is switched off before the shown ones are switched on.
    EXPECT_EQ(room4->enabledCalls, (std::vector<bool>{false, false, true, false, true}));

    // S3 shows R12 and R3 and hides the rest.
    TouchTrigger(3);
    game->Update(0.0f);
    EXPECT_EQ(Shown(), (std::vector<bool>{true, true, false, false, false}));
}

TEST_F(GameActorTest, TouchingBoxesOverlapAndTheLowerTriggerWins)
{
    auto game = MakeGame();
    // Spans S1 and S2 along x (x 12 to 20): its faces touch both boxes.
    MoveMesh(Box<float>(12.0f, 1.0f, 1.0f, 20.0f, 3.0f, 3.0f));
    game->Update(0.0f);
    EXPECT_TRUE(game->GetTriggerFlags()[0]);
    EXPECT_TRUE(game->GetTriggerFlags()[1]);
    EXPECT_FALSE(game->GetTriggerFlags()[2]);
    EXPECT_EQ(game->GetRoomStates().GetA(), 1);
    EXPECT_EQ(game->GetRoomStates().GetB(), 1);

    // A hair's gap is no contact.
    MoveMesh(Box<float>(12.01f, 1.0f, 1.0f, 19.99f, 3.0f, 3.0f));
    game->Update(0.0f);
    EXPECT_FALSE(game->GetTriggerFlags()[0]);
    EXPECT_FALSE(game->GetTriggerFlags()[1]);
}

TEST_F(GameActorTest, BoxesWithCornersThatAreNotNumbersTouchNoTrigger)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto game = MakeGame();
    TouchTrigger(10);
    game->Update(0.0f);
    ASSERT_EQ(game->GetRoomStates().GetA(), 4);

    // A NaN corner on one axis of the mesh, and the same on a trigger the mesh otherwise covers:
    // neither counts as touching, so the rooms stay as they were.
    const Box<float> meshes[] = {
        Box<float>(nan, 0.0f, 0.0f, 12.0f, 2.0f, 2.0f),
        Box<float>(10.0f, 0.0f, 0.0f, 12.0f, nan, 2.0f),
        Box<float>(10.0f, nan, nan, nan, 2.0f, nan),
    };
    // Each mesh box has a NaN corner yet would otherwise cover S10. The rooms must keep the 4 and
    // 5 set before.
    for (const Box<float>& mesh : meshes) {
        MoveMesh(mesh);
        game->Update(0.0f);
        for (int i = 0; i < GameActor::TriggerCount; ++i) {
            EXPECT_FALSE(game->GetTriggerFlags()[size_t(i)]) << "trigger " << i + 1;
        }
        EXPECT_EQ(game->GetRoomStates().GetA(), 4);
        EXPECT_EQ(game->GetRoomStates().GetB(), 5);
    }
    // The NaN goes into S1's box before a new game is made, because boxes are read only at
    // Configure.
    triggers[0]->SetBox(Box<float>(10.0f, 0.0f, nan, 12.0f, 2.0f, 2.0f));
    auto second = MakeGame();
    MoveMesh(TriggerBox(1));
    second->Update(0.0f);
    EXPECT_FALSE(second->GetTriggerFlags()[0]);
}

TEST_F(GameActorTest, MovementKeysDriveTheBodyAndNoKeyStopsIt)
{
    // The character faces (0, 0.6, 0.8).
    mainGroup->transform.m[8] = 0.0f;
    // These entries of the transform are the facing the forces are scaled along.
    mainGroup->transform.m[9] = 0.6f;
    mainGroup->transform.m[10] = 0.8f;
    auto game = MakeGame();

    // With no key held, each update records one Stop.
    game->Update(0.0f);
    game->Update(0.0f);
    ASSERT_EQ(body->calls.size(), 2u);
    EXPECT_EQ(body->calls[0].name, "Stop");
    EXPECT_EQ(body->calls[1].name, "Stop");

    body->calls.clear();
    Hold({"W", "S", "A", "D", "Space"});
    game->Update(0.0f);
    // With facing (0, 0.6, 0.8) and ForceForward 5, the two forward forces are (0, -3, -4) and (0,
    // 3, 4).
    const std::vector<std::pair<std::string, Vector3<float>>> expected = {
        {"Force", {0.0f, -0.6f * ForceForward, -0.8f * ForceForward}},
        {"Force", {0.0f, 0.6f * ForceForward, 0.8f * ForceForward}},
        {"Torque", {0.0f, ForceTurn, 0.0f}},
        {"Torque", {0.0f, -ForceTurn, 0.0f}},
        {"Force", {0.0f, ForceUp, 0.0f}},
    };
    ASSERT_EQ(body->calls.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(body->calls[i].name, expected[i].first) << i;
        EXPECT_TRUE(VectorNear(body->calls[i].vector, expected[i].second)) << i;
    }

    // Space alone is movement too: no stop.
    InputState::ReleaseAll();
    body->calls.clear();
    Hold({"Space"});
    game->Update(0.0f);
    ASSERT_EQ(body->calls.size(), 1u);
    EXPECT_EQ(body->calls[0].name, "Force");
}

TEST_F(GameActorTest, FirstUpdateAimsTheCameraOnceWithoutMouseTurn)
{
    // The fixture reset the rules' shared state, so this is the first update since the load.
    InputState::MoveMouse(300, 200);
    auto game = MakeGame();
    game->Update(0.0f);
    ASSERT_EQ(camera->directionCalls.size(), 1u);
    // The first update since the shared state was reset aims the camera along (0, 0, -1). A second
    // game's update does not aim it again.
    EXPECT_TRUE(VectorNear(camera->directionCalls[0], {0.0f, 0.0f, -1.0f}));
    ASSERT_EQ(camera->messages.size(), 2u);
    EXPECT_EQ(camera->messages[0].value, 0.0f);
    EXPECT_EQ(camera->messages[1].value, 0.0f);

    auto second = MakeGame();
    game->Update(0.0f);
    second->Update(0.0f);
    EXPECT_EQ(camera->directionCalls.size(), 1u);
}

TEST_F(GameActorTest, MouseAndArrowKeysSteerTheCamera)
{
    auto game = MakeGame();
    // Clears the recorded messages so that only the next update's messages are counted.
    game->Update(0.0f); // takes the previous mouse position
    camera->messages.clear();

    // A mouse move of +20 in x and -10 in y gives RotateY -0.2 and RotateX 0.1, a factor of -0.01
    // on each delta.
    InputState::MoveMouse(InputState::GetMouseX() + 20, InputState::GetMouseY() - 10);
    Hold({"Left", "Right", "Up", "Down"});
    game->Update(0.0f);
    const std::vector<std::pair<std::string, float>> expected = {
        {"RotateY", -0.2f}, {"RotateX", 0.1f},      {"RotateY", 0.1f},
        {"RotateY", -0.1f}, {"AddDistance", -10.0f}, {"AddDistance", 10.0f},
    };
    ASSERT_EQ(camera->messages.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(camera->messages[i].name, expected[i].first) << i;
        EXPECT_NEAR(camera->messages[i].value, expected[i].second, 1e-6f) << i;
        EXPECT_EQ(camera->messages[i].sender, "DudeTG") << i;
    }

    // The mouse did not move since: no mouse turn.
    InputState::ReleaseAll();
    camera->messages.clear();
    game->Update(0.0f);
    ASSERT_EQ(camera->messages.size(), 2u);
    EXPECT_EQ(camera->messages[0].value, 0.0f);
    EXPECT_EQ(camera->messages[1].value, 0.0f);
}

TEST_F(GameActorTest, LightFollowsTheCharacterAndTheCursorIsHiddenEveryUpdate)
{
    auto game = MakeGame();
    game->Update(0.0f);
    // The light sits at the group's position plus LightOffset: (1, 2, 3) + (0, 10, -1) = (1, 12,
    // 2).
    EXPECT_TRUE(VectorNear(light->position, {1.0f, 12.0f, 2.0f}));

    mainGroup->transform.SetTranslation(-5.0f, 0.0f, 0.0f);
    game->Update(0.0f);
    EXPECT_TRUE(VectorNear(light->position, {-5.0f, 10.0f, -1.0f}));
    // Each of the two updates hides the cursor once, counting down from the reset value.
    EXPECT_EQ(Win32::Cursor::DisplayCount(), -2);
}

TEST_F(GameActorTest, WireframeKeysSetTheDeviceStateAndEscapeStops)
{
    boost::intrusive_ptr<RecordingDevice> device(new RecordingDevice());
    Vl::Orrel::Rendering::SurfaceDesc backBuffer;
    backBuffer.width = 64;
    backBuffer.height = 64;
    device->Initialize(backBuffer, 60, nullptr, true);
    // Makes the recording device current so the wireframe keys reach it. TearDown clears it again.
    Vl::Orrel::Dag::SetCurrentDevice(device);
    auto game = MakeGame();

    Hold({"6"});
    game->Update(0.0f);
    EXPECT_TRUE(device->GetStateAs<bool>(Vl::Orrel::Rendering::IDevice::State::Wireframe));
    EXPECT_FALSE(Vl::Core::Gui::IsApplicationStopped());

    // "6" is still held, so both wireframe keys are down at once.
    Hold({"7", "Escape"});
    game->Update(0.0f);
    EXPECT_FALSE(device->GetStateAs<bool>(Vl::Orrel::Rendering::IDevice::State::Wireframe))
        << "with both keys held the later one wins";
    EXPECT_TRUE(Vl::Core::Gui::IsApplicationStopped());
}

TEST_F(GameActorTest, PlusAndMinusChangeTheEnergyByOnePerUpdate)
{
    auto game = MakeGame();
    // Energy starts at 3. One update with Plus held gives 4.
    Hold({"Plus"});
    game->Update(0.0f);
    EXPECT_EQ(energy->energy, 4);
    game->Update(0.0f);
    game->Update(0.0f);
    EXPECT_EQ(energy->energy, 5) << "held at the maximum";

    InputState::ReleaseAll();
    Hold({"Minus"});
    game->Update(0.0f);
    EXPECT_EQ(energy->energy, 4);

    // Both held: up by one, then down by one.
    Hold({"Plus"});
    game->Update(0.0f);
    EXPECT_EQ(energy->energy, 4);
}

TEST_F(GameActorTest, MissingActorsSkipTheirRules)
{
    // Without the keys set, every rule is skipped. Nothing is recorded, energy stays at 3, the
    // rooms stay at 1, and nothing is logged.
    auto game = MakeGame(false);
    Hold({"W", "Left", "6", "Space", "Plus"});
    InputState::MoveMouse(40, 40);
    game->Update(0.0f);
    game->Update(0.0f);
    EXPECT_TRUE(body->calls.empty());
    EXPECT_TRUE(camera->messages.empty());
    EXPECT_TRUE(camera->directionCalls.empty());
    EXPECT_EQ(energy->energy, 3);
    EXPECT_EQ(game->GetRoomStates().GetA(), 1);
    EXPECT_TRUE(log.GetEntries().empty());
}

} // namespace
