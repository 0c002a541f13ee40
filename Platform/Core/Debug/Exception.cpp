/*
 * Stores an exception's message and throw site; what() returns the message text.
 */
#include "Core/Debug/Exception.h"

namespace Vl::Core::Debug {

Exception::Exception(const std::string& message, const std::string& function,
                     const std::string& file, int line)
    : mMessage(message), mFunction(function), mFile(file), mLine(line)
{
}

const char* Exception::what() const noexcept
{
    // The pointer is valid only while this exception object lives.
    return mMessage.c_str();
}

} // namespace Vl::Core::Debug
