#pragma once
// A recording device initialised on a 32 x 16 back buffer, with the log captured.

#include "Core/Debug/LogCapture.h"
#include "Support/RecordingDevice.h"

#include <gtest/gtest.h>

#include <boost/intrusive_ptr.hpp>

class RecordingDeviceFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Vl::Orrel::Rendering::SurfaceDesc backBuffer;
        backBuffer.width = 32;
        backBuffer.height = 16;
        mDevice->Initialize(backBuffer, 60, nullptr, true);
        mDevice->ClearCalls();
    }

    // True when a code-2 line containing the text was logged.
    bool Failed(const std::string& text) const
    {
        for (const auto& entry : mLog.GetEntries()) {
            if (entry.code == 2 && entry.message.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    Vl::Core::Debug::LogCapture mLog;
    boost::intrusive_ptr<RecordingDevice> mDevice{new RecordingDevice()};
};
