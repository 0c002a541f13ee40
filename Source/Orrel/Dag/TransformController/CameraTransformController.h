#pragma once
// Flies a camera from the keyboard: forward and back along its view, up and down, and turns it
// about the vertical axis; the Escape key stops the application.

#include "Orrel/Dag/ITransformController.h"
#include "Orrel/Dag/TransformController/ControllerSpeed.h"

#include "Core/Engine/Actor.h"
#include "Core/Engine/Identifier.h"
#include "Core/Math/Matrix4x4.h"
#include "Core/Reflection/ClassType.h"

namespace Vl::Orrel::Dag::TransformControllers {

// Configuration keys: "Target" (actor asked for ICamera; "Null" for none), "Speed" (units per
// second, DefaultSpeed when not given).
//
// The controller keeps its own pose relative to the target's pose at binding time, the base T:
// the camera's pose (the inverse of its view matrix), so that binding does not move the camera.
// Every move sets the target's transform to A x B x T, A the turn about Y by the angle, B the
// translation by the controller's position. Keys, read every Update (each held key acts):
//   1 (Escape)   stops the application, with or without a target
//   117 (Up)     position += direction x speed x dt
//   118 (Down)   position -= direction x speed x dt
//   16 (A)       position.y += speed x dt
//   41 (Z)       position.y -= speed x dt
//   116 (Right)  angle += 0.1; the target's direction only (SetDirection)
//   115 (Left)   angle -= 0.1; the whole pose (SetTransform)
// The turns step 0.1 radians per update whatever dt is.
class VL_DAG_API CameraTransformController : public ITransformController,
                                             public Vl::Core::Engine::Actor {
public:
    VL_TYPE_DECLARATION(CameraTransformController)

    CameraTransformController();
    ~CameraTransformController() override;

    const Vl::Core::Reflection::IType& GetType() const override;

    // The actor's Configure, then (reload false, "Target" not "Null"): the "Target" actor's
    // ICamera becomes the target (logs "Set target for transformcontroller"), the pose is reset
    // to the camera's own and applied. No such actor or no ICamera: no target, no message.
    void Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload) override;
    // Polls the keys (see the class comment).
    void Update(float seconds) override;

    // --- ITransformController
    // Replaces the target and resets the pose to the new target's (nothing is applied until a
    // key moves it). A null target leaves the pose as it was.
    void SetTarget(boost::intrusive_ptr<IDrawable>& target) override;
    boost::intrusive_ptr<IDrawable>& GetTarget() override;

    // --- State for tests.
    float GetSpeed() const { return mSpeed; }
    float GetAngle() const { return mAngle; }
    const Vl::Core::Math::Vector3<float>& GetControllerPosition() const { return mPosition; }
    const Vl::Core::Math::Vector3<float>& GetControllerDirection() const { return mDirection; }

private:
    // Takes the base pose T from the target, split into its tilt and its heading (a turn about
    // the world Y axis with T's position), and resets position, direction, angle, A and B.
    void ResetPose();
    // B's translation = position; the target's SetTransform with tilt x A x B x heading, which
    // is A x B x T when T does not tilt: position and the turn live in the heading's frame, whose
    // Y axis is the world's, so a tilted camera moves up and turns about the world Y axis and
    // keeps its tilt.
    void ApplyPose();
    // The view axis of tilt x A in the heading's frame, of unit length.
    Vl::Core::Math::Vector3<float> ViewAxis() const;
    void Turn(float step);

    Vl::Core::Engine::Identifier mTargetId;
    boost::intrusive_ptr<IDrawable> mTarget;
    Vl::Core::Math::Vector3<float> mPosition;
    Vl::Core::Math::Vector3<float> mDirection{0.0f, 0.0f, 1.0f};
    Vl::Core::Math::Matrix4x4<float> mTurn;        // A
    Vl::Core::Math::Matrix4x4<float> mTranslation; // B
    Vl::Core::Math::Matrix4x4<float> mTilt;        // T's rotation less its heading
    Vl::Core::Math::Matrix4x4<float> mHeading;     // T's turn about world Y and its position
    float mAngle = 0.0f;
    float mSpeed = DefaultSpeed;
};

} // namespace Vl::Orrel::Dag::TransformControllers
