#pragma once
// Running the real vlhost (no shell) and reading what it writes, for the host's suites.

#include "Support/RunProgram.h"
#include "Support/TempFiles.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace Vl::Tests::Host {

inline ProgramRun RunHost(std::vector<std::string> arguments)
{
    return RunProgram(VL_HOST_PROGRAM, std::move(arguments));
}

// Writes a scene document into the test's temporary folder and answers its path.
inline std::string WriteScene(const std::string& text, const std::string& name = "scene.xml")
{
    std::string fileName = TempPath(name);
    std::ofstream(fileName) << text;
    return fileName;
}

inline std::string ReadFile(const std::string& fileName)
{
    std::ifstream file(fileName);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

// True when the text has a line that is exactly `line`.
inline bool HasLine(const std::string& text, const std::string& line)
{
    std::vector<std::string> lines = Lines(text);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

inline bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace Vl::Tests::Host
