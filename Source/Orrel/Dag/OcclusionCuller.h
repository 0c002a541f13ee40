#pragma once
// Tests boxes for visibility with the device's occlusion queries.

#include "Orrel/Dag/Export.h"
#include "Orrel/Rendering/IQuery.h"

#include "Core/Math/Box.h"
#include "Core/Math/Matrix4x4.h"

#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>
#include <map>

namespace Vl::Orrel::Rendering {
class IDevice;
}

namespace Vl::Orrel::Dag {

class QueryPool;

// Between Begin and End each test box is drawn invisibly inside a query under an identifier of
// the caller's choosing; IsVisible answers from the query's pixel count. Copies share the pool.
class VL_DAG_API OcclusionCuller {
public:
    // Makes the pool with 10 queries; throws when the device gives no query.
    explicit OcclusionCuller(boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device);

    // Turns colour and depth writes off (in that order) and forgets every test.
    void Begin();
    // Draws the box (solid, under `world`, the matrix that takes it to clip space) inside a query
    // stored under id, replacing a test stored earlier under that id.
    void IssueTest(const Vl::Core::Math::Box<float>& box,
                   const Vl::Core::Math::Matrix4x4<float>& world, unsigned int id);
    // False only when the test under id has a ready result of 0 pixels. The test is removed and
    // its query given back; an id never tested answers true.
    bool IsVisible(unsigned int id);
    // Turns colour and depth writes on again (in that order).
    void End();

    const boost::shared_ptr<QueryPool>& GetPool() const { return mPool; }

private:
    boost::shared_ptr<QueryPool> mPool;
    boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice> mDevice;
    std::map<unsigned int, boost::intrusive_ptr<Vl::Orrel::Rendering::IQuery>> mTests;
};

} // namespace Vl::Orrel::Dag
