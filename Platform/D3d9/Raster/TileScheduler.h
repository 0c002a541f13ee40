#pragma once
// A pool of worker threads that runs a numbered set of jobs (tiles of a frame, chunks of
// vertices). Each job runs exactly once, on some worker; the caller's thread works too and Run
// returns when every job is done. Results must not depend on which worker ran a job: a tile is
// drawn by one worker only, primitives in draw order, so the image is identical for any number of
// threads.
//
// The jobs are dealt in equal runs of consecutive indices, one run a worker (the caller's thread
// takes the first); a worker done with its own run takes jobs from the ends of the others'. So a
// job of the same index in the next call of the same size tends to run on the same worker: the
// tile's pixels a draw leaves in a core's cache are there for the next draw's tile, and
// neighbouring tiles are seldom drawn at once on two cores.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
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
    // The jobs [first, end) not yet taken from one worker's run, first in the low half. Owner
    // and helpers take with one compare-and-swap each; a cache line of its own.
    struct alignas(64) Share {
        std::atomic<std::uint64_t> Range{0};
    };

    void Work(int worker);
    // Runs jobs of the current call until none is left to take.
    void Drain(int worker, const Job& job);
    // Takes a job of the share: its first (the owner) or its last (a helper).
    bool Take(Share& share, bool first, int& index);

    std::vector<std::thread> mThreads;
    std::unique_ptr<Share[]> mShares; // one per worker
    std::mutex mRunMutex; // one Run at a time
    std::mutex mMutex;
    std::condition_variable mWake;
    std::condition_variable mDone;
    const Job* mJob = nullptr;    // the current call's job, while it runs
    std::atomic<int> mLeft{0};    // jobs of the current call not yet finished
    int mBusy = 0;                // workers inside Drain
    long mGeneration = 0;
    bool mStop = false;
};

} // namespace D3d9::Raster
