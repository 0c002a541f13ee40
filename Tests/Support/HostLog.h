#pragma once
// What a host run wrote to its full log (vlhost --log FILE), read back by scene tests.

#include <fstream>
#include <string>

namespace Vl::Tests {

// The lines of the log file that carry a failed operation or a failed binding (code 2 and up):
// every line that is not a plain message ("[0]") or information ("[1]"). Empty when the run logged
// no failure; a log file that does not exist reads as "no log written" so that a missing --log
// can never pass as a clean run.
inline std::string LoggedFailures(const std::string& logFile)
{
    std::ifstream lines(logFile);
    if (!lines) {
        return "no log written to '" + logFile + "'\n";
    }
    std::string failures;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("[0]", 0) != 0 && line.rfind("[1]", 0) != 0) {
            failures += line + "\n";
        }
    }
    return failures;
}

} // namespace Vl::Tests
