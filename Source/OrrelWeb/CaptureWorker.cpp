/*
 * Runs posted requests one at a time on a thread started by the first Post; one mutex guards the
 * queue and flags, and one condition variable wakes both the thread and WaitIdle on each change.
 */
#include "OrrelWeb/CaptureWorker.h"

#include <utility>

namespace Vl::OrrelWeb {

CaptureWorker::~CaptureWorker()
{
    {
        std::lock_guard<std::mutex> lock(mGuard);
        mStopping = true;
    }
    mChanged.notify_all();
    if (mThread.joinable()) {
        mThread.join();
    }
}

void CaptureWorker::Post(std::function<void()> request)
{
    {
        std::lock_guard<std::mutex> lock(mGuard);
        mQueue.push_back(std::move(request));
        if (!mThread.joinable()) {
            mThread = std::thread([this] { Run(); });
        }
    }
    mChanged.notify_all();
}

void CaptureWorker::WaitIdle()
{
    std::unique_lock<std::mutex> lock(mGuard);
    mChanged.wait(lock, [this] { return mQueue.empty() && !mRunning; });
}

void CaptureWorker::Run()
{
    std::unique_lock<std::mutex> lock(mGuard);
    for (;;) {
        mChanged.wait(lock, [this] { return !mQueue.empty() || mStopping; });
        // Stopping ends the thread only once the queue is empty, so queued requests still run.
        if (mQueue.empty()) {
            return;
        }
        std::function<void()> request = std::move(mQueue.front());
        mQueue.pop_front();
        // Set before unlocking, so WaitIdle cannot return while this request runs.
        mRunning = true;
        lock.unlock();
        request();
        // Whatever the request held goes before the caller hears it has run.
        request = nullptr;
        lock.lock();
        mRunning = false;
        mChanged.notify_all();
    }
}

} // namespace Vl::OrrelWeb
