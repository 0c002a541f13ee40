/*
 * Holds a program's device shader and, while shadowing, a copy of its textures and sampler states
 * per sampler unit; the constant values stay in the Program and are read through GetConstants.
 * SetShader passes whatever shader Create made, so Create comes first. ApplyValues replays
 * everything kept and reports the first failure. SetTexture and SetSamplerState update the copy
 * and reach the device only when upload is true. mVertex, fixed at construction, picks vertex or
 * pixel calls everywhere.
 */
#include "Cg/ProgramBinding.h"

#include "Cg/Program.h"

namespace Cg {

namespace {

// The first failure of a sequence of calls that all run.
void Keep(HRESULT& first, HRESULT result)
{
    // Only the first failure is recorded; later results never replace it.
    if (SUCCEEDED(first) && FAILED(result)) {
        first = result;
    }
}

} // namespace

ProgramBinding::ProgramBinding(const Program& program, bool shadowing)
    : mProgram(program), mShadowing(shadowing), mVertex(program.IsVertex())
{
}

HRESULT ProgramBinding::Create(IDirect3DDevice9* device)
{
    if (mVertex) {
        return device->CreateVertexShader(mProgram.GetExecutable(),
                                          mVertexShader.ReleaseAndGetAddressOf());
    }
    return device->CreatePixelShader(mProgram.GetExecutable(),
                                     mPixelShader.ReleaseAndGetAddressOf());
}

HRESULT ProgramBinding::SetShader(IDirect3DDevice9* device) const
{
    return mVertex ? device->SetVertexShader(mVertexShader.Get())
                   : device->SetPixelShader(mPixelShader.Get());
}

HRESULT ProgramBinding::ApplyValues(IDirect3DDevice9* device) const
{
    if (!mShadowing) {
        return D3D_OK;
    }
    // Every register from 0 is sent, so values set while the program was not bound also reach the
    // device.
    HRESULT result = UploadConstants(device, 0, mProgram.GetExecutable()->constantRegisters);
    for (const auto& [unit, texture] : mTextures) {
        Keep(result, device->SetTexture(DeviceSampler(unit), texture.Get()));
    }
    // Maps iterate by key, so units go in increasing order, and within one unit the state types do
    // too.
    for (const auto& [key, value] : mSamplerStates) {
        Keep(result, device->SetSamplerState(DeviceSampler(key.first), key.second, value));
    }
    return result;
}

HRESULT ProgramBinding::UploadConstants(IDirect3DDevice9* device, int first, int count) const
{
    if (count <= 0) {
        return D3D_OK;
    }
    // Each register is four floats, so register first starts at float 4 * first.
    const float* values = mProgram.GetConstants().data() + 4 * first;
    return mVertex ? device->SetVertexShaderConstantF(UINT(first), values, UINT(count))
                   : device->SetPixelShaderConstantF(UINT(first), values, UINT(count));
}

HRESULT ProgramBinding::SetTexture(IDirect3DDevice9* device, bool upload, int unit,
                                   IDirect3DBaseTexture9* texture)
{
    if (mShadowing) {
        mTextures[unit] = Win32::ComPtr<IDirect3DBaseTexture9>(texture);
    }
    return upload ? device->SetTexture(DeviceSampler(unit), texture) : D3D_OK;
}

HRESULT ProgramBinding::SetSamplerState(IDirect3DDevice9* device, bool upload, int unit,
                                        D3DSAMPLERSTATETYPE type, DWORD value)
{
    if (mShadowing) {
        mSamplerStates[{unit, type}] = value;
    }
    return upload ? device->SetSamplerState(DeviceSampler(unit), type, value) : D3D_OK;
}

DWORD ProgramBinding::DeviceSampler(int unit) const
{
    // Example: vertex unit 1 becomes D3DVERTEXTEXTURESAMPLER0 + 1, while pixel units keep their
    // own number.
    return mVertex ? DWORD(D3DVERTEXTEXTURESAMPLER0 + unit) : DWORD(unit);
}

} // namespace Cg
