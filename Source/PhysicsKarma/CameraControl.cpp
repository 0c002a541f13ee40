/*
 * Resolves the physics universe once at configuration and keeps the handed-over cameras, each tied
 * to a watch actor. On each GetDirection call it checks whether the latest camera's eye sees its
 * look-at point: the scene ray query is asked first, and the physics space only when that query
 * reports hits. Watches take cameras off the list when they go.
 */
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
    // A scripted instance reports its script wrapper's type instead of the registered class type.
    return IsScripted() ? Vl::Core::Scripting::ScriptWrapper::GetType() : sCameraControlType;
}

CameraControl::CameraControl() = default;

CameraControl::~CameraControl()
{
    for (const WatchedCamera& watched : mCameras) {
        // Each watch is told to forget this control, since a watch that outlives it calls
        // CameraGone on its control when destroyed.
        watched.watch->Forget();
    }
}

void CameraControl::Configure(boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool reload)
{
    Actor::Configure(chunk, reload);
    // On a reload the physics universe found at first configuration is kept; if no actor matched
    // then, it stays empty and GetDirection keeps returning its old result.
    if (reload) {
        return;
    }
    using Vl::Core::Engine::FindActor;
    using Vl::Core::Reflection::QueryInterfaceOf;
    if (auto actor = FindActor(mPhysicsUniverseId)) {
        mPhysicsUniverse = QueryInterfaceOf<IUniverse>(actor);
    }
}

const Vl::Core::Math::Vector3<float>& CameraControl::GetDirection()
{
    using Vl::Core::Reflection::QueryInterfaceOf;
    Vl::Orrel::Dag::ICamera* camera = CurrentCamera();
    // The scene universe is looked up by its identifier each time rather than held: a scene
    // that goes is then simply not found.
    const boost::intrusive_ptr<Vl::Orrel::Dag::IUniverse> scene =
        QueryInterfaceOf<Vl::Orrel::Dag::IUniverse>(Vl::Core::Engine::FindActor(mSceneUniverseId));
    if (camera == nullptr || !mPhysicsUniverse || !scene ||
        mPhysicsUniverse->GetSpace() == nullptr) {
        return mResult;
    }
    using Vector3 = Vl::Core::Math::Vector3<float>;
    const Vector3 d = camera->GetDirection();
    const Vector3 l = camera->GetLookAt();
    const float s = camera->GetDistance();
    // The eye sits the camera's distance back from the look-at point along the view direction:
    // look-at (0, 0, 0), distance 5 and direction (0, 0, 1) give eye (0, 0, -5).
    const Vector3 p(l.x - s * d.x, l.y - s * d.y, l.z - s * d.z);
    const std::vector<Vector3> hits = scene->RayQuery(p, d);
    bool accept = hits.empty();
    if (!accept) {
        // The physics kit's z axis runs opposite to the scene's, so z is negated: that eye and
        // look-at become (0, 0, 5) and (0, 0, 0).
        const float start[3] = {p.x, p.y, -p.z};
        const float end[3] = {l.x, l.y, -l.z};
        McdLineSegIntersectResult result;
        if (!McdSpaceGetLineSegIntersection(mPhysicsUniverse->GetSpace(), start, end, &result)) {
            accept = true;
        } else {
            // A hit still lets the view pass when its model is the one drawing the camera's own
            // target.
            accept = mPhysicsUniverse->GetDrawable(result.model) == camera->GetTarget();
        }
    }
    if (accept) {
        mLastAccepted = d;
        mResult = d;
    } else {
        // A blocked view answers the last accepted direction, which is (0, 0, 1) until some check
        // has passed.
        mResult = mLastAccepted;
    }
    return mResult;
}

void CameraControl::SetCamera(boost::intrusive_ptr<Vl::Orrel::Dag::ICamera>& camera)
{
    auto* actor = dynamic_cast<Vl::Core::Engine::Actor*>(camera.get());
    if (actor == nullptr) {
        // Only an actor can hold a watch: a camera that is none cannot be followed safely.
        return;
    }
    for (auto it = mCameras.begin(); it != mCameras.end(); ++it) {
        if (it->camera == camera.get()) {
            // Handed over again: it becomes the latest, keeping its watch.
            const WatchedCamera again = *it;
            mCameras.erase(it);
            mCameras.push_back(again);
            return;
        }
    }
    // The camera actor takes the watch as a child; this list keeps only raw pointers to both.
    boost::intrusive_ptr<CameraWatch> watch(new CameraWatch(*this));
    actor->AddChild(watch);
    mCameras.push_back({camera.get(), watch.get()});
}

void CameraControl::CameraGone(const CameraWatch& watch)
{
    for (auto it = mCameras.begin(); it != mCameras.end(); ++it) {
        if (it->watch == &watch) {
            // Dropping the entry makes the camera handed over before it current again.
            mCameras.erase(it);
            return;
        }
    }
}

Vl::Orrel::Dag::ICamera* CameraControl::CurrentCamera() const
{
    return mCameras.empty() ? nullptr : mCameras.back().camera;
}

} // namespace Vl::PhysicsKarma
