#pragma once
// The draw queue of one render pass: compiled objects with their per-instance variables,
// ordered by sort key and filtered by class.

#include "Orrel/Dag/Export.h"

#include "Core/Reflection/RefCount.h"

#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Vl::Orrel::Rendering {
class IDevice;
}
namespace Vl::Orrel::Shader {
class ICompiled;
class VariableSet;
} // namespace Vl::Orrel::Shader

namespace Vl::Orrel::Dag {

class VL_DAG_API Bucket : public virtual Vl::Core::Reflection::RefCount {
public:
    struct Entry {
        boost::intrusive_ptr<Vl::Orrel::Shader::ICompiled> compiled;
        // Shared with the submitter, not copied.
        boost::shared_ptr<Vl::Orrel::Shader::VariableSet> variables;
    };
    // By sort key, ascending; equal keys in the order added.
    using Entries = std::multimap<int, Entry>;

    // Empty entries and filter; draws on the device.
    explicit Bucket(boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device);
    Bucket(const Bucket& other);
    Bucket& operator=(const Bucket& other);
    ~Bucket() override;

    // Removes every entry; the filter and the device stay.
    virtual void Clear();
    // Adds the entry under the compiled object's sort key, after the entries of equal key,
    // unless the filter is not empty and lacks the object's class name (the converted run-time
    // type name). Neither argument may be null.
    virtual void Add(boost::intrusive_ptr<Vl::Orrel::Shader::ICompiled>& compiled,
                     boost::shared_ptr<Vl::Orrel::Shader::VariableSet>& variables);
    // From the highest key to the lowest, equal keys from the last added to the first: Apply
    // with the entry's variables, then Draw on the device. An entry whose "WorldMatrix" mirrors
    // (negative determinant) is drawn with CullMode Clockwise, and CounterClockwise is set again
    // after it. Keeps the entries.
    virtual void Draw();
    // The class names the pass admits; empty admits every class.
    virtual void SetFilter(const std::set<std::string>& filter);

    // The entries in their order. Made on the first call after a change; the reference holds
    // until the next Add or Clear.
    const Entries& GetEntries() const;
    const std::set<std::string>& GetFilter() const { return mFilter; }

private:
    // Every pass adds an entry per drawn object: they are kept in a vector in the order added
    // (its memory reused from pass to pass) and put in key order when drawn.
    std::vector<std::pair<int, Entry>> mAdded;
    mutable Entries mOrdered;
    mutable bool mOrderedValid = true;
    // Working memory of Draw when the keys were not added in ascending order.
    std::vector<std::size_t> mOrder;
    boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice> mDevice;
    std::set<std::string> mFilter;
    unsigned long mGeneration = 0; // counts Clear calls, so Draw notices one made while it runs
};

} // namespace Vl::Orrel::Dag
