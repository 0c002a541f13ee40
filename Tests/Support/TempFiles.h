#pragma once
// Paths for files a test writes: in the test temporary folder, named after the running test and
// the process, so that tests running in parallel (also from other build trees) never share a file.

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace Vl::Tests {

inline std::string TempPath(const std::string& fileName)
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string prefix = info ? std::string(info->test_suite_name()) + "_" + info->name() + "_" : "";
    for (char& c : prefix) {
        if (c == '/') {
            c = '_';
        }
    }
    return ::testing::TempDir() + std::to_string(getpid()) + "_" + prefix + fileName;
}

} // namespace Vl::Tests
