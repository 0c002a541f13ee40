#pragma once
// A compile error of a Cg program text: the line it was found on and its message.

#include <stdexcept>
#include <string>

namespace Cg {

class CompileError : public std::runtime_error {
public:
    // Message text as "(line): error: message"; line 0 means "no particular line".
    CompileError(int line, const std::string& message)
        : std::runtime_error("(" + std::to_string(line) + "): error: " + message), mLine(line) {}

    int GetLine() const { return mLine; }

private:
    int mLine;
};

} // namespace Cg
