#include "PhysicsKarma/CameraControl.h"

#include "Core/Reflection/QueryInterfaceOf.h"

namespace Vl::PhysicsKarma {

class CameraControl::CameraControlType
    : public Vl::Core::Reflection::ClassType<CameraControl, Vl::Core::Engine::Actor> {
public:
    CameraControlType()
    {
        AddProperty("UniversePhysics", &CameraControl::mPhysicsUniverseId);
        AddProperty("Universe3D", &CameraControl::mSceneUniverseId);
        AddInterface<Vl::Orrel::Dag::ICameraController>();
    }
};

CameraControl::CameraControlType CameraControl::sCameraControlType;

const Vl::Core::Reflection::IType& CameraControl::GetType() const
{
    return IsScripted() ? Vl::Core::Scripting::ScriptWrapper::GetType() : sCameraControlType;
}

CameraControl::CameraControl() = default;

CameraControl::~CameraControl() = default;

void CameraControl::Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload)
{
    Actor::Configure(chunk, reload);
    if (reload) {
        return;
    }
    using Vl::Core::Engine::FindActor;
    using Vl::Core::Reflection::QueryInterfaceOf;
    if (auto actor = FindActor(mPhysicsUniverseId)) {
        mPhysicsUniverse = QueryInterfaceOf<IUniverse>(actor);
    }
    if (auto actor = FindActor(mSceneUniverseId)) {
        mSceneUniverse = QueryInterfaceOf<Vl::Orrel::Dag::IUniverse>(actor).get();
    }
}

const Vl::Core::Math::Vector3<float>& CameraControl::GetDirection()
{
    if (!mCamera || !mPhysicsUniverse || !mSceneUniverse || mPhysicsUniverse->GetSpace() == nullptr) {
        return mResult;
    }
    using Vector3 = Vl::Core::Math::Vector3<float>;
    const Vector3 d = mCamera->GetDirection();
    const Vector3 l = mCamera->GetLookAt();
    const float s = mCamera->GetDistance();
    const Vector3 p(l.x - s * d.x, l.y - s * d.y, l.z - s * d.z);
    const std::vector<Vector3> hits = mSceneUniverse->RayQuery(p, d);
    bool accept = hits.empty();
    if (!accept) {
        const float start[3] = {p.x, p.y, -p.z};
        const float end[3] = {l.x, l.y, -l.z};
        McdLineSegIntersectResult result;
        if (!McdSpaceGetLineSegIntersection(mPhysicsUniverse->GetSpace(), start, end, &result)) {
            accept = true;
        } else {
            accept = mPhysicsUniverse->GetDrawable(result.model) == mCamera->GetTarget();
        }
    }
    if (accept) {
        mLastAccepted = d;
        mResult = d;
    } else {
        mResult = mLastAccepted;
    }
    return mResult;
}

void CameraControl::SetCamera(boost::intrusive_ptr<Vl::Orrel::Dag::ICamera>& camera)
{
    mCamera = camera.get();
}

} // namespace Vl::PhysicsKarma
