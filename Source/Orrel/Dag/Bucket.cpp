#include "Orrel/Dag/Bucket.h"

#include "Orrel/Rendering/IDevice.h"
#include "Orrel/Rendering/MirroredCull.h"
#include "Orrel/Shader/ICompiled.h"
#include "Orrel/Shader/ShaderUtility.h"

#include "Core/Reflection/TypeName.h"

#include <typeinfo>

namespace Vl::Orrel::Dag {

Bucket::Bucket(boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device) : mDevice(device)
{
}

Bucket::Bucket(const Bucket& other)
    : Vl::Core::Reflection::RefCount(other), mAdded(other.mAdded), mOrderedValid(false),
      mDevice(other.mDevice), mFilter(other.mFilter)
{
}

Bucket& Bucket::operator=(const Bucket& other)
{
    if (this != &other) {
        mAdded = other.mAdded;
        mOrdered.clear();
        mOrderedValid = false;
        mDevice = other.mDevice;
        mFilter = other.mFilter;
    }
    return *this;
}

Bucket::~Bucket() = default;

void Bucket::Clear()
{
    mAdded.clear();
    mOrdered.clear();
    mOrderedValid = true;
    ++mGeneration;
}

void Bucket::Add(boost::intrusive_ptr<Vl::Orrel::Shader::ICompiled>& compiled,
                 boost::shared_ptr<Vl::Orrel::Shader::VariableSet>& variables)
{
    // The class name is only worked out when a filter is set; the first pass of a frame has none.
    if (!mFilter.empty()) {
        const std::string name = Vl::Core::Reflection::ConvertCppTypename(typeid(*compiled).name());
        if (mFilter.count(name) == 0) {
            return;
        }
    }
    mAdded.emplace_back(compiled->GetSortKey(), Entry{compiled, variables});
    if (mOrderedValid && !mOrdered.empty()) {
        mOrdered.clear();
    }
    mOrderedValid = false;
}

const Bucket::Entries& Bucket::GetEntries() const
{
    if (!mOrderedValid) {
        mOrdered.clear();
        // An insert without hint goes after the entries of equal key.
        for (const auto& entry : mAdded) {
            mOrdered.insert(Entries::value_type(entry.first, entry.second));
        }
        mOrderedValid = true;
    }
    return mOrdered;
}

void Bucket::Draw()
{
    const unsigned long generation = mGeneration;
    // From the highest key to the lowest, equal keys from the last added to the first: the
    // order added read backwards when the keys came ascending (one key for all, usually),
    // otherwise the stable key order read backwards. Entries added while the bucket draws wait
    // for the next Draw.
    const std::size_t count = mAdded.size();
    bool ascending = true;
    for (std::size_t i = 1; i < count && ascending; ++i) {
        ascending = mAdded[i - 1].first <= mAdded[i].first;
    }
    std::vector<std::size_t> order;
    if (!ascending) {
        order.swap(mOrder); // a compiled object drawing a pass of its own may draw this bucket
        order.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            order[i] = i;
        }
        std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
            return mAdded[a].first < mAdded[b].first;
        });
    }
    for (std::size_t n = count; n-- > 0;) {
        const Entry& entry = mAdded[ascending ? n : order[n]].second;
        // Local references, and a stop when a compiled object renders a pass of its own into
        // this bucket while it draws: that clears the entries this loop walks.
        boost::intrusive_ptr<Vl::Orrel::Shader::ICompiled> compiled = entry.compiled;
        boost::shared_ptr<Vl::Orrel::Shader::VariableSet> variables = entry.variables;
        compiled->Apply(variables);
        {
            // A mirroring world matrix turns the winding of the object's faces on screen.
            const Vl::Orrel::Rendering::MirroredCull cull(
                mDevice, variables && Vl::Orrel::Rendering::IsMirroring(
                                        Vl::Orrel::Shader::WorldMatrixOf(*variables)));
            compiled->Draw(mDevice);
        }
        if (mGeneration != generation) {
            break;
        }
    }
    if (!ascending && mOrder.empty()) {
        order.swap(mOrder);
    }
}

void Bucket::SetFilter(const std::set<std::string>& filter)
{
    mFilter = filter;
}

} // namespace Vl::Orrel::Dag
