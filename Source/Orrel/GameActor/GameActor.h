#pragma once
// The rules of one game level: the player pushes and turns the main character's physics body with
// the keyboard, the rooms are shown and hidden as the character touches twelve trigger boxes, a
// light follows the character, the camera is steered with the mouse and the arrow keys, and keys
// change the energy display, switch wireframe drawing and stop the application.
//
// Configuration keys (actor references are identifiers; "Null" names none):
//   "MainCharacterMesh", "BossCharacterMesh"  drawables with animation controllers
//   "MainCharacterBody", "BossCharacterBody"  transform controllers (physics bodies)
//   "MainCharacterTG"    drawable whose world matrix drives forces, light and camera
//   "BossCharacterTG"    drawable group, shown only with room 5
//   "Room12", "Room3", "Room4", "Room5"      room groups
//   "Camera", "LightTG", "Universe", "EnergyDisplay", "S1" ... "S12" (trigger drawables)
//   "ForceUp", "ForceForward", "ForceTurn", "TurnAmount"  floats, 0 when not configured
//   "LightOffset"        light position relative to the main character, (0, 0, 0)
//
// Bindings and trigger boxes are read once, by the first Configure. A rule whose actor is missing
// is skipped; only the two missing animation controllers are reported.

#include "Orrel/Dag/Export.h"
#include "Orrel/GameActor/RoomStates.h"

#include "Core/Engine/Actor.h"
#include "Core/Engine/Identifier.h"
#include "Core/Math/Box.h"
#include "Core/Math/Matrix4x4.h"
#include "Core/Math/Vector3.h"
#include "Core/Reflection/ClassType.h"

#include <boost/intrusive_ptr.hpp>

#include <array>

namespace Vl::Orrel::Dag {
class IAnimationController;
class ICamera;
class IDrawable;
class IGroup;
class ITransformController;
class IUniverse;
} // namespace Vl::Orrel::Dag
namespace Vl::Orrel::Gui {
class IEnergyDisplay;
}

namespace Vl::Orrel::Game {

class VL_DAG_API GameActor : public Vl::Core::Engine::Actor {
public:
    VL_TYPE_DECLARATION(GameActor)

    static constexpr int TriggerCount = RoomStates::TriggerCount;

    GameActor();
    GameActor(const GameActor&) = delete;
    GameActor& operator=(const GameActor&) = delete;
    ~GameActor() override;

    // Puts the rules' process-wide state back as at load: the initial camera direction is
    // pending again and the next update takes the mouse position afresh (for a host that loads
    // a new level, and for tests).
    static void ResetSharedState();

    const Vl::Core::Reflection::IType& GetType() const override;

    // With reload false and only the first time: binds the named actors and reads the trigger
    // boxes.
    void Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload) override;
    // One frame of the rules; the frame time is not used.
    void Update(float dt) override;

    const RoomStates& GetRoomStates() const { return mRooms; }
    const RoomStates::Flags& GetTriggerFlags() const { return mTriggerFlags; }
    const Vl::Core::Math::Box<float>& GetTriggerBox(int index) const { return mTriggerBoxes[index]; }

private:
    using Box = Vl::Core::Math::Box<float>;
    using Vector3 = Vl::Core::Math::Vector3<float>;
    using Identifier = Vl::Core::Engine::Identifier;

    // Reports carry `function`, the signature of the Configure that binds.
    void Bind(const char* function);
    void UpdateTriggers();
    void ShowRooms();
    void ReadKeys(const Vector3& forward);
    void SteerCamera(const Vl::Core::Engine::Identifier& sender);

    // Configured identifiers and values.
    Identifier mMainMeshId, mBossMeshId, mMainBodyId, mBossBodyId, mMainGroupId, mBossGroupId;
    Identifier mRoom12Id, mRoom3Id, mRoom4Id, mRoom5Id, mCameraId, mLightId, mUniverseId;
    Identifier mEnergyDisplayId;
    std::array<Identifier, TriggerCount> mTriggerIds;
    float mForceUp = 0.0f;
    float mForceForward = 0.0f;
    float mForceTurn = 0.0f;
    float mTurnAmount = 0.0f;
    Vector3 mLightOffset;

    // Bindings of the first Configure; null where the actor or its interface is missing.
    boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable> mMainMesh, mBossMesh, mMainGroup, mBossGroup;
    boost::intrusive_ptr<Vl::Orrel::Dag::IAnimationController> mMainAnimation, mBossAnimation;
    boost::intrusive_ptr<Vl::Orrel::Dag::ITransformController> mMainBody, mBossBody;
    boost::intrusive_ptr<Vl::Orrel::Dag::IGroup> mBossRoom, mRoom12, mRoom3, mRoom4, mRoom5;
    boost::intrusive_ptr<Vl::Orrel::Dag::ICamera> mCamera;
    boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable> mLight;
    boost::intrusive_ptr<Vl::Orrel::Dag::IUniverse> mUniverse;
    boost::intrusive_ptr<Vl::Orrel::Gui::IEnergyDisplay> mEnergyDisplay;
    bool mBound = false;

    std::array<Box, TriggerCount> mTriggerBoxes;
    RoomStates::Flags mTriggerFlags{};
    RoomStates mRooms;
    Vl::Core::Math::Matrix4x4<float> mMainWorld;
};

} // namespace Vl::Orrel::Game
