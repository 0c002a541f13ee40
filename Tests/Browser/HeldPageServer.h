#pragma once
// A web server on the loopback address that serves one small page, but holds every answer
// until the test releases it: a page that takes as long to load as the test wants. Told to show
// first, it sends the page's head and body at once and holds only its end: a page that shows
// but does not finish loading (a streamed body, a long poll).

#include "Browser/PageFile.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace BrowserTest {

class HeldPageServer {
public:
    // The page's body is width x height pixels of the colour (CSS text).
    HeldPageServer(int width, int height, const std::string& colour, bool showFirst = false)
        : mShowFirst(showFirst)
    {
        mPage = "<!DOCTYPE html><html><head><style>html,body{margin:0;padding:0;background:" +
                colour + "}</style></head><body><div style=\"width:" + std::to_string(width) +
                "px;height:" + std::to_string(height) + "px\"></div></body></html>";
        mListen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (mListen < 0 || bind(mListen, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            listen(mListen, 16) != 0 ||
            getsockname(mListen, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return;
        }
        mPort = ntohs(address.sin_port);
        mThread = std::thread([this] { Serve(); });
    }

    ~HeldPageServer()
    {
        mStop = true;
        if (mThread.joinable()) {
            mThread.join();
        }
        for (std::thread& answer : mAnswers) {
            answer.join();
        }
        if (mListen >= 0) {
            close(mListen);
        }
    }

    HeldPageServer(const HeldPageServer&) = delete;
    HeldPageServer& operator=(const HeldPageServer&) = delete;

    std::string GetUrl() const { return "http://127.0.0.1:" + std::to_string(mPort) + "/page"; }
    // From now on every request held or still to come is answered.
    void Release() { mReleased = true; }
    // Waits until a request has come and is held.
    bool AwaitRequest() const
    {
        const auto deadline = std::chrono::steady_clock::now() + GenerousWait;
        while (mRequests == 0 && std::chrono::steady_clock::now() < deadline) {
            usleep(10000);
        }
        return mRequests > 0;
    }

private:
    // Each connection is answered on a thread of its own, so one the browser opens and leaves
    // idle (a connection made ahead, a second try at a slow connect) holds up no other.
    void Serve()
    {
        while (!mStop) {
            pollfd entry{mListen, POLLIN, 0};
            if (poll(&entry, 1, 20) <= 0) {
                continue;
            }
            const int connection = accept4(mListen, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection >= 0) {
                mAnswers.emplace_back([this, connection] { Answer(connection); });
            }
        }
    }

    void Answer(int connection)
    {
        // The request is read once it has come; a connection that sends none is left unanswered
        // and closed at the end.
        char request[4096];
        pollfd in{connection, POLLIN, 0};
        while (!mStop && poll(&in, 1, 20) <= 0) {
        }
        if (mStop || read(connection, request, sizeof request) <= 0) {
            close(connection);
            return;
        }
        ++mRequests;
        const std::string head = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n"
                                 "Content-Length: " + std::to_string(mPage.size()) +
                                 "\r\nConnection: close\r\n\r\n";
        // The end held back: the closing tags.
        const std::size_t shown = mShowFirst ? mPage.rfind("</body>") : 0;
        const std::string first = head + mPage.substr(0, shown);
        if (mShowFirst) {
            (void)send(connection, first.data(), first.size(), MSG_NOSIGNAL);
        }
        while (!mReleased && !mStop) {
            usleep(10000);
        }
        const std::string rest = mShowFirst ? mPage.substr(shown) : first + mPage;
        (void)send(connection, rest.data(), rest.size(), MSG_NOSIGNAL);
        close(connection);
    }

    std::string mPage;
    bool mShowFirst = false;
    int mListen = -1;
    int mPort = 0;
    std::atomic<bool> mReleased{false};
    std::atomic<int> mRequests{0};
    std::atomic<bool> mStop{false};
    std::thread mThread;
    // The threads answering connections; only the serving thread adds to them.
    std::vector<std::thread> mAnswers;
};

} // namespace BrowserTest
