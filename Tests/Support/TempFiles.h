#pragma once
// Paths for files a test writes: in the test temporary folder, named after the running test and
// the process, so that tests running in parallel (also from other build trees) never share a file.
// Every path handed out is removed (a file or a whole folder) when the test program ends, so runs
// leave nothing behind; set VL_KEEP_TEST_FILES to keep them for a look at what a test wrote.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace Vl::Tests {

namespace Detail {

class TempPathList {
public:
    ~TempPathList()
    {
        // A child forked by a test leaves the files to the program that made them.
        if (getpid() != mOwner || std::getenv("VL_KEEP_TEST_FILES") != nullptr) {
            return;
        }
        std::error_code ignored;
        for (const std::string& path : mPaths) {
            std::filesystem::remove_all(path, ignored);
        }
    }

    void Add(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mPaths.push_back(path);
    }

private:
    const pid_t mOwner = getpid();
    std::mutex mMutex;
    std::vector<std::string> mPaths;
};

inline TempPathList& TempPaths()
{
    static TempPathList list;
    return list;
}

} // namespace Detail

inline std::string TempPath(const std::string& fileName)
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string prefix = info ? std::string(info->test_suite_name()) + "_" + info->name() + "_" : "";
    for (char& c : prefix) {
        if (c == '/') {
            c = '_';
        }
    }
    std::string path = ::testing::TempDir() + std::to_string(getpid()) + "_" + prefix + fileName;
    Detail::TempPaths().Add(path);
    return path;
}

} // namespace Vl::Tests
