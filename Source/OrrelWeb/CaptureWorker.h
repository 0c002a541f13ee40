#pragma once
// A thread of its own that runs a browser's requests one after another, in the order posted,
// so that a page slow to open or to draw never holds up the caller's frame.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace Vl::OrrelWeb {

class CaptureWorker {
public:
    CaptureWorker() = default;
    // Runs the requests still queued, then ends the thread and joins it: whoever owns the
    // browser makes its calls fail fast first, so this does not wait on the browser.
    ~CaptureWorker();
    CaptureWorker(const CaptureWorker&) = delete;
    CaptureWorker& operator=(const CaptureWorker&) = delete;

    // Queues the request; the thread starts with the first one. A request must not throw.
    void Post(std::function<void()> request);
    // Waits until every request posted so far has run.
    void WaitIdle();

private:
    void Run();

    std::mutex mGuard;
    std::condition_variable mChanged;
    std::deque<std::function<void()>> mQueue;
    bool mRunning = false;
    bool mStopping = false;
    std::thread mThread;
};

} // namespace Vl::OrrelWeb
