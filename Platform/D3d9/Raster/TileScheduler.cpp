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
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mJob = &job;
        mCount = count;
        mNext = 0;
        ++mGeneration;
    }
    mWake.notify_all();
    Drain(0);
    std::unique_lock<std::mutex> lock(mMutex);
    mDone.wait(lock, [this] { return mNext >= mCount && mBusy == 0; });
    mJob = nullptr;
}

void TileScheduler::Drain(int worker)
{
    std::unique_lock<std::mutex> lock(mMutex);
    while (mJob && mNext < mCount) {
        const int index = mNext++;
        const Job* job = mJob;
        ++mBusy;
        lock.unlock();
        (*job)(index, worker);
        lock.lock();
        --mBusy;
    }
    if (mBusy == 0)
        mDone.notify_all();
}

void TileScheduler::Work(int worker)
{
    long seen = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mMutex);
            mWake.wait(lock, [&] { return mStop || (mGeneration != seen && mJob); });
            if (mStop)
                return;
            seen = mGeneration;
        }
        Drain(worker);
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
