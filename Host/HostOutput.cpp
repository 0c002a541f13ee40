#include "Host/HostOutput.h"

#include "Core/Debug/Exception.h"
#include "Core/Debug/ILogDevice.h"
#include "Core/Debug/Log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace Vl::Host {

namespace {

// Codes below this are information; from it on, failures.
constexpr int FirstFailureCode = 2;

// The console: the message alone, one line each. Standard output is flushed first so that a
// summary line and a message written after it appear in that order on a shared terminal or pipe.
class ConsoleDevice : public Core::Debug::ILogDevice {
public:
    explicit ConsoleDevice(bool verbose) : mVerbose(verbose) {}

    void Log(int code, const std::string&, const std::string&, int,
             const std::string& message) override
    {
        if (code < FirstFailureCode && !mVerbose) {
            return;
        }
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", message.c_str());
    }

private:
    bool mVerbose;
};

// The log file: every message in full, flushed line by line so that the file holds everything
// up to a crash.
class FileDevice : public Core::Debug::ILogDevice {
public:
    explicit FileDevice(const std::string& fileName) : mFile(std::fopen(fileName.c_str(), "w"))
    {
        if (mFile == nullptr) {
            VL_THROW("Host: unable to write the log file '" + fileName + "': "
                     + std::strerror(errno));
        }
    }

    ~FileDevice() override { std::fclose(mFile); }

    void Log(int code, const std::string& function, const std::string& file, int line,
             const std::string& message) override
    {
        std::fprintf(mFile, "[%d] %s (%s, %s:%d)\n", code, message.c_str(), function.c_str(),
                     file.c_str(), line);
        std::fflush(mFile);
    }

private:
    std::FILE* mFile;
};

} // namespace

HostOutput::HostOutput(bool verbose, const std::string& logFile)
    : mConsole(std::make_unique<ConsoleDevice>(verbose))
{
    if (!logFile.empty()) {
        mFile = std::make_unique<FileDevice>(logFile);
    }
    Core::Debug::RemoveLogDevice(&Core::Debug::StderrLogDevice());
    Core::Debug::AddLogDevice(mConsole.get());
    Core::Debug::AddLogDevice(mFile.get());
}

HostOutput::~HostOutput()
{
    Core::Debug::RemoveLogDevice(mFile.get());
    Core::Debug::RemoveLogDevice(mConsole.get());
    Core::Debug::AddLogDevice(&Core::Debug::StderrLogDevice());
}

void HostOutput::Say(const std::string& text, const char* function, const char* file, int line)
{
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
    if (mFile) {
        mFile->Log(1, function, file, line, text);
    }
}

} // namespace Vl::Host
