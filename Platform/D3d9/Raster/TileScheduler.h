#pragma once
// A pool of worker threads that runs a numbered set of jobs (tiles of a frame, chunks of
// vertices). Each job runs exactly once, on some worker; the caller's thread works too and Run
// returns when every job is done. Results must not depend on which worker ran a job: a tile is
// drawn by one worker only, primitives in draw order, so the image is identical for any number of
// threads.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace D3d9::Raster {

class TileScheduler {
public:
    // job(index, worker): worker in 0..Workers()-1, so per-worker scratch needs no lock.
    using Job = std::function<void(int index, int worker)>;

    // workers: threads in all, the caller's included; 0 means hardware_concurrency.
    explicit TileScheduler(int workers = 0);
    ~TileScheduler();
    TileScheduler(const TileScheduler&) = delete;
    TileScheduler& operator=(const TileScheduler&) = delete;

    int Workers() const { return int(mThreads.size()) + 1; }
    // Runs job(0..count-1). Calls from several threads take turns; a job must not call Run.
    void Run(int count, const Job& job);

    // The scheduler every device draws with. SetThreads replaces it (0: one per core); tests
    // use it to compare images drawn by 1 and by N threads. Not to be called during a draw.
    static TileScheduler& Shared();
    static void SetThreads(int workers);

private:
    void Work(int worker);
    void Drain(int worker);

    std::vector<std::thread> mThreads;
    std::mutex mRunMutex; // one Run at a time
    std::mutex mMutex;
    std::condition_variable mWake;
    std::condition_variable mDone;
    const Job* mJob = nullptr;
    int mCount = 0;
    int mNext = 0;
    int mBusy = 0;
    long mGeneration = 0;
    bool mStop = false;
};

} // namespace D3d9::Raster
