#pragma once
// A destination of log lines.

#include <string>

namespace Vl::Core::Debug {

// Receives every LogSend while attached (AddLogDevice). code: 1 information and warnings,
// 2 failed operations and fallbacks, 3 failed bindings to another actor.
class ILogDevice {
public:
    virtual ~ILogDevice() = default;
    virtual void Log(int code, const std::string& function, const std::string& file, int line,
                     const std::string& message) = 0;
};

} // namespace Vl::Core::Debug
