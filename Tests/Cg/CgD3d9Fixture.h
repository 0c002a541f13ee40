#pragma once
// A software device with the runtime's Direct3D 9 layer bound to it and one context; teardown
// destroys the context, unbinds the layer and (through DeviceFixture) checks that no object of
// the device is left alive.

#include "Cg/Program.h"
#include "Cg/Reflection.h"
#include "Cg/cg.h"
#include "Cg/cgD3D9.h"
#include "D3d9/DeviceFixture.h"

#include <array>

class CgD3d9Fixture : public DeviceFixture {
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        context = cgCreateContext();
        ASSERT_EQ(D3D_OK, cgD3D9SetDevice(device.Get()));
    }

    void TearDown() override
    {
        cgDestroyContext(context);
        cgD3D9SetDevice(nullptr);
        DeviceFixture::TearDown();
    }

    // Replaces the device with one whose adapter reports these shader versions.
    void RecreateDevice(DWORD vertexShaderVersion, DWORD pixelShaderVersion)
    {
        cgD3D9SetDevice(nullptr);
        device.Reset();
        D3DCAPS9& caps = D3d9::Adapter::Config().Adapters.at(0).Caps;
        caps.VertexShaderVersion = vertexShaderVersion;
        caps.PixelShaderVersion = pixelShaderVersion;
        ASSERT_EQ(D3D_OK, direct3d->CreateDevice(0, D3DDEVTYPE_HAL, window,
                                                 D3DCREATE_HARDWARE_VERTEXPROCESSING, &parameters,
                                                 device.ReleaseAndGetAddressOf()));
        ASSERT_EQ(D3D_OK, cgD3D9SetDevice(device.Get()));
    }

    CGprogram Compile(const char* source, CGprofile profile)
    {
        CGprogram program = cgCreateProgram(context, CG_SOURCE, source, profile, nullptr, nullptr);
        EXPECT_TRUE(program) << cgGetLastListing(context);
        return program;
    }

    // First constant register the compiler gave a named uniform.
    static int RegisterOf(CGprogram program, const char* name)
    {
        CGparameter p = cgGetNamedParameter(program, name);
        return p ? reinterpret_cast<Cg::Parameter*>(p)->firstRegister : -1;
    }

    std::array<float, 4> VertexRegister(int index)
    {
        std::array<float, 4> value{};
        EXPECT_EQ(D3D_OK, device->GetVertexShaderConstantF(UINT(index), value.data(), 1));
        return value;
    }

    std::array<float, 4> PixelRegister(int index)
    {
        std::array<float, 4> value{};
        EXPECT_EQ(D3D_OK, device->GetPixelShaderConstantF(UINT(index), value.data(), 1));
        return value;
    }

    CGcontext context = nullptr;
};
