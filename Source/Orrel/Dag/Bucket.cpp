#include "Orrel/Dag/Bucket.h"

#include "Orrel/Rendering/IDevice.h"
#include "Orrel/Shader/ICompiled.h"

#include "Core/Reflection/TypeName.h"

#include <typeinfo>

namespace Vl::Orrel::Dag {

Bucket::Bucket(boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device) : mDevice(device)
{
}

Bucket::Bucket(const Bucket& other)
    : Vl::Core::Reflection::RefCount(other), mEntries(other.mEntries), mDevice(other.mDevice),
      mFilter(other.mFilter)
{
}

Bucket& Bucket::operator=(const Bucket& other)
{
    mEntries = other.mEntries;
    mDevice = other.mDevice;
    mFilter = other.mFilter;
    return *this;
}

Bucket::~Bucket() = default;

void Bucket::Clear()
{
    mEntries.clear();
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
    // An insert without hint goes after the entries of equal key.
    mEntries.insert(Entries::value_type(compiled->GetSortKey(), Entry{compiled, variables}));
}

void Bucket::Draw()
{
    const unsigned long generation = mGeneration;
    for (auto entry = mEntries.rbegin(); entry != mEntries.rend(); ++entry) {
        // Local references, and a stop when a compiled object renders a pass of its own into
        // this bucket while it draws: that clears the entries this loop walks.
        boost::intrusive_ptr<Vl::Orrel::Shader::ICompiled> compiled = entry->second.compiled;
        boost::shared_ptr<Vl::Orrel::Shader::VariableSet> variables = entry->second.variables;
        compiled->Apply(variables);
        compiled->Draw(mDevice);
        if (mGeneration != generation) {
            return;
        }
    }
}

void Bucket::SetFilter(const std::set<std::string>& filter)
{
    mFilter = filter;
}

} // namespace Vl::Orrel::Dag
