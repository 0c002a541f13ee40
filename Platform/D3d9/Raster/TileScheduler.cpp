#include "D3d9/Raster/TileScheduler.h"

#include <algorithm>
#include <memory>

namespace D3d9::Raster {
namespace {

std::mutex SharedMutex;
std::unique_ptr<TileScheduler> SharedScheduler;

} // namespace

TileScheduler::TileScheduler(int workers)
{
    if (workers <= 0)
        workers = int(std::max(1u, std::thread::hardware_concurrency()));
    mShares = std::make_unique<Share[]>(std::size_t(workers));
    for (int i = 1; i < workers; ++i)
        mThreads.emplace_back([this, i] { Work(i); });
}

TileScheduler::~TileScheduler()
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mStop = true;
    }
    mWake.notify_all();
    for (std::thread& thread : mThreads)
        thread.join();
}

void TileScheduler::Run(int count, const Job& job)
{
    if (count <= 0)
        return;
    std::lock_guard<std::mutex> running(mRunMutex);
    if (mThreads.empty() || count == 1) {
        for (int i = 0; i < count; ++i)
            job(i, 0);
        return;
    }
    const int workers = Workers();
    for (int w = 0; w < workers; ++w) {
        const auto first = std::uint64_t(std::int64_t(count) * w / workers);
        const auto end = std::uint64_t(std::int64_t(count) * (w + 1) / workers);
        mShares[std::size_t(w)].Range.store(first | (end << 32), std::memory_order_relaxed);
    }
    mLeft.store(count, std::memory_order_relaxed);
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mJob = &job;
        ++mGeneration;
    }
    mWake.notify_all();
    Drain(0, job);
    std::unique_lock<std::mutex> lock(mMutex);
    mDone.wait(lock, [this] { return mLeft.load(std::memory_order_acquire) == 0 && mBusy == 0; });
    mJob = nullptr;
}

bool TileScheduler::Take(Share& share, bool first, int& index)
{
    std::uint64_t range = share.Range.load(std::memory_order_relaxed);
    for (;;) {
        const std::uint64_t begin = range & 0xFFFFFFFFu, end = range >> 32;
        if (begin >= end)
            return false;
        const std::uint64_t next = first ? range + 1 : begin | ((end - 1) << 32);
        if (share.Range.compare_exchange_weak(range, next, std::memory_order_acquire,
                                              std::memory_order_relaxed)) {
            index = int(first ? begin : end - 1);
            return true;
        }
    }
}

void TileScheduler::Drain(int worker, const Job& job)
{
    const int workers = Workers();
    int done = 0;
    int index = 0;
    while (Take(mShares[std::size_t(worker)], true, index)) {
        job(index, worker);
        ++done;
    }
    for (int k = 1; k < workers; ++k) {
        Share& other = mShares[std::size_t((worker + k) % workers)];
        while (Take(other, false, index)) {
            job(index, worker);
            ++done;
        }
    }
    if (done && mLeft.fetch_sub(done, std::memory_order_acq_rel) == done) {
        std::lock_guard<std::mutex> lock(mMutex);
        mDone.notify_all();
    }
}

void TileScheduler::Work(int worker)
{
    long seen = 0;
    for (;;) {
        const Job* job = nullptr;
        {
            std::unique_lock<std::mutex> lock(mMutex);
            mWake.wait(lock, [&] { return mStop || (mGeneration != seen && mJob); });
            if (mStop)
                return;
            seen = mGeneration;
            job = mJob;
            ++mBusy;
        }
        Drain(worker, *job);
        std::lock_guard<std::mutex> lock(mMutex);
        if (--mBusy == 0)
            mDone.notify_all();
    }
}

TileScheduler& TileScheduler::Shared()
{
    std::lock_guard<std::mutex> lock(SharedMutex);
    if (!SharedScheduler)
        SharedScheduler = std::make_unique<TileScheduler>();
    return *SharedScheduler;
}

void TileScheduler::SetThreads(int workers)
{
    std::lock_guard<std::mutex> lock(SharedMutex);
    SharedScheduler = std::make_unique<TileScheduler>(workers);
}

} // namespace D3d9::Raster
