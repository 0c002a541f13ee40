/*
 * Holds the state that one scene walk shares between its visit functions: transform stack, entered
 * flag, camera, sorter, ray and hits. Visit calls Reset before each root. DoEnter then culls that
 * root and pushes the transform of each transform group, and DoRender enters visible drawables in
 * the sorter with the current transform. For hidden groups and links it hands light placement to a
 * LightPlacer made when first needed, which works on this link's own stack, camera and sorter.
 */
#include "Orrel/Dag/visitors/ChainLink.h"

#include "Orrel/Dag/BoundsType.h"
#include "Orrel/Dag/Context/TransformStack.h"
#include "Orrel/Dag/ICamera.h"
#include "Orrel/Dag/Sorter.h"
#include "Orrel/Dag/Leafs/Light.h"
#include "Orrel/Dag/visitors/LightPlacer.h"
#include "Orrel/Dag/visitors/ObjectKind.h"
#include "Orrel/Dag/visitors/TransformGroupOf.h"

#include "Core/Debug/Exception.h"

namespace Vl::Orrel::Dag::Visitors {

ChainLink::ChainLink() : mStack(new Context::TransformStack())
{
}

ChainLink::ChainLink(const ChainLink& other)
    : Vl::Core::Reflection::RefCount(other),
      IChainLink(other), mStack(new Context::TransformStack(*other.mStack)), mEntered(other.mEntered), mCamera(other.mCamera),
      mSorter(other.mSorter), mRay(other.mRay), mHits(other.mHits)
{
}

ChainLink& ChainLink::operator=(const ChainLink& other)
{
    if (this != &other) {
        // mPlacer is kept, because it still refers to this link.
        mStack = new Context::TransformStack(*other.mStack);
    }
    mEntered = other.mEntered;
    mCamera = other.mCamera;
    mSorter = other.mSorter;
    mRay = other.mRay;
    mHits = other.mHits;
    return *this;
}

ChainLink::~ChainLink() = default;

boost::intrusive_ptr<Context::TransformStack>& ChainLink::GetTransformStack()
{
    return mStack;
}

void ChainLink::SetTransformStack(boost::intrusive_ptr<Context::TransformStack>& stack)
{
    mStack = stack;
}

void ChainLink::Reset()
{
    // Clearing the flag makes the next DoEnter treat its object as the root.
    mEntered = false;
    mStack->Reset();
}

void ChainLink::SetCamera(boost::intrusive_ptr<ICamera>& camera)
{
    mCamera = camera;
}

boost::intrusive_ptr<ICamera>& ChainLink::GetCamera()
{
    return mCamera;
}

void ChainLink::SetSorter(boost::intrusive_ptr<Sorter>& sorter)
{
    mSorter = sorter;
}

boost::intrusive_ptr<Sorter>& ChainLink::GetSorter()
{
    return mSorter;
}

int ChainLink::DoRender(const boost::intrusive_ptr<ISceneGraphObject>& object)
{
    if (!mCamera) {
        VL_THROW("Camera for mesh not set!");
    }
    const ObjectKind kind = KindOf(object.get());
    IDrawable* drawable = kind.drawable;
    if (drawable != nullptr && drawable->IsVisible()) {
        if (!mSorter) {
            VL_THROW("Sorter for the render walk not set");
        }
        drawable->AddToSorter(mCamera, mSorter, mStack->GetTransform());
    } else if (mSorter && !object->IsVisible() && Leafs::Light::AnyLightExists() &&
               (kind.group || drawable == nullptr)) {
        // The walk does not enter a hidden group or link, but the lights below it still light
        // what is in view: they are entered at their places all the same.
        if (!mPlacer) {
            // Made once and kept; it reads this link's stack, camera and sorter whenever it places
            // lights.
            mPlacer = new LightPlacer(*this);
        }
        boost::intrusive_ptr<ISceneGraphObject> hidden = object;
        mPlacer->PlaceBelow(hidden);
    }
    return 0;
}

int ChainLink::DoEnter(const boost::intrusive_ptr<ISceneGraphObject>& object)
{
    if (!mEntered) {
        // Only the first object after Reset is marked and culled; every later object of the walk
        // goes straight to the push below.
        mEntered = true;
        object->SetVisible(true);
        if (mCamera && object->HasBounds(WorldCulling)) {
            // The copy normalises the planes again, whatever the camera left in them.
            const Vl::Core::Math::Frustum<float> frustum(mCamera->GetFrustumPlanes());
            const Vl::Core::Math::Matrix4x4<float>& world = mStack->GetTransform();
            // The boxes are brought up to date with the current world transform before Cull reads
            // them.
            object->GetBounds(WorldCulling, world);
            object->Cull(frustum, world);
        }
    }
    if (IDrawable* group = TransformGroupOf(object.get())) {
        // Pushed for every transform group, including the root when it is one.
        mStack->PushTransform(group->GetTransform());
    }
    return 0;
}

void ChainLink::SetRay(const Ray& ray)
{
    mRay = ray;
}

std::vector<Vl::Core::Math::Vector3<float>>& ChainLink::GetRayHits()
{
    return mHits;
}

} // namespace Vl::Orrel::Dag::Visitors
