#include "Orrel/Dag/Culler.h"

#include "Orrel/Dag/Bucket.h"
#include "Orrel/Dag/ICamera.h"
#include "Orrel/Dag/OcclusionCuller.h"
#include "Orrel/Rendering/IDevice.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace Vl::Orrel::Dag {

namespace {

constexpr double PositionTolerance = 1e-8;

// The camera position of the sort in progress: the sort function is a plain function and
// takes its camera position from here (set by CullToBucket right before it sorts).
Vl::Core::Math::Vector3<float> gSortPosition;

// The distance of the matrix's translation from the sort's camera position; NaN sorts last, so a
// broken matrix cannot break the ordering.
float CameraDistance(const Vl::Core::Math::Matrix4x4<float>& matrix)
{
    const Vl::Core::Math::Vector3<float>& c = gSortPosition;
    const float* m = matrix.Data();
    const float dx = c.x - m[12];
    const float dy = c.y - m[13];
    const float dz = c.z - m[14];
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    return std::isnan(d) ? std::numeric_limits<float>::infinity() : d;
}

} // namespace

Culler::Culler(boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device)
    : mDevice(device), mOcclusion(new OcclusionCuller(device))
{
}

Culler::Culler(const Culler& other)
    : Vl::Core::Reflection::RefCount(other), mDevice(other.mDevice), mOcclusion(other.mOcclusion),
      mRemembered(other.mRemembered), mRememberedCount(other.mRememberedCount),
      mRememberedViewValid(false)
{
}

Culler& Culler::operator=(const Culler& other)
{
    mDevice = other.mDevice;
    mOcclusion = other.mOcclusion;
    mRemembered = other.mRemembered;
    mRememberedCount = other.mRememberedCount;
    mRememberedViewValid = false;
    return *this;
}

Culler::~Culler() = default;

void Culler::CullToBucket(boost::intrusive_ptr<ICamera>& camera,
                          boost::intrusive_ptr<Sorter>& sorter,
                          boost::intrusive_ptr<Bucket>& bucket, bool firstPass)
{
    gSortPosition = camera->GetPosition();
    // The drawables may read the sorter again (nearest lights) or even render a pass of their
    // own; the loops work on the sorted copy, which keeps its drawables alive.
    boost::shared_ptr<Sorted> sorted = TakeSpare();
    Sort(*sorter, *sorted);
    if (firstPass) {
        // Every entry is remembered right before it is asked: a drawable that throws leaves the
        // entries after it neither asked nor remembered.
        KeepAsSpare(mRemembered);
        mRemembered = sorted;
        mRememberedCount = 0;
        mRememberedViewValid = false;
        const boost::shared_ptr<const Sorted> asking = mRemembered;
        for (std::size_t i = 0; i < sorted->size(); ++i) {
            // A nested pass that replaced the memory without handing it back keeps its own.
            if (mRemembered == asking) {
                mRememberedCount = i + 1;
                mRememberedViewValid = false;
            }
            const Sorter::Entry& entry = (*sorted)[i];
            boost::intrusive_ptr<IDrawable> drawable = entry.first;
            drawable->Render(camera, sorter, bucket, entry.second);
        }
        return;
    }

    // The copy lets its drawables go when the pass ends, however it ends.
    boost::shared_ptr<const Sorted> done = std::move(sorted);
    struct KeepWhenDone {
        Culler& culler;
        boost::shared_ptr<const Sorted>& sorted;
        ~KeepWhenDone() { culler.KeepAsSpare(sorted); }
    } keep{*this, done};
    AskRemembered(*done, camera, sorter, bucket);
}

void Culler::AskRemembered(const Sorted& sorted, boost::intrusive_ptr<ICamera>& camera,
                           boost::intrusive_ptr<Sorter>& sorter, boost::intrusive_ptr<Bucket>& bucket)
{
    const auto byIdentity = [](const Sorter::Entry& twin, const IDrawable* drawable) {
        return std::less<const IDrawable*>()(twin.first.get(), drawable);
    };
    for (const Sorter::Entry& entry : sorted) {
        if (!mRemembered) {
            return;
        }
        // The remembered entries are ordered by drawable: its twins lie together.
        const auto begin = mRemembered->begin();
        const auto end = begin + std::ptrdiff_t(mRememberedCount);
        bool asked = false;
        for (auto twin = std::lower_bound(begin, end, entry.first.get(), byIdentity);
             twin != end && twin->first == entry.first; ++twin) {
            if (IsSamePosition(twin->second, entry.second)) {
                asked = true;
                break;
            }
        }
        // Asked after the search: Render may start a first pass that replaces the memory.
        if (asked) {
            boost::intrusive_ptr<IDrawable> drawable = entry.first;
            drawable->Render(camera, sorter, bucket, entry.second);
        }
    }
}

boost::shared_ptr<Culler::Sorted> Culler::TakeSpare()
{
    boost::shared_ptr<Sorted> spare;
    spare.swap(mSpare);
    if (!spare) {
        spare = boost::make_shared<Sorted>();
    }
    return spare;
}

void Culler::KeepAsSpare(boost::shared_ptr<const Sorted>& sorted)
{
    if (sorted && sorted.unique()) {
        boost::shared_ptr<Sorted> spare = boost::const_pointer_cast<Sorted>(sorted);
        sorted.reset();
        spare->clear();
        mSpare = spare;
    }
}

void Culler::Sort(Sorter& sorter, Sorted& sorted)
{
    if (typeid(sorter) != typeid(Sorter)) {
        // A sorter of another class may answer GetSorted its own way: ask it.
        Sorter::SortFunction sort(&Culler::SortByCameraDistance);
        const Sorter::Entries result = sorter.GetSorted(sort);
        sorted.assign(result.begin(), result.end());
        return;
    }

    // The sorter's own GetSorted hands its entries to SortByCameraDistance, whose answer is
    // keyed by drawable: by drawable identity, then each drawable's entries by ascending
    // distance, equal distances in the order added. The same order straight from the entries in
    // the order added, with one sort of small keys instead of tree inserts.
    const std::vector<Sorter::Entry>& added = sorter.GetAdded();
    mKeys.clear();
    mKeys.reserve(added.size());
    for (std::size_t i = 0; i < added.size(); ++i) {
        mKeys.push_back({added[i].first.get(), CameraDistance(added[i].second), i});
    }
    const auto before = [](const SortKey& a, const SortKey& b) {
        if (a.drawable != b.drawable) {
            return std::less<const IDrawable*>()(a.drawable, b.drawable);
        }
        if (a.distance != b.distance) {
            return a.distance < b.distance;
        }
        return a.index < b.index;
    };
    // Walks usually meet drawables in the order they were made, which is often their order.
    if (!std::is_sorted(mKeys.begin(), mKeys.end(), before)) {
        std::sort(mKeys.begin(), mKeys.end(), before);
    }
    sorted.reserve(mKeys.size());
    for (const SortKey& key : mKeys) {
        sorted.push_back(added[key.index]);
    }
}

const Sorter::Entries& Culler::GetRemembered() const
{
    if (!mRememberedViewValid) {
        mRememberedView.clear();
        if (mRemembered) {
            // Already in entry order: each insert goes at the end.
            for (std::size_t i = 0; i < mRememberedCount; ++i) {
                const Sorter::Entry& entry = (*mRemembered)[i];
                mRememberedView.emplace_hint(mRememberedView.end(), entry.first, entry.second);
            }
        }
        mRememberedViewValid = true;
    }
    return mRememberedView;
}

Sorter::Entries Culler::SortByCameraDistance(Sorter::Entries entries)
{
    struct Placed {
        Sorter::Entries::iterator entry;
        float distance;
    };
    std::vector<Placed> placed;
    placed.reserve(entries.size());
    for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
        placed.push_back({entry, CameraDistance(entry->second)});
    }
    // The entries come grouped by drawable; within each group by ascending distance, equal
    // distances in the order of the entries.
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        if (a.entry->first != b.entry->first) {
            return std::less<IDrawable*>()(a.entry->first.get(), b.entry->first.get());
        }
        return a.distance < b.distance;
    });

    // The nodes move over in that order, each after the entries of its drawable placed before.
    Sorter::Entries result;
    for (const Placed& p : placed) {
        result.insert(result.end(), entries.extract(p.entry));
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
