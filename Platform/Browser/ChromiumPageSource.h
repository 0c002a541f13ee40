#pragma once
// Pages rendered by headless Chromium, driven through its DevTools pipe. The browser starts on
// the first navigation as a child process (never through a shell) in its own process group with
// a fresh, empty profile folder that also holds its temporary files; every read and every write
// has a deadline. A browser that answers late (a page busy in a script) is kept and asked again
// later; one that has gone, or that stops taking commands, is ended and started again with its
// page at the next look, with a warning saying why. The whole group is killed and reaped and the
// profile removed when the source ends.

#include "Browser/IPageSource.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <string>
#include <sys/types.h>

namespace Browser {

class ChromiumPageSource : public IPageSource {
public:
    static constexpr const char* DefaultExecutable = "/usr/bin/chromium";

    // How long a starting browser may take to answer: a loaded machine can take far longer than
    // for one command, and a browser that fails to start ends its pipe at once instead.
    static constexpr std::chrono::seconds DefaultStartWait{60};

    // timeout bounds every wait of the running browser (to take a command, to answer it),
    // loadWait the wait for a page's load in Navigate (the timeout when not given), startWait
    // each wait for an answer while the browser starts (when not given, DefaultStartWait or the
    // timeout if that is longer: a start never waits less than a command).
    explicit ChromiumPageSource(std::string executable = DefaultExecutable,
                                std::chrono::milliseconds timeout = std::chrono::seconds(10),
                                std::chrono::milliseconds loadWait = std::chrono::milliseconds(0),
                                std::chrono::milliseconds startWait = std::chrono::milliseconds(0));
    ~ChromiumPageSource() override;
    ChromiumPageSource(const ChromiumPageSource&) = delete;
    ChromiumPageSource& operator=(const ChromiumPageSource&) = delete;

    // Starts the browser unless it runs; false when it cannot be started or does not answer.
    // Navigate starts it too.
    bool Start();

    // Waits for the page's load at most the load wait; a page that takes longer goes on loading
    // (the browser is kept). It shows once its address has answered, which IsShown takes, without
    // waiting, whenever that happens.
    bool Navigate(const std::string& address) override;
    bool IsShown() override;
    bool GetDocumentSize(int& width, int& height) override;
    bool Render(int width, int height, std::uint32_t* pixels) override;
    // Wakes a wait under way on another thread; every later call fails at once, and the browser
    // is closed when the source ends.
    void Cancel() override;

    // The browser's process id while it runs, else 0.
    pid_t GetProcessId() const { return mProcess; }

private:
    // Ends the browser: asked to close first when graceful (it then reaps its own helpers), then
    // its process group is killed and the browser reaped, and the profile removed.
    void Stop(bool graceful);
    // Sends a command (on the page's session unless topLevel) and waits for its answer; the
    // answer's "result" as JSON text, or false on error, timeout or a dead browser.
    // The wait is the timeout unless given.
    bool Call(const std::string& method, const std::string& paramsJson, std::string& result,
              bool topLevel = false,
              std::chrono::milliseconds wait = std::chrono::milliseconds(0));
    // Sends a command and answers its id. A browser that does not take all of it within the wait
    // (it no longer reads its pipe) or whose pipe is broken is lost: 0.
    int Send(const std::string& method, const std::string& paramsJson, bool topLevel,
             std::chrono::milliseconds wait);
    // Ends the browser and keeps why, so the next look at the page starts a new one, opens the
    // page again and says so.
    void Lose(const std::string& why);
    // Waits until the deadline for the answer to the command of the id; events met meanwhile
    // are kept. false on timeout (timedOut set) or an answer that is an error.
    bool Await(int id, std::chrono::steady_clock::time_point deadline, std::string& result,
               bool& timedOut);
    // Keeps an event of the page's session from a message; answers its name, or "".
    std::string KeepEvent(const std::string& message);
    // Waits until the deadline for an event of the page's session; false on timeout.
    bool WaitEvent(const std::string& method, std::chrono::steady_clock::time_point deadline);
    // Waits until the socket is ready for the events or the deadline passes; 0 on timeout or when
    // the source is cancelled, else what poll answers.
    int WaitReady(short events, std::chrono::steady_clock::time_point deadline);
    // True for the result of a navigation that opened its page (no error text).
    static bool Answered(const std::string& result);
    // Reads one message with the deadline (a passed deadline still takes what has arrived);
    // false on timeout or a closed pipe.
    bool ReadMessage(std::string& message, std::chrono::steady_clock::time_point deadline);

    std::string mExecutable;
    std::chrono::milliseconds mTimeout;
    std::chrono::milliseconds mLoadWait;
    std::chrono::milliseconds mStartWait;
    std::string mProfile;
    pid_t mProcess = 0;
    int mSocket = -1;
    int mNextId = 1;
    std::string mSession;
    std::string mBuffer;
    std::deque<std::string> mEvents;
    // The page opened last shows (its navigation was answered without an error).
    bool mShown = false;
    // The address opened last, and whether its browser has been lost since (it crashed, closed
    // its pipe or stopped taking commands), and why: the next look at the page starts a new
    // browser and opens the address again.
    std::string mAddress;
    bool mLost = false;
    std::string mLostCause;
    // The browser closed its end of the pipe.
    bool mClosed = false;
    // The id of a navigation whose answer had not come when Navigate stopped waiting, else 0.
    int mNavigation = 0;
    // Cancel's wake-up pipe (read end polled with the socket) and its flag.
    int mWake[2] = {-1, -1};
    std::atomic<bool> mCancelled{false};
};

} // namespace Browser
