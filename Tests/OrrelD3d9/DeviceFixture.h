#pragma once
// A Direct3D 9 device of the plug-in on the stand-in's default adapter, with a 640 x 480 window,
// a captured log and a clean shim. Teardown destroys the device and checks that it released
// every Direct3D object and balanced its LoadLibraryA.

#include "OrrelD3d9/Device.h"

#include "Orrel/Rendering/SurfaceDesc.h"

#include "Core/Debug/LogCapture.h"
#include "Core/Drawing/PixelFormat.h"

#include "D3d9/Adapter.h"
#include "D3d9/Device.h"
#include "D3d9/LiveObjects.h"
#include "Win32/ComRegistry.h"
#include "Win32/DxDiag.h"
#include "Win32/Faults.h"
#include "Win32/Modules.h"
#include "Win32/VersionTable.h"
#include "Win32/WindowRegistry.h"

#include <gtest/gtest.h>

#include <boost/intrusive_ptr.hpp>
#include <iostream>
#include <string>

class DeviceFixture : public ::testing::Test {
protected:
    using Device = Vl::OrrelD3d9::Device;
    using SurfaceDesc = Vl::Orrel::Rendering::SurfaceDesc;

    void SetUp() override
    {
        D3d9::Adapter::Reset();
        Win32::Faults::Reset();
        Win32::DxDiag::Reset();
        Win32::VersionTable::Reset();
        Win32::ComRegistry::Reset();
        window = Win32::WindowRegistry::Create(640, 480);
        device = new Device();
    }

    void TearDown() override
    {
        if (HasFailure()) {
            for (const auto& entry : log.GetEntries()) {
                std::cerr << entry.code << " " << entry.file << "(" << entry.line
                          << "): " << entry.message << "\n";
            }
        }
        device.reset();
        EXPECT_EQ(D3d9::LiveObjects::Total(), 0) << "Direct3D objects left alive";
        EXPECT_EQ(Win32::Modules::References("d3d9.dll"), 0) << "d3d9.dll not freed";
        Win32::WindowRegistry::Destroy(window);
    }

    // The universe's back buffer: 32-bit ARGB with the given size and depth-stencil bits.
    static SurfaceDesc BackBuffer(int width = 640, int height = 480, int depthBits = 24,
                                  int stencilBits = 8, int multiSample = 0)
    {
        SurfaceDesc desc;
        desc.type = 0;
        desc.format = Vl::Core::Drawing::PixelFormat(32, 0x00FF0000, 0x0000FF00, 0x000000FF,
                                                     0xFF000000, 0x80000000);
        desc.width = width;
        desc.height = height;
        desc.depthBits = depthBits;
        desc.stencilBits = stencilBits;
        desc.multiSample = multiSample;
        return desc;
    }

    void InitializeWindowed()
    {
        SurfaceDesc desc = BackBuffer();
        ASSERT_TRUE(device->Initialize(desc, 60, window, true));
    }

    // The stand-in's device behind the plug-in's device.
    D3d9::Device& Standin()
    {
        auto* standin = dynamic_cast<D3d9::Device*>(device->GetD3DDevice().Get());
        EXPECT_NE(standin, nullptr);
        return *standin;
    }

    // True when a log line has the code, the source, the line and the message.
    bool Logged(int code, const std::string& source, int line, const std::string& message) const
    {
        for (const auto& entry : log.GetEntries()) {
            if (entry.code == code && entry.file == source && entry.line == line &&
                entry.message == message) {
                return true;
            }
        }
        return false;
    }

    // Log lines of a code.
    int CountLogged(int code) const
    {
        int count = 0;
        for (const auto& entry : log.GetEntries()) {
            count += entry.code == code ? 1 : 0;
        }
        return count;
    }

    Vl::Core::Debug::LogCapture log;
    HWND window = nullptr;
    boost::intrusive_ptr<Device> device;
};
