/*
 * Runs occlusion tests for boxes. Begin turns colour and depth writes off and gives every
 * outstanding query back to the shared pool. IssueTest draws a box inside a pooled query kept
 * under the caller's id. IsVisible takes that entry out, and End turns the writes on again. The
 * id-to-query map is the only per-frame state, and a query taken from the pool stays marked in use
 * until its entry leaves the map.
 */
#include "Orrel/Dag/OcclusionCuller.h"

#include "Orrel/Dag/QueryPool.h"
#include "Orrel/Rendering/IDevice.h"
#include "Orrel/Rendering/IQuery.h"
#include "Orrel/Shader/BoxDrawing.h"

#include "Core/Math/Vector4.h"

namespace Vl::Orrel::Dag {

namespace {

// Queries are made up front; when more tests are outstanding at once the pool doubles, so an
// eleventh test makes it 20.
constexpr int PoolSize = 10;

// Both writes take the same flag, so while they are disabled the test boxes leave neither colour
// nor depth behind.
void SetWriteStates(Vl::Orrel::Rendering::IDevice& device, bool enabled)
{
    using State = Vl::Orrel::Rendering::IDevice::State;
    boost::any color(enabled);
    device.SetState(State::ColorWrite, color);
    boost::any depth(enabled);
    device.SetState(State::DepthWrite, depth);
}

} // namespace

OcclusionCuller::OcclusionCuller(boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device)
    : mPool(new QueryPool(device, PoolSize)), mDevice(device)
{
}

void OcclusionCuller::Begin()
{
    SetWriteStates(*mDevice, false);
    // Tests never asked about give their queries back, or the pool would grow every frame.
    for (auto& [id, query] : mTests) {
        mPool->Deallocate(query);
    }
    mTests.clear();
}

void OcclusionCuller::IssueTest(const Vl::Core::Math::Box<float>& box,
                                const Vl::Core::Math::Matrix4x4<float>& world, unsigned int id)
{
    // A test issued again under its identifier replaces the earlier one, whose query goes back.
    const auto earlier = mTests.find(id);
    if (earlier != mTests.end()) {
        mPool->Deallocate(earlier->second);
        mTests.erase(earlier);
    }
    boost::intrusive_ptr<Vl::Orrel::Rendering::IQuery> query = mPool->Allocate();
    mTests[id] = query;
    // Start comes before the draw and End after it, so the query counts only the pixels of this
    // box.
    query->Start();
    Vl::Orrel::Shader::DrawBox(box, world, Vl::Core::Math::Vector4<float>(1.0f, 1.0f, 1.0f, 1.0f),
                               mDevice, true);
    query->End();
}

bool OcclusionCuller::IsVisible(unsigned int id)
{
    auto test = mTests.find(id);
    if (test == mTests.end()) {
        return true;
    }
    boost::intrusive_ptr<Vl::Orrel::Rendering::IQuery> query = test->second;
    mPool->Deallocate(query);
    mTests.erase(test);
    // The result is not waited for: a query still pending counts as visible, so a late answer
    // never hides anything.
    if (query->IsReady()) {
        const boost::any result = query->GetResult();
        // any_cast on a pointer gives null instead of throwing when the result holds another type,
        // and that case also counts as visible.
        const unsigned int* pixels = boost::any_cast<unsigned int>(&result);
        if (pixels != nullptr && *pixels == 0) {
            return false;
        }
    }
    return true;
}

void OcclusionCuller::End()
{
    SetWriteStates(*mDevice, true);
}

} // namespace Vl::Orrel::Dag
