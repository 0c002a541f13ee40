#pragma once
// The hit test of the ray walk: which leaves' world boxes a ray meets, and where.

#include "Orrel/Dag/Export.h"
#include "Orrel/Dag/Ray.h"

#include "Core/Math/Box.h"
#include "Core/Math/Vector3.h"

#include <boost/intrusive_ptr.hpp>

#include <vector>

namespace Vl::Orrel::Dag {
class IChainLink;
class ISceneGraphObject;
} // namespace Vl::Orrel::Dag

namespace Vl::Orrel::Dag::Visitors {

// The distance along the ray (in units of its direction) at which it enters the box, 0 when it
// starts inside; false when it misses the box, the box lies behind it or the box is empty.
VL_DAG_API bool RayMeetsBox(const Ray& ray, const Vl::Core::Math::Box<float>& box,
                            float& distance);

// A function of the ray walk: pushes a transform group's matrix (the walk pops it again) and,
// for a drawable leaf with a world box, adds the point where the ray enters that box to the
// chain link's hits. Groups answer for their children, so only leaves are tested. Returns 0.
VL_DAG_API int AddRayHit(IChainLink& link, const Ray& ray,
                         const boost::intrusive_ptr<ISceneGraphObject>& object);

// Orders the hits nearest first along the ray and drops repeats of one point (a link and the
// mesh it shows answer the same box).
VL_DAG_API void SortRayHits(const Ray& ray, std::vector<Vl::Core::Math::Vector3<float>>& hits);

} // namespace Vl::Orrel::Dag::Visitors
