#pragma once
// The state of a scene walk: transform stack, camera and sorter of the pass, and a ray with its
// hits. Its DoEnter and DoRender are the functions of the render walk.

#include "Orrel/Dag/Export.h"
#include "Orrel/Dag/Ray.h"

#include "Core/Math/Vector3.h"
#include "Core/Reflection/IUnknown.h"

#include <boost/intrusive_ptr.hpp>
#include <vector>

namespace Vl::Orrel::Dag {

namespace Context {
class TransformStack;
}
class ICamera;
class ISceneGraphObject;
class Sorter;

class VL_DAG_API IChainLink : public Vl::Core::Reflection::IUnknown {
public:
    virtual boost::intrusive_ptr<Context::TransformStack>& GetTransformStack() = 0;
    virtual void SetTransformStack(boost::intrusive_ptr<Context::TransformStack>& stack) = 0;
    // Starts a new walk: the next object entered is treated as a root.
    virtual void Reset() = 0;
    virtual void SetCamera(boost::intrusive_ptr<ICamera>& camera) = 0;
    virtual boost::intrusive_ptr<ICamera>& GetCamera() = 0;
    virtual void SetSorter(boost::intrusive_ptr<Sorter>& sorter) = 0;
    virtual boost::intrusive_ptr<Sorter>& GetSorter() = 0;
    // Enters a visible drawable in the sorter with the current transform. Returns 0.
    virtual int DoRender(const boost::intrusive_ptr<ISceneGraphObject>& object) = 0;
    // Culls the subtree of a root, pushes a transform group's matrix. Returns 0.
    virtual int DoEnter(const boost::intrusive_ptr<ISceneGraphObject>& object) = 0;
    virtual void SetRay(const Ray& ray) = 0;
    virtual std::vector<Vl::Core::Math::Vector3<float>>& GetRayHits() = 0;
};

} // namespace Vl::Orrel::Dag
