#pragma once
// A pool of occlusion queries that grows by doubling.

#include "Orrel/Dag/Export.h"

#include <boost/intrusive_ptr.hpp>
#include <vector>

namespace Vl::Orrel::Rendering {
class IDevice;
class IQuery;
} // namespace Vl::Orrel::Rendering

namespace Vl::Orrel::Dag {

struct QueryUnit {
    bool inUse = false;
    boost::intrusive_ptr<Vl::Orrel::Rendering::IQuery> query;
};

// Queries are never given back to the device while the pool lives.
class VL_DAG_API QueryPool {
public:
    // Makes `count` free queries on the device. Throws Vl::Core::Debug::Exception "Device does
    // not seem to support asynchronous occlusion queries" when the device gives none.
    QueryPool(boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device, int count);

    // The first free query, marked in use. When none is free the pool doubles (one unit when it
    // is empty) and the first new query is the answer. Throws as the constructor does.
    boost::intrusive_ptr<Vl::Orrel::Rendering::IQuery> Allocate();
    // Frees the first unit holding the query; a query the pool does not hold changes nothing.
    void Deallocate(boost::intrusive_ptr<Vl::Orrel::Rendering::IQuery>& query);

    const std::vector<QueryUnit>& GetUnits() const { return mUnits; }

private:
    QueryUnit AllocateNew();

    std::vector<QueryUnit> mUnits;
    boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice> mDevice;
};

} // namespace Vl::Orrel::Dag
