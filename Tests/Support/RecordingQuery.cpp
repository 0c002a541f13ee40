/*
 * Counts primitives for an occlusion query: Start puts it on the context's running list, the
 * device adds each batch's primitives through Count, and End takes it off and makes its result
 * ready. A scripted result, or a device without queries, replaces the count.
 */
#include "Support/RecordingQuery.h"

#include "Support/DeviceContext.h"

#include <algorithm>
#include <utility>

namespace Vl::TestSupport {

namespace {
// What a device without occlusion queries answers.
constexpr unsigned int NoQueryResult = 100000u;
}

RecordingQuery::RecordingQuery(boost::shared_ptr<DeviceContext> context, bool supported,
                               long long scripted)
    : mContext(std::move(context)), mSupported(supported), mScripted(scripted)
{
    ++mContext->liveResources;
}

RecordingQuery::~RecordingQuery()
{
    // Leaving the running list keeps the device from counting into a destroyed query.
    Detach();
    --mContext->liveResources;
}

void RecordingQuery::Detach()
{
    auto& running = mContext->runningQueries;
    running.erase(std::remove(running.begin(), running.end(), this), running.end());
    mRunning = false;
}

void RecordingQuery::Start()
{
    mContext->Record(DeviceMethod::QueryStart, this);
    if (!mSupported) {
        return;
    }
    // Detaching first keeps a restarted query on the list once; batches of 10 and 5 before End
    // give 15.
    Detach();
    mCounted = 0;
    mReady = false;
    mRunning = true;
    mContext->runningQueries.push_back(this);
}

void RecordingQuery::End()
{
    mContext->Record(DeviceMethod::QueryEnd, this);
    // End without a running Start leaves the query not ready.
    if (!mRunning) {
        return;
    }
    Detach();
    mReady = true;
}

bool RecordingQuery::IsReady()
{
    mContext->Record(DeviceMethod::QueryIsReady, this);
    return mSupported && mReady;
}

boost::any RecordingQuery::GetResult()
{
    mContext->Record(DeviceMethod::QueryGetResult, this);
    if (!mSupported) {
        return boost::any(NoQueryResult);
    }
    if (!mReady) {
        return boost::any(0u);
    }
    return boost::any(mScripted >= 0 ? static_cast<unsigned int>(mScripted) : mCounted);
}

} // namespace Vl::TestSupport
