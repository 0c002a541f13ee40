/*
 * Tests occlusion queries from the device's CreateQuery against adapters that answer at once,
 * after a flush, never, or not at all. A query with no result yet reports 100000 pixels, and a
 * finished one reports the visible pixels added between Start and End. When hardware queries are
 * missing or their creation fails, CreateQuery still returns a query, which logs a message and
 * then never becomes ready.
 */
#include "DeviceFixture.h"

#include "OrrelD3d9/Query.h"

#include "Orrel/Rendering/IQuery.h"

#include "D3d9/DeviceLog.h"

#include <boost/any.hpp>

using D3d9::Adapter;
using D3d9::DeviceMethod;
using D3d9::QueryMode;
using Vl::Orrel::Rendering::IQuery;

namespace {

// The source name the query code logs under, matched together with a line number to find expected
// entries.
const std::string QuerySource = "OrrelD3d9\\Query";

// GetResult answers a boost::any holding an unsigned int, and any_cast throws if it holds any
// other type.
unsigned int ResultOf(IQuery& query) { return boost::any_cast<unsigned int>(query.GetResult()); }

struct ModeCase {
    const char* name;
    QueryMode mode;
    bool ready;          // after one test of 250 pixels
    unsigned int result; // what GetResult answers then
    int getDataCalls;    // reads IsReady made
    bool notAvailable;   // "Occlusion culling not available!" logged
};

// Lets gtest print each parameter by its name.
void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class QueryTest : public DeviceFixture {};
class QueryModeTest : public DeviceFixture, public ::testing::WithParamInterface<ModeCase> {};

} // namespace

TEST_P(QueryModeTest, CountsWhatTheAdapterReports)
{
    const ModeCase& c = GetParam();
    // The query mode is set on the adapter before the device is initialized.
    Adapter::Config().Adapters.at(0).Queries = c.mode;
    InitializeWindowed();
    boost::intrusive_ptr<IQuery> query = device->CreateQuery(1);
    ASSERT_TRUE(query);
    EXPECT_EQ(Logged(1, QuerySource, 107, "Occlusion culling not available!"), c.notAvailable);
    EXPECT_EQ(ResultOf(*query), 100000u) << "never started";

    query->Start();
    Standin().AddVisiblePixels(250);
    query->End();
    // GetData calls are counted only around IsReady.
    const int before = D3d9::DeviceLog::Calls(DeviceMethod::GetData);
    EXPECT_EQ(query->IsReady(), c.ready);
    EXPECT_EQ(D3d9::DeviceLog::Calls(DeviceMethod::GetData) - before, c.getDataCalls);
    EXPECT_EQ(ResultOf(*query), c.result);
    EXPECT_EQ(CountLogged(2), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, QueryModeTest,
    ::testing::Values(ModeCase{"None", QueryMode::None, false, 100000u, 0, true},
                      ModeCase{"AtOnce", QueryMode::AtOnce, true, 250u, 1, false},
                      // Ready on the same call, through the one flush.
                      ModeCase{"AfterFlush", QueryMode::AfterFlush, true, 250u, 2, false},
                      ModeCase{"Never", QueryMode::Never, false, 100000u, 2, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A second Start opens a new test. Until its End, IsReady is false and GetResult still reports the
// previous 250; after End it reports 7.
TEST_F(QueryTest, AnUnfinishedTestKeepsThePreviousCount)
{
    InitializeWindowed();
    boost::intrusive_ptr<IQuery> query = device->CreateQuery(1);
    query->Start();
    Standin().AddVisiblePixels(250);
    query->End();
    ASSERT_TRUE(query->IsReady());

    query->Start();
    Standin().AddVisiblePixels(7);
    EXPECT_FALSE(query->IsReady());
    EXPECT_EQ(ResultOf(*query), 250u);
    query->End();
    EXPECT_TRUE(query->IsReady());
    EXPECT_EQ(ResultOf(*query), 7u);
}

TEST_F(QueryTest, AFailedCreationBehavesAsNoHardwareQueries)
{
    InitializeWindowed();
    Adapter::FailNext(DeviceMethod::CreateQuery, D3DERR_OUTOFVIDEOMEMORY, 2);
    boost::intrusive_ptr<IQuery> query = device->CreateQuery(1);
    ASSERT_TRUE(query);
    EXPECT_EQ(CountLogged(2), 1);
    EXPECT_EQ(log.GetEntries().back().line, 100);
    EXPECT_FALSE(Logged(1, QuerySource, 107, "Occlusion culling not available!"));
    query->Start();
    query->End();
    EXPECT_FALSE(query->IsReady());
    EXPECT_EQ(ResultOf(*query), 100000u);
}

TEST_F(QueryTest, QueriesOutliveTheirDeviceAndBeforeInitializeHaveNoHardware)
{
    // A query made before InitializeWindowed has no hardware query behind it and stays unready.
    boost::intrusive_ptr<IQuery> early = device->CreateQuery(1);
    ASSERT_TRUE(early);
    EXPECT_FALSE(early->IsReady());
    EXPECT_EQ(ResultOf(*early), 100000u);

    InitializeWindowed();
    boost::intrusive_ptr<IQuery> query = device->CreateQuery(1);
    // After the device is released, the query still completes and is ready with 0, since no pixels
    // were added.
    device.reset();
    query->Start();
    query->End();
    EXPECT_TRUE(query->IsReady());
    EXPECT_EQ(ResultOf(*query), 0u);
}
