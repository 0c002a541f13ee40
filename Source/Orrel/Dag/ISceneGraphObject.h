#pragma once
// The root of every object of the scene graph: visiting, visibility, bounds and culling.

#include "Orrel/Dag/Export.h"

#include "Core/Math/Box.h"
#include "Core/Math/Frustum.h"
#include "Core/Math/Matrix4x4.h"
#include "Core/Reflection/IUnknown.h"

#include <boost/intrusive_ptr.hpp>

namespace Vl::Orrel::Dag {

class ISceneVisitor;

// Interfaces derive virtually so that one object implementing several of them (a transform group
// is a group and a drawable) has one ISceneGraphObject and one count.
class VL_DAG_API ISceneGraphObject : public Vl::Core::Reflection::IUnknown {
public:
    // A group hands each child it lets through to the visitor's Visit, in child order; a link
    // leaf its target group; other leaves do nothing. No caller reads the result.
    virtual int Accept(boost::intrusive_ptr<ISceneVisitor>& visitor) = 0;
    // Visible in the current walk, as set by SetVisible or Cull.
    virtual bool IsVisible() = 0;
    virtual void SetVisible(bool visible) = 0;
    // The box of the given BoundsType; for World and WorldCulling the object's box under `world`
    // (a group: the union of its children's boxes of that type).
    virtual const Vl::Core::Math::Box<float>&
    GetBounds(int boundsType, const Vl::Core::Math::Matrix4x4<float>& world) = 0;
    // Whether GetBounds of that type gives a meaningful box.
    virtual bool HasBounds(int boundsType) = 0;
    // Decides visibility for the current walk: groups test their stored box against the frustum
    // and pass the call on to their children when they stay visible; leaves become visible.
    virtual void Cull(const Vl::Core::Math::Frustum<float>& frustum,
                      const Vl::Core::Math::Matrix4x4<float>& world) = 0;
};

} // namespace Vl::Orrel::Dag
