#include "Orrel/Dag/Groups/TransformGroup.h"

#include "Orrel/Dag/RequireFinite.h"

#include <cmath>

namespace Vl::Orrel::Dag::Groups {

using Vl::Core::Math::Matrix4x4;
using Vl::Core::Math::Quaternion;
using Vl::Core::Math::Vector3;

namespace {

// Degrees to radians exactly as configured angles have always been converted: pi x w / 180 in
// single precision, multiplied in this order.
constexpr float Pi = 3.1415927f;
constexpr float InverseDegrees = 0.0055555557f;
// Angles within this many radians of 0 orient the group by its direction instead.
constexpr float MinRotationAngle = 0.0001f;
// Below this the quaternion read from a matrix is taken as the identity.
constexpr float QuaternionEpsilon = 1.1920929e-7f;

// The world matrix of an object at p looking along d: the inverse of the look-to matrix, whose
// rows are right = normalised (up x d), u = d x right and d (neither normalised further). The up
// axis is y; a d parallel to y (looking straight up or down) takes z as its up axis instead. A
// zero d gives no direction to look along: the object keeps the identity orientation, looking
// along +z, which `d` is then set to.
Matrix4x4<float> Oriented(const Vector3<float>& p, Vector3<float>& d)
{
    if (d.Dot(d) == 0.0f) {
        d = Vector3<float>(0.0f, 0.0f, 1.0f);
        Matrix4x4<float> world;
        world.SetTranslation(p.x, p.y, p.z);
        return world;
    }
    Vector3<float> right = Vl::Core::Math::Cross(Vector3<float>(0.0f, 1.0f, 0.0f), d);
    right.Normalize();
    if (right.Dot(right) == 0.0f) {
        right = Vl::Core::Math::Cross(Vector3<float>(0.0f, 0.0f, 1.0f), d);
        right.Normalize();
    }
    const Vector3<float> u = Vl::Core::Math::Cross(d, right);
    Matrix4x4<float> view(right.x, u.x, d.x, 0.0f,
                          right.y, u.y, d.y, 0.0f,
                          right.z, u.z, d.z, 0.0f,
                          -right.Dot(p), -u.Dot(p), -d.Dot(p), 1.0f);
    view.Inverse(true);
    return view;
}

// The rotation quaternion of the matrix's upper 3x3 part, treated as a pure rotation.
Quaternion<float> QuaternionOf(const Matrix4x4<float>& m)
{
    const float t = m(0, 0) + m(1, 1) + m(2, 2);
    if (t > 0.0f) {
        const float s = std::sqrt(t + 1.0f);
        const float f = 0.5f / s;
        return {(m(1, 2) - m(2, 1)) * f, (m(2, 0) - m(0, 2)) * f, (m(0, 1) - m(1, 0)) * f,
                s / 2.0f};
    }
    int i = m(1, 1) > m(0, 0) ? 1 : 0;
    if (m(2, 2) > m(i, i)) {
        i = 2;
    }
    const int j = (i + 1) % 3;
    const int k = (j + 1) % 3;
    const float s = std::sqrt(m(i, i) - m(j, j) - m(k, k) + 1.0f);
    // Also catches a negative radicand (a scaled matrix), whose root is not a number.
    if (!(s >= QuaternionEpsilon)) {
        return {};
    }
    float q[3];
    const float f = 0.5f / s;
    q[i] = s / 2.0f;
    q[j] = (m(j, i) + m(i, j)) * f;
    q[k] = (m(k, i) + m(i, k)) * f;
    return {q[0], q[1], q[2], (m(j, k) - m(k, j)) * f};
}

} // namespace

class TransformGroup::TransformGroupType
    : public Vl::Core::Reflection::ClassType<TransformGroup, Group> {
public:
    TransformGroupType()
    {
        AddProperty("Position", &TransformGroup::mPosition);
        AddProperty("Rotation", &TransformGroup::mRotation);
        AddProperty("Scale", &TransformGroup::mScale);
        AddProperty("Direction", &TransformGroup::mDirection);
        AddInterface<IDrawable>();
    }
};

TransformGroup::TransformGroupType TransformGroup::sTransformGroupType;

const Vl::Core::Reflection::IType& TransformGroup::GetType() const
{
    return IsScripted() ? Vl::Core::Scripting::ScriptWrapper::GetType() : sTransformGroupType;
}

TransformGroup::TransformGroup() = default;

TransformGroup::~TransformGroup() = default;

void TransformGroup::Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload)
{
    if (!reload) {
        const std::string owner = "TransformGroup '" + GetId().GetText() + "'";
        RequireFinite(owner, "Position", mPosition);
        RequireFinite(owner, "Rotation", mRotation);
        RequireFinite(owner, "Scale", mScale);
        RequireFinite(owner, "Direction", mDirection);
    }
    Group::Configure(chunk, reload);
    if (reload) {
        return;
    }
    mRotation.w = Pi * mRotation.w * InverseDegrees;
    const float angle = mRotation.w;
    if (angle > MinRotationAngle || angle < -MinRotationAngle) {
        mLocal.FromAxisAngle(angle, Vector3<float>(mRotation.x, mRotation.y, mRotation.z));
        ScaleColumns();
        mLocal(3, 0) = mPosition.x;
        mLocal(3, 1) = mPosition.y;
        mLocal(3, 2) = mPosition.z;
        UpdateQuaternion();
        mDirection = Vector3<float>(mLocal(2, 0), mLocal(2, 1), mLocal(2, 2));
        return;
    }
    mLocal = Oriented(mPosition, mDirection);
    ScaleColumns();
    ReadRotationBack();
    UpdateQuaternion();
}

void TransformGroup::InitializeMessageMap()
{
    AddMessageHandler<Vector3<float>>(
        "SetPosition", [this](const Vl::Core::Engine::Identifier& sender, boost::any& value) {
            OnSetPosition(sender, value);
        });
    AddMessageHandler<Vector3<float>>(
        "AddPosition", [this](const Vl::Core::Engine::Identifier& sender, boost::any& value) {
            OnAddPosition(sender, value);
        });
    AddMessageHandler<float>("RotateY", [this](const Vl::Core::Engine::Identifier& sender,
                                               boost::any& value) { OnRotateY(sender, value); });
    Actor::InitializeMessageMap();
}

void TransformGroup::ScaleColumns()
{
    for (int row = 0; row < 3; ++row) {
        mLocal(row, 0) *= mScale.x;
        mLocal(row, 1) *= mScale.y;
        mLocal(row, 2) *= mScale.z;
    }
}

void TransformGroup::ReadRotationBack()
{
    float angle = 0.0f;
    Vector3<float> axis;
    QuaternionOf(mLocal).ToAxisAngle(angle, axis);
    mRotation = Vl::Core::Math::Vector4<float>(axis.x, axis.y, axis.z, angle);
}

void TransformGroup::UpdateQuaternion()
{
    mQuaternion.FromAxisAngle(mRotation.w, Vector3<float>(mRotation.x, mRotation.y, mRotation.z));
}

// -------------------------------------------------------------------------------------------
// Bounds and culling

const Vl::Core::Math::Box<float>& TransformGroup::GetBounds(int boundsType,
                                                            const Matrix4x4<float>& world)
{
    return Group::GetBounds(boundsType, mLocal * world);
}

void TransformGroup::Cull(const Vl::Core::Math::Frustum<float>& frustum,
                          const Matrix4x4<float>& world)
{
    // The box test reads the stored bounds only; the matrix matters for the children.
    Group::Cull(frustum, mLocal * world);
}

// -------------------------------------------------------------------------------------------
// IDrawable

const Vector3<float>& TransformGroup::GetPosition()
{
    return mPosition;
}

const Quaternion<float>& TransformGroup::GetRotation()
{
    return mQuaternion;
}

const Vector3<float>& TransformGroup::GetDirection()
{
    return mDirection;
}

const Matrix4x4<float>& TransformGroup::GetTransform()
{
    return mLocal;
}

void TransformGroup::SetPosition(const Vector3<float>& position)
{
    mPosition = position;
    mLocal(3, 0) = position.x;
    mLocal(3, 1) = position.y;
    mLocal(3, 2) = position.z;
}

void TransformGroup::SetRotation(const Quaternion<float>& rotation)
{
    mQuaternion = rotation;
    float angle = 0.0f;
    Vector3<float> axis;
    rotation.ToAxisAngle(angle, axis);
    mRotation = Vl::Core::Math::Vector4<float>(axis.x, axis.y, axis.z, angle);
    mLocal.FromAxisAngle(angle, axis);
    ScaleColumns();
    mLocal(3, 0) = mPosition.x;
    mLocal(3, 1) = mPosition.y;
    mLocal(3, 2) = mPosition.z;
}

void TransformGroup::SetDirection(const Vector3<float>& direction)
{
    mDirection = direction;
    mLocal = Oriented(mPosition, mDirection);
    ScaleColumns();
    ReadRotationBack();
    UpdateQuaternion();
}

void TransformGroup::SetTransform(const Matrix4x4<float>& transform)
{
    mLocal = transform;
    mPosition = Vector3<float>(transform(3, 0), transform(3, 1), transform(3, 2));
    ReadRotationBack();
    mDirection = Vector3<float>(transform(2, 0), transform(2, 1), transform(2, 2));
    mScale = transform.GetScale();
    UpdateQuaternion();
}

const std::vector<Vector3<float>>& TransformGroup::GetTriangleVertices()
{
    return mVertices;
}

const std::vector<Vector3<float>>& TransformGroup::GetVertices()
{
    return mVertices;
}

bool TransformGroup::IsAuxiliary()
{
    return false;
}

void TransformGroup::Render(boost::intrusive_ptr<ICamera>& /*camera*/,
                            boost::intrusive_ptr<Sorter>& /*sorter*/,
                            boost::intrusive_ptr<Bucket>& /*bucket*/,
                            const Matrix4x4<float>& /*world*/)
{
}

void TransformGroup::AddToSorter(boost::intrusive_ptr<ICamera>& /*camera*/,
                                 boost::intrusive_ptr<Sorter>& /*sorter*/,
                                 const Matrix4x4<float>& /*world*/)
{
}

bool TransformGroup::Pick(int /*x*/, int /*y*/)
{
    return false;
}

// -------------------------------------------------------------------------------------------
// Messages

void TransformGroup::OnSetPosition(const Vl::Core::Engine::Identifier& /*sender*/, boost::any& value)
{
    SetPosition(boost::any_cast<const Vector3<float>&>(value));
}

void TransformGroup::OnAddPosition(const Vl::Core::Engine::Identifier& /*sender*/, boost::any& value)
{
    SetPosition(mPosition + boost::any_cast<const Vector3<float>&>(value));
}

void TransformGroup::OnRotateY(const Vl::Core::Engine::Identifier& /*sender*/, boost::any& value)
{
    const float a = boost::any_cast<float>(value);
    const float c = std::cos(a);
    const float s = std::sin(a);
    const Matrix4x4<float> rotation(c, 0.0f, -s, 0.0f,
                                    0.0f, 1.0f, 0.0f, 0.0f,
                                    s, 0.0f, c, 0.0f,
                                    0.0f, 0.0f, 0.0f, 1.0f);
    SetTransform(mLocal * rotation);
}

} // namespace Vl::Orrel::Dag::Groups
