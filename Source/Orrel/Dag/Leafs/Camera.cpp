#include "Orrel/Dag/Leafs/Camera.h"

#include "Orrel/Dag/CurrentDevice.h"
#include "Orrel/Dag/ICameraController.h"
#include "Orrel/Dag/IUniverse.h"
#include "Orrel/Dag/Leafs/PoseMath.h"
#include "Orrel/Rendering/IDevice.h"

#include "Core/Debug/Exception.h"
#include "Core/Debug/Log.h"
#include "Core/Reflection/QueryInterfaceOf.h"

#include <cmath>
#include <string>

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

    if (!GetParentId().IsNull()) {
        boost::intrusive_ptr<Vl::Core::Engine::Actor> actor = Vl::Core::Engine::FindActor(GetParentId());
        if (actor) {
            boost::intrusive_ptr<IDrawable> target =
                Vl::Core::Reflection::QueryInterfaceOf<IDrawable>(actor);
            if (!target) {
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

    if (mModeName.IsNull()) {
        return;
    }
    if (!ModeFromName(mModeName.GetText(), mMode)) {
        VL_THROW("Cannot set mode for camera!");
    }
}

void Camera::InitializeMessageMap()
{
    using Vl::Core::Engine::Identifier;
    AddMessageHandler("SetDirection", [this](const Identifier&, boost::any& value) {
        mDirection = boost::any_cast<Vector3>(value);
    });
    AddMessageHandler("RotateY", [this](const Identifier& sender, boost::any& value) {
        OnRotateY(sender, value);
    });
    AddMessageHandler("RotateX", [this](const Identifier& sender, boost::any& value) {
        OnRotateX(sender, value);
    });
    AddMessageHandler("SetDistance", [this](const Identifier& sender, boost::any& value) {
        OnSetDistance(sender, value);
    });
    AddMessageHandler("AddDistance", [this](const Identifier& sender, boost::any& value) {
        OnAddDistance(sender, value);
    });
    AddMessageHandler("SetTargetOffset", [this](const Identifier&, boost::any& value) {
        mTargetOffset = boost::any_cast<Vector3>(value);
    });
    AddMessageHandler("SetMode", [this](const Identifier& sender, boost::any& value) {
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
    const Vector3 d = mDirection;
    mDirection = Vector3(d.x * c + d.z * s, d.y, d.z * c - d.x * s);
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

Vector3 Camera::TargetCentre()
{
    return mTarget->GetBounds(3, Matrix()).GetCenter();
}

void Camera::Update()
{
    switch (mMode) {
    case Physics:
        if (!UpdatePhysics()) {
            return;
        }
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

bool Camera::UpdatePhysics()
{
    if (!mController && !mControllerLookedUp) {
        mControllerLookedUp = true;
        mController = Vl::Core::Reflection::QueryInterfaceOf<ICameraController>(
            Vl::Core::Engine::FindActor(mControllerId));
        if (mController) {
            boost::intrusive_ptr<ICamera> self(this);
            mController->SetCamera(self);
        }
    }
    if (!mController) {
        return false;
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
    return true;
}

void Camera::UpdateFollowFixedDirection()
{
    if (mTarget) {
        mLookAt = mTarget->GetPosition() + mTargetOffset;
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
