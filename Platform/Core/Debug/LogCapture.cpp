/*
 * Records each line sent to the log as an Entry while the capture lives: the constructor attaches
 * it and, when quiet, first detaches the standard-error device, and the destructor undoes both in
 * reverse order.
 */
#include "Core/Debug/LogCapture.h"
#include "Core/Debug/Log.h"

namespace Vl::Core::Debug {

LogCapture::LogCapture(bool quiet) : mQuiet(quiet)
{
    if (mQuiet) {
        RemoveLogDevice(&StderrLogDevice());
    }
    AddLogDevice(this);
}

LogCapture::~LogCapture()
{
    RemoveLogDevice(this);
    if (mQuiet) {
        // Attachment order decides send order, so the standard-error device comes back after any
        // device attached while the capture lived.
        AddLogDevice(&StderrLogDevice());
    }
}

void LogCapture::Log(int code, const std::string& function, const std::string& file, int line,
                     const std::string& message)
{
    // Entries keep arrival order, which GetMessages and GetEntries return unchanged.
    mEntries.push_back(Entry{code, function, file, line, message});
}

std::vector<std::string> LogCapture::GetMessages() const
{
    std::vector<std::string> messages;
    for (const Entry& entry : mEntries) {
        messages.push_back(entry.message);
    }
    return messages;
}

bool LogCapture::Contains(int code, const std::string& message) const
{
    for (const Entry& entry : mEntries) {
        if (entry.code == code && entry.message == message) {
            return true;
        }
    }
    return false;
}

} // namespace Vl::Core::Debug
