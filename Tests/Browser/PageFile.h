#pragma once
// A temporary folder holding a small HTML page of known size and colour, removed afterwards.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace BrowserTest {

class PageFile {
public:
    // A page whose body is exactly width x height pixels of the colour (CSS text).
    PageFile(int width, int height, const std::string& colour)
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vl-page-XXXXXX").string();
        mFolder = mkdtemp(pattern.data()) ? pattern : std::string();
        std::ofstream(mFolder + "/page.html")
            << "<!DOCTYPE html><html><head><style>html,body{margin:0;padding:0;background:" << colour
            << "}</style></head><body><div style=\"width:" << width << "px;height:" << height
            << "px\"></div></body></html>";
    }
    ~PageFile()
    {
        std::error_code ignored;
        std::filesystem::remove_all(mFolder, ignored);
    }
    std::string GetUrl() const { return "file://" + mFolder + "/page.html"; }

private:
    std::string mFolder;
};

inline bool HaveChromium() { return std::filesystem::exists("/usr/bin/chromium"); }

// How long a test waits for the browser (to start, to answer, to show a page) before it gives
// up. Only a fault makes a test wait this long, so it is far beyond what a loaded machine takes.
constexpr std::chrono::minutes GenerousWait{3};

} // namespace BrowserTest
