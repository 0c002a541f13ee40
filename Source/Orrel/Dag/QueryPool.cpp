/*
 * Keeps device occlusion queries, each with an in-use flag. Allocate hands out the first free one
 * and grows the vector when none is free, and Deallocate clears the flag by matching the pointer.
 * Units are only ever added, never removed.
 */
#include "Orrel/Dag/QueryPool.h"

#include "Orrel/Rendering/IDevice.h"
#include "Orrel/Rendering/IQuery.h"

#include "Core/Debug/Exception.h"

namespace Vl::Orrel::Dag {

QueryPool::QueryPool(boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device, int count)
    : mDevice(device)
{
    for (int i = 0; i < count; ++i) {
        mUnits.push_back(AllocateNew());
    }
}

boost::intrusive_ptr<Vl::Orrel::Rendering::IQuery> QueryPool::Allocate()
{
    for (QueryUnit& unit : mUnits) {
        if (!unit.inUse) {
            unit.inUse = true;
            return unit.query;
        }
    }
    // With 10 units all busy, 10 more are made, giving 20, and the answer is unit 10.
    const std::size_t added = mUnits.empty() ? 1 : mUnits.size();
    // Made apart first, so a device failure halfway leaves the pool as it was.
    std::vector<QueryUnit> fresh;
    fresh.reserve(added);
    for (std::size_t i = 0; i < added; ++i) {
        fresh.push_back(AllocateNew());
    }
    fresh.front().inUse = true;
    boost::intrusive_ptr<Vl::Orrel::Rendering::IQuery> query = fresh.front().query;
    mUnits.insert(mUnits.end(), fresh.begin(), fresh.end());
    return query;
}

void QueryPool::Deallocate(boost::intrusive_ptr<Vl::Orrel::Rendering::IQuery>& query)
{
    for (QueryUnit& unit : mUnits) {
        // Matched by pointer identity in a linear scan, so the cost grows with the pool size.
        if (unit.query == query) {
            unit.inUse = false;
            return;
        }
    }
}

QueryUnit QueryPool::AllocateNew()
{
    boost::intrusive_ptr<Vl::Orrel::Rendering::IQuery> query;
    if (mDevice) {
        query = mDevice->CreateQuery(1);
    }
    // A missing device and a device that gives no query both throw in the same way.
    if (!query) {
        VL_THROW("Device does not seem to support asynchronous occlusion queries");
    }
    QueryUnit unit;
    unit.query = query;
    return unit;
}

} // namespace Vl::Orrel::Dag
