#include "Browser/ChromiumPageSource.h"

#include "Core/Drawing/Bitmap.h"
#include "Core/Drawing/ImageFile.h"
#include "Core/Debug/Log.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace Browser {

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

// Largest message accepted from the browser (a full-page screenshot fits easily).
constexpr std::size_t MaxMessage = 256u * 1024u * 1024u;

bool DecodeBase64(const std::string& text, std::string& bytes)
{
    static const std::string alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    bytes.clear();
    bytes.reserve(text.size() / 4 * 3);
    unsigned value = 0;
    int bits = 0;
    for (char c : text) {
        if (c == '=') {
            break;
        }
        const std::size_t digit = alphabet.find(c);
        if (digit == std::string::npos) {
            return false;
        }
        value = (value << 6) | unsigned(digit);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(char((value >> bits) & 0xFFu));
        }
    }
    return true;
}

} // namespace

ChromiumPageSource::ChromiumPageSource(std::string executable, std::chrono::milliseconds timeout,
                                       std::chrono::milliseconds loadWait,
                                       std::chrono::milliseconds startWait)
    : mExecutable(std::move(executable)),
      mTimeout(timeout),
      mLoadWait(loadWait > std::chrono::milliseconds(0) ? loadWait : timeout),
      mStartWait(startWait > std::chrono::milliseconds(0)
                     ? startWait
                     : std::max<std::chrono::milliseconds>(DefaultStartWait, timeout))
{
    if (pipe2(mWake, O_CLOEXEC | O_NONBLOCK) != 0) {
        mWake[0] = mWake[1] = -1;
    }
}

ChromiumPageSource::~ChromiumPageSource()
{
    // Closed gracefully even after a cancellation: the browser then ends its helpers itself
    // before its profile is removed.
    Stop(true);
    for (const int end : mWake) {
        if (end >= 0) {
            close(end);
        }
    }
}

void ChromiumPageSource::Cancel()
{
    mCancelled = true;
    if (mWake[1] >= 0) {
        const char byte = 1;
        (void)write(mWake[1], &byte, 1);
    }
}

int ChromiumPageSource::WaitReady(short events, Clock::time_point deadline)
{
    for (;;) {
        if (mCancelled) {
            return 0;
        }
        const auto left = std::max<long long>(
            0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())
                   .count());
        pollfd entries[2] = {{mSocket, events, 0}, {mWake[0], POLLIN, 0}};
        const int ready = poll(entries, mWake[0] >= 0 ? 2 : 1, int(left));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (mCancelled) {
            return 0;
        }
        return ready;
    }
}

bool ChromiumPageSource::Start()
{
    if (mProcess != 0) {
        return true;
    }
    if (mCancelled) {
        return false;
    }
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vl-browser-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        return false;
    }
    mProfile = pattern;
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        Stop(false);
        return false;
    }
    // The child's end is moved above 4 first, so placing it at 3 and 4 always copies it (and so
    // clears close-on-exec on the copies).
    const int child = fcntl(ends[1], F_DUPFD_CLOEXEC, 5);
    close(ends[1]);
    mSocket = ends[0];
    if (child < 0) {
        Stop(false);
        return false;
    }
    std::vector<std::string> arguments = {mExecutable,
                                          "--headless",
                                          "--no-sandbox",
                                          "--disable-gpu",
                                          "--disable-quic",
                                          "--no-first-run",
                                          "--disable-background-networking",
                                          "--disable-component-update",
                                          "--disable-sync",
                                          "--hide-scrollbars",
                                          "--remote-debugging-pipe",
                                          "--user-data-dir=" + mProfile,
                                          "about:blank"};
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, child, 3);
    posix_spawn_file_actions_adddup2(&actions, child, 4);
    posix_spawnattr_init(&attributes);
    // Its own process group, so the browser and every helper it forks end together.
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
    // The browser's temporary folders go inside its profile, so they are removed with it however
    // the browser ends (a killed browser cannot remove its own).
    std::vector<std::string> variables;
    for (char** variable = environ; variable != nullptr && *variable != nullptr; ++variable) {
        if (std::strncmp(*variable, "TMPDIR=", 7) != 0) {
            variables.emplace_back(*variable);
        }
    }
    variables.push_back("TMPDIR=" + mProfile);
    std::vector<char*> envp;
    for (std::string& variable : variables) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);
    pid_t process = 0;
    const int spawned =
        posix_spawn(&process, mExecutable.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(child);
    if (spawned != 0) {
        Stop(false);
        return false;
    }
    mProcess = process;

    std::string result;
    // The first answer comes once the browser has started; the set-up of its page follows at the
    // same pace, so all of the start waits as long as a start may take.
    if (!Call("Target.createTarget", R"({"url":"about:blank"})", result, true, mStartWait)) {
        Stop(false);
        return false;
    }
    const json target = json::parse(result, nullptr, false);
    if (!target.is_object() || !target.contains("targetId") || !target["targetId"].is_string()) {
        Stop(false);
        return false;
    }
    const json attach = {{"targetId", target["targetId"]}, {"flatten", true}};
    if (!Call("Target.attachToTarget", attach.dump(), result, true, mStartWait)) {
        Stop(false);
        return false;
    }
    const json session = json::parse(result, nullptr, false);
    if (!session.is_object() || !session.contains("sessionId") ||
        !session["sessionId"].is_string()) {
        Stop(false);
        return false;
    }
    mSession = session["sessionId"].get<std::string>();
    if (!Call("Page.enable", "{}", result, false, mStartWait)) {
        Stop(false);
        return false;
    }
    return true;
}

void ChromiumPageSource::Stop(bool graceful)
{
    bool reaped = mProcess <= 0;
    if (graceful && mSocket >= 0 && mProcess > 0) {
        // Asked first to close, the browser ends and reaps its own helpers; it gets a short,
        // bounded time for that.
        static const std::string close = std::string(R"({"id":0,"method":"Browser.close"})") + '\0';
        send(mSocket, close.data(), close.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(3);
        while (!reaped && Clock::now() < deadline) {
            int status = 0;
            const pid_t done = waitpid(mProcess, &status, WNOHANG);
            reaped = done == mProcess || (done < 0 && errno != EINTR);
            if (!reaped) {
                usleep(10000);
            }
        }
    }
    if (mSocket >= 0) {
        close(mSocket);
        mSocket = -1;
    }
    if (mProcess > 0) {
        // Whatever is left of its process group is killed, and the browser reaped.
        kill(-mProcess, SIGKILL);
        if (!reaped) {
            kill(mProcess, SIGKILL);
            int status = 0;
            while (waitpid(mProcess, &status, 0) < 0 && errno == EINTR) {
            }
        }
        mProcess = 0;
    }
    if (!mProfile.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(mProfile, ignored);
        mProfile.clear();
    }
    mSession.clear();
    mBuffer.clear();
    mEvents.clear();
    mShown = false;
    mNavigation = 0;
    mClosed = false;
}

bool ChromiumPageSource::ReadMessage(std::string& message, Clock::time_point deadline)
{
    for (;;) {
        const std::size_t end = mBuffer.find('\0');
        if (end != std::string::npos) {
            message = mBuffer.substr(0, end);
            mBuffer.erase(0, end + 1);
            return true;
        }
        if (mSocket < 0 || mBuffer.size() > MaxMessage) {
            return false;
        }
        if (WaitReady(POLLIN, deadline) <= 0) {
            return false;
        }
        char chunk[65536];
        const ssize_t count = read(mSocket, chunk, sizeof(chunk));
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            // The browser closed its end: it has gone.
            mClosed = true;
            return false;
        }
        mBuffer.append(chunk, std::size_t(count));
    }
}

int ChromiumPageSource::Send(const std::string& method, const std::string& paramsJson,
                             bool topLevel, std::chrono::milliseconds wait)
{
    if (mSocket < 0) {
        return 0;
    }
    const Clock::time_point deadline = Clock::now() + wait;
    const int id = mNextId++;
    json command = {{"id", id}, {"method", method}, {"params", json::parse(paramsJson)}};
    if (!topLevel) {
        command["sessionId"] = mSession;
    }
    std::string text = command.dump();
    text.push_back('\0');
    std::size_t sent = 0;
    while (sent < text.size()) {
        // Never blocks: the pipe takes what it has room for, and the rest waits for room until
        // the deadline. A passed deadline still sends what the pipe takes at once.
        const ssize_t count =
            send(mSocket, text.data() + sent, text.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        const int error = count < 0 ? errno : 0;
        if (count > 0) {
            sent += std::size_t(count);
            continue;
        }
        if (error == EINTR) {
            continue;
        }
        const bool full = error == EAGAIN || error == EWOULDBLOCK;
        if (full && WaitReady(POLLOUT, deadline) > 0) {
            continue;
        }
        if (mCancelled) {
            // A cancelled source keeps its browser for the graceful close at its end.
            return 0;
        }
        // A browser that does not read its pipe within the wait is stuck, and one whose pipe is
        // broken has gone; either may hold part of the command: it is ended, and the page is
        // opened again in a new one when next looked at.
        Lose(full ? "did not take a command within " + std::to_string(wait.count()) +
                        " ms and was ended"
                  : "has ended unexpectedly");
        return 0;
    }
    return id;
}

void ChromiumPageSource::Lose(const std::string& why)
{
    Stop(false);
    mLost = true;
    mLostCause = why;
}

std::string ChromiumPageSource::KeepEvent(const std::string& message)
{
    const json answer = json::parse(message, nullptr, false);
    if (!answer.is_object() || answer.contains("id") || !answer.contains("method") ||
        !answer["method"].is_string()) {
        return std::string();
    }
    mEvents.push_back(answer["method"].get<std::string>());
    if (mEvents.back() == "Page.javascriptDialogOpening" && mSocket >= 0) {
        // A dialog (alert, confirm, prompt) holds the page until it is answered: it is accepted
        // at once, as a visitor would, so the page goes on. The answer to this is not awaited.
        const json accept = {{"id", mNextId++},
                             {"method", "Page.handleJavaScriptDialog"},
                             {"params", {{"accept", true}}},
                             {"sessionId", mSession}};
        const std::string text = accept.dump() + '\0';
        send(mSocket, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    if (mEvents.size() > 1000) {
        mEvents.pop_front();
    }
    return mEvents.back();
}

bool ChromiumPageSource::Await(int id, Clock::time_point deadline, std::string& result,
                               bool& timedOut)
{
    timedOut = false;
    std::string message;
    while (ReadMessage(message, deadline)) {
        if (!KeepEvent(message).empty()) {
            continue;
        }
        const json answer = json::parse(message, nullptr, false);
        if (!answer.is_object() || !answer.contains("id") || !answer["id"].is_number_integer() ||
            answer["id"].get<int>() != id) {
            continue;
        }
        if (answer.contains("error") || !answer.contains("result")) {
            return false;
        }
        result = answer["result"].dump();
        return true;
    }
    timedOut = true;
    return false;
}

bool ChromiumPageSource::Call(const std::string& method, const std::string& paramsJson,
                              std::string& result, bool topLevel,
                              std::chrono::milliseconds wait)
{
    if (wait <= std::chrono::milliseconds(0)) {
        wait = mTimeout;
    }
    const Clock::time_point deadline = Clock::now() + wait;
    const int id = Send(method, paramsJson, topLevel, wait);
    if (id == 0) {
        return false;
    }
    bool timedOut = false;
    if (Await(id, deadline, result, timedOut)) {
        return true;
    }
    if (timedOut && !mCancelled && (mClosed || mSocket < 0)) {
        // The browser has gone: what is left of it is ended, and the page is opened again in a
        // new one when next looked at.
        Lose("has ended unexpectedly");
    }
    // A browser that only answers late (a page busy in a script, slow to draw) is kept: the late
    // answer is passed over when it comes, and the next call is answered once the page is free.
    return false;
}

bool ChromiumPageSource::WaitEvent(const std::string& method, Clock::time_point deadline)
{
    for (;;) {
        while (!mEvents.empty()) {
            const std::string event = mEvents.front();
            mEvents.pop_front();
            if (event == method) {
                return true;
            }
        }
        std::string message;
        if (!ReadMessage(message, deadline)) {
            return false;
        }
        KeepEvent(message);
    }
}

bool ChromiumPageSource::Navigate(const std::string& address)
{
    mAddress = address;
    if (!Start()) {
        // A browser that cannot start is not tried again at every look.
        mLost = false;
        return false;
    }
    mLost = false;
    mEvents.clear();
    mShown = false;
    mNavigation = 0;
    // An address that is no text the browser can take (bytes of no UTF-8 character) opens
    // nothing; it is not sent.
    std::string params;
    try {
        params = json{{"url", address}}.dump();
    } catch (const json::exception&) {
        return false;
    }
    // The browser gets a command's whole timeout to take the navigation (a long address, a
    // loaded machine); only the wait for the page to load is the load wait.
    const int id = Send("Page.navigate", params, false, mTimeout);
    if (id == 0) {
        return false;
    }
    const Clock::time_point deadline = Clock::now() + mLoadWait;
    std::string result;
    bool timedOut = false;
    if (!Await(id, deadline, result, timedOut)) {
        // A server slow to answer: the page goes on opening and is looked at again later.
        mNavigation = timedOut && mSocket >= 0 ? id : 0;
        return false;
    }
    if (!Answered(result)) {
        return false;
    }
    // The page shows from its answer on; it has loaded when the load event comes. A page that
    // never finishes (a streamed body, a slow image) still shows what it has.
    mShown = true;
    return WaitEvent("Page.loadEventFired", deadline);
}

bool ChromiumPageSource::Answered(const std::string& result)
{
    const json answer = json::parse(result, nullptr, false);
    return answer.is_object() && !answer.contains("errorText");
}

bool ChromiumPageSource::IsShown()
{
    if (mLost && mProcess == 0 && !mCancelled) {
        Vl::Core::Debug::LogSend(2, __PRETTY_FUNCTION__, "Browser\\ChromiumPageSource", __LINE__,
                                 "Warning: the browser showing '" + mAddress + "' " + mLostCause +
                                     "; it is started again and the page opened anew");
        Navigate(mAddress);
    }
    if (mShown || mNavigation == 0 || mSocket < 0) {
        return mShown;
    }
    // What the browser said since, without waiting: the answer to the navigation.
    std::string message;
    while (mNavigation != 0 && ReadMessage(message, Clock::now())) {
        if (!KeepEvent(message).empty()) {
            continue;
        }
        const json answer = json::parse(message, nullptr, false);
        if (answer.is_object() && answer.contains("id") && answer["id"].is_number_integer() &&
            answer["id"].get<int>() == mNavigation) {
            mNavigation = 0;
            mShown = !answer.contains("error") && answer.contains("result") &&
                     Answered(answer["result"].dump());
        }
    }
    mEvents.clear();
    if (mNavigation != 0 && mClosed && !mCancelled) {
        // The browser went before its page answered: it is started again at the next look.
        Lose("has ended unexpectedly");
    }
    return mShown;
}

bool ChromiumPageSource::GetDocumentSize(int& width, int& height)
{
    if (!IsShown()) {
        return false;
    }
    std::string result;
    const json params = {
        {"expression",
         "document.body ? [document.body.scrollWidth, document.body.scrollHeight] : null"},
        {"returnByValue", true}};
    if (!Call("Runtime.evaluate", params.dump(), result)) {
        return false;
    }
    const json answer = json::parse(result, nullptr, false);
    if (!answer.is_object() || !answer.contains("result")) {
        return false;
    }
    const json& value = answer["result"].value("value", json());
    if (!value.is_array() || value.size() != 2 || !value[0].is_number_integer() ||
        !value[1].is_number_integer()) {
        return false;
    }
    width = value[0].get<int>();
    height = value[1].get<int>();
    return true;
}

bool ChromiumPageSource::Render(int width, int height, std::uint32_t* pixels)
{
    if (width <= 0 || height <= 0 || pixels == nullptr || !IsShown()) {
        return false;
    }
    std::string result;
    const json metrics = {
        {"width", width}, {"height", height}, {"deviceScaleFactor", 1}, {"mobile", false}};
    if (!Call("Emulation.setDeviceMetricsOverride", metrics.dump(), result)) {
        return false;
    }
    const json shot = {
        {"format", "png"},
        {"clip", {{"x", 0}, {"y", 0}, {"width", width}, {"height", height}, {"scale", 1}}}};
    if (!Call("Page.captureScreenshot", shot.dump(), result)) {
        return false;
    }
    const json answer = json::parse(result, nullptr, false);
    if (!answer.is_object() || !answer.contains("data") || !answer["data"].is_string()) {
        return false;
    }
    std::string png;
    if (!DecodeBase64(answer["data"].get<std::string>(), png)) {
        return false;
    }
    try {
        using Vl::Core::Drawing::PixelFormat;
        Vl::Core::Drawing::Bitmap image = Vl::Core::Drawing::LoadImageMemory(png, "screenshot");
        image.ReformatImage(
            PixelFormat(32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000, 0x80000000));
        std::fill(pixels, pixels + std::size_t(width) * std::size_t(height), 0xFFFFFFFFu);
        const int rows = std::min(height, image.GetHeight());
        const int columns = std::min(width, image.GetWidth());
        for (int y = 0; y < rows; ++y) {
            std::memcpy(pixels + std::size_t(y) * std::size_t(width), image.GetRow(y),
                        std::size_t(columns) * 4);
        }
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

} // namespace Browser
