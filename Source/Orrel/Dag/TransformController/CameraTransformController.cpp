#include "Orrel/Dag/TransformController/CameraTransformController.h"

#include "Orrel/Dag/ICamera.h"
#include "Orrel/Dag/Leafs/PoseMath.h"

#include "Core/Debug/Log.h"
#include "Core/Gui/Application.h"
#include "Core/Io/Keyboard.h"
#include "Core/Reflection/QueryInterfaceOf.h"

namespace Vl::Orrel::Dag::TransformControllers {

namespace {

using Matrix = Vl::Core::Math::Matrix4x4<float>;
using Vector3 = Vl::Core::Math::Vector3<float>;

constexpr int KeyStop = 1;
constexpr int KeyForward = 117;
constexpr int KeyBack = 118;
constexpr int KeyUp = 16;
constexpr int KeyDown = 41;
constexpr int KeyTurnDirection = 116;
constexpr int KeyTurnPose = 115;
// Radians per update while a turn key is held.
constexpr float TurnStep = 0.1f;

const Vector3 Forward{0.0f, 0.0f, 1.0f};
const Vector3 YAxis{0.0f, 1.0f, 0.0f};

// The keyboard the camera transform controllers read.
const Vl::Core::Io::Keyboard sKeyboard;

Matrix TurnAbout(float angle)
{
    Matrix turn;
    turn.FromAxisAngle(angle, YAxis);
    return turn;
}

// Where the target stands as a world matrix. A camera answers its view matrix (world to view)
// from GetTransform, and that may be stale before the camera's first update, so a camera's pose
// is built from its eye and view direction: rows x, y, direction, position.
Matrix PoseOf(IDrawable& target)
{
    if (dynamic_cast<ICamera*>(&target) == nullptr) {
        return target.GetTransform();
    }
    const Vector3 position = target.GetPosition();
    Matrix pose = Leafs::LookAtMatrix(position, target.GetDirection(), YAxis);
    if (!Leafs::InverseAffineChecked(pose)) {
        // A zero direction has no orientation: keep the eye where it is.
        pose.SetTranslation(position.x, position.y, position.z);
    }
    return pose;
}

// The row of a matrix as a vector.
Vector3 Row(const Matrix& m, int row)
{
    return Vector3(m(row, 0), m(row, 1), m(row, 2));
}

// The horizontal forward axis of a pose: its view row flattened onto the XZ plane, or, for a
// pose looking straight up or down, the one its right row gives; (0, 0, 1) when neither has a
// horizontal part.
Vector3 HeadingAxis(const Matrix& pose)
{
    Vector3 forward(pose(2, 0), 0.0f, pose(2, 2));
    if (forward.Dot(forward) > 1e-12f) {
        forward.Normalize();
        return forward;
    }
    Vector3 right(pose(0, 0), 0.0f, pose(0, 2));
    if (right.Dot(right) > 1e-12f) {
        right.Normalize();
        return Vector3(-right.z, 0.0f, right.x);
    }
    return Forward;
}

} // namespace

class CameraTransformController::CameraTransformControllerType
    : public Vl::Core::Reflection::ClassType<CameraTransformController, Vl::Core::Engine::Actor> {
public:
    CameraTransformControllerType()
    {
        AddProperty("Target", &CameraTransformController::mTargetId);
        AddProperty("Speed", &CameraTransformController::mSpeed);
        AddInterface<ITransformController>();
    }
};

CameraTransformController::CameraTransformControllerType
    CameraTransformController::sCameraTransformControllerType;

const Vl::Core::Reflection::IType& CameraTransformController::GetType() const
{
    return IsScripted() ? Vl::Core::Scripting::ScriptWrapper::GetType()
                        : sCameraTransformControllerType;
}

CameraTransformController::CameraTransformController() = default;

CameraTransformController::~CameraTransformController() = default;

void CameraTransformController::Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk,
                                          bool reload)
{
    Actor::Configure(chunk, reload);
    if (reload || mTargetId.IsNull()) {
        return;
    }
    boost::intrusive_ptr<ICamera> camera =
        Vl::Core::Reflection::QueryInterfaceOf<ICamera>(Vl::Core::Engine::FindActor(mTargetId));
    if (!camera) {
        return;
    }
    VL_LOG(1, "Set target for transformcontroller");
    mTarget = camera;
    ResetPose();
    ApplyPose();
}

void CameraTransformController::Update(float seconds)
{
    Actor::Update(seconds);
    if (sKeyboard.IsDown(KeyStop)) {
        Vl::Core::Gui::ApplicationStop();
    }
    if (!mTarget) {
        return;
    }
    const float step = mSpeed * seconds;
    if (sKeyboard.IsDown(KeyForward)) {
        mPosition = mPosition + ViewAxis() * step;
        ApplyPose();
    }
    if (sKeyboard.IsDown(KeyBack)) {
        mPosition = mPosition - ViewAxis() * step;
        ApplyPose();
    }
    if (sKeyboard.IsDown(KeyUp)) {
        mPosition.y += step;
        ApplyPose();
    }
    if (sKeyboard.IsDown(KeyDown)) {
        mPosition.y -= step;
        ApplyPose();
    }
    if (sKeyboard.IsDown(KeyTurnDirection)) {
        Turn(TurnStep);
        mDirection.Normalize();
        // The turned view axis in the world: the forward row of tilt x A x heading.
        Vector3 world = Row(mTilt * mTurn * mHeading, 2);
        world.Normalize();
        mTarget->SetDirection(world);
    }
    if (sKeyboard.IsDown(KeyTurnPose)) {
        Turn(-TurnStep);
        ApplyPose();
    }
}

void CameraTransformController::SetTarget(boost::intrusive_ptr<IDrawable>& target)
{
    mTarget = target;
    if (mTarget) {
        ResetPose();
    }
}

boost::intrusive_ptr<IDrawable>& CameraTransformController::GetTarget()
{
    return mTarget;
}

void CameraTransformController::ResetPose()
{
    const Matrix base = PoseOf(*mTarget);
    const Vector3 heading = HeadingAxis(base);
    const Vector3 side(heading.z, 0.0f, -heading.x);
    mHeading = Matrix(side.x, side.y, side.z, 0.0f,
                      0.0f, 1.0f, 0.0f, 0.0f,
                      heading.x, heading.y, heading.z, 0.0f,
                      base(3, 0), base(3, 1), base(3, 2), 1.0f);
    // tilt = T's rotation x the heading's inverse turn (its transpose).
    Matrix rotation = base;
    rotation(3, 0) = rotation(3, 1) = rotation(3, 2) = 0.0f;
    const Matrix unturn(side.x, 0.0f, heading.x, 0.0f,
                        side.y, 1.0f, heading.y, 0.0f,
                        side.z, 0.0f, heading.z, 0.0f,
                        0.0f, 0.0f, 0.0f, 1.0f);
    mTilt = rotation * unturn;
    mTranslation.SetIdentity();
    mPosition = Vector3(0.0f, 0.0f, 0.0f);
    mAngle = 0.0f;
    Turn(0.0f);
}

void CameraTransformController::Turn(float step)
{
    mAngle += step;
    mTurn = TurnAbout(mAngle);
    mDirection = Vl::Core::Math::TransformPoint(Forward, mTurn);
}

void CameraTransformController::ApplyPose()
{
    mTranslation.SetTranslation(mPosition.x, mPosition.y, mPosition.z);
    mTarget->SetTransform(mTilt * mTurn * mTranslation * mHeading);
}

Vector3 CameraTransformController::ViewAxis() const
{
    Vector3 axis = Row(mTilt * mTurn, 2);
    axis.Normalize();
    return axis;
}

} // namespace Vl::Orrel::Dag::TransformControllers
