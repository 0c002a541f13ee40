#pragma once
// Turns the sorter's entries of a pass into submissions to the bucket.

#include "Orrel/Dag/Export.h"
#include "Orrel/Dag/Sorter.h"

#include "Core/Math/Matrix4x4.h"
#include "Core/Math/Vector3.h"
#include "Core/Reflection/RefCount.h"

#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>

namespace Vl::Orrel::Rendering {
class IDevice;
}

namespace Vl::Orrel::Dag {

class Bucket;
class ICamera;
class OcclusionCuller;

// In the first pass of a frame every entry is asked to render and remembered; in later passes
// only the entries asked in the first pass at the same position are asked again.
class VL_DAG_API Culler : public Vl::Core::Reflection::RefCount {
public:
    // Keeps the device and makes an occlusion culler on it (which asks for 10 queries and throws
    // when the device gives none).
    explicit Culler(boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device);
    Culler(const Culler& other);
    Culler& operator=(const Culler& other);
    ~Culler() override;

    // Sorts the entries by distance from the camera (SortByCameraDistance) and asks each
    // drawable to Render with the camera, sorter, bucket and its entry's matrix; see the class.
    // Exceptions of a drawable pass through and leave the remaining entries unasked.
    virtual void CullToBucket(boost::intrusive_ptr<ICamera>& camera,
                              boost::intrusive_ptr<Sorter>& sorter,
                              boost::intrusive_ptr<Bucket>& bucket, bool firstPass);

    // The entries of each drawable from the nearest to the farthest from the position last
    // handed over by CullToBucket (process-wide), equal distances in entry order. Distances are
    // those of the translation row of each entry's matrix.
    static Sorter::Entries SortByCameraDistance(Sorter::Entries entries);
    // True when b's translation lies within 1e-8 of a's on every axis.
    static bool IsSamePosition(const Vl::Core::Math::Matrix4x4<float>& a,
                               const Vl::Core::Math::Matrix4x4<float>& b);

    const Sorter::Entries& GetRemembered() const { return mRemembered; }
    const boost::shared_ptr<OcclusionCuller>& GetOcclusionCuller() const { return mOcclusion; }

private:
    boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice> mDevice;
    boost::shared_ptr<OcclusionCuller> mOcclusion;
    Sorter::Entries mRemembered;
};

} // namespace Vl::Orrel::Dag
