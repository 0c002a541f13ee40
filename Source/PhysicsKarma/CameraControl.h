#pragma once
// Keeps a following camera from looking through walls: answers the camera's own view direction
// when nothing but its target stands between eye and look-at point, else the last one accepted.

#include "PhysicsKarma/CameraWatch.h"
#include "PhysicsKarma/IUniverse.h"

#include "Orrel/Dag/ICamera.h"
#include "Orrel/Dag/ICameraController.h"
#include "Orrel/Dag/IUniverse.h"

#include "Core/Engine/Actor.h"
#include "Core/Math/Vector3.h"
#include "Core/Reflection/ClassType.h"

#include <vector>

namespace Vl::PhysicsKarma {

// Configuration keys: "UniversePhysics" (the physics universe), "Universe3D" (the scene universe).
class VL_PHYSICS_API CameraControl : public Vl::Core::Engine::Actor,
                                     public Vl::Orrel::Dag::ICameraController {
public:
    VL_TYPE_DECLARATION(CameraControl)

    CameraControl();
    ~CameraControl() override;
    // A copy would share the watches of the original's cameras.
    CameraControl(const CameraControl&) = delete;
    CameraControl& operator=(const CameraControl&) = delete;

    const Vl::Core::Reflection::IType& GetType() const override;

    void Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload) override;

    // The view direction allowed (unchanged, (0, 0, 0) at first, while a camera or a universe is
    // missing).
    const Vl::Core::Math::Vector3<float>& GetDirection() override;
    // Follows the camera from now on (the one handed over last is answered for) and gives it a
    // watch among its child actors; a camera that is not an actor cannot hold one and is not
    // followed.
    void SetCamera(boost::intrusive_ptr<Vl::Orrel::Dag::ICamera>& camera) override;

    // A camera handed over went (called by its watch).
    void CameraGone(const CameraWatch& watch);

private:
    // The camera answered for: the one handed over last that is still alive.
    Vl::Orrel::Dag::ICamera* CurrentCamera() const;

    struct WatchedCamera {
        Vl::Orrel::Dag::ICamera* camera;
        CameraWatch* watch;
    };

    Vl::Core::Engine::Identifier mPhysicsUniverseId;
    Vl::Core::Engine::Identifier mSceneUniverseId;
    // The cameras handed over, the latest last. Not held: the camera holds this control and the
    // scene universe holds the camera, so a reference back would keep all three alive for
    // ever. Each camera holds a watch that takes it off this list when it goes.
    std::vector<WatchedCamera> mCameras;
    boost::intrusive_ptr<IUniverse> mPhysicsUniverse;
    Vl::Core::Math::Vector3<float> mResult;
    Vl::Core::Math::Vector3<float> mLastAccepted{0.0f, 0.0f, 1.0f};
};

} // namespace Vl::PhysicsKarma
