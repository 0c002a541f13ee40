#pragma once
// The state of the render walk and its two visit functions.

#include "Orrel/Dag/IChainLink.h"
#include "Orrel/Dag/visitors/LightPlacer.h"

namespace Vl::Orrel::Dag::Visitors {

class VL_DAG_API ChainLink : public IChainLink {
public:
    // A new transform stack (one identity), not entered, no camera, no sorter, a zero ray and no
    // hits.
    ChainLink();
    ChainLink(const ChainLink& other);
    ChainLink& operator=(const ChainLink& other);
    ~ChainLink() override;

    boost::intrusive_ptr<Context::TransformStack>& GetTransformStack() override;
    void SetTransformStack(boost::intrusive_ptr<Context::TransformStack>& stack) override;
    // Clears the entered flag and resets the transform stack.
    void Reset() override;
    void SetCamera(boost::intrusive_ptr<ICamera>& camera) override;
    boost::intrusive_ptr<ICamera>& GetCamera() override;
    void SetSorter(boost::intrusive_ptr<Sorter>& sorter) override;
    boost::intrusive_ptr<Sorter>& GetSorter() override;
    // Throws Vl::Core::Debug::Exception "Camera for mesh not set!" without a camera. A visible
    // drawable enters itself in the sorter (AddToSorter) with the current transform. Below a
    // hidden group or link, which the walk does not enter, every light is entered all the same
    // (LightPlacer), so that lights do not depend on their groups being in view.
    int DoRender(const boost::intrusive_ptr<ISceneGraphObject>& object) override;
    // For the first object after Reset (the root): marks it visible and, when a camera is set
    // and the object has a WorldCulling box, brings the boxes up to date (GetBounds) and culls
    // the subtree against a normalised copy of the camera's frustum. For a transform group:
    // pushes its transform.
    int DoEnter(const boost::intrusive_ptr<ISceneGraphObject>& object) override;
    void SetRay(const Ray& ray) override;
    std::vector<Vl::Core::Math::Vector3<float>>& GetRayHits() override;

    const Ray& GetRay() const { return mRay; }
    bool IsEntered() const { return mEntered; }

private:
    boost::intrusive_ptr<Context::TransformStack> mStack;
    bool mEntered = false;
    boost::intrusive_ptr<ICamera> mCamera;
    boost::intrusive_ptr<Sorter> mSorter;
    Ray mRay;
    std::vector<Vl::Core::Math::Vector3<float>> mHits;
    // Enters the lights below hidden groups and links; made when first needed, never copied.
    boost::intrusive_ptr<LightPlacer> mPlacer;
};

} // namespace Vl::Orrel::Dag::Visitors
