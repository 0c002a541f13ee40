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
bool ByIdentity(const boost::intrusive_ptr<IDrawable>& a, const boost::intrusive_ptr<IDrawable>& b)
{
    return std::less<IDrawable*>()(a.get(), b.get());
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
        mLights.insert(std::upper_bound(mLights.begin(), mLights.end(), drawable, &ByIdentity),
                       drawable);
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
    if (count <= 0) {
        return lights;
    }
    if (count == 1 && mLights.size() > 1) {
        // The compiled objects' case, once per submission: one scan, the first of equals wins.
        const Vl::Core::Math::Vector3<float> p = drawable->GetPosition();
        const boost::intrusive_ptr<IDrawable>* best = nullptr;
        float bestDistance = 0.0f;
        for (const auto& light : mLights) {
            const float d = SortableDistance(SquaredDistance(light->GetPosition(), p));
            if (best == nullptr || d < bestDistance) {
                best = &light;
                bestDistance = d;
            }
        }
        lights.push_back(*best);
        return lights;
    }
    if (mLights.size() <= std::size_t(count)) {
        return mLights;
    }
    lights = mLights;

    const Vl::Core::Math::Vector3<float> p = drawable->GetPosition();
    std::vector<std::pair<float, std::size_t>> distances;
    distances.reserve(lights.size());
    for (std::size_t i = 0; i < lights.size(); ++i) {
        distances.emplace_back(SortableDistance(SquaredDistance(lights[i]->GetPosition(), p)), i);
    }
    // Ascending distance, equal distances in entry order; only the first `count` are needed.
    auto nearer = [](const std::pair<float, std::size_t>& a, const std::pair<float, std::size_t>& b) {
        return a.first < b.first || (a.first == b.first && a.second < b.second);
    };
    std::partial_sort(distances.begin(), distances.begin() + count, distances.end(), nearer);

    std::vector<boost::intrusive_ptr<IDrawable>> nearest;
    nearest.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        nearest.push_back(lights[distances[std::size_t(i)].second]);
    }
    return nearest;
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
