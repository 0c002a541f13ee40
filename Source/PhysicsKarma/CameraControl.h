#pragma once
// Keeps a following camera from looking through walls: answers the camera's own view direction
// when nothing but its target stands between eye and look-at point, else the last one accepted.

#include "PhysicsKarma/IUniverse.h"

#include "Orrel/Dag/ICamera.h"
#include "Orrel/Dag/ICameraController.h"
#include "Orrel/Dag/IUniverse.h"

#include "Core/Engine/Actor.h"
#include "Core/Math/Vector3.h"
#include "Core/Reflection/ClassType.h"

namespace Vl::PhysicsKarma {

// Configuration keys: "UniversePhysics" (the physics universe), "Universe3D" (the scene universe).
class VL_PHYSICS_API CameraControl : public Vl::Core::Engine::Actor,
                                     public Vl::Orrel::Dag::ICameraController {
public:
    VL_TYPE_DECLARATION(CameraControl)

    CameraControl();
    ~CameraControl() override;

    const Vl::Core::Reflection::IType& GetType() const override;

    void Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload) override;

    // The view direction allowed (unchanged, (0, 0, 0) at first, while a camera or a universe is
    // missing).
    const Vl::Core::Math::Vector3<float>& GetDirection() override;
    void SetCamera(boost::intrusive_ptr<Vl::Orrel::Dag::ICamera>& camera) override;

private:
    Vl::Core::Engine::Identifier mPhysicsUniverseId;
    Vl::Core::Engine::Identifier mSceneUniverseId;
    // Not held: the camera holds this control and the scene universe holds the camera, so a
    // reference back would keep all three alive for ever. The camera calls the control only
    // during its own update, within the scene universe's frame, when both are alive.
    Vl::Orrel::Dag::ICamera* mCamera = nullptr;
    boost::intrusive_ptr<IUniverse> mPhysicsUniverse;
    Vl::Orrel::Dag::IUniverse* mSceneUniverse = nullptr;
    Vl::Core::Math::Vector3<float> mResult;
    Vl::Core::Math::Vector3<float> mLastAccepted{0.0f, 0.0f, 1.0f};
};

} // namespace Vl::PhysicsKarma
