#include "Orrel/Dag/Culler.h"

#include "Orrel/Dag/Bucket.h"
#include "Orrel/Dag/ICamera.h"
#include "Orrel/Dag/OcclusionCuller.h"
#include "Orrel/Rendering/IDevice.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace Vl::Orrel::Dag {

namespace {

constexpr double PositionTolerance = 1e-8;

// The camera position of the sort in progress: the sort function is a plain function and
// takes its camera position from here (set by CullToBucket right before it sorts).
Vl::Core::Math::Vector3<float> gSortPosition;

} // namespace

Culler::Culler(boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device)
    : mDevice(device), mOcclusion(new OcclusionCuller(device))
{
}

Culler::Culler(const Culler& other)
    : Vl::Core::Reflection::RefCount(other), mDevice(other.mDevice), mOcclusion(other.mOcclusion),
      mRemembered(other.mRemembered)
{
}

Culler& Culler::operator=(const Culler& other)
{
    mDevice = other.mDevice;
    mOcclusion = other.mOcclusion;
    mRemembered = other.mRemembered;
    return *this;
}

Culler::~Culler() = default;

void Culler::CullToBucket(boost::intrusive_ptr<ICamera>& camera,
                          boost::intrusive_ptr<Sorter>& sorter,
                          boost::intrusive_ptr<Bucket>& bucket, bool firstPass)
{
    gSortPosition = camera->GetPosition();
    Sorter::SortFunction sort(&Culler::SortByCameraDistance);
    // The drawables may read the sorter again (nearest lights) or even render a pass of their
    // own; this loop works on the sorted copy, which keeps its drawables alive.
    const Sorter::Entries sorted = sorter->GetSorted(sort);

    if (firstPass) {
        mRemembered.clear();
        for (const auto& entry : sorted) {
            mRemembered.emplace(entry.first, entry.second);
            boost::intrusive_ptr<IDrawable> drawable = entry.first;
            drawable->Render(camera, sorter, bucket, entry.second);
        }
        return;
    }

    for (const auto& entry : sorted) {
        bool asked = false;
        auto twins = mRemembered.equal_range(entry.first);
        for (auto twin = twins.first; twin != twins.second; ++twin) {
            if (IsSamePosition(twin->second, entry.second)) {
                asked = true;
                break;
            }
        }
        // Asked after the search: Render may start a first pass that replaces mRemembered.
        if (asked) {
            boost::intrusive_ptr<IDrawable> drawable = entry.first;
            drawable->Render(camera, sorter, bucket, entry.second);
        }
    }
}

Sorter::Entries Culler::SortByCameraDistance(Sorter::Entries entries)
{
    const Vl::Core::Math::Vector3<float> c = gSortPosition;
    std::vector<Sorter::Entries::const_iterator> byIndex;
    std::vector<std::pair<float, std::size_t>> distances;
    byIndex.reserve(entries.size());
    distances.reserve(entries.size());
    for (auto entry = entries.cbegin(); entry != entries.cend(); ++entry) {
        const float* m = entry->second.Data();
        const float dx = c.x - m[12];
        const float dy = c.y - m[13];
        const float dz = c.z - m[14];
        float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        // NaN sorts last, so a broken matrix cannot break the ordering.
        if (std::isnan(d)) {
            d = std::numeric_limits<float>::infinity();
        }
        distances.emplace_back(d, byIndex.size());
        byIndex.push_back(entry);
    }
    std::stable_sort(distances.begin(), distances.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });

    Sorter::Entries result;
    for (const auto& distance : distances) {
        // Inserted without hint: after the entries of the same drawable already placed.
        result.insert(*byIndex[distance.second]);
    }
    return result;
}

bool Culler::IsSamePosition(const Vl::Core::Math::Matrix4x4<float>& a,
                            const Vl::Core::Math::Matrix4x4<float>& b)
{
    for (int i = 12; i <= 14; ++i) {
        const double x = a.Data()[i];
        const double y = b.Data()[i];
        if (!(x - PositionTolerance <= y && y <= x + PositionTolerance)) {
            return false;
        }
    }
    return true;
}

} // namespace Vl::Orrel::Dag
