/*
 * Checks the logging front end: VL_LOG forwards a code, a message and its call site, and
 * AddLogDevice devices receive each line once while attached. A LogCapture records lines and keeps
 * them off standard error while it lives. Each test creates its LogCapture before logging, since
 * the checks read only what the capture recorded.
 */
#include "Core/Debug/Log.h"
#include "Core/Debug/ILogDevice.h"
#include "Core/Debug/LogCapture.h"

#include <gtest/gtest.h>

namespace {

using namespace Vl::Core::Debug;

// Counts calls and ignores their contents, so a test can tell how many lines reached the device.
class Counter : public ILogDevice {
public:
    void Log(int, const std::string&, const std::string&, int, const std::string&) override
    {
        ++count;
    }
    int count = 0;
};

TEST(LogTest, MacroSendsCodeMessageAndPlace)
{
    LogCapture capture;
    // The macro must stay directly below this line, or the expected line number no longer matches.
    const int line = __LINE__ + 1;
    VL_LOG(2, "Device: lost");
    ASSERT_EQ(capture.GetEntries().size(), 1u);
    const LogCapture::Entry& entry = capture.GetEntries()[0];
    EXPECT_EQ(entry.code, 2);
    EXPECT_EQ(entry.message, "Device: lost");
    EXPECT_EQ(entry.line, line);
    EXPECT_NE(entry.file.find("LogTest.cpp"), std::string::npos);
    EXPECT_NE(entry.function.find("TestBody"), std::string::npos);
    EXPECT_TRUE(capture.Contains(2, "Device: lost"));
    EXPECT_FALSE(capture.Contains(1, "Device: lost"));
}

TEST(LogTest, DevicesReceiveLinesOnlyWhileAttachedAndOnce)
{
    Counter counter;
    AddLogDevice(&counter);
    // The second add is deliberate: the count of 1 below shows a device added twice still receives
    // each line once.
    AddLogDevice(&counter);
    LogCapture capture;
    LogSend(1, "f", "file", 3, "one");
    RemoveLogDevice(&counter);
    LogSend(1, "f", "file", 4, "two");
    EXPECT_EQ(counter.count, 1);
    EXPECT_EQ(capture.GetMessages(), (std::vector<std::string>{"one", "two"}));
}

TEST(LogTest, QuietCaptureDetachesStandardErrorForItsLifetime)
{
    {
        LogCapture capture;
        ::testing::internal::CaptureStderr();
        LogSend(1, "f", "file", 1, "hidden");
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    }
    ::testing::internal::CaptureStderr();
    LogSend(1, "f", "file", 1, "shown");
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("shown"), std::string::npos);
}

} // namespace
