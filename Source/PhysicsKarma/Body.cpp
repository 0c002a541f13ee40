#include "PhysicsKarma/Body.h"

#include "PhysicsKarma/IMaterial.h"
#include "PhysicsKarma/ModelMap.h"

#include "Orrel/Dag/BoundsType.h"

#include "Core/Debug/Exception.h"
#include "Core/Debug/Log.h"
#include "Core/Math/Matrix4x4.h"
#include "Core/Math/Quaternion.h"
#include "Core/Reflection/QueryInterfaceOf.h"

#include <cmath>

namespace Vl::PhysicsKarma {

namespace {

using Matrix = Vl::Core::Math::Matrix4x4<float>;
using Vector3 = Vl::Core::Math::Vector3<float>;
const char* const ReportFile = "PhysicsKarma\\Body";

Vector3 Normalised(const Vector3& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0.0f ? Vector3(v.x / length, v.y / length, v.z / length) : v;
}

float Dot(const Vector3& a, const Vector3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vector3 Cross(const Vector3& a, const Vector3& b)
{
    return Vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// A pose with elements 2, 6, 10 and 14 negated (the z column).
Matrix MirrorZ(const Matrix& m)
{
    Matrix r = m;
    for (int i : {2, 6, 10, 14}) {
        r.Data()[i] = -r.Data()[i];
    }
    return r;
}

// The rotation of a pose (row vectors) as a quaternion: the inverse of
// Matrix4x4::FromQuaternion for an orthonormal rotation; a root below 1e-6 gives no turn.
Vl::Core::Math::Quaternion<float> RotationOf(const Matrix& m)
{
    return Vl::Core::Math::QuaternionOfRotation(m, 1e-6f);
}

} // namespace

class Body::BodyType : public Vl::Core::Reflection::ClassType<Body, Vl::Core::Engine::Actor> {
public:
    BodyType()
    {
        AddProperty("Universe", &Body::mUniverseId);
        AddProperty("Material", &Body::mMaterialId);
        AddProperty("Model", &Body::mModelId);
        AddProperty("Target", &Body::mTargetId);
        AddProperty("Constraint", &Body::mConstraintId);
        AddProperty("Static", &Body::mStatic);
        AddProperty("Density", &Body::mDensity);
        AddProperty("MassCenter", &Body::mMassCenter);
        AddProperty("GeometryType", &Body::mGeometryType);
        AddInterface<Vl::Orrel::Dag::ITransformController>();
    }
};

Body::BodyType Body::sBodyType;

const Vl::Core::Reflection::IType& Body::GetType() const
{
    return IsScripted() ? Vl::Core::Scripting::ScriptWrapper::GetType() : sBodyType;
}

Body::Body() = default;

Body::~Body()
{
    // The model leaves the space and the framework before its geometry goes, so nothing in the
    // space refers to the geometry or to this body's triangles afterwards.
    if (mModel != nullptr) {
        GetModelMap().erase(mModel);
        if (mUniverse) {
            mUniverse->RegisterModel(mModel, nullptr);
        }
        McdModelDestroy(mModel);
    }
    if (mBody != nullptr) {
        MdtBodyDestroy(mBody);
    }
    if (mGeometry != nullptr) {
        McdGeometrySetUserData(mGeometry, nullptr);
        McdGeometryDestroy(mGeometry);
    }
    if (mFixedMatrix != nullptr) {
        MeMemoryDestroyAligned(mFixedMatrix);
    }
}

void Body::InitializeMessageMap()
{
    using Vl::Core::Engine::Identifier;
    AddMessageHandler("ApplyForce", [this](const Identifier&, boost::any& value) {
        ApplyForce(boost::any_cast<const Vector3&>(value));
    });
    AddMessageHandler("ApplyTorque", [this](const Identifier&, boost::any& value) {
        ApplyTorque(boost::any_cast<const Vector3&>(value));
    });
    AddMessageHandler("InsertModel", [this](const Identifier&, boost::any&) { Enable(); });
    AddMessageHandler("RemoveModel", [this](const Identifier&, boost::any&) { Disable(); });
    Actor::InitializeMessageMap();
}

void Body::Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload)
{
    Actor::Configure(chunk, reload);
    if (reload) {
        return;
    }
    if (mModel != nullptr) {
        // Already set up: a second set-up would leave the first model in the space.
        return;
    }
    ConvertGeometry();
    if (auto actor = Vl::Core::Engine::FindActor(mConstraintId)) {
        mConstraint = Vl::Core::Reflection::QueryInterfaceOf<Constraint>(actor);
    }
}

void Body::ConvertGeometry()
{
    using Vl::Core::Engine::FindActor;
    using Vl::Core::Reflection::QueryInterfaceOf;
    using Vl::Orrel::Dag::IDrawable;
    boost::intrusive_ptr<IUniverse> universe = QueryInterfaceOf<IUniverse>(FindActor(mUniverseId));
    boost::intrusive_ptr<IMaterial> material = QueryInterfaceOf<IMaterial>(FindActor(mMaterialId));
    boost::intrusive_ptr<IDrawable> model = QueryInterfaceOf<IDrawable>(FindActor(mModelId));
    boost::intrusive_ptr<IDrawable> target = QueryInterfaceOf<IDrawable>(FindActor(mTargetId));
    SetTarget(target);
    if (!universe || !material || !model || universe->GetKitUniverse() == nullptr) {
        Vl::Core::Debug::LogSend(2, __PRETTY_FUNCTION__, ReportFile, 799,
                                 "Either no material, no universe or model found for physics "
                                 "body.");
        return;
    }
    mSpace = universe->GetSpace();
    if (model->GetTriangleVertices().empty() || !model->HasBounds(Vl::Orrel::Dag::Local)) {
        Vl::Core::Debug::LogSend(2, __PRETTY_FUNCTION__, ReportFile, 794,
                                 "Physics body attached to object with no geometry.");
        return;
    }
    mUniverse = universe;
    mGeometry = CreateGeometry(model, universe);
    if (mStatic) {
        SetUpStatic(*universe);
    } else if (!SetUpDynamic(*universe)) {
        return;
    }
    McdModelUpdate(mModel);
    McdSpaceUpdateAll(mSpace);
    McdModelSetMaterial(mModel, material->GetMaterialId());
    universe->RegisterModel(mModel, model);
    GetModelMap()[mModel] = GetId();
}

void Body::SetUpStatic(IUniverse& universe)
{
    mFixedMatrix = static_cast<float*>(MeMemoryCreateAligned(16 * sizeof(float), 16));
    Matrix pose = mTarget ? MirrorZ(mTarget->GetTransform()) : Matrix();
    if (mGeometryType == "Box" || mGeometryType == "Sphere" || mGeometryType == "Cylinder") {
        const Vector3 c = mBounds.GetCenter();
        pose.Data()[12] += c.x;
        pose.Data()[13] += c.y;
        pose.Data()[14] -= c.z;
    }
    for (int i = 0; i < 16; ++i) {
        mFixedMatrix[i] = pose.Data()[i];
    }
    mModel = MstFixedModelCreate(universe.GetKitUniverse(), mGeometry, mFixedMatrix);
    if (mModel == nullptr) {
        throw Vl::Core::Debug::Exception("Cannot create physics-model!", __PRETTY_FUNCTION__,
                                         ReportFile, 718);
    }
    mBody = McdModelGetBody(mModel);
}

bool Body::SetUpDynamic(IUniverse& universe)
{
    // Without a body or a model the steps below have nothing to work on: this body's set-up
    // stops, leaving no entry in the model map or the registry.
    mBody = MdtBodyCreate(universe.GetWorld());
    if (mBody == nullptr) {
        Vl::Core::Debug::LogSend(1, __PRETTY_FUNCTION__, ReportFile, 735, "Cannot create body");
        return false;
    }
    mModel = McdModelCreate(mGeometry);
    if (mModel == nullptr) {
        Vl::Core::Debug::LogSend(1, __PRETTY_FUNCTION__, ReportFile, 742, "Cannot create model");
        MdtBodyDestroy(mBody);
        mBody = nullptr;
        return false;
    }
    McdModelSetBody(mModel, mBody);
    MstAutoSetMassProperties(mModel, mDensity);
    const float offset[3] = {mMassCenter.x, mMassCenter.y, -mMassCenter.z};
    MdtBodySetCenterOfMassRelativePosition(mBody, offset);
    mBodyTransform = MdtBodyGetTransformPtr(mBody);
    if (mTarget) {
        SetKitPose(mTarget->GetTransform(), true);
    }
    Enable();
    if (McdSpaceInsertModel(universe.GetSpace(), mModel)) {
        Vl::Core::Debug::LogSend(1, __PRETTY_FUNCTION__, ReportFile, 774,
                                 "Inserted model into space");
    } else {
        Vl::Core::Debug::LogSend(1, __PRETTY_FUNCTION__, ReportFile, 776,
                                 "Cannot insert model into space");
    }
    return true;
}

void Body::SetKitPose(const Matrix& pose, bool mirror)
{
    if (mBody == nullptr) {
        return;
    }
    Vl::Core::Math::Quaternion<float> rotation = RotationOf(pose);
    float angle = 0.0f;
    Vector3 axis;
    rotation.ToAxisAngle(angle, axis);
    const float tiny = 1e-8f;
    if (std::fabs(axis.x) < tiny && std::fabs(axis.y) < tiny && std::fabs(axis.z) < tiny) {
        axis = Vector3(1.0f, 0.0f, 0.0f);
        angle = 0.0f;
    }
    Vl::Core::Math::Quaternion<float> kit;
    if (!(angle >= -tiny && angle <= tiny)) {
        kit.FromAxisAngle(angle, Vector3(axis.x, axis.y, mirror ? -axis.z : axis.z));
    }
    MdtBodySetQuaternion(mBody, kit.w, kit.x, kit.y, kit.z);
    const float* m = pose.Data();
    MdtBodySetPosition(mBody, m[12], m[13], mirror ? -m[14] : m[14]);
}

void Body::Update(float)
{
    if (mStatic || mBody == nullptr || !mEnabled || !mTarget || mBodyTransform == nullptr) {
        return;
    }
    Matrix k;
    for (int i = 0; i < 16; ++i) {
        k.Data()[i] = mBodyTransform[i];
    }
    float* m = k.Data();
    const Vector3 a = Normalised(Vector3(m[0], m[1], m[2]));
    const Vector3 row1(m[4], m[5], m[6]);
    const float along = Dot(a, row1);
    const Vector3 b =
        Normalised(Vector3(row1.x - along * a.x, row1.y - along * a.y, row1.z - along * a.z));
    const Vector3 c = Cross(a, b);
    m[0] = a.x, m[1] = a.y, m[2] = a.z;
    m[4] = b.x, m[5] = b.y, m[6] = b.z;
    m[8] = c.x, m[9] = c.y, m[10] = c.z;
    if (mConstraint) {
        k = mConstraint->Apply(k);
        SetKitPose(k, false);
    }
    Matrix e = MirrorZ(k);
    for (int i = 0; i < 4; ++i) {
        e.Data()[i] = -e.Data()[i];
    }
    mTarget->SetTransform(e);
}

void Body::SetTarget(boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable>& target)
{
    mTarget = target;
}

boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable>& Body::GetTarget()
{
    return mTarget;
}

void Body::ApplyForce(const Vector3& force)
{
    if (mBody != nullptr) {
        MdtBodyAddForce(mBody, force.x, force.y, -force.z);
    }
}

void Body::ApplyTorque(const Vector3& torque)
{
    if (mBody != nullptr) {
        MdtBodyAddTorque(mBody, torque.x, torque.y, -torque.z);
    }
}

void Body::Disable()
{
    if (mBody != nullptr) {
        MdtBodyDisable(mBody);
    }
    mEnabled = false;
}

void Body::Enable()
{
    if (mBody != nullptr) {
        MdtBodyEnable(mBody);
    }
    mEnabled = true;
}

void Body::Stop()
{
    if (mBody == nullptr) {
        return;
    }
    MdtBodyResetForces(mBody);
    float velocity[3];
    MdtBodyGetLinearVelocity(mBody, velocity);
    MdtBodySetLinearVelocity(mBody, 0.0f, velocity[1], 0.0f);
    MdtBodySetAngularVelocity(mBody, 0.0f, 0.0f, 0.0f);
}

void Body::SyncFromTarget()
{
    if (mBody == nullptr || !mTarget) {
        return;
    }
    // The pose floats are the kit's own; setting the pose below rewrites them from the kit's
    // orientation and position.
    SetKitPose(mTarget->GetTransform(), true);
}

} // namespace Vl::PhysicsKarma
