/*
 * Tests a scene walk's ray against the world boxes of drawable leaves and collects where it enters
 * them. The walk calls AddRayHit on each object it reaches, and a transform group pushes its
 * matrix, so every leaf's box is built under the stack's current transform. RayMeetsBox does the
 * box test, and SortRayHits then orders the gathered points along the ray.
 */
#include "Orrel/Dag/visitors/RayHits.h"

#include "Orrel/Dag/BoundsType.h"
#include "Orrel/Dag/Context/TransformStack.h"
#include "Orrel/Dag/IChainLink.h"
#include "Orrel/Dag/IDrawable.h"
#include "Orrel/Dag/IGroup.h"
#include "Orrel/Dag/visitors/TransformGroupOf.h"

#include <algorithm>
#include <cmath>

namespace Vl::Orrel::Dag::Visitors {

namespace {

bool IsFinite(const Vl::Core::Math::Vector3<float>& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

bool RayMeetsBox(const Ray& ray, const Vl::Core::Math::Box<float>& box, float& distance)
{
    // A ray that is not made of numbers meets nothing (its points would not be numbers either).
    if (!IsFinite(ray.origin) || !IsFinite(ray.direction)) {
        return false;
    }
    // An empty or NaN box is rejected here, before the slabs, because an inverted slab would give
    // no sensible enter and leave.
    if (!(box.min.x <= box.max.x && box.min.y <= box.max.y && box.min.z <= box.max.z)) {
        return false;
    }
    // Slab test: on each axis the near and far planes come from the sign of the reciprocal.
    float enter = -INFINITY;
    float leave = INFINITY;
    // Worked example on x: origin.x 0, inverseDirection.x 1, box from 2 to 4 gives t0 2 and t1 4.
    // With the other axes not narrowing it, the ray enters at 2.
    for (int axis = 0; axis < 3; ++axis) {
        const float nearPlane = ray.sign[axis] ? box.max[axis] : box.min[axis];
        const float farPlane = ray.sign[axis] ? box.min[axis] : box.max[axis];
        const float t0 = (nearPlane - ray.origin[axis]) * ray.inverseDirection[axis];
        const float t1 = (farPlane - ray.origin[axis]) * ray.inverseDirection[axis];
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
    }
    // enter above leave means the slabs do not overlap, so the ray misses. leave below 0 means the
    // whole box lies behind the origin.
    if (!(enter <= leave) || !(leave >= 0.0f)) {
        return false;
    }
    // A ray starting inside the box has a negative enter, so it is clamped to 0 and the hit is the
    // origin itself.
    distance = std::max(enter, 0.0f);
    // An entry at infinity is refused rather than giving an infinite distance.
    return std::isfinite(distance);
}

int AddRayHit(IChainLink& link, const Ray& ray,
              const boost::intrusive_ptr<ISceneGraphObject>& object)
{
    // Tested before the plain group case because a transform group is also a group. Skipping the
    // push here would leave SceneVisitor's pop for this group without a matching push.
    if (IDrawable* group = TransformGroupOf(object.get())) {
        link.GetTransformStack()->PushTransform(group->GetTransform());
        return 0;
    }
    if (dynamic_cast<IGroup*>(object.get()) != nullptr) {
        return 0;
    }
    IDrawable* drawable = dynamic_cast<IDrawable*>(object.get());
    if (drawable == nullptr || !drawable->HasBounds(World)) {
        return 0;
    }
    // The box is built under the transform stack as it stands at this leaf, which holds every
    // transform group above it.
    const Vl::Core::Math::Box<float> box =
        drawable->GetBounds(World, link.GetTransformStack()->GetTransform());
    float distance = 0.0f;
    if (RayMeetsBox(ray, box, distance)) {
        const Vl::Core::Math::Vector3<float>& o = ray.origin;
        const Vl::Core::Math::Vector3<float>& d = ray.direction;
        const Vl::Core::Math::Vector3<float> hit(o.x + distance * d.x, o.y + distance * d.y,
                                                 o.z + distance * d.z);
        // distance times direction can overflow even when both are finite, so the point itself is
        // checked.
        if (IsFinite(hit)) {
            link.GetRayHits().push_back(hit);
        }
    }
    return 0;
}

void SortRayHits(const Ray& ray, std::vector<Vl::Core::Math::Vector3<float>>& hits)
{
    const auto along = [&ray](const Vl::Core::Math::Vector3<float>& p) {
        // The key is the dot product of (p - origin) with direction, so it grows with distance
        // along the ray without dividing by the direction's length.
        return (p.x - ray.origin.x) * ray.direction.x + (p.y - ray.origin.y) * ray.direction.y +
               (p.z - ray.origin.z) * ray.direction.z;
    };
    std::stable_sort(hits.begin(), hits.end(),
                     [&along](const auto& a, const auto& b) { return along(a) < along(b); });
    // unique drops only neighbours that compare equal, so a repeated point is removed only when
    // the sort has placed it next to its twin.
    hits.erase(std::unique(hits.begin(), hits.end()), hits.end());
}

} // namespace Vl::Orrel::Dag::Visitors
