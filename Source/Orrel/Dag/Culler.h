#pragma once
// Turns the sorter's entries of a pass into submissions to the bucket.

#include "Orrel/Dag/Export.h"
#include "Orrel/Dag/Sorter.h"

#include "Core/Math/Matrix4x4.h"
#include "Core/Math/Vector3.h"
#include "Core/Reflection/RefCount.h"

#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>
#include <cstddef>
#include <vector>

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

    // What the last first pass asked, in the sorter's entry type. Made on the first call after
    // a first pass; the reference holds until the next first pass.
    const Sorter::Entries& GetRemembered() const;
    const boost::shared_ptr<OcclusionCuller>& GetOcclusionCuller() const { return mOcclusion; }

private:
    using Sorted = std::vector<Sorter::Entry>;
    // One entry of the sorter while it is sorted: its drawable, distance and place in the sorter.
    struct SortKey {
        const IDrawable* drawable;
        float distance;
        std::size_t index;
    };

    // The entries of the sorter in the order the sort function gives them, into `sorted`.
    void Sort(Sorter& sorter, Sorted& sorted);
    // An empty list for the sorted entries, with the memory of an earlier one when there is one.
    boost::shared_ptr<Sorted> TakeSpare();
    // Keeps the memory of `sorted` for a later sort, emptied, when nothing else holds it.
    void KeepAsSpare(boost::shared_ptr<const Sorted>& sorted);
    void AskRemembered(const Sorted& sorted, boost::intrusive_ptr<ICamera>& camera,
                       boost::intrusive_ptr<Sorter>& sorter, boost::intrusive_ptr<Bucket>& bucket);

    boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice> mDevice;
    boost::shared_ptr<OcclusionCuller> mOcclusion;
    // The sorted entries of the last first pass (ordered by drawable identity), shared with the
    // pass that asks them and with copies of this culler: nobody changes them once made.
    boost::shared_ptr<const Sorted> mRemembered;
    // How many of them the first pass has asked so far; all of them once it is done.
    std::size_t mRememberedCount = 0;
    mutable Sorter::Entries mRememberedView;
    mutable bool mRememberedViewValid = true;
    // Working memory kept from pass to pass, always empty; copies of the culler do not take it.
    boost::shared_ptr<Sorted> mSpare;
    std::vector<SortKey> mKeys;
};

} // namespace Vl::Orrel::Dag
