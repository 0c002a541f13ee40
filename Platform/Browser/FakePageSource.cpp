/*
 * Implements the test page source. Navigate records each address and opens the page unless told to
 * fail, and Render fills the buffer with the State's colour once past the hold. State coordinates
 * held drawings between the test thread and drawing threads with one mutex and one condition
 * variable. A test calls HoldRenders, starts a drawing on another thread, calls AwaitHeldRender to
 * know it is blocked, then frees it with LetRendersGo or Cancel.
 */
#include "Browser/FakePageSource.h"

#include <algorithm>
#include <chrono>
#include <cstddef>

namespace Browser {

void FakePageSource::State::HoldRenders()
{
    std::lock_guard<std::mutex> lock(mGuard);
    mHeld = true;
    mHolder = std::this_thread::get_id();
}

void FakePageSource::State::LetRendersGo()
{
    {
        std::lock_guard<std::mutex> lock(mGuard);
        mHeld = false;
    }
    mChanged.notify_all();
}

bool FakePageSource::State::AwaitHeldRender()
{
    std::unique_lock<std::mutex> lock(mGuard);
    // Ends the wait when a drawing waits on another thread or one was counted on the holder's
    // thread, but answers true only in the first case; after a minute with neither, it answers
    // false.
    return mChanged.wait_for(lock, std::chrono::minutes(1),
                             [this] { return mWaiting > 0 || mOnHolderThread > 0; }) &&
           mOnHolderThread == 0;
}

int FakePageSource::State::RendersOnHolderThread()
{
    std::lock_guard<std::mutex> lock(mGuard);
    return mOnHolderThread;
}

void FakePageSource::State::PassHold(const std::atomic<bool>& cancelled)
{
    std::unique_lock<std::mutex> lock(mGuard);
    // A drawing on the holder's own thread passes at once and is counted, since waiting would
    // block the only thread that could let it go.
    if (mHeld && mHolder == std::this_thread::get_id()) {
        ++mOnHolderThread;
        mChanged.notify_all();
    } else if (mHeld) {
        ++mWaiting;
        // This notify is what lets AwaitHeldRender see mWaiting rise; the wait below ends on
        // LetRendersGo, or on Wake after Cancel has set the flag.
        mChanged.notify_all();
        mChanged.wait(lock, [this, &cancelled] { return !mHeld || cancelled; });
        --mWaiting;
    }
}

void FakePageSource::State::Wake()
{
    // Taken and let go, so a drawing between its look at the cancellation and its wait is not
    // missed.
    { std::lock_guard<std::mutex> lock(mGuard); }
    mChanged.notify_all();
}

FakePageSource::FakePageSource(std::shared_ptr<State> state) : mState(std::move(state)) {}

bool FakePageSource::Navigate(const std::string& address)
{
    if (mCancelled) {
        return false;
    }
    mState->navigated.push_back(address);
    mOpened = !mState->failNavigate;
    return IsShown();
}

bool FakePageSource::IsShown()
{
    return mOpened && !mState->stillLoading;
}

bool FakePageSource::GetDocumentSize(int& width, int& height)
{
    if (mState->failSize || mState->navigated.empty()) {
        return false;
    }
    width = mState->width;
    height = mState->height;
    return true;
}

bool FakePageSource::Render(int width, int height, std::uint32_t* pixels)
{
    mState->PassHold(mCancelled);
    if (mCancelled || mState->failRender) {
        return false;
    }
    ++mState->renders;
    mState->lastRenderWidth = width;
    mState->lastRenderHeight = height;
    std::fill(pixels, pixels + std::size_t(width) * std::size_t(height), mState->colour);
    return true;
}

void FakePageSource::Cancel()
{
    mCancelled = true;
    mState->Wake();
}

} // namespace Browser
