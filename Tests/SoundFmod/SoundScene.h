#pragma once
// Sound actors built the way the host builds them (properties through the type, then
// Configure), over the loopback output so that the tests can hear what they play.

#include "Support/SetProperties.h"

#include "Core/Debug/LogCapture.h"
#include "Core/Reflection/IObject.h"
#include "Core/Reflection/IType.h"
#include "Fsound/Fsound.h"
#include "SoundFmod/Device.h"

#include <boost/any.hpp>
#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace SoundTest {

using Properties = Vl::Tests::Properties;
using Vl::Tests::SetProperties;

template <class T>
boost::intrusive_ptr<T> Make(const Properties& properties)
{
    boost::intrusive_ptr<T> object(new T());
    SetProperties(*object, properties);
    return object;
}

template <class T>
boost::intrusive_ptr<T> MakeConfigured(const Properties& properties)
{
    boost::intrusive_ptr<T> object = Make<T>(properties);
    boost::shared_ptr<Vl::Core::Data::Chunk> chunk;
    object->Configure(chunk, false);
    return object;
}

// The log is captured; with `withDevice`, a sound device on the loopback output is configured
// first and destroyed last. Without a device every sound-system call fails and is logged when
// checked, which shows whether an actor made one.
class SoundFixture : public ::testing::Test {
protected:
    void SetUp() override { FSOUND_SetOutput(FSOUND_OUTPUT_LOOPBACK); }
    void StartDevice() { mDevice = MakeConfigured<Vl::SoundFmod::Device>({}); }
    void TearDown() override
    {
        mDevice.reset();
        FSOUND_Close();
    }

    // Entries of the capture with the given line.
    std::vector<Vl::Core::Debug::LogCapture::Entry> AtLine(int line) const
    {
        std::vector<Vl::Core::Debug::LogCapture::Entry> found;
        for (const auto& entry : mLog.GetEntries()) {
            if (entry.line == line) {
                found.push_back(entry);
            }
        }
        return found;
    }

    Vl::Core::Debug::LogCapture mLog;
    boost::intrusive_ptr<Vl::SoundFmod::Device> mDevice;
};

} // namespace SoundTest
