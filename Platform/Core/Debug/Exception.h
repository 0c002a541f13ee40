#pragma once
// The one exception type of the engine and its platform: a message with the place it was raised.

#include <exception>
#include <string>

namespace Vl::Core::Debug {

class Exception : public std::exception {
public:
    // message: what went wrong, shown by what(); function, file and line: where it was thrown.
    Exception(const std::string& message, const std::string& function, const std::string& file,
              int line);

    const char* what() const noexcept override;
    const std::string& GetMessage() const { return mMessage; }
    const std::string& GetFunction() const { return mFunction; }
    const std::string& GetFile() const { return mFile; }
    int GetLine() const { return mLine; }

private:
    std::string mMessage;
    std::string mFunction;
    std::string mFile;
    int mLine;
};

} // namespace Vl::Core::Debug

// Throws Vl::Core::Debug::Exception with the message and the current place.
#define VL_THROW(message) \
    throw ::Vl::Core::Debug::Exception((message), __PRETTY_FUNCTION__, __FILE__, __LINE__)

// Header assertion: throws "Assertion failed: " followed by the expression's text.
#define VL_ASSERT(expression)                                                              \
    do {                                                                                   \
        if (!(expression)) {                                                               \
            VL_THROW("Assertion failed: " #expression);                                    \
        }                                                                                  \
    } while (false)
