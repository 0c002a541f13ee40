/*
 * Tests the occlusion culler and its query pool against a recording device that logs each device
 * call and can have calls fail, queries never be ready or results scripted. The pool hands out
 * queries from units, grows when every unit is in use, and takes back only queries it handed out.
 * The culler brackets a frame with Begin and End, which switch colour and depth writes. Between
 * them, IssueTest draws a box inside a query under an identifier. IsVisible answers from a ready
 * result and frees that unit. The calls run in the order Begin, IssueTest, End, then IsVisible.
 */
#include "Orrel/Dag/OcclusionCuller.h"

#include "Orrel/Dag/QueryPool.h"
#include "Orrel/Rendering/IPrimitiveBuffer.h"
#include "Orrel/Rendering/ParameterDesc.h"
#include "Orrel/Rendering/RenderingUtility.h"
#include "Orrel/Rendering/SurfaceDesc.h"
#include "Support/ProgramScript.h"

#include "Core/Debug/LogCapture.h"
#include "Support/RecordingDevice.h"

#include <gtest/gtest.h>
#include <set>

using Vl::Orrel::Dag::OcclusionCuller;
using Vl::Orrel::Dag::QueryPool;
using Vl::Orrel::Rendering::IDevice;
using Vl::Orrel::Rendering::IQuery;
using Vl::TestSupport::DeviceMethod;

namespace {

// recording is kept as the concrete type for scripting and inspection; device is the same object
// under the interface the code under test takes.
struct OcclusionFixture : ::testing::Test {
    boost::intrusive_ptr<RecordingDevice> recording{new RecordingDevice()};
    boost::intrusive_ptr<IDevice> device{recording};

    // Counts the units whose inUse flag is set.
    std::size_t UnitsInUse(const QueryPool& pool) const
    {
        std::size_t count = 0;
        for (const auto& unit : pool.GetUnits()) {
            count += unit.inUse ? 1 : 0;
        }
        return count;
    }
};

} // namespace

TEST_F(OcclusionFixture, PoolHandsOutDistinctQueriesDoublesAndReuses)
{
    QueryPool pool(device, 10);
    std::vector<boost::intrusive_ptr<IQuery>> taken;
    for (int i = 0; i < 10; ++i) {
        taken.push_back(pool.Allocate());
    }
    // Ten distinct pointers: no query is handed out twice.
    EXPECT_EQ(std::set<boost::intrusive_ptr<IQuery>>(taken.begin(), taken.end()).size(), 10u);

    // All 10 units are in use, so the pool doubles to 20 and the new query sits in the first new
    // unit, index 10.
    boost::intrusive_ptr<IQuery> eleventh = pool.Allocate();
    EXPECT_EQ(pool.GetUnits().size(), 20u);
    EXPECT_EQ(UnitsInUse(pool), 11u);
    EXPECT_EQ(pool.GetUnits()[10].query, eleventh);

    pool.Deallocate(taken[2]);
    // The freed unit at index 2 comes back ahead of the unused units at 11 to 19.
    EXPECT_EQ(pool.Allocate(), taken[2]);

    // A query made on the device, not by the pool; Deallocate leaves the pool's count at 11.
    boost::intrusive_ptr<IQuery> stranger = recording->CreateQuery(1);
    pool.Deallocate(stranger);
    EXPECT_EQ(UnitsInUse(pool), 11u);
}

TEST_F(OcclusionFixture, EmptyPoolGrowsByOne)
{
    // Doubling zero gives zero, so an empty pool grows by one: 0 to 1, then doubling makes 1 into
    // 2.
    QueryPool pool(device, 0);
    pool.Allocate();
    EXPECT_EQ(pool.GetUnits().size(), 1u);
    pool.Allocate();
    EXPECT_EQ(pool.GetUnits().size(), 2u);
}

TEST_F(OcclusionFixture, FailedGrowthLeavesThePoolAsItWas)
{
    QueryPool pool(device, 1);
    pool.Allocate();
    // The next CreateQuery fails; LogCapture collects what is logged while Allocate throws.
    recording->FailNext(DeviceMethod::CreateQuery);
    Vl::Core::Debug::LogCapture log;
    EXPECT_THROW(pool.Allocate(), Vl::Core::Debug::Exception);
    // Still 1 unit, not 2: growth that fails adds nothing.
    EXPECT_EQ(pool.GetUnits().size(), 1u);
}

TEST_F(OcclusionFixture, BeginAndEndSwitchColourThenDepthWrites)
{
    OcclusionCuller culler(device);
    // The culler's pool starts with 10 queries.
    EXPECT_EQ(recording->CountCalls(DeviceMethod::CreateQuery), 10u);
    // Clears construction's calls so that only those of Begin and End are counted.
    recording->ClearCalls();
    culler.Begin();
    culler.End();
    const auto calls = recording->GetCalls(DeviceMethod::SetState);
    // Begin switches colour writes off and then depth writes; End switches both back on in the
    // same order.
    ASSERT_EQ(calls.size(), 4u);
    const std::pair<IDevice::State, bool> expected[] = {{IDevice::State::ColorWrite, false},
                                                        {IDevice::State::DepthWrite, false},
                                                        {IDevice::State::ColorWrite, true},
                                                        {IDevice::State::DepthWrite, true}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(calls[i].Arg<IDevice::State>(0), expected[i].first) << i;
        EXPECT_EQ(calls[i].Arg<bool>(1), expected[i].second) << i;
    }
    // These four SetState calls are the only device calls the two make.
    EXPECT_EQ(recording->GetCalls().size(), 4u);
}

TEST_F(OcclusionFixture, VisibilityFromReadyResults)
{
    OcclusionCuller culler(device);
    EXPECT_TRUE(culler.IsVisible(42)); // never tested

    // A result of 0 from every query makes the tested box count as hidden.
    recording->SetQueryResult(0);
    OcclusionCuller hidden(device);
    hidden.Begin();
    hidden.IssueTest(Vl::Core::Math::Box<float>(0, 0, 0, 1, 1, 1), Vl::Core::Math::Matrix4x4<float>(), 7);
    hidden.End();
    // After End the test still holds its unit until someone asks.
    EXPECT_EQ(UnitsInUse(*hidden.GetPool()), 1u);
    EXPECT_FALSE(hidden.IsVisible(7));
    // Asking reads the result and frees the unit, so a second ask finds no test and answers
    // visible.
    EXPECT_EQ(UnitsInUse(*hidden.GetPool()), 0u);
    EXPECT_TRUE(hidden.IsVisible(7)); // the test is gone
}

TEST_F(OcclusionFixture, QueryNeverReadyCountsAsVisibleAndFreesItsUnit)
{
    // No query ever becomes ready; such a test counts as visible and its unit is still freed.
    recording->SetOcclusionQueries(false);
    OcclusionCuller culler(device);
    culler.Begin();
    culler.IssueTest(Vl::Core::Math::Box<float>(0, 0, 0, 1, 1, 1), Vl::Core::Math::Matrix4x4<float>(), 3);
    culler.End();
    EXPECT_TRUE(culler.IsVisible(3));
    EXPECT_EQ(UnitsInUse(*culler.GetPool()), 0u);
}

TEST_F(OcclusionFixture, EachTestDrawsASolidBoxBetweenQueryStartAndQueryEnd)
{
    // The box is built on this device, whatever an earlier test built it on.
    Vl::Orrel::Rendering::ReleaseBuiltInResources();
    using Vl::Orrel::Rendering::ParameterDesc;
    using Vl::Orrel::Rendering::ParameterType;
    // Builds a single-element parameter description from a name and type.
    const auto parameter = [](const char* name, int type) {
        ParameterDesc desc;
        desc.name = name;
        desc.type = type;
        desc.count = 1;
        return desc;
    };
    Vl::TestSupport::ProgramScript vertex;
    vertex.parameters = {parameter("color", ParameterType::Float4),
                         parameter("WVPMatrix", ParameterType::Float4x4)};
    // The box drawing looks up a program by "WVPMatrix"; this script gives it the color and matrix
    // parameters.
    recording->ScriptProgram("WVPMatrix", vertex);
    Vl::Orrel::Rendering::SurfaceDesc backBuffer;
    backBuffer.width = backBuffer.height = 8;
    recording->Initialize(backBuffer, 60, nullptr, true);
    recording->Begin();

    OcclusionCuller culler(device);
    culler.Begin();
    // Cleared after Begin so that only the calls made by IssueTest remain.
    recording->ClearCalls();
    culler.IssueTest(Vl::Core::Math::Box<float>(0, 0, 0, 1, 1, 1),
                     Vl::Core::Math::Matrix4x4<float>(), 9);
    // Keeps only query start, draw and query end; state and parameter calls between them are
    // ignored.
    std::vector<DeviceMethod> bracket;
    for (const auto& call : recording->GetCalls()) {
        if (call.method == DeviceMethod::QueryStart || call.method == DeviceMethod::Draw ||
            call.method == DeviceMethod::QueryEnd) {
            bracket.push_back(call.method);
        }
    }
    EXPECT_EQ(bracket, (std::vector<DeviceMethod>{DeviceMethod::QueryStart, DeviceMethod::Draw,
                                                  DeviceMethod::QueryEnd}));
    // The solid box: twelve triangles, not its twelve edges.
    ASSERT_FALSE(recording->GetDraws().empty());
    EXPECT_EQ(recording->GetDraws().back().type,
              Vl::Orrel::Rendering::IPrimitiveBuffer::Type::TriangleList);
    // 12 primitives of a triangle list are the box's 12 triangles.
    EXPECT_EQ(recording->GetDraws().back().count, 12);
    culler.End();
    recording->End();
    // Lets the box go so that no later test draws with resources built on this device.
    Vl::Orrel::Rendering::ReleaseBuiltInResources();
    recording->ClearCalls();
}

// A test issued again under its identifier, or dropped by the next Begin before anyone asked,
// gives its query back: frames of such tests keep the pool at its first size.
TEST_F(OcclusionFixture, ReplacedAndUnaskedTestsGiveTheirQueriesBack)
{
    OcclusionCuller culler(device);
    const Vl::Core::Math::Box<float> box(0, 0, 0, 1, 1, 1);
    const Vl::Core::Math::Matrix4x4<float> world;
    // Over 64 frames of three tests each, a pool that never got queries back would grow well past
    // its 10 units.
    for (int frame = 0; frame < 64; ++frame) {
        culler.Begin();
        culler.IssueTest(box, world, 1);
        culler.IssueTest(box, world, 1); // replaces the first
        culler.IssueTest(box, world, 2); // never asked
        culler.End();
        // After End the second test of id 1 and the test of id 2 hold units; the replaced first
        // one gave its unit back.
        EXPECT_EQ(UnitsInUse(*culler.GetPool()), 2u) << "frame " << frame;
    }
    // The pool never grew past its first size.
    EXPECT_EQ(culler.GetPool()->GetUnits().size(), 10u);
    culler.IsVisible(1);
    // Only id 2's unit is still in use.
    EXPECT_EQ(UnitsInUse(*culler.GetPool()), 1u) << "asked: its query is back";
    culler.Begin();
    // Begin drops the unasked test of id 2 and frees its unit.
    EXPECT_EQ(UnitsInUse(*culler.GetPool()), 0u);
}
