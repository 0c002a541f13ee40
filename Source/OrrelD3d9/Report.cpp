/*
 * Routes the plug-in's reports: Report forwards a line to the core log, Fail raises the core
 * exception, and Check turns a failing HRESULT into a code-2 line through Report.
 */
#include "OrrelD3d9/Report.h"

#include "OrrelD3d9/ErrorText.h"

#include "Core/Debug/Exception.h"
#include "Core/Debug/Log.h"

namespace Vl::OrrelD3d9 {

void Report(int code, const char* function, const char* source, int line,
            const std::string& message)
{
    Vl::Core::Debug::LogSend(code, function, source, line, message);
}

void Fail(const char* function, const char* source, int line, const std::string& message)
{
    throw Vl::Core::Debug::Exception(message, function, source, line);
}

bool Check(HRESULT result, const char* function, const char* source, int line)
{
    // Success codes such as S_FALSE also count as success here.
    if (SUCCEEDED(result)) {
        return true;
    }
    Report(2, function, source, line, GetErrorText(result));
    return false;
}

} // namespace Vl::OrrelD3d9
