/*
 * A scene-graph light leaf that keeps its pose in four fields (position, direction, rotation and a
 * look-at transform) and keeps them in step through ApplyDirection and the Set methods. Reflection
 * exposes position, direction, colour and the marker settings. During a walk, Cull always takes
 * the world matrix it is given as the pose. AddToSorter enters an active light into the sorter,
 * taking that matrix as the pose only under a group. Render may draw a marker cube there. An
 * atomic count of live lights lets walks skip searching for lights when there are none.
 */
#include "Orrel/Dag/Leafs/Light.h"

#include "Orrel/Dag/CurrentDevice.h"
#include "Orrel/Dag/ICamera.h"
#include "Orrel/Dag/IGroup.h"
#include "Orrel/Dag/Leafs/PoseMath.h"
#include "Orrel/Dag/RequireFinite.h"
#include "Orrel/Dag/Sorter.h"
#include "Orrel/Dag/Universes/PassBoxes.h"

#include <atomic>

namespace Vl::Orrel::Dag::Leafs {

namespace {

using Matrix = Vl::Core::Math::Matrix4x4<float>;
using Vector3 = Vl::Core::Math::Vector3<float>;

const Vector3 LightUp{0.0f, 1.0f, 0.0f};
const Vector3 LightForward{0.0f, 0.0f, 1.0f};
const Vl::Core::Math::Vector4<float> MarkerColour{1.0f, 1.0f, 0.2f, 1.0f};

// The light leaves alive in the process.
std::atomic<long> gLights{0};

} // namespace

class Light::LightType : public Vl::Core::Reflection::ClassType<Light, Leaf> {
public:
    LightType()
    {
        AddProperty("Position", &Light::mPosition);
        // Getter and setter lambdas rather than a member pointer, so that writing "Direction"
        // re-runs ApplyDirection and the transform and rotation follow. "Position" is a plain
        // member, so writing it leaves the transform as it was.
        AddProperty(
            "Direction", [](const Light& light) { return boost::any(light.mDirection); },
            [](Light& light, const boost::any& value) {
                light.mDirection = boost::any_cast<const Vector3&>(value);
                light.ApplyDirection();
            });
        AddProperty("Color", &Light::mColor);
        AddProperty("RenderBB", &Light::mRenderBox);
        AddProperty("BBSize", &Light::mBoxSize);
        AddInterface<IDrawable>();
    }
};

Light::LightType Light::sLightType;

const Vl::Core::Reflection::IType& Light::GetType() const
{
    // A scripted instance reports the script wrapper's type instead of the light's own.
    return IsScripted() ? Vl::Core::Scripting::ScriptWrapper::GetType() : sLightType;
}

void Light::Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload)
{
    // Checked only on the first configure, before Leaf::Configure runs. A reload skips the checks.
    if (!reload) {
        const std::string owner = "Light '" + GetId().GetText() + "'";
        RequireFinite(owner, "Position", mPosition);
        RequireFinite(owner, "Direction", mDirection);
    }
    Leaf::Configure(chunk, reload);
}

Light::Light()
{
    ++gLights;
    // Builds mTransform and mRotation from the default position and the (0, 0, 1) direction, so
    // the pose is consistent before any configuration.
    ApplyDirection();
}

// Copies the already consistent pose as it is, without rebuilding it, and counts the new light.
Light::Light(const Light& other)
    : Vl::Core::Reflection::RefCount(other), Leaf(other), mDirection(other.mDirection),
      mPosition(other.mPosition), mColor(other.mColor), mRotation(other.mRotation),
      mTransform(other.mTransform), mVertices(other.mVertices), mRenderBox(other.mRenderBox),
      mBoxSize(other.mBoxSize)
{
    ++gLights;
}

Light::~Light()
{
    --gLights;
}

bool Light::AnyLightExists()
{
    // Counts every live light leaf, active or not.
    return gLights.load() > 0;
}

bool Light::IsPlacedByGroup()
{
    // A light without a parent group (a universe root) keeps its own pose.
    return GetParent() != nullptr;
}

const Matrix& Light::PoseAt(const Matrix& world)
{
    // Returns a reference to either `world` or mTransform, so the caller's matrix must outlive its
    // use.
    return IsPlacedByGroup() ? world : mTransform;
}

Vector3 Light::PositionAt(const Matrix& world)
{
    // Row 3 holds the translation: a world matrix whose row 3 is (5, 0, -2) places the light at
    // (5, 0, -2).
    return IsPlacedByGroup() ? RowOf(world, 3) : mPosition;
}

void Light::MoveTo(const Matrix& world)
{
    if (IsPlacedByGroup()) {
        // A light without a parent ignores `world` here, unlike Cull, which takes it in every
        // case.
        SetTransform(world);
    }
}

void Light::ApplyDirection()
{
    // A zero direction gives nothing to look along: like a transform group, the light then looks
    // along +z, and says so, so that shaders never get a zero light direction.
    if (mDirection.Dot(mDirection) == 0.0f) {
        // The dot product is zero only when all three components are zero, e.g. (0, 0, 0) becomes
        // (0, 0, 1).
        mDirection = LightForward;
    }
    Matrix transform = LookAtMatrix(mPosition, mDirection, LightUp);
    // When the check fails, mTransform and mRotation keep their previous values.
    if (!InverseAffineChecked(transform)) {
        // A direction that is not a number has no view: the light keeps its pose.
        return;
    }
    mTransform = transform;
    // The direction is re-read from the kept matrix, so it matches the transform rather than the
    // value passed in.
    mDirection = RowOf(mTransform, 2);
    mRotation = QuaternionOfMatrix(mTransform);
}

void Light::Cull(const Vl::Core::Math::Frustum<float>& frustum, const Matrix& world)
{
    // Takes the pose whether or not the light has a parent. Leaf::Cull then handles visibility.
    SetTransform(world);
    Leaf::Cull(frustum, world);
}

const Vector3& Light::GetPosition()
{
    return mPosition;
}

const Vl::Core::Math::Quaternion<float>& Light::GetRotation()
{
    return mRotation;
}

const Vector3& Light::GetDirection()
{
    return mDirection;
}

const Matrix& Light::GetTransform()
{
    return mTransform;
}

void Light::SetPosition(const Vector3& position)
{
    mPosition = position;
    // Rebuilt with the current direction. mRotation is not updated, and the new position stays
    // even when the check fails.
    Matrix transform = LookAtMatrix(mPosition, mDirection, LightUp);
    if (InverseAffineChecked(transform)) {
        mTransform = transform;
        mDirection = RowOf(mTransform, 2);
    }
}

void Light::SetRotation(const Vl::Core::Math::Quaternion<float>& rotation)
{
    mRotation = rotation;
    mTransform.FromQuaternion(rotation);
    // Direction and position are re-read from the rebuilt matrix rather than kept.
    mDirection = RowOf(mTransform, 2);
    mPosition = RowOf(mTransform, 3);
}

void Light::SetDirection(const Vector3& direction)
{
    mDirection = direction;
    ApplyDirection();
}

void Light::SetTransform(const Matrix& transform)
{
    // Every derived field comes from the matrix; nothing checks that it is finite.
    mTransform = transform;
    mRotation = QuaternionOfMatrix(mTransform);
    mDirection = RowOf(mTransform, 2);
    mPosition = RowOf(mTransform, 3);
}

const std::vector<Vector3>& Light::GetTriangleVertices()
{
    return mVertices;
}

const std::vector<Vector3>& Light::GetVertices()
{
    return mVertices;
}

bool Light::IsAuxiliary()
{
    return true;
}

void Light::Render(boost::intrusive_ptr<ICamera>& camera, boost::intrusive_ptr<Sorter>&,
                   boost::intrusive_ptr<Bucket>&, const Matrix& world)
{
    // No marker is drawn when it is switched off, when there is no camera or when there is no
    // current device.
    if (!mRenderBox || !camera) {
        return;
    }
    boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice> device = GetCurrentDevice();
    if (!device) {
        return;
    }
    // Object to view to clip, multiplied left to right: the pose first, then the camera's view,
    // then its projection.
    const Matrix m = PoseAt(world) * camera->GetTransform() * camera->GetProjection();
    // With BBSize 10, h is 5 and q is 2.5. The cube spans -5 to 5 on each axis, and the small box
    // spans -2.5 to 2.5 in x and y and 5 to 7.5 in z.
    const float h = mBoxSize / 2.0f;
    const float q = mBoxSize / 4.0f;
    using Vl::Orrel::Dag::Universes::DrawMarkerBox;
    DrawMarkerBox(Vl::Core::Math::Box<float>(-h, -h, -h, h, h, h), m, MarkerColour, device, false);
    // The smaller box sits on the cube's face towards the light's forward axis.
    DrawMarkerBox(Vl::Core::Math::Box<float>(-q, -q, h, q, q, h + q), m, MarkerColour, device,
                  false);
}

void Light::AddToSorter(boost::intrusive_ptr<ICamera>&, boost::intrusive_ptr<Sorter>& sorter,
                        const Matrix& world)
{
    // An inactive light neither enters the sorter nor moves.
    if (!IsActive() || !sorter) {
        return;
    }
    // Under a group the light takes this place's pose. When a light is entered at several places,
    // the last one stays its pose.
    MoveTo(world);
    boost::intrusive_ptr<IDrawable> self(this);
    sorter->Add(self, world);
}

bool Light::Pick(int, int)
{
    // Lights are never hit by picking.
    return false;
}

} // namespace Vl::Orrel::Dag::Leafs
