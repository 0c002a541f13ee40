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
#include <chrono>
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
    // Waits until the generation differs from seen or the pool stops; answers the generation.
    long WaitForCall(long seen);
    // Spins until ready() or SpinTime has passed; answers ready().
    template <class Ready>
    static bool Spin(const Ready& ready);
    // Waits in Run until ready(): spinning, then asleep on mDone.
    template <class Ready>
    void Await(const Ready& ready);
    // Wakes the caller waiting in Run, if it sleeps.
    void NotifyDone();
    // Runs jobs of the current call until none is left to take.
    void Drain(int worker, const Job& job);
    // Takes a job of the share: its first (the owner) or its last (a helper).
    bool Take(Share& share, bool first, int& index);

    std::vector<std::thread> mThreads;
    std::unique_ptr<Share[]> mShares; // one per worker
    std::mutex mRunMutex; // one Run at a time
    // Workers and the caller first wait by spinning on the atomics below for a short while (a
    // frame's draws call Run back to back, and waking a sleeping thread costs more than most
    // draws' tiles), then sleep on the condition variables. Whoever changes what a sleeper waits
    // for notifies under mMutex, so no wake-up is lost.
    std::mutex mMutex;
    std::condition_variable mWake;
    std::condition_variable mDone;
    std::atomic<const Job*> mJob{nullptr}; // the current call's job, while it runs
    std::atomic<long> mGeneration{0};      // calls so far
    std::atomic<int> mLeft{0};             // jobs of the current call not yet finished
    std::atomic<int> mBusy{0};             // workers that may still run the current job
    std::atomic<int> mSleepers{0};         // workers asleep on mWake, or about to be
    std::atomic<bool> mStop{false};
    std::atomic<bool> mCallerAsleep{false}; // Run's caller asleep on mDone, or about to be

    static constexpr std::chrono::microseconds SpinTime{200};
};

} // namespace D3d9::Raster
