#pragma once
// The viewpoint of a scene: eye, direction, up, look-at point and distance, from which each
// update derives the view matrix, the projections and the frustum planes.

#include "Orrel/Dag/ICamera.h"
#include "Orrel/Dag/Leafs/CameraMode.h"
#include "Orrel/Dag/Leafs/Leaf.h"

namespace Vl::Orrel::Dag {
class ICameraController;
}

namespace Vl::Orrel::Dag::Leafs {

// Configuration keys, in order: "Distance" 1, "Universe" (joins that universe's camera list;
// "Null" none), "Position" (0, 0, 0), "Direction" (0, 0, 1), "Up" (0, 1, 0), "Mode" (a mode
// name; "Null" keeps Free), "Controller" (actor asked for ICameraController in mode Physics),
// "FarPlane" 10000, "NearPlane" 1, "TargetOffset" (0, 0, 0). The Leaf's "Parent" names the
// drawable the camera follows; a camera never hangs under a group.
//
// Messages: "SetDirection" (Vector3), "RotateY", "RotateX", "SetDistance", "AddDistance" (float;
// radians for the rotations), "SetTargetOffset" (Vector3), "SetMode" (std::string). They change
// the stored values only; the next Update shows them. "RotateY" turns direction and up about the
// world's y axis, "RotateX" about up x direction, so no sequence of the two rolls the camera.
//
// Until the universe passes a viewport size the camera uses the current device's back-buffer
// size, or 640 x 480 without a device. Before its first Update the projections are the identity
// and the frustum planes accept everything. The vertical field of view is 0.8 radians.
class VL_DAG_API Camera : public virtual ICamera, public Leaf {
public:
    VL_TYPE_DECLARATION(Camera)

    Camera();
    ~Camera() override;

    const Vl::Core::Reflection::IType& GetType() const override;

    // The actor's Configure (not the Leaf's: a camera is not attached under a group), then
    // (reload false): the target from "Parent" (an actor without IDrawable, the camera itself or
    // a camera that follows it throws "Can not set target for camera!"; no such actor logs
    // "Warning: No valid target set for camera!"), the universe (no actor or no IUniverse
    // throws "Can not attach camera to universe!"), the mode (an unknown name throws "Cannot set
    // mode for camera!"). Before all that, values that give no view are refused
    // (CheckConfiguredValues).
    void Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload) override;
    void InitializeMessageMap() override;

    // --- IDrawable
    const Vl::Core::Math::Vector3<float>& GetPosition() override;
    const Vl::Core::Math::Quaternion<float>& GetRotation() override;
    const Vl::Core::Math::Vector3<float>& GetDirection() override;
    // The view matrix (world to view).
    const Vl::Core::Math::Matrix4x4<float>& GetTransform() override;
    // Each setter stores its value, then updates.
    void SetPosition(const Vl::Core::Math::Vector3<float>& position) override;
    void SetRotation(const Vl::Core::Math::Quaternion<float>& rotation) override;
    void SetDirection(const Vl::Core::Math::Vector3<float>& direction) override;
    // Rotation, direction (third row) and position (fourth row) from the matrix.
    void SetTransform(const Vl::Core::Math::Matrix4x4<float>& transform) override;
    const std::vector<Vl::Core::Math::Vector3<float>>& GetTriangleVertices() override;
    const std::vector<Vl::Core::Math::Vector3<float>>& GetVertices() override;
    bool IsAuxiliary() override;
    // A camera never enters the sorter and draws nothing.
    void Render(boost::intrusive_ptr<ICamera>& camera, boost::intrusive_ptr<Sorter>& sorter,
                boost::intrusive_ptr<Bucket>& bucket,
                const Vl::Core::Math::Matrix4x4<float>& world) override;
    void AddToSorter(boost::intrusive_ptr<ICamera>& camera, boost::intrusive_ptr<Sorter>& sorter,
                     const Vl::Core::Math::Matrix4x4<float>& world) override;
    bool Pick(int x, int y) override;

    // --- ICamera
    const Vl::Core::Math::Frustum<float>& GetFrustumPlanes() override;
    const Vl::Core::Math::Matrix4x4<float>& GetProjection() override;
    const Vl::Core::Math::Matrix4x4<float>& GetProjectionInfinite() override;
    // A width or height of 0 or less is ignored (the last valid size stays); then updates.
    void SetViewportSize(int width, int height) override;
    void Update() override;
    void SetDistance(float distance) override;
    float GetDistance() override;
    const Vl::Core::Math::Vector3<float>& GetLookAt() override;
    boost::intrusive_ptr<IDrawable>& GetTarget() override;
    void OnRotateY(const Vl::Core::Engine::Identifier& sender, boost::any& value) override;
    void OnRotateX(const Vl::Core::Engine::Identifier& sender, boost::any& value) override;
    void OnSetDistance(const Vl::Core::Engine::Identifier& sender, boost::any& value) override;
    void OnAddDistance(const Vl::Core::Engine::Identifier& sender, boost::any& value) override;
    // Handler of "SetMode": an unknown name logs "Cannot set mode for camera: <name>" and keeps
    // the mode.
    void OnSetMode(const Vl::Core::Engine::Identifier& sender, boost::any& value);

    // The camera's pose in the world, as other drawables answer GetTransform: rows right, up,
    // direction and eye position (the inverse of the view built from the current values, so it
    // holds before the first Update too). SetTransform of it leaves the camera where it is.
    Vl::Core::Math::Matrix4x4<float> GetWorldPose() const;

    // --- State for callers and tests.
    int GetMode() const { return mMode; }
    void SetTarget(const boost::intrusive_ptr<IDrawable>& target) { mTarget = target; }
    const Vl::Core::Math::Vector3<float>& GetUp() const { return mUp; }
    const Vl::Core::Math::Vector3<float>& GetTargetOffset() const { return mTargetOffset; }
    const boost::intrusive_ptr<ICameraController>& GetController() const { return mController; }
    // The size the projection uses: the last valid SetViewportSize, else the current device's
    // back-buffer size, else 640 x 480.
    std::pair<int, int> GetViewportSize() const;
    // Near and far plane and vertical field of view (radians) of the projection; then updates.
    void SetPerspective(float nearPlane, float farPlane, float fieldOfView);

private:
    // Throws Vl::Core::Debug::Exception, naming the camera, the key and the value, for a
    // "Position", "Direction", "Up", "TargetOffset" or "Distance" that is not finite, and for
    // planes that give no projection (near plane not above 0 or not below a finite far plane).
    void CheckConfiguredValues() const;
    // True when the drawable is this camera or a camera that follows it, directly or not.
    bool FollowsThisCamera(IDrawable* target) const;
    void UpdateFollowFixedPosition();
    // The target's position in the world (a transform group's under its parents).
    Vl::Core::Math::Vector3<float> TargetPosition();
    void UpdateFollowFixedDirection();
    void UpdateFree();
    // Looks up the controller once (a warning names the camera when there is none); without a
    // controller the camera looks from its own position and direction.
    void UpdatePhysics();
    void UpdateView();
    // A target scene node that has never been walked (no world box yet) gets its world box, and
    // with it its world pose, at its place under its parents.
    void PlaceUnwalkedTarget();
    // The point the follow modes look at: the centre of the target's last world box; for a
    // target without a box of its own (light, particle system, camera), its position.
    Vl::Core::Math::Vector3<float> TargetCentre();

    boost::intrusive_ptr<IDrawable> mTarget;
    Vl::Core::Math::Matrix4x4<float> mView;
    Vl::Core::Math::Frustum<float> mFrustum;
    int mMode = Free;
    float mDistance = 1.0f;
    Vl::Core::Math::Vector3<float> mDirection{0.0f, 0.0f, 1.0f};
    Vl::Core::Math::Vector3<float> mUp{0.0f, 1.0f, 0.0f};
    Vl::Core::Math::Quaternion<float> mRotation;
    Vl::Core::Math::Vector3<float> mPosition;
    Vl::Core::Math::Vector3<float> mLookAt{0.0f, 0.0f, 1.0f};
    float mNearPlane = 1.0f;
    float mFarPlane = 10000.0f;
    float mFieldOfView = 0.8f;
    int mViewportWidth = 0;  // 0: not given yet
    int mViewportHeight = 0;
    std::vector<Vl::Core::Math::Vector3<float>> mVertices;
    Vl::Core::Engine::Identifier mUniverseId;
    Vl::Core::Engine::Identifier mModeName;
    boost::intrusive_ptr<ICameraController> mController;
    bool mControllerLookedUp = false;
    Vl::Core::Engine::Identifier mControllerId;
    Vl::Core::Math::Vector3<float> mTargetOffset;
};

} // namespace Vl::Orrel::Dag::Leafs
