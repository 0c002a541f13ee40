#pragma once
// Where vlhost's messages go. On the console: failures (codes 2 and 3) always and information
// (code 1) only when verbose, each as the message alone on standard error; the host's own summary
// lines on standard output. In the log file, when one is given: every message in full, with its
// code, function signature, source file and line.

#include <memory>
#include <string>

namespace Vl::Core::Debug {
class ILogDevice;
}

namespace Vl::Host {

class HostOutput {
public:
    // Replaces the log's standard-error device with the console device and attaches the file
    // device when logFile is not empty. Throws Vl::Core::Debug::Exception naming the file when it
    // cannot be written; the log is then as it was.
    HostOutput(bool verbose, const std::string& logFile);
    // Detaches both devices and attaches the standard-error device again.
    ~HostOutput();
    HostOutput(const HostOutput&) = delete;
    HostOutput& operator=(const HostOutput&) = delete;

    // One summary line of the host: on standard output, and in full in the log file.
    void Say(const std::string& text, const char* function, const char* file, int line);

private:
    std::unique_ptr<Core::Debug::ILogDevice> mConsole;
    std::unique_ptr<Core::Debug::ILogDevice> mFile;
};

} // namespace Vl::Host

// Says the text with the current function, file and line.
#define VL_HOST_SAY(output, text) (output).Say((text), __PRETTY_FUNCTION__, __FILE__, __LINE__)
