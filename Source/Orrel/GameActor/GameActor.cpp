/*
 * Runs one level's rules as an engine actor. The reflection type registers the configuration keys,
 * and the first Configure binds the named actors once and reads the trigger boxes. Each Update
 * reads the main character's matrix, tests the main mesh's box against the trigger boxes, lets
 * RoomStates turn those flags into shown rooms, and enables the matching groups. It then applies
 * keyboard forces, moves the light and steers the camera. Keyboard, mouse, the pending camera
 * direction and the previous mouse position are file-wide and shared by every GameActor.
 */
#include "Orrel/GameActor/GameActor.h"

#include "Orrel/Dag/BoundsType.h"
#include "Orrel/Dag/CurrentDevice.h"
#include "Orrel/Dag/IAnimationController.h"
#include "Orrel/Dag/ICamera.h"
#include "Orrel/Dag/IGroup.h"
#include "Orrel/Dag/ITransformController.h"
#include "Orrel/Dag/IUniverse.h"
#include "Orrel/Gui/IEnergyDisplay.h"

#include "Core/Debug/Log.h"
#include "Core/Gui/Application.h"
#include "Core/Io/Keyboard.h"
#include "Core/Io/Mouse.h"
#include "Core/Reflection/ClassType.h"
#include "Core/Reflection/QueryInterfaceOf.h"
#include "Win32/windows.h"

#include <boost/any.hpp>

#include <algorithm>
#include <string>

namespace Vl::Orrel::Game {

namespace {

using Box = Vl::Core::Math::Box<float>;
using Vector3 = Vl::Core::Math::Vector3<float>;
using Vl::Core::Reflection::QueryInterfaceOf;

// These are the file and line fields of the two reports in Bind, passed to LogSend as they stand.
const char* const ReportFile = "Orrel\\GameActor\\GameActor";
constexpr int MainAnimationReportLine = 480;
constexpr int BossAnimationReportLine = 489;

// Key codes of the core library's keyboard.
constexpr int KeyIncreaseEnergy = 78; // "Plus"
constexpr int KeyDecreaseEnergy = 77; // "Minus"
constexpr int KeyStop = 1;            // "Escape"
constexpr int KeyBackward = 38;       // "W"
constexpr int KeyForward = 34;        // "S"
constexpr int KeyTurnLeft = 16;       // "A"
constexpr int KeyTurnRight = 19;      // "D"
constexpr int KeyUp = 97;             // "Space"
constexpr int KeyCameraLeft = 115;    // "Left"
constexpr int KeyCameraRight = 116;   // "Right"
constexpr int KeyCameraCloser = 117;  // "Up"
constexpr int KeyCameraFarther = 118; // "Down"
constexpr int KeyWireframeOn = 48;    // "6"
constexpr int KeyWireframeOff = 49;   // "7"

// Steps are applied per update and the frame time is not used, so camera speed follows the frame
// rate.
constexpr float CameraKeyTurn = 0.1f;     // radians per update
constexpr float CameraKeyDistance = 10.0f; // distance per update
// Moving the mouse 10 pixels right sends 10 * -0.01 = -0.1 to OnRotateY.
constexpr float MouseTurnPerPixel = -0.01f;
constexpr int EnergyStep = 1;

// Process-wide: the devices the rules read, the camera direction still to be set (raised at
// load) and the mouse position of the previous update (taken on the first update).
const Vl::Core::Io::Keyboard sKeyboard;
const Vl::Core::Io::Mouse sMouse;
bool sCameraDirectionPending = true;
bool sHavePreviousMouse = false;
int sPreviousMouseX = 0;
int sPreviousMouseY = 0;

// Boxes overlap when, on every axis, the box enclosing both is no longer than their two extents
// together; touching boxes overlap. An empty box (minimum above maximum) overlaps nothing, and
// neither does a box with a corner that is not a number: each test asks for what must hold, so
// a comparison with NaN (always false) rejects.
bool Overlap(const Box& a, const Box& b)
{
    const float aMin[] = {a.min.x, a.min.y, a.min.z};
    const float aMax[] = {a.max.x, a.max.y, a.max.z};
    const float bMin[] = {b.min.x, b.min.y, b.min.z};
    const float bMax[] = {b.max.x, b.max.y, b.max.z};
    for (int axis = 0; axis < 3; ++axis) {
        if (!(aMin[axis] <= aMax[axis]) || !(bMin[axis] <= bMax[axis])) {
            return false;
        }
        // Worked example: a spans 0 to 2 and b spans 1 to 3, so enclosing is 3 and extents 4,
        // which overlap. With b at 3 to 5, enclosing is 5 against 4, so no overlap. With b at 2 to
        // 4, 4 <= 4, so the touching boxes overlap.
        const float enclosing =
            std::max(aMax[axis], bMax[axis]) - std::min(aMin[axis], bMin[axis]);
        const float extents = (aMax[axis] - aMin[axis]) + (bMax[axis] - bMin[axis]);
        if (!(enclosing <= extents)) {
            return false;
        }
    }
    return true;
}

template <class I>
boost::intrusive_ptr<I> Bound(const Vl::Core::Engine::Identifier& id)
{
    return QueryInterfaceOf<I>(Vl::Core::Engine::FindActor(id));
}

// The camera's message handlers take a boost::any by non-const reference, so the amount is wrapped
// in a local and passed as if the message came from sender.
void SendFloat(const Vl::Core::Engine::Identifier& sender, float amount,
               void (Vl::Orrel::Dag::ICamera::*handler)(const Vl::Core::Engine::Identifier&,
                                                         boost::any&),
               Vl::Orrel::Dag::ICamera& camera)
{
    boost::any value(amount);
    (camera.*handler)(sender, value);
}

void SetWireframe(bool on)
{
    // Without a current device the request is dropped.
    boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice> device = Vl::Orrel::Dag::GetCurrentDevice();
    if (!device) {
        return;
    }
    boost::any value(on);
    device->SetState(Vl::Orrel::Rendering::IDevice::State::Wireframe, value);
}

} // namespace

class GameActor::GameActorType
    : public Vl::Core::Reflection::ClassType<GameActor, Vl::Core::Engine::Actor> {
public:
    GameActorType()
    {
        AddProperty("MainCharacterMesh", &GameActor::mMainMeshId);
        AddProperty("BossCharacterMesh", &GameActor::mBossMeshId);
        AddProperty("MainCharacterBody", &GameActor::mMainBodyId);
        AddProperty("BossCharacterBody", &GameActor::mBossBodyId);
        AddProperty("MainCharacterTG", &GameActor::mMainGroupId);
        AddProperty("BossCharacterTG", &GameActor::mBossGroupId);
        AddProperty("Room12", &GameActor::mRoom12Id);
        AddProperty("Room3", &GameActor::mRoom3Id);
        AddProperty("Room4", &GameActor::mRoom4Id);
        AddProperty("Room5", &GameActor::mRoom5Id);
        AddProperty("Camera", &GameActor::mCameraId);
        AddProperty("ForceUp", &GameActor::mForceUp);
        AddProperty("ForceForward", &GameActor::mForceForward);
        AddProperty("ForceTurn", &GameActor::mForceTurn);
        AddProperty("LightTG", &GameActor::mLightId);
        AddProperty("Universe", &GameActor::mUniverseId);
        for (int i = 0; i < TriggerCount; ++i) {
            // Trigger identifiers live in an array, which a member pointer cannot name, so each S
            // key gets a getter and setter capturing its index. A value that does not hold an
            // Identifier makes any_cast throw boost::bad_any_cast.
            AddProperty(
                "S" + std::to_string(i + 1),
                [i](const GameActor& actor) { return boost::any(actor.mTriggerIds[i]); },
                [i](GameActor& actor, const boost::any& value) {
                    actor.mTriggerIds[i] = boost::any_cast<const Identifier&>(value);
                });
        }
        AddProperty("LightOffset", &GameActor::mLightOffset);
        AddProperty("TurnAmount", &GameActor::mTurnAmount);
        AddProperty("EnergyDisplay", &GameActor::mEnergyDisplayId);
    }
};

GameActor::GameActorType GameActor::sGameActorType;

void GameActor::ResetSharedState()
{
    sCameraDirectionPending = true;
    sHavePreviousMouse = false;
    sPreviousMouseX = 0;
    sPreviousMouseY = 0;
}

const Vl::Core::Reflection::IType& GameActor::GetType() const
{
    // A scripted actor reports the script wrapper's type instead of the registered GameActor type.
    return IsScripted() ? Vl::Core::Scripting::ScriptWrapper::GetType() : sGameActorType;
}

GameActor::GameActor() = default;

GameActor::~GameActor() = default;

void GameActor::Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload)
{
    // The base reads the properties first, so the identifiers are set before Bind looks them up.
    Actor::Configure(chunk, reload);
    // Later Configure calls, including reloads, keep the first bindings and trigger boxes.
    if (reload || mBound) {
        return;
    }
    Bind(__PRETTY_FUNCTION__);
    mBound = true;
}

void GameActor::Bind(const char* function)
{
    using namespace Vl::Orrel::Dag;
    // Each mesh actor is looked up once and asked for both interfaces. A report is sent only when
    // the actor exists but lacks the animation controller.
    const auto mainMeshActor = Vl::Core::Engine::FindActor(mMainMeshId);
    mMainMesh = QueryInterfaceOf<IDrawable>(mainMeshActor);
    mMainAnimation = QueryInterfaceOf<IAnimationController>(mainMeshActor);
    if (mainMeshActor && !mMainAnimation) {
        Vl::Core::Debug::LogSend(1, function, ReportFile, MainAnimationReportLine,
                                 "AnimationController for Dude not found!");
    }
    const auto bossMeshActor = Vl::Core::Engine::FindActor(mBossMeshId);
    mBossMesh = QueryInterfaceOf<IDrawable>(bossMeshActor);
    mBossAnimation = QueryInterfaceOf<IAnimationController>(bossMeshActor);
    if (bossMeshActor && !mBossAnimation) {
        Vl::Core::Debug::LogSend(1, function, ReportFile, BossAnimationReportLine,
                                 "AnimationController for Boss not found!");
    }
    mMainBody = Bound<ITransformController>(mMainBodyId);
    mBossBody = Bound<ITransformController>(mBossBodyId);
    mMainGroup = Bound<IDrawable>(mMainGroupId);
    mBossGroup = Bound<IDrawable>(mBossGroupId);
    // The boss group is also bound as a group, so ShowRooms can enable it along with room 5.
    mBossRoom = Bound<IGroup>(mBossGroupId);
    mRoom12 = Bound<IGroup>(mRoom12Id);
    mRoom3 = Bound<IGroup>(mRoom3Id);
    mRoom4 = Bound<IGroup>(mRoom4Id);
    mRoom5 = Bound<IGroup>(mRoom5Id);
    mCamera = Bound<ICamera>(mCameraId);
    mLight = Bound<IDrawable>(mLightId);
    mUniverse = Bound<IUniverse>(mUniverseId);
    mEnergyDisplay = Bound<Vl::Orrel::Gui::IEnergyDisplay>(mEnergyDisplayId);
    const Vl::Core::Math::Matrix4x4<float> identity;
    for (int i = 0; i < TriggerCount; ++i) {
        if (auto trigger = Bound<IDrawable>(mTriggerIds[i])) {
            // Trigger boxes are read in the drawable's last computed bounds under the identity
            // matrix, the same space UpdateTriggers uses for the mesh. A missing trigger keeps
            // whatever box the array already held.
            mTriggerBoxes[i] = trigger->GetBounds(LastComputed, identity);
        }
    }
}

void GameActor::Update(float /*dt*/)
{
    if (mMainGroup) {
        // Without a bound main group, mMainWorld keeps its last value, so forward and position
        // stay fixed.
        mMainWorld = mMainGroup->GetTransform();
    }
    // Elements 8 to 10 are taken as the character's forward axis and 12 to 14 as its position.
    const Vector3 forward(mMainWorld.m[8], mMainWorld.m[9], mMainWorld.m[10]);
    const Vector3 position(mMainWorld.m[12], mMainWorld.m[13], mMainWorld.m[14]);

    // Flags must be fresh before Apply, and Apply must come before ShowRooms, or the rooms would
    // lag one update behind the triggers.
    UpdateTriggers();
    mRooms.Apply(mTriggerFlags);
    ShowRooms();
    ReadKeys(forward);

    if (mLight) {
        mLight->SetPosition(position + mLightOffset);
    }
    // The initial camera direction waits for a bound camera rather than being lost.
    if (sCameraDirectionPending && mCamera) {
        mCamera->SetDirection(-forward);
        sCameraDirectionPending = false;
    }
    // Each call lowers the Windows cursor display count, so the cursor stays hidden while updates
    // run.
    ShowCursor(FALSE);
}

void GameActor::UpdateTriggers()
{
    // Flags are cleared first, so with no main mesh every trigger reads as untouched.
    mTriggerFlags.fill(false);
    if (!mMainMesh) {
        return;
    }
    const Box mesh = mMainMesh->GetBounds(Vl::Orrel::Dag::LastComputed,
                                          Vl::Core::Math::Matrix4x4<float>());
    for (int i = 0; i < TriggerCount; ++i) {
        mTriggerFlags[i] = Overlap(mesh, mTriggerBoxes[i]);
    }
}

void GameActor::ShowRooms()
{
    struct RoomGroup {
        Vl::Orrel::Dag::IGroup* group;
        int state;
    };
    const RoomGroup groups[] = {
        {mRoom12.get(), 1}, {mRoom3.get(), 3}, {mRoom4.get(), 4}, {mRoom5.get(), 5},
        {mBossRoom.get(), 5},
    };
    // All groups are disabled first and the shown ones enabled in a second pass. A group that
    // appears in two entries therefore ends enabled when either state is shown, whatever the
    // order.
    for (const RoomGroup& room : groups) {
        if (room.group != nullptr) {
            room.group->SetEnabled(false);
        }
    }
    for (const RoomGroup& room : groups) {
        if (room.group != nullptr && mRooms.IsShown(room.state)) {
            room.group->SetEnabled(true);
        }
    }
}

void GameActor::ReadKeys(const Vector3& forward)
{
    if (mEnergyDisplay) {
        if (sKeyboard.IsDown(KeyIncreaseEnergy)) {
            mEnergyDisplay->IncreaseEnergy(EnergyStep);
        }
        if (sKeyboard.IsDown(KeyDecreaseEnergy)) {
            mEnergyDisplay->DecreaseEnergy(EnergyStep);
        }
    }
    if (sKeyboard.IsDown(KeyStop)) {
        Vl::Core::Gui::ApplicationStop();
    }
    if (mMainBody) {
        const bool moving = sKeyboard.IsDown(KeyBackward) || sKeyboard.IsDown(KeyForward) ||
                            sKeyboard.IsDown(KeyTurnLeft) || sKeyboard.IsDown(KeyTurnRight) ||
                            sKeyboard.IsDown(KeyUp);
        // With no movement key down, the body is stopped each update rather than left to drift.
        if (!moving) {
            mMainBody->Stop();
        }
        // Forward and backward held together apply opposite forces of equal size, which cancel.
        if (sKeyboard.IsDown(KeyBackward)) {
            mMainBody->ApplyForce(forward * -mForceForward);
        }
        if (sKeyboard.IsDown(KeyForward)) {
            mMainBody->ApplyForce(forward * mForceForward);
        }
        if (sKeyboard.IsDown(KeyTurnLeft)) {
            mMainBody->ApplyTorque(Vector3(0.0f, mForceTurn, 0.0f));
        }
        if (sKeyboard.IsDown(KeyTurnRight)) {
            mMainBody->ApplyTorque(Vector3(0.0f, -mForceTurn, 0.0f));
        }
        if (sKeyboard.IsDown(KeyUp)) {
            mMainBody->ApplyForce(Vector3(0.0f, mForceUp, 0.0f));
        }
    }
    // Camera messages are sent under the main group's identifier.
    SteerCamera(mMainGroupId);
    if (sKeyboard.IsDown(KeyWireframeOn)) {
        SetWireframe(true);
    }
    if (sKeyboard.IsDown(KeyWireframeOff)) {
        SetWireframe(false);
    }
}

void GameActor::SteerCamera(const Vl::Core::Engine::Identifier& sender)
{
    using Vl::Orrel::Dag::ICamera;
    const int x = sMouse.GetX();
    const int y = sMouse.GetY();
    // The first call takes the current position as the previous one, so the first mouse delta is 0
    // and the camera does not jump.
    if (!sHavePreviousMouse) {
        sPreviousMouseX = x;
        sPreviousMouseY = y;
        sHavePreviousMouse = true;
    }
    if (mCamera) {
        ICamera& camera = *mCamera;
        SendFloat(sender, static_cast<float>(x - sPreviousMouseX) * MouseTurnPerPixel,
                  &ICamera::OnRotateY, camera);
        SendFloat(sender, static_cast<float>(y - sPreviousMouseY) * MouseTurnPerPixel,
                  &ICamera::OnRotateX, camera);
        if (sKeyboard.IsDown(KeyCameraLeft)) {
            SendFloat(sender, CameraKeyTurn, &ICamera::OnRotateY, camera);
        }
        if (sKeyboard.IsDown(KeyCameraRight)) {
            SendFloat(sender, -CameraKeyTurn, &ICamera::OnRotateY, camera);
        }
        if (sKeyboard.IsDown(KeyCameraCloser)) {
            SendFloat(sender, -CameraKeyDistance, &ICamera::OnAddDistance, camera);
        }
        if (sKeyboard.IsDown(KeyCameraFarther)) {
            SendFloat(sender, CameraKeyDistance, &ICamera::OnAddDistance, camera);
        }
    }
    // The previous position is updated even without a camera, so a delta never spans more than one
    // update.
    sPreviousMouseX = x;
    sPreviousMouseY = y;
}

} // namespace Vl::Orrel::Game
