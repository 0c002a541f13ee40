#pragma once
// A device on the default adapter, windowed in a 640 x 480 window with a D24S8 depth buffer;
// teardown releases it and checks that no object of the stand-in is left alive.

#include "D3d9/Adapter.h"
#include "D3d9/LiveObjects.h"
#include "D3d9/d3d9.h"
#include "Win32/ComPtr.h"
#include "Win32/WindowRegistry.h"

#include <gtest/gtest.h>

class DeviceFixture : public ::testing::Test {
public:
    // Windowed presentation with a D24S8 depth buffer; the size comes from the window.
    static D3DPRESENT_PARAMETERS WindowedParameters(HWND window)
    {
        D3DPRESENT_PARAMETERS p{};
        p.BackBufferFormat = D3DFMT_X8R8G8B8;
        p.BackBufferCount = 1;
        p.SwapEffect = D3DSWAPEFFECT_DISCARD;
        p.hDeviceWindow = window;
        p.Windowed = TRUE;
        p.EnableAutoDepthStencil = TRUE;
        p.AutoDepthStencilFormat = D3DFMT_D24S8;
        return p;
    }

protected:
    void SetUp() override
    {
        D3d9::Adapter::Reset();
        window = Win32::WindowRegistry::Create(640, 480);
        direct3d = Win32::ComPtr<IDirect3D9>::Adopt(Direct3DCreate9(D3D_SDK_VERSION));
        ASSERT_TRUE(direct3d);
        parameters = WindowedParameters(window);
        ASSERT_EQ(D3D_OK, direct3d->CreateDevice(0, D3DDEVTYPE_HAL, window,
                                                 D3DCREATE_HARDWARE_VERTEXPROCESSING, &parameters,
                                                 device.ReleaseAndGetAddressOf()));
    }

    void TearDown() override
    {
        device.Reset();
        direct3d.Reset();
        EXPECT_EQ(0, D3d9::LiveObjects::Total()) << "objects of the stand-in left alive";
        Win32::WindowRegistry::Destroy(window);
    }

    HWND window = nullptr;
    D3DPRESENT_PARAMETERS parameters{};
    Win32::ComPtr<IDirect3D9> direct3d;
    Win32::ComPtr<IDirect3DDevice9> device;
};
