#include "D3d9/Raster/TileScheduler.h"

#include <algorithm>
#include <chrono>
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
    mStop.store(true);
    {
        std::lock_guard<std::mutex> lock(mMutex);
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
    mLeft.store(count);
    // The shares and the count are in place before a worker can see the job.
    mJob.store(&job);
    mGeneration.fetch_add(1);
    if (mSleepers.load() > 0) {
        { std::lock_guard<std::mutex> lock(mMutex); }
        mWake.notify_all();
    }
    Drain(0, job);
    // Every job done: then no worker may start on this call's job any more (one that comes late
    // finds no job), and the call ends once those that did have left it.
    Await([this] { return mLeft.load() == 0; });
    mJob.store(nullptr);
    Await([this] { return mBusy.load() == 0; });
}

template <class Ready>
void TileScheduler::Await(const Ready& ready)
{
    if (Spin(ready))
        return;
    mCallerAsleep.store(true);
    {
        std::unique_lock<std::mutex> lock(mMutex);
        mDone.wait(lock, ready);
    }
    mCallerAsleep.store(false);
}

template <class Ready>
bool TileScheduler::Spin(const Ready& ready)
{
    // Checks often and the clock seldom; gives the processor up now and then, so a loaded
    // machine's other threads (a worker among them) are not kept waiting.
    const auto until = std::chrono::steady_clock::now() + SpinTime;
    for (int i = 1;; ++i) {
        if (ready())
            return true;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
        if (i % 64 == 0) {
            if (std::chrono::steady_clock::now() >= until)
                return false;
            if (i % 1024 == 0)
                std::this_thread::yield();
        }
    }
}

void TileScheduler::NotifyDone()
{
    if (!mCallerAsleep.load())
        return;
    { std::lock_guard<std::mutex> lock(mMutex); }
    mDone.notify_all();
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
    if (done && mLeft.fetch_sub(done) == done)
        NotifyDone();
}

long TileScheduler::WaitForCall(long seen)
{
    auto called = [&] { return mStop.load() || mGeneration.load() != seen; };
    if (!Spin(called)) {
        mSleepers.fetch_add(1);
        {
            std::unique_lock<std::mutex> lock(mMutex);
            mWake.wait(lock, called);
        }
        mSleepers.fetch_sub(1);
    }
    return mGeneration.load();
}

void TileScheduler::Work(int worker)
{
    long seen = 0;
    for (;;) {
        seen = WaitForCall(seen);
        if (mStop.load())
            return;
        // Counted busy before the job is read: the call waits for this worker from then on, or
        // has already withdrawn its job.
        mBusy.fetch_add(1);
        if (const Job* job = mJob.load())
            Drain(worker, *job);
        if (mBusy.fetch_sub(1) == 1)
            NotifyDone();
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
