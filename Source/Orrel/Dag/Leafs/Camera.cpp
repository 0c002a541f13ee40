#include "Orrel/Dag/Leafs/Camera.h"

#include "Orrel/Dag/BoundsType.h"
#include "Orrel/Dag/CurrentDevice.h"
#include "Orrel/Dag/ICameraController.h"
#include "Orrel/Dag/IGroup.h"
#include "Orrel/Dag/IUniverse.h"
#include "Orrel/Dag/Leafs/PoseMath.h"
#include "Orrel/Dag/RequireFinite.h"
#include "Orrel/Dag/visitors/TransformGroupOf.h"
#include "Orrel/Rendering/IDevice.h"

#include "Core/Debug/Exception.h"
#include "Core/Debug/Log.h"
#include "Core/Reflection/QueryInterfaceOf.h"

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <unordered_set>

namespace Vl::Orrel::Dag::Leafs {

namespace {

using Matrix = Vl::Core::Math::Matrix4x4<float>;
using Vector3 = Vl::Core::Math::Vector3<float>;

// The viewport before the universe or a device has told the camera its size.
constexpr int DefaultViewportWidth = 640;
constexpr int DefaultViewportHeight = 480;
// Below this squared length (relative to the inputs) up and direction count as parallel.
constexpr float ParallelTolerance = 1e-12f;

struct ModeName {
    const char* name;
    CameraMode mode;
};

constexpr ModeName ModeNames[] = {
    {"FollowTargetFixedPosition", FollowTargetFixedPosition},
    {"FollowTargetFixedDirection", FollowTargetFixedDirection},
    {"Free", Free},
    {"Physics", Physics},
};

// A box with an extent somewhere: neither the empty box nor the one spanning all of space.
bool IsBounded(const Vl::Core::Math::Box<float>& box)
{
    const float largest = std::numeric_limits<float>::max();
    for (int axis = 0; axis < 3; ++axis) {
        if (!(box.min[axis] <= box.max[axis]) || !(box.min[axis] > -largest) ||
            !(box.max[axis] < largest)) {
            return false;
        }
    }
    return true;
}

bool IsEmptyBox(const Vl::Core::Math::Box<float>& box)
{
    return box.min.x > box.max.x || box.min.y > box.max.y || box.min.z > box.max.z;
}

// The matrix the walk places the node with: the product of the transform groups above it, by
// its parents (a node reached through links has several places; its own parents give one).
Matrix WorldOf(INode& node)
{
    Matrix world;
    std::unordered_set<IGroup*> seen;
    for (IGroup* group = node.GetParent().get(); group != nullptr && seen.insert(group).second;
         group = group->GetParent().get()) {
        if (IDrawable* place = Visitors::TransformGroupOf(group)) {
            world = world * place->GetTransform();
        }
    }
    return world;
}

bool ModeFromName(const std::string& name, int& mode)
{
    for (const ModeName& entry : ModeNames) {
        if (name == entry.name) {
            mode = entry.mode;
            return true;
        }
    }
    return false;
}

} // namespace

class Camera::CameraType : public Vl::Core::Reflection::ClassType<Camera, Leaf> {
public:
    CameraType()
    {
        AddProperty("Distance", &Camera::mDistance);
        AddProperty("Universe", &Camera::mUniverseId);
        AddProperty("Position", &Camera::mPosition);
        AddProperty("Direction", &Camera::mDirection);
        AddProperty("Up", &Camera::mUp);
        AddProperty("Mode", &Camera::mModeName);
        AddProperty("Controller", &Camera::mControllerId);
        AddProperty("FarPlane", &Camera::mFarPlane);
        AddProperty("NearPlane", &Camera::mNearPlane);
        AddProperty("TargetOffset", &Camera::mTargetOffset);
        AddInterface<ICamera>();
        // Other code asks cameras for their pose as a drawable.
        AddInterface<IDrawable>();
    }
};

Camera::CameraType Camera::sCameraType;

const Vl::Core::Reflection::IType& Camera::GetType() const
{
    return IsScripted() ? Vl::Core::Scripting::ScriptWrapper::GetType() : sCameraType;
}

Camera::Camera()
{
    // Planes that every point lies in front of: a frustum never computed culls nothing.
    for (auto& plane : mFrustum.planes) {
        plane = Vl::Core::Math::Plane<float>(0.0f, 0.0f, 0.0f, 1.0f);
    }
}

Camera::~Camera() = default;

void Camera::Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload)
{
    Actor::Configure(chunk, reload);
    if (reload) {
        return;
    }
    CheckConfiguredValues();

    if (!GetParentId().IsNull()) {
        boost::intrusive_ptr<Vl::Core::Engine::Actor> actor = Vl::Core::Engine::FindActor(GetParentId());
        if (actor) {
            boost::intrusive_ptr<IDrawable> target =
                Vl::Core::Reflection::QueryInterfaceOf<IDrawable>(actor);
            if (!target || FollowsThisCamera(target.get())) {
                VL_THROW("Can not set target for camera!");
            }
            mTarget = target;
        } else {
            VL_LOG(1, "Warning: No valid target set for camera!");
        }
    }

    if (!mUniverseId.IsNull()) {
        boost::intrusive_ptr<IUniverse> universe = Vl::Core::Reflection::QueryInterfaceOf<IUniverse>(
            Vl::Core::Engine::FindActor(mUniverseId));
        if (!universe) {
            VL_THROW("Can not attach camera to universe!");
        }
        boost::intrusive_ptr<ICamera> self(this);
        universe->AddCamera(self);
    }

    if (!mModeName.IsNull() && !ModeFromName(mModeName.GetText(), mMode)) {
        VL_THROW("Cannot set mode for camera!");
    }
    // In these modes the camera looks along its own direction: a zero one shows nothing at all.
    const bool ownDirection = mMode == int(CameraMode::Free) ||
                              mMode == int(CameraMode::FollowTargetFixedDirection);
    if (ownDirection && mDirection.x == 0.0f && mDirection.y == 0.0f && mDirection.z == 0.0f) {
        VL_LOG(2, "Warning: Camera '" + GetId().GetText() + "': \"Direction\" (0;0;0) is zero, so "
                  "the camera looks nowhere and its frames show nothing; give the direction it "
                  "looks along");
    }
}

void Camera::CheckConfiguredValues() const
{
    // Planes or numbers that give no projection would render nothing but the clear colour.
    const std::string owner = "Camera '" + GetId().GetText() + "'";
    const std::string name = owner + ": ";
    const auto text = NumberText;
    RequireFinite(owner, "Position", mPosition);
    RequireFinite(owner, "Direction", mDirection);
    RequireFinite(owner, "Up", mUp);
    RequireFinite(owner, "TargetOffset", mTargetOffset);
    if (!std::isfinite(mDistance)) {
        VL_THROW(name + "\"Distance\" " + text(mDistance) + " is not a finite number");
    }
    if (!std::isfinite(mFarPlane) || !(mNearPlane > 0.0f) || !(mNearPlane < mFarPlane)) {
        VL_THROW(name + "\"NearPlane\" " + text(mNearPlane) + " and \"FarPlane\" " +
                 text(mFarPlane) + " give no view: the near plane must lie above 0 and below "
                 "the far plane, and both must be finite");
    }
}

bool Camera::FollowsThisCamera(IDrawable* target) const
{
    // The camera itself, or a camera that follows it (directly or along a chain of cameras):
    // its eye would chase its own position every frame.
    std::unordered_set<IDrawable*> seen;
    while (target != nullptr && seen.insert(target).second) {
        auto* camera = dynamic_cast<const Camera*>(target);
        if (camera == this) {
            return true;
        }
        auto* other = dynamic_cast<ICamera*>(target);
        target = other != nullptr ? other->GetTarget().get() : nullptr;
    }
    return false;
}

void Camera::InitializeMessageMap()
{
    using Vl::Core::Engine::Identifier;
    AddMessageHandler<Vector3>("SetDirection", [this](const Identifier&, boost::any& value) {
        mDirection = boost::any_cast<Vector3>(value);
    });
    AddMessageHandler<float>("RotateY", [this](const Identifier& sender, boost::any& value) {
        OnRotateY(sender, value);
    });
    AddMessageHandler<float>("RotateX", [this](const Identifier& sender, boost::any& value) {
        OnRotateX(sender, value);
    });
    AddMessageHandler<float>("SetDistance", [this](const Identifier& sender, boost::any& value) {
        OnSetDistance(sender, value);
    });
    AddMessageHandler<float>("AddDistance", [this](const Identifier& sender, boost::any& value) {
        OnAddDistance(sender, value);
    });
    AddMessageHandler<Vector3>("SetTargetOffset", [this](const Identifier&, boost::any& value) {
        mTargetOffset = boost::any_cast<Vector3>(value);
    });
    AddMessageHandler<std::string>("SetMode", [this](const Identifier& sender, boost::any& value) {
        OnSetMode(sender, value);
    });
    Actor::InitializeMessageMap();
}

// -------------------------------------------------------------------------------------------
// Drawable side

const Vector3& Camera::GetPosition()
{
    return mPosition;
}

const Vl::Core::Math::Quaternion<float>& Camera::GetRotation()
{
    return mRotation;
}

const Vector3& Camera::GetDirection()
{
    return mDirection;
}

const Matrix& Camera::GetTransform()
{
    return mView;
}

void Camera::SetPosition(const Vector3& position)
{
    mPosition = position;
    Update();
}

void Camera::SetRotation(const Vl::Core::Math::Quaternion<float>& rotation)
{
    mRotation = rotation;
    Matrix m;
    m.FromQuaternion(rotation);
    mDirection = RowOf(m, 2);
    Update();
}

void Camera::SetDirection(const Vector3& direction)
{
    mDirection = direction;
    Matrix orientation = LookAtMatrix(mPosition, direction, mUp);
    if (InverseAffineChecked(orientation)) {
        mRotation = QuaternionOfMatrix(orientation);
    }
    Update();
}

void Camera::SetTransform(const Matrix& transform)
{
    mRotation = QuaternionOfMatrix(transform);
    mDirection = RowOf(transform, 2);
    mPosition = RowOf(transform, 3);
    Update();
}

Matrix Camera::GetWorldPose() const
{
    Vector3 direction = mDirection;
    direction.Normalize();
    Vector3 up = mUp;
    up.Normalize();
    Matrix pose = LookAtMatrix(mPosition, direction, up);
    if (!InverseAffineChecked(pose)) {
        pose = Matrix();
        pose.SetTranslation(mPosition.x, mPosition.y, mPosition.z);
    }
    return pose;
}

const std::vector<Vector3>& Camera::GetTriangleVertices()
{
    return mVertices;
}

const std::vector<Vector3>& Camera::GetVertices()
{
    return mVertices;
}

bool Camera::IsAuxiliary()
{
    return true;
}

void Camera::Render(boost::intrusive_ptr<ICamera>&, boost::intrusive_ptr<Sorter>&,
                    boost::intrusive_ptr<Bucket>&, const Matrix&)
{
}

void Camera::AddToSorter(boost::intrusive_ptr<ICamera>&, boost::intrusive_ptr<Sorter>&,
                         const Matrix&)
{
}

bool Camera::Pick(int, int)
{
    return false;
}

// -------------------------------------------------------------------------------------------
// Camera side

const Vl::Core::Math::Frustum<float>& Camera::GetFrustumPlanes()
{
    return mFrustum;
}

const Matrix& Camera::GetProjection()
{
    return mFrustum.projection;
}

const Matrix& Camera::GetProjectionInfinite()
{
    return mFrustum.infiniteProjection;
}

void Camera::SetViewportSize(int width, int height)
{
    // A minimised window reports 0: the projection keeps its last valid aspect.
    if (width > 0 && height > 0) {
        mViewportWidth = width;
        mViewportHeight = height;
    }
    Update();
}

void Camera::SetPerspective(float nearPlane, float farPlane, float fieldOfView)
{
    mNearPlane = nearPlane;
    mFarPlane = farPlane;
    mFieldOfView = fieldOfView;
    Update();
}

std::pair<int, int> Camera::GetViewportSize() const
{
    if (mViewportWidth > 0 && mViewportHeight > 0) {
        return {mViewportWidth, mViewportHeight};
    }
    if (boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice> device = GetCurrentDevice()) {
        const Vl::Orrel::Rendering::DeviceCaps& caps = device->GetCaps();
        if (caps.Width > 0 && caps.Height > 0) {
            return {caps.Width, caps.Height};
        }
    }
    return {DefaultViewportWidth, DefaultViewportHeight};
}

void Camera::SetDistance(float distance)
{
    mDistance = distance;
    Update();
}

float Camera::GetDistance()
{
    return mDistance;
}

const Vector3& Camera::GetLookAt()
{
    return mLookAt;
}

boost::intrusive_ptr<IDrawable>& Camera::GetTarget()
{
    return mTarget;
}

void Camera::OnRotateY(const Vl::Core::Engine::Identifier&, boost::any& value)
{
    const float angle = boost::any_cast<float>(value);
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // Up turns with the direction: turning a pitched camera about the world's y axis must not
    // roll its horizon, nor leave up along the direction, where RotateX has no axis left.
    const auto turned = [c, s](const Vector3& v) {
        return Vector3(v.x * c + v.z * s, v.y, v.z * c - v.x * s);
    };
    mDirection = turned(mDirection);
    mUp = turned(mUp);
}

void Camera::OnRotateX(const Vl::Core::Engine::Identifier&, boost::any& value)
{
    const float angle = boost::any_cast<float>(value);
    Vector3 axis = Vl::Core::Math::Cross(mUp, mDirection);
    // Up along the direction has no axis to turn about. Rounding leaves a tiny cross product
    // there, which normalising would blow up into an arbitrary axis.
    if (axis.Dot(axis) <= ParallelTolerance * mUp.Dot(mUp) * mDirection.Dot(mDirection)) {
        axis = Vector3(0.0f, 0.0f, 0.0f);
    }
    axis.Normalize();
    Matrix rotation;
    rotation.FromAxisAngle(angle, axis);
    mDirection = Vl::Core::Math::TransformPoint(mDirection, rotation);
    mUp = Vl::Core::Math::TransformPoint(mUp, rotation);
}

void Camera::OnSetDistance(const Vl::Core::Engine::Identifier&, boost::any& value)
{
    mDistance = boost::any_cast<float>(value);
}

void Camera::OnAddDistance(const Vl::Core::Engine::Identifier&, boost::any& value)
{
    mDistance += boost::any_cast<float>(value);
}

void Camera::OnSetMode(const Vl::Core::Engine::Identifier&, boost::any& value)
{
    const std::string name = boost::any_cast<std::string>(value);
    if (!ModeFromName(name, mMode)) {
        VL_LOG(1, "Cannot set mode for camera: " + name);
    }
}

// -------------------------------------------------------------------------------------------
// Update

void Camera::PlaceUnwalkedTarget()
{
    // Before its first walk a mesh has neither a world box nor a world pose: its box is
    // computed here at its place under its parents, as the walk will compute it, so that the
    // first frame already looks at it.
    auto* node = dynamic_cast<INode*>(mTarget.get());
    if (node != nullptr && IsEmptyBox(node->GetBounds(LastComputed, Matrix())) &&
        node->HasBounds(WorldCulling)) {
        node->GetBounds(WorldCulling, WorldOf(*node));
    }
}

Vector3 Camera::TargetPosition()
{
    // A transform group's own position is relative to the groups around it: its matrix is placed
    // under its parents. Any other drawable answers its place in the world itself.
    auto* object = dynamic_cast<ISceneGraphObject*>(mTarget.get());
    auto* node = dynamic_cast<INode*>(mTarget.get());
    if (node != nullptr && Visitors::TransformGroupOf(object) != nullptr) {
        return RowOf(mTarget->GetTransform() * WorldOf(*node), 3);
    }
    return mTarget->GetPosition();
}

Vector3 Camera::TargetCentre()
{
    const Vl::Core::Math::Box<float>& box = mTarget->GetBounds(LastComputed, Matrix());
    // Lights, particle systems and cameras answer all of space: their position is the point.
    return IsBounded(box) ? box.GetCenter() : TargetPosition();
}

void Camera::Update()
{
    if (mTarget) {
        PlaceUnwalkedTarget();
    }
    switch (mMode) {
    case Physics:
        UpdatePhysics();
        break;
    case FollowTargetFixedDirection:
        UpdateFollowFixedDirection();
        break;
    case FollowTargetFixedPosition:
        UpdateFollowFixedPosition();
        break;
    default:
        UpdateFree();
        break;
    }

    Matrix orientation = mView;
    if (InverseAffineChecked(orientation)) {
        mRotation = QuaternionOfMatrix(orientation);
    }
    const std::pair<int, int> viewport = GetViewportSize();
    mFrustum.SetPerspective(mNearPlane, mFarPlane, mFieldOfView, mView, viewport.first,
                            viewport.second);
}

void Camera::UpdateView()
{
    mDirection.Normalize();
    mUp.Normalize();
    mView = LookAtMatrix(mPosition, mDirection, mUp);
}

void Camera::UpdatePhysics()
{
    if (!mController && !mControllerLookedUp) {
        mControllerLookedUp = true;
        mController = Vl::Core::Reflection::QueryInterfaceOf<ICameraController>(
            Vl::Core::Engine::FindActor(mControllerId));
        if (mController) {
            boost::intrusive_ptr<ICamera> self(this);
            mController->SetCamera(self);
        } else {
            VL_LOG(1, "Warning: Camera '" + GetId().GetText() +
                          "' is in mode Physics but \"Controller\" '" + mControllerId.GetText() +
                          "' names no camera controller; the camera keeps its own position and "
                          "direction");
        }
    }
    if (!mController) {
        // Nothing moves the camera: it looks from its own pose, as a free camera does.
        UpdateView();
        return;
    }
    // Without a target the eye circles the last look-at point.
    if (mTarget) {
        mLookAt = TargetCentre();
    }
    mDirection.Normalize();
    // The controller's direction is taken as it is; only the view matrix uses it normalised.
    mDirection = mController->GetDirection();
    mPosition = mLookAt - mDirection * mDistance;
    mUp.Normalize();
    mView = LookAtMatrix(mPosition, mDirection, mUp);
}

void Camera::UpdateFollowFixedDirection()
{
    if (mTarget) {
        mLookAt = TargetPosition() + mTargetOffset;
    }
    mDirection.Normalize();
    mPosition = mLookAt - mDirection * mDistance;
    UpdateView();
}

void Camera::UpdateFollowFixedPosition()
{
    if (mTarget) {
        mLookAt = TargetCentre() + mTargetOffset;
        mDirection = mLookAt - mPosition;
        mDistance = mDirection.Length();
    }
    UpdateView();
}

void Camera::UpdateFree()
{
    UpdateView();
    if (mTarget) {
        mLookAt = TargetCentre();
        mDistance = (mLookAt - mPosition).Length();
    }
}

} // namespace Vl::Orrel::Dag::Leafs
