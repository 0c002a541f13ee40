#pragma once
// An initialized device of the plug-in for program tests: compiles Cg texts through the device
// and reads what a bound program left on the stand-in (constant registers, textures, samplers).

#include "DeviceFixture.h"

#include "Orrel/Rendering/IProgram.h"

#include <array>
#include <string>
#include <vector>

class ProgramFixture : public DeviceFixture {
protected:
    using IProgram = Vl::Orrel::Rendering::IProgram;
    using ParameterDesc = Vl::Orrel::Rendering::ParameterDesc;
    using Float4 = std::array<float, 4>;

    void SetUp() override
    {
        DeviceFixture::SetUp();
        InitializeWindowed();
    }

    // Compiles through IDevice::Compile and expects a program and no error line.
    boost::intrusive_ptr<IProgram> Compile(const std::string& source,
                                           const std::string& backend = "CGVERTEX")
    {
        std::vector<std::string> errors;
        boost::intrusive_ptr<IProgram> program = device->Compile(source, backend, errors);
        EXPECT_TRUE(program) << source;
        EXPECT_TRUE(errors.empty());
        return program;
    }

    const ParameterDesc& Parameter(const boost::intrusive_ptr<IProgram>& program,
                                   const std::string& name)
    {
        return program->GetParameters().at(name);
    }

    Float4 VertexRegister(std::size_t index)
    {
        const auto& constants = Standin().State().VertexConstants;
        return index < constants.size() ? constants[index] : Float4{-1, -1, -1, -1};
    }

    DWORD SamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type)
    {
        DWORD value = 0;
        EXPECT_EQ(D3D_OK, Standin().GetSamplerState(sampler, type, &value));
        return value;
    }

    IDirect3DBaseTexture9* TextureAt(DWORD sampler)
    {
        IDirect3DBaseTexture9* texture = nullptr;
        EXPECT_EQ(D3D_OK, Standin().GetTexture(sampler, &texture));
        Win32::ComPtr<IDirect3DBaseTexture9>::Adopt(texture); // drop the reference Get added
        return texture;
    }
};
