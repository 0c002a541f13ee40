#include "Orrel/Dag/Sorter.h"

#include "Orrel/Dag/IDrawable.h"
#include "Orrel/Dag/Leafs/Light.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <functional>

namespace Vl::Orrel::Dag {

namespace {

// NaN sorts after every number, so a broken position cannot break the ordering.
float SortableDistance(float d)
{
    return std::isnan(d) ? std::numeric_limits<float>::infinity() : d;
}

float SquaredDistance(const Vl::Core::Math::Vector3<float>& l, const Vl::Core::Math::Vector3<float>& p)
{
    const float dx = l.x - p.x;
    const float dy = l.y - p.y;
    const float dz = l.z - p.z;
    return dx * dx + dy * dy + dz * dz;
}

// Entry order: by drawable identity; an entry goes after the entries of the same drawable.
template <typename LightEntry>
bool ByIdentity(const LightEntry& a, const LightEntry& b)
{
    return std::less<IDrawable*>()(a.entry.first.get(), b.entry.first.get());
}

// Where the light of an entry stands: a light leaf at the place of the entry, any other light at
// its own position.
template <typename LightEntry>
Vl::Core::Math::Vector3<float> LightPosition(const LightEntry& light)
{
    return light.leaf != nullptr ? light.leaf->PositionAt(light.entry.second)
                                 : light.entry.first->GetPosition();
}

// Puts every light leaf among the chosen entries at its place nearest the drawable (distances by
// entry, as computed for all light entries).
template <typename LightEntry>
void MoveToNearestPlaces(const std::vector<LightEntry>& lights, const std::vector<float>& distances,
                         const std::vector<std::size_t>& chosen)
{
    for (const std::size_t index : chosen) {
        Leafs::Light* leaf = lights[index].leaf;
        if (leaf == nullptr || !leaf->IsPlacedByGroup()) {
            continue;
        }
        std::size_t best = index;
        for (std::size_t i = 0; i < lights.size(); ++i) {
            if (lights[i].leaf == leaf && distances[i] < distances[best]) {
                best = i;
            }
        }
        leaf->MoveTo(lights[best].entry.second);
    }
}

} // namespace

Sorter::Sorter() : mLightTest(&Sorter::IsLightLeaf)
{
}

Sorter::Sorter(LightTest lightTest) : mLightTest(std::move(lightTest))
{
}

Sorter::Sorter(const Sorter& other)
    : Vl::Core::Reflection::RefCount(other), mAdded(other.mAdded), mOrderedValid(false),
      mLights(other.mLights), mLightTest(other.mLightTest)
{
}

Sorter& Sorter::operator=(const Sorter& other)
{
    if (this != &other) {
        mAdded = other.mAdded;
        mOrdered.clear();
        mOrderedValid = false;
        mLights = other.mLights;
        mLightTest = other.mLightTest;
    }
    return *this;
}

Sorter::~Sorter() = default;

void Sorter::Clear()
{
    mAdded.clear();
    mOrdered.clear();
    mOrderedValid = true;
    mLights.clear();
}

void Sorter::Add(boost::intrusive_ptr<IDrawable>& drawable,
                 const Vl::Core::Math::Matrix4x4<float>& world)
{
    mAdded.emplace_back(drawable, world);
    if (mOrderedValid && !mOrdered.empty()) {
        mOrdered.clear();
    }
    mOrderedValid = false;
    if (drawable && mLightTest && mLightTest(*drawable)) {
        const LightEntry light{Entry(drawable, world), dynamic_cast<Leafs::Light*>(drawable.get())};
        mLights.insert(
            std::upper_bound(mLights.begin(), mLights.end(), light, &ByIdentity<LightEntry>), light);
    }
}

const Sorter::Entries& Sorter::GetEntries() const
{
    if (!mOrderedValid) {
        mOrdered.clear();
        // Inserted without hint in the order added: after the entries of the same drawable.
        for (const Entry& entry : mAdded) {
            mOrdered.emplace(entry.first, entry.second);
        }
        mOrderedValid = true;
    }
    return mOrdered;
}

Sorter::Entries Sorter::GetSorted(SortFunction& function)
{
    return function(GetEntries());
}

std::vector<boost::intrusive_ptr<IDrawable>>
Sorter::GetNearestLights(boost::intrusive_ptr<IDrawable> drawable, int count)
{
    std::vector<boost::intrusive_ptr<IDrawable>> lights;
    if (count <= 0 || mLights.empty()) {
        return lights;
    }
    const Vl::Core::Math::Vector3<float> p =
        drawable ? drawable->GetPosition() : Vl::Core::Math::Vector3<float>();
    std::vector<float> distances;
    distances.reserve(mLights.size());
    for (const LightEntry& light : mLights) {
        distances.push_back(SortableDistance(SquaredDistance(LightPosition(light), p)));
    }

    std::vector<std::size_t> chosen;
    if (count == 1 && mLights.size() > 1) {
        // The compiled objects' case, once per submission: one scan, the first of equals wins.
        std::size_t best = 0;
        for (std::size_t i = 1; i < mLights.size(); ++i) {
            if (distances[i] < distances[best]) {
                best = i;
            }
        }
        chosen.push_back(best);
    } else if (mLights.size() <= std::size_t(count)) {
        for (std::size_t i = 0; i < mLights.size(); ++i) {
            chosen.push_back(i);
        }
    } else {
        std::vector<std::pair<float, std::size_t>> order;
        order.reserve(mLights.size());
        for (std::size_t i = 0; i < mLights.size(); ++i) {
            order.emplace_back(distances[i], i);
        }
        // Ascending distance, equal distances in entry order; only the first `count` are needed.
        auto nearer = [](const std::pair<float, std::size_t>& a,
                         const std::pair<float, std::size_t>& b) {
            return a.first < b.first || (a.first == b.first && a.second < b.second);
        };
        std::partial_sort(order.begin(), order.begin() + count, order.end(), nearer);
        for (int i = 0; i < count; ++i) {
            chosen.push_back(order[std::size_t(i)].second);
        }
    }

    MoveToNearestPlaces(mLights, distances, chosen);
    lights.reserve(chosen.size());
    for (std::size_t index : chosen) {
        lights.push_back(mLights[index].entry.first);
    }
    return lights;
}

void Sorter::SetLightTest(LightTest lightTest)
{
    mLightTest = std::move(lightTest);
}

bool Sorter::IsLightLeaf(IDrawable& drawable)
{
    // A class derived from the light leaf is a light too, as the light generator takes it.
    return dynamic_cast<Leafs::Light*>(&drawable) != nullptr;
}

} // namespace Vl::Orrel::Dag
