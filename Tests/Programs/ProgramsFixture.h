#pragma once
// A recording device initialised on a small back buffer, with the log captured, and helpers
// to script programs and filter the recorded calls.

#include "Core/Debug/LogCapture.h"
#include "Orrel/Rendering/IProgram.h"
#include "Orrel/Rendering/ITexture.h"
#include "Core/Drawing/PixelFormat.h"
#include "Support/EngineState.h"
#include "Support/RecordingDevice.h"

#include <gtest/gtest.h>

#include <boost/intrusive_ptr.hpp>
#include <string>
#include <vector>

class ProgramsFixture : public ::testing::Test {
protected:
    using ParameterDesc = Vl::Orrel::Rendering::ParameterDesc;
    using ParameterType = Vl::Orrel::Rendering::ParameterType;
    using DeviceMethod = Vl::TestSupport::DeviceMethod;

    void SetUp() override
    {
        Vl::Orrel::Rendering::SurfaceDesc backBuffer;
        backBuffer.width = 32;
        backBuffer.height = 16;
        mDevice->Initialize(backBuffer, 60, nullptr, true);
        mDevice->ClearCalls();
        mLog.Clear();
    }

    static ParameterDesc Parameter(const std::string& name, int type, int count = 1)
    {
        ParameterDesc desc;
        desc.name = name;
        desc.type = type;
        desc.count = count;
        return desc;
    }

    // A program compiled from a source containing `marker`, with exactly these parameters.
    boost::intrusive_ptr<Vl::Orrel::Rendering::IProgram>
    MakeProgram(const std::string& marker, const std::vector<ParameterDesc>& parameters,
                const std::string& backend = "CGVERTEX")
    {
        Vl::TestSupport::ProgramScript script;
        script.parameters = parameters;
        mDevice->ScriptProgram(marker, script);
        std::vector<std::string> errors;
        auto program = mDevice->Compile(marker, backend, errors);
        mDevice->ClearCalls();
        return program;
    }

    // A 4 x 4 32-bit ARGB texture on the device (its creation not left in the record).
    boost::intrusive_ptr<Vl::Orrel::Rendering::ITexture> MakeTexture()
    {
        Vl::Orrel::Rendering::SurfaceDesc desc;
        desc.type = Vl::Orrel::Rendering::SurfaceType::Texture;
        desc.width = desc.height = 4;
        desc.format = Vl::Core::Drawing::PixelFormat(32, 0xff0000, 0xff00, 0xff, 0xff000000,
                                                     Vl::Core::Drawing::PixelFormat::IntegerFlag);
        auto texture = mDevice->CreateTexture(desc, 1, false);
        mDevice->ClearCalls();
        return texture;
    }

    // The recorded calls that set parameters or filters, as "Method:name" texts in order.
    std::vector<std::string> ParameterCalls() const
    {
        std::vector<std::string> result;
        for (const auto& call : mDevice->GetCalls()) {
            switch (call.method) {
            case DeviceMethod::ProgramSetParameterByName:
                result.push_back("SetParameter:" + call.Arg<std::string>(0));
                break;
            case DeviceMethod::ProgramSetTextureFilterByName:
                result.push_back("SetTextureFilter:" + call.Arg<std::string>(0));
                break;
            case DeviceMethod::ProgramSetParameter:
                result.push_back("SetParameter:" + call.Arg<ParameterDesc>(0).name);
                break;
            default:
                break;
            }
        }
        return result;
    }

    // The messages logged at code 1 that begin with "Warning: ".
    std::vector<std::string> Warnings() const
    {
        std::vector<std::string> result;
        for (const auto& entry : mLog.GetEntries()) {
            if (entry.code == 1 && entry.message.rfind("Warning: ", 0) == 0) {
                result.push_back(entry.message);
            }
        }
        return result;
    }

    // First member: the engine's process-wide state is reset before and after everything else.
    Vl::TestSupport::EngineStateGuard mEngineState;
    Vl::Core::Debug::LogCapture mLog;
    boost::intrusive_ptr<RecordingDevice> mDeviceImpl{new RecordingDevice()};
    RecordingDevice* mDevice = mDeviceImpl.get();
    boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice> mDeviceRef{mDeviceImpl};
};
