#include "PhysicsKarma/Body.h"

#include "PhysicsKarma/IMaterial.h"
#include "PhysicsKarma/ModelMap.h"
#include "PhysicsKarma/Numbers.h"

#include "Orrel/Dag/BoundsType.h"
#include "Orrel/Dag/Groups/Group.h"
#include "Orrel/Dag/IGroup.h"
#include "Orrel/Dag/INode.h"

#include "Core/Debug/Exception.h"
#include "Core/Debug/Log.h"
#include "Core/Math/Matrix4x4.h"
#include "Core/Math/Quaternion.h"
#include "Core/Reflection/QueryInterfaceOf.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>

namespace Vl::PhysicsKarma {

namespace {

using Matrix = Vl::Core::Math::Matrix4x4<float>;
using Vector3 = Vl::Core::Math::Vector3<float>;
const char* const ReportFile = "PhysicsKarma\\Body";

// What one of a body's keys names, for the author when the body cannot be set up: nothing
// (empty) when it names what it should, else why not.
std::string Lack(const char* key, const Vl::Core::Engine::Identifier& id, bool exists, bool fit,
                 const char* kind)
{
    if (fit) {
        return std::string();
    }
    return std::string("its \"") + key + "\" '" + id.GetText() + "' " +
           (exists ? std::string("is no ") + kind : std::string("names no actor")) + "; ";
}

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

// The pose seen from the other frame: M x m x M with M = diag(1, 1, -1, 1), the kit frame being
// the engine's with z negated. A rotation stays a proper rotation (a mirror image of a turn is
// a turn), and the translation has its z negated; the same step leads both ways.
Matrix Mirrored(const Matrix& m)
{
    Matrix r = m;
    for (int i : {2, 6, 8, 9, 11, 14}) {
        r.Data()[i] = -r.Data()[i];
    }
    return r;
}

// The pose with its rotation rows made orthonormal (scale and drift dropped): a = row 0
// normalised, b = row 1 without its part along a, normalised, row 2 = a x b.
Matrix Orthonormalised(const Matrix& pose)
{
    Matrix k = pose;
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
    return k;
}

bool IsIdentity(const Matrix& m)
{
    const Matrix identity;
    return std::equal(m.Data(), m.Data() + 16, identity.Data());
}

// The kit's orientation for a pose in the kit's frame: its rotation rows made orthonormal.
Vl::Core::Math::Quaternion<float> KitTurn(const Matrix& kitPose)
{
    return Vl::Core::Math::QuaternionOfRotation(Orthonormalised(kitPose), 1e-6f);
}

} // namespace

class Body::BodyType : public Vl::Core::Reflection::ClassType<Body, Vl::Core::Engine::Actor> {
public:
    BodyType()
    {
        AddSetUpProperty("Universe", &Body::mUniverseId);
        AddSetUpProperty("Material", &Body::mMaterialId);
        AddSetUpProperty("Model", &Body::mModelId);
        AddSetUpProperty("Target", &Body::mTargetId);
        AddSetUpProperty("Constraint", &Body::mConstraintId);
        AddSetUpProperty("Static", &Body::mStatic);
        AddProperty(
            "Density", [](const Body& b) { return boost::any(b.mDensity); },
            [](Body& b, const boost::any& value) {
                b.SetDensity(boost::any_cast<const float&>(value));
            });
        AddProperty(
            "MassCenter", [](const Body& b) { return boost::any(b.mMassCenter); },
            [](Body& b, const boost::any& value) {
                b.SetMassCenter(boost::any_cast<const Vector3&>(value));
            });
        AddSetUpProperty("GeometryType", &Body::mGeometryType);
        AddInterface<Vl::Orrel::Dag::ITransformController>();
    }

private:
    // A property the set-up reads: a change once the body is set up is refused (see Changeable).
    template <typename T>
    void AddSetUpProperty(const char* key, T Body::*member)
    {
        AddProperty(
            key, [member](const Body& b) { return boost::any(b.*member); },
            [member, key](Body& b, const boost::any& value) {
                const T& given = boost::any_cast<const T&>(value);
                if (b.Changeable(key, !(given == b.*member))) {
                    b.*member = given;
                }
            });
    }
};

Body::BodyType Body::sBodyType;

const Vl::Core::Reflection::IType& Body::GetType() const
{
    return IsScripted() ? Vl::Core::Scripting::ScriptWrapper::GetType() : sBodyType;
}

Body::Body() = default;

void Body::SetDensity(float density)
{
    if (!(density > 0.0f && density <= Numbers::LargestDensity)) {
        throw Vl::Core::Debug::Exception("Physics body '" + GetId().GetText() +
                                             "': \"Density\" " + std::to_string(density) +
                                             " is not above 0 and at most 1e6",
                                         __PRETTY_FUNCTION__, ReportFile, __LINE__);
    }
    if (Changeable("Density", density != mDensity)) {
        mDensity = density;
    }
}

void Body::SetMassCenter(const Vector3& centre)
{
    if (!Numbers::IsSane(centre, Numbers::LargestLength)) {
        throw Vl::Core::Debug::Exception("Physics body '" + GetId().GetText() +
                                             "': \"MassCenter\" " + Numbers::Describe(centre) +
                                             " is not finite or lies beyond 1e6",
                                         __PRETTY_FUNCTION__, ReportFile, __LINE__);
    }
    if (Changeable("MassCenter", !(centre == mMassCenter))) {
        mMassCenter = centre;
        mMassCenterGiven = true;
    }
}

bool Body::Changeable(const char* key, bool changed) const
{
    if (!changed || mModel == nullptr) {
        return true;
    }
    Vl::Core::Debug::LogSend(2, __PRETTY_FUNCTION__, ReportFile, __LINE__,
                             "Physics body '" + GetId().GetText() + "': \"" + key +
                                 "\" is read when the body is set up; the change is ignored "
                                 "(\"RemoveModel\" and \"InsertModel\" stop and restart a body)");
    return false;
}

Body::~Body()
{
    if (mUniverse) {
        mUniverse->RemoveConstrained(this);
    }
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
    AddMessageHandler<Vector3>("ApplyForce", [this](const Identifier&, boost::any& value) {
        ApplyForce(boost::any_cast<const Vector3&>(value));
    });
    AddMessageHandler<Vector3>("ApplyTorque", [this](const Identifier&, boost::any& value) {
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
    if (mConstraint && mUniverse) {
        mUniverse->AddConstrained(this);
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
        const bool world = universe && universe->GetKitUniverse() != nullptr;
        Vl::Core::Debug::LogSend(
            2, __PRETTY_FUNCTION__, ReportFile, __LINE__,
            "Physics body '" + GetId().GetText() + "': " +
                Lack("Universe", mUniverseId, FindActor(mUniverseId) != nullptr, world,
                     universe ? "universe with a world (its set-up failed)"
                              : "physics universe") +
                Lack("Material", mMaterialId, FindActor(mMaterialId) != nullptr, bool(material),
                     "physics material") +
                Lack("Model", mModelId, FindActor(mModelId) != nullptr, bool(model),
                     "drawable") +
                "the body is not set up");
        return;
    }
    mSpace = universe->GetSpace();
    if (model->GetTriangleVertices().empty() || !model->HasBounds(Vl::Orrel::Dag::Local)) {
        Vl::Core::Debug::LogSend(2, __PRETTY_FUNCTION__, ReportFile, 794,
                                 "Physics body attached to object with no geometry.");
        Vl::Core::Debug::LogSend(2, __PRETTY_FUNCTION__, ReportFile, __LINE__,
                                 "Physics body '" + GetId().GetText() + "': its \"Model\" '" +
                                     mModelId.GetText() +
                                     "' has no triangles or no box of its own (a group is "
                                     "not a shape: name a mesh); the body is not set up");
        return;
    }
    mUniverse = universe;
    TakeScale();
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

void Body::TellLimit(const char* what, int limit) const
{
    Vl::Core::Debug::LogSend(2, __PRETTY_FUNCTION__, ReportFile, __LINE__,
                             "Warning: physics body '" + GetId().GetText() +
                                 "' is not simulated: its universe holds at most " +
                                 std::to_string(limit) + " " + what +
                                 "; it stays where it was put");
}

void Body::SetUpStatic(IUniverse& universe)
{
    mFixedMatrix = static_cast<float*>(MeMemoryCreateAligned(16 * sizeof(float), 16));
    Matrix pose = TargetWorld();
    if (!Numbers::IsSanePose(pose)) {
        ThrowBadPose(pose);
    }
    if (mGeometryType == "Box" || mGeometryType == "Sphere" || mGeometryType == "Cylinder") {
        // The kit's shape is centred on its model: the model goes to the centre of the bounds,
        // turned (and scaled) with the target like the rest of its shape.
        const Vector3 c = mBounds.GetCenter();
        float* m = pose.Data();
        for (int a = 0; a < 3; ++a) {
            m[12 + a] += c.x * m[a] + c.y * m[4 + a] + c.z * m[8 + a];
        }
    }
    // The kit takes a rotation: a scaled target gives its turn only.
    const Matrix fixed = Mirrored(Orthonormalised(pose));
    for (int i = 0; i < 16; ++i) {
        mFixedMatrix[i] = fixed.Data()[i];
    }
    mModel = MstFixedModelCreate(universe.GetKitUniverse(), mGeometry, mFixedMatrix);
    if (mModel == nullptr) {
        throw Vl::Core::Debug::Exception("Cannot create physics-model!", __PRETTY_FUNCTION__,
                                         ReportFile, 718);
    }
    mBody = McdModelGetBody(mModel);
}

void Body::ThrowBadPose(const Matrix& pose) const
{
    const float* m = pose.Data();
    throw Vl::Core::Debug::Exception(
        "Physics body '" + GetId().GetText() + "': the target's pose at " +
            Numbers::Describe(Vector3(m[12], m[13], m[14])) +
            " is not finite or lies beyond 1e6",
        __PRETTY_FUNCTION__, ReportFile, __LINE__);
}

bool Body::SetUpDynamic(IUniverse& universe)
{
    // Without a body or a model the steps below have nothing to work on: this body's set-up
    // stops, leaving no entry in the model map or the registry.
    mBody = MdtBodyCreate(universe.GetWorld());
    if (mBody == nullptr) {
        Vl::Core::Debug::LogSend(1, __PRETTY_FUNCTION__, ReportFile, 735, "Cannot create body");
        TellLimit("moving bodies", MdtWorldGetBodyLimit(universe.GetWorld()));
        return false;
    }
    mModel = McdModelCreate(mGeometry);
    if (mModel == nullptr) {
        Vl::Core::Debug::LogSend(1, __PRETTY_FUNCTION__, ReportFile, 742, "Cannot create model");
        TellLimit("collision models",
                  McdFrameworkGetModelLimit(universe.GetCollisionFramework()));
        MdtBodyDestroy(mBody);
        mBody = nullptr;
        return false;
    }
    McdModelSetBody(mModel, mBody);
    MstAutoSetMassProperties(mModel, mDensity);
    if (mMassCenterGiven) {
        const float offset[3] = {mMassCenter.x, mMassCenter.y, -mMassCenter.z};
        MdtBodySetCenterOfMassRelativePosition(mBody, offset);
    }
    mBodyTransform = MdtBodyGetTransformPtr(mBody);
    if (mTarget) {
        const Matrix pose = TargetWorld();
        if (!Numbers::IsSanePose(pose)) {
            ThrowBadPose(pose);
        }
        SetKitPose(Mirrored(pose));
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

void Body::SetKitPose(const Matrix& kitPose)
{
    if (mBody == nullptr) {
        return;
    }
    const Vl::Core::Math::Quaternion<float> q = KitTurn(kitPose);
    MdtBodySetQuaternion(mBody, q.w, q.x, q.y, q.z);
    const float* m = kitPose.Data();
    MdtBodySetPosition(mBody, m[12], m[13], m[14]);
}

void Body::Update(float)
{
    if (mStatic) {
        RefreshTriangleList();
        return;
    }
    if (mBody == nullptr || !mEnabled || !mTarget || mBodyTransform == nullptr) {
        return;
    }
    const Matrix k = KitPose();
    // The world pose with the drawn scale, then in the parent's frame.
    Matrix world = Mirrored(k);
    float* w = world.Data();
    // The kit's turn has the mirror's third axis reversed (the rows' cross product): drawn
    // mirrored, that axis turns back.
    const float scale[3] = {mScale.x, mScale.y, mMirrored ? -mScale.z : mScale.z};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            w[4 * row + column] *= scale[row];
        }
    }
    Matrix parent = ParentWorld();
    if (!IsIdentity(parent)) {
        parent.Inverse(true);
        world = world * parent;
    }
    mTarget->SetTransform(world);
}

Matrix Body::KitPose()
{
    Matrix k;
    for (int i = 0; i < 16; ++i) {
        k.Data()[i] = mBodyTransform[i];
    }
    k = Orthonormalised(k);
    if (mConstraint) {
        const Matrix simulated = k;
        k = mConstraint->Apply(k);
        // The simulation goes on from the constrained pose (already in the kit frame), without
        // the motion the constraint has just taken back.
        SetKitPose(k);
        DropHeldMotion(simulated, k);
    }
    return k;
}

void Body::DropHeldMotion(const Matrix& simulated, const Matrix& held)
{
    float v[3];
    MdtBodyGetLinearVelocity(mBody, v);
    bool stopped = false;
    for (int a = 0; a < 3; ++a) {
        // Put back up to a lowest position, the body keeps no speed downwards on that axis;
        // put back down to a highest, none upwards: as against a wall there.
        const float from = simulated.Data()[12 + a];
        const float to = held.Data()[12 + a];
        if ((to > from && v[a] < 0.0f) || (to < from && v[a] > 0.0f)) {
            v[a] = 0.0f;
            stopped = true;
        }
    }
    if (stopped) {
        MdtBodySetLinearVelocity(mBody, v[0], v[1], v[2]);
    }
    // The pose keeps its heading only: a spin about a level axis would only tilt the body
    // again, to be set upright by the next hold. The spin about the vertical stays.
    float w[3];
    MdtBodyGetAngularVelocity(mBody, w);
    if (w[0] != 0.0f || w[2] != 0.0f) {
        MdtBodySetAngularVelocity(mBody, 0.0f, w[1], 0.0f);
    }
}

void Body::HoldToConstraint()
{
    if (mConstraint && mBody != nullptr && mEnabled && mTarget && mBodyTransform != nullptr &&
        !mStatic) {
        KitPose();
    }
}

void Body::TellConstraintLimits()
{
    if (mBody == nullptr) {
        return;
    }
    const bool held =
        mConstraint && mEnabled && mTarget && mBodyTransform != nullptr && !mStatic;
    const Vector3 lowest =
        held ? mConstraint->GetPositionMin() : Vector3(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    const Vector3 highest =
        held ? mConstraint->GetPositionMax() : Vector3(FLT_MAX, FLT_MAX, FLT_MAX);
    const float low[3] = {lowest.x, lowest.y, lowest.z};
    const float high[3] = {highest.x, highest.y, highest.z};
    MdtBodySetPositionLimits(mBody, low, high);
    MdtBodySetUpright(mBody, held ? 1 : 0);
}

Matrix Body::ParentWorld() const
{
    using Vl::Orrel::Dag::IDrawable;
    using Vl::Orrel::Dag::IGroup;
    using Vl::Orrel::Dag::INode;
    Matrix world;
    if (!mTarget) {
        return world;
    }
    const IDrawable* target = mTarget.get();
    const std::type_info* type = &typeid(*target);
    if (mNodeOf != target || mNodeType != type) {
        mNode = dynamic_cast<INode*>(mTarget.get());
        mNodeOf = target;
        mNodeType = type;
    }
    INode* node = mNode;
    if (node == nullptr) {
        return world;
    }
    // Each transform group above the target (a group that is also a drawable), innermost
    // first. Groups refuse a parent that would loop or nest deeper than their limit; the walk
    // stops there too.
    std::size_t depth = 0;
    for (IGroup* group = node->GetParent().get();
         group != nullptr && depth++ < Vl::Orrel::Dag::Groups::Group::MaximumDepth;
         group = group->GetParent().get()) {
        if (auto* place = dynamic_cast<IDrawable*>(group)) {
            world = world * place->GetTransform();
        }
    }
    return world;
}

Matrix Body::TargetWorld() const
{
    if (!mTarget) {
        return Matrix();
    }
    const Matrix parent = ParentWorld();
    return IsIdentity(parent) ? mTarget->GetTransform() : mTarget->GetTransform() * parent;
}

void Body::TakeScale()
{
    mScale = Vector3(1.0f, 1.0f, 1.0f);
    mMirrored = false;
    if (!mTarget) {
        return;
    }
    const Matrix world = TargetWorld();
    const float* w = world.Data();
    mMirrored = Dot(Vector3(w[0], w[1], w[2]), Cross(Vector3(w[4], w[5], w[6]),
                                                     Vector3(w[8], w[9], w[10]))) < 0.0f;
    const Vector3 scale = world.GetScale();
    if (!Numbers::IsSane(scale, Numbers::LargestLength)) {
        return; // the pose itself is refused at set-up
    }
    // A turned target's rows are of unit length only to within rounding: such a factor is 1.
    const auto unit = [](float factor) {
        return std::fabs(factor - 1.0f) < 1e-5f ? 1.0f : factor;
    };
    mScale = Vector3(unit(scale.x), unit(scale.y), unit(scale.z));
    const auto differ = [](float a, float b) {
        return std::fabs(a - b) > 1e-4f * std::max(std::fabs(a), std::fabs(b));
    };
    const bool sphere = mGeometryType == "Sphere" &&
                        (differ(mScale.x, mScale.y) || differ(mScale.y, mScale.z));
    const bool cylinder = mGeometryType == "Cylinder" && differ(mScale.x, mScale.z);
    if (sphere || cylinder) {
        char factors[96];
        std::snprintf(factors, sizeof factors, "%g;%g;%g", double(mScale.x), double(mScale.y),
                      double(mScale.z));
        Vl::Core::Debug::LogSend(2, __PRETTY_FUNCTION__, ReportFile, __LINE__,
                                 "Warning: physics body '" + GetId().GetText() + "': its " +
                                     mGeometryType + " cannot follow the scale " + factors +
                                     " of its target; it collides at the larger factor");
    }
}

void Body::SetTarget(boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable>& target)
{
    mTarget = target;
}

boost::intrusive_ptr<Vl::Orrel::Dag::IDrawable>& Body::GetTarget()
{
    return mTarget;
}

void Body::LogRefused(const char* what, const Vector3& value, const char* function,
                      int line) const
{
    Vl::Core::Debug::LogSend(2, function, ReportFile, line,
                             "Physics body '" + GetId().GetText() + "': " + what + " " +
                                 Numbers::Describe(value) + " refused (not finite or too large)");
}

bool Body::Refuse(const char* what, const Vector3& value, float largest, const char* function,
                  int line) const
{
    if (Numbers::IsSane(value, largest)) {
        return false;
    }
    LogRefused(what, value, function, line);
    return true;
}

void Body::ApplyForce(const Vector3& force)
{
    if (mBody != nullptr &&
        !Refuse("force", force, Numbers::LargestForce, __PRETTY_FUNCTION__, __LINE__)) {
        MdtBodyAddForce(mBody, force.x, force.y, -force.z);
    }
}

void Body::ApplyTorque(const Vector3& torque)
{
    if (mBody != nullptr &&
        !Refuse("torque", torque, Numbers::LargestForce, __PRETTY_FUNCTION__, __LINE__)) {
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
    const Matrix pose = TargetWorld();
    const float* m = pose.Data();
    if (!Numbers::IsSanePose(pose)) {
        LogRefused("target pose at", Vector3(m[12], m[13], m[14]), __PRETTY_FUNCTION__, __LINE__);
        return;
    }
    // The scene drives the body by its target: the kit carries it there over the coming step, so
    // that what it meets on the way is pushed out of its way at the pace it is driven.
    const Matrix kitPose = Mirrored(pose);
    const Vl::Core::Math::Quaternion<float> q = KitTurn(kitPose);
    const float* k = kitPose.Data();
    const float position[3] = {k[12], k[13], k[14]};
    MdtBodyCarryTo(mBody, position, q.w, q.x, q.y, q.z);
}

} // namespace Vl::PhysicsKarma
