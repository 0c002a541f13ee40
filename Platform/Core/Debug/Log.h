#pragma once
// The log: every diagnostic of the engine and its platform goes through LogSend.

#include <string>

namespace Vl::Core::Debug {

class ILogDevice;

// Sends one line to every attached device, in the order they were attached. At start the
// standard-error device (StderrLogDevice()) is the only one attached.
void LogSend(int code, const std::string& function, const std::string& file, int line,
             const std::string& message);

// Attaches a device (once; attaching it again does nothing). The caller keeps ownership and
// detaches it before destroying it.
void AddLogDevice(ILogDevice* device);
void RemoveLogDevice(ILogDevice* device);

// The device that writes lines to standard error; detach it to silence the log.
ILogDevice& StderrLogDevice();

} // namespace Vl::Core::Debug

// Logs the message with the current function, file and line.
#define VL_LOG(code, message)                                                              \
    ::Vl::Core::Debug::LogSend((code), __PRETTY_FUNCTION__, __FILE__, __LINE__, (message))
