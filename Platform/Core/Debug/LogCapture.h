#pragma once
// A log device that records lines, for tests.

#include "Core/Debug/ILogDevice.h"

#include <string>
#include <vector>

namespace Vl::Core::Debug {

// Attaches itself for its lifetime and records every line sent meanwhile. With quiet set
// (the default) it also detaches the standard-error device while it lives.
class LogCapture : public ILogDevice {
public:
    struct Entry {
        int code;
        std::string function;
        std::string file;
        int line;
        std::string message;
    };

    explicit LogCapture(bool quiet = true);
    ~LogCapture() override;
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    void Log(int code, const std::string& function, const std::string& file, int line,
             const std::string& message) override;

    const std::vector<Entry>& GetEntries() const { return mEntries; }
    // The messages only, in order.
    std::vector<std::string> GetMessages() const;
    // True when some recorded line has this code and message.
    bool Contains(int code, const std::string& message) const;
    void Clear() { mEntries.clear(); }

private:
    bool mQuiet;
    std::vector<Entry> mEntries;
};

} // namespace Vl::Core::Debug
