#pragma once
// A page source for tests: every page has a set size and is filled with one colour; it counts
// what it was asked and can be told to fail, or to hold its drawing until the test lets it go.

#include "Browser/IPageSource.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Browser {

class FakePageSource : public IPageSource {
public:
    // What the fake records and answers; shared so a test keeps it after handing the source over.
    // The plain fields are read and set by the test only while no call of the source is under
    // way; holding and letting go of drawings is safe at any time.
    struct State {
        int width = 64;
        int height = 32;
        std::uint32_t colour = 0xFF336699u;
        bool failNavigate = false;
        bool stillLoading = false; // the page opened shows nothing yet
        bool failSize = false;
        bool failRender = false;
        std::vector<std::string> navigated;
        int renders = 0;
        int lastRenderWidth = 0;
        int lastRenderHeight = 0;

        // From now on every drawing waits until LetRendersGo or the source is cancelled (a page
        // that takes as long to draw as the test wants). A drawing asked for on the thread that
        // holds them would wait for itself: it does not wait, and is counted as held on the
        // holder's thread.
        void HoldRenders();
        void LetRendersGo();
        // Waits until a drawing waits at the hold; false at once when one was asked for on the
        // holder's thread instead, or after a minute of none.
        bool AwaitHeldRender();
        // Drawings asked for on the thread that holds them.
        int RendersOnHolderThread();

        // Called by Render: waits while drawings are held and the source is not cancelled.
        void PassHold(const std::atomic<bool>& cancelled);
        // Wakes drawings that wait, to look at their source's cancellation again.
        void Wake();

    private:
        std::mutex mGuard;
        std::condition_variable mChanged;
        bool mHeld = false;
        std::thread::id mHolder;
        int mWaiting = 0;
        int mOnHolderThread = 0;
    };

    explicit FakePageSource(std::shared_ptr<State> state);

    bool Navigate(const std::string& address) override;
    bool IsShown() override;
    bool GetDocumentSize(int& width, int& height) override;
    bool Render(int width, int height, std::uint32_t* pixels) override;
    void Cancel() override;

private:
    std::shared_ptr<State> mState;
    bool mOpened = false;
    std::atomic<bool> mCancelled{false};
};

} // namespace Browser
